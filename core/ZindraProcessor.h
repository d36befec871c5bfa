#pragma once
// The audio side of Zindra that every format drives: the correction engine,
// the MIDI queue that replays a block's events at their frames, the input
// rule (InputMix), the sample rates the engine accepts and the processing
// loop. A format's glue sets the rate, hands the engine its settings
// (CorrectionEngine::postSettings from any thread, or applySettings on the
// audio thread), pushes each block's MIDI events into midi() and calls
// process().
//
// Threads. process(), and the MIDI intake between beginEvents() and
// endEvents(), on the audio thread. setSampleRate() and reset() from any
// other thread: the contract of most formats has them come while nothing is
// processing, and then they take effect at once; a host that sends them
// while its audio thread still processes is served too (AudioThreadHandoff):
// the change is adopted at the start of the audio thread's next block, the
// new rate's buffers are made and the old ones freed on the calling thread,
// and the call returns once the change is in force. The engine's own rules
// (CorrectionEngine.h) say what other threads may call on it.
//
// Blocks of any length run in slices of at most kSliceFrames frames, so
// that nothing per block grows with the host's block size; the loop carries
// its state across slices, so the output is that of one piece.

#include "core/AudioThreadHandoff.h"
#include "core/MidiQueue.h"
#include "engine/CorrectionEngine.h"
#include "engine/InputMix.h"
#include "engine/SupportedRates.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Kovra
{

class ZindraProcessor
{
public:
    // Sample rates the engine is laid out for.
    static constexpr double kMinSampleRate = SupportedRates::kMin;
    static constexpr double kMaxSampleRate = SupportedRates::kMax;
    static bool isSupportedRate(double fs) { return SupportedRates::contains(fs); }
    // The longest piece of a block processed in one go.
    static constexpr int kSliceFrames = 4096;

    ZindraProcessor();
    ZindraProcessor(const ZindraProcessor&) = delete;
    ZindraProcessor& operator=(const ZindraProcessor&) = delete;

    // Sizes and resets the engine, the input rule and the MIDI queue for
    // rate fs (which must be supported; the engine holds others inside its
    // range). The engine then has its own defaults until the format hands it
    // settings; a change adopted on the audio thread keeps the settings it
    // last took instead.
    void setSampleRate(double fs);
    // Back to silence: the engine's state, the input rule and the pending
    // MIDI events.
    void reset();

    // The delay every output has, in whole samples (what hosts compensate),
    // for the rate last set. Any thread.
    int32_t latency() const { return mLatency.load(std::memory_order_relaxed); }
    // The same for one detection (Live's delay line rests closer to the
    // input than Classic's and Precise's). Any thread.
    int32_t latency(DetectionMode mode) const
    {
        return CorrectionEngine::latencyOf(mode, mRate.load(std::memory_order_relaxed));
    }

    CorrectionEngine& engine() { return mEngine; }
    const CorrectionEngine& engine() const { return mEngine; }
    MidiQueue& midi() { return mMidi; }

    // Audio thread, around the intake of a block's MIDI events: false when
    // a host thread is changing the rate or resetting at this moment (skip
    // the events, and do not call endEvents()).
    bool beginEvents() { return mHandoff.enterBlock(); }
    void endEvents() { mHandoff.leaveBlock(); }

    // One block. Two inputs are mixed to one (InputMix: averaged, or the
    // one channel with signal beside digital silence, at full level); a
    // single one is passed as both, so a mono input keeps its full level. No
    // input at all is silence. The corrected signal is mono: every output
    // (up to two) carries it. A null channel array with a count above zero
    // leaves the block untouched; a block that meets a rate change or reset
    // being adopted by a host thread comes out silent. Instantiated for
    // float and double (ZindraProcessor.cpp), so every module runs the same
    // machine code for the loop.
    template <typename Sample>
    void process(const Sample* const* inputs, int numInputs, Sample* const* outputs, int numOutputs,
                 int frames);

private:
    template <typename Sample>
    void processSlice(const Sample* left, const Sample* right, Sample* outLeft, Sample* outRight,
                      int frames);

    CorrectionEngine mEngine;
    MidiQueue mMidi;
    InputMix mInputMix;
    AudioThreadHandoff mHandoff;
    // Host threads run their changes one at a time (never the audio thread).
    std::mutex mChanges;
    std::atomic<int32_t> mLatency{0};
    std::atomic<double> mRate{0};
};

extern template void ZindraProcessor::process<float>(const float* const*, int, float* const*, int,
                                                     int);
extern template void ZindraProcessor::process<double>(const double* const*, int, double* const*,
                                                      int, int);

} // namespace Kovra
