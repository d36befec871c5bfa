#pragma once
// The audio side of Zindra that every format drives: the correction engine,
// the MIDI queue that replays a block's events at their frames, the sample
// rates the engine accepts and the per-sample loop. A format's glue sets the
// rate, hands the engine its settings (CorrectionEngine::postSettings from
// any thread, or applySettings on the audio thread), pushes each block's
// MIDI events into midi() and calls process().
//
// Threads: setSampleRate() and reset() while the host is not processing;
// process() and the MIDI queue on the audio thread. The engine's own rules
// (CorrectionEngine.h) say what other threads may call on it.

#include "core/MidiQueue.h"
#include "engine/CorrectionEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kovra
{

class ZindraProcessor
{
public:
    // Sample rates the engine is laid out for.
    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 768000.0;
    static bool isSupportedRate(double fs) { return fs >= kMinSampleRate && fs <= kMaxSampleRate; }

    ZindraProcessor() = default;
    ZindraProcessor(const ZindraProcessor&) = delete;
    ZindraProcessor& operator=(const ZindraProcessor&) = delete;

    // Sizes and resets the engine and the MIDI queue for rate fs (which must
    // be supported; the engine holds others inside its range). The engine
    // then has its own defaults until the format hands it settings.
    void setSampleRate(double fs);
    // Back to silence: the engine's state and the pending MIDI events.
    void reset();

    // The delay every output has, in whole samples (what hosts compensate).
    int32_t latency() const { return static_cast<int32_t>(std::trunc(mEngine.nominalDelay())); }

    CorrectionEngine& engine() { return mEngine; }
    const CorrectionEngine& engine() const { return mEngine; }
    MidiQueue& midi() { return mMidi; }

    // One block. Two or more inputs are averaged; a single one counts
    // twice, halved, so a mono input keeps its full level. No input at all is
    // silence. The corrected signal is mono: every output (up to two) carries
    // it. A null channel array with a count above zero leaves the block
    // untouched.
    template <typename Sample>
    __attribute__((flatten)) void process(const Sample* const* inputs, int numInputs,
                                          Sample* const* outputs, int numOutputs, int frames);

private:
    CorrectionEngine mEngine;
    MidiQueue mMidi;
};

// Flattened: the engine's per-sample step, the MIDI queue and their rare
// paths are all inlined into this one loop, which keeps the frame's cost
// over the bare engine near 8 % instead of 15 %.
template <typename Sample>
void ZindraProcessor::process(const Sample* const* inputs, int numInputs, Sample* const* outputs,
                              int numOutputs, int frames)
{
    if (frames <= 0) return;
    if ((numInputs > 0 && inputs == nullptr) || (numOutputs > 0 && outputs == nullptr)) return;

    const Sample* left = numInputs > 0 ? inputs[0] : nullptr;
    const Sample* right = numInputs >= 2 ? inputs[1] : left;
    Sample* outLeft = numOutputs > 0 ? outputs[0] : nullptr;
    Sample* outRight = numOutputs >= 2 ? outputs[1] : nullptr;
    if (right == nullptr) left = nullptr;
    // Samples near the largest float or double would overflow the shifter's
    // cubic read (to infinity, or NaN from inf - inf) and the 32-bit output
    // conversion; the mix is held within +-1e30, some 600 dB over full
    // scale. NaN passes the clamp and the engine takes it as 0.
    constexpr double kInputLimit = 1e30;
    for (int i = 0; i < frames; ++i)
    {
        const double x = left != nullptr ? std::clamp((double(left[i]) + double(right[i])) * 0.5,
                                                      -kInputLimit, kInputLimit)
                                         : 0.0;
        mMidi.dispatch();
        const double y = mEngine.process(x);
        if (outLeft != nullptr) outLeft[i] = Sample(y);
        if (outRight != nullptr) outRight[i] = Sample(y);
    }
}

} // namespace Kovra
