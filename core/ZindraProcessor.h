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

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace Kovra
{

class ZindraProcessor
{
public:
    // Sample rates the engine is laid out for.
    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 768000.0;
    static bool isSupportedRate(double fs) { return fs >= kMinSampleRate && fs <= kMaxSampleRate; }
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
    // being adopted by a host thread comes out silent.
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
};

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
    if (!mHandoff.enterBlock()) [[unlikely]]
    {
        if (outLeft != nullptr) std::fill(outLeft, outLeft + frames, Sample(0));
        if (outRight != nullptr) std::fill(outRight, outRight + frames, Sample(0));
        return;
    }
    for (int done = 0; done < frames; done += kSliceFrames)
    {
        const int n = std::min(kSliceFrames, frames - done);
        processSlice(left != nullptr ? left + done : nullptr,
                     left != nullptr ? right + done : nullptr,
                     outLeft != nullptr ? outLeft + done : nullptr,
                     outRight != nullptr ? outRight + done : nullptr, n);
    }
    mHandoff.leaveBlock();
}

// The slice goes to the engine in stretches: up to kChunk frames at a time
// are mixed and bounded at once, the engine's block entry runs from one MIDI
// event's frame to the next, and the corrected stretch is written to every
// output.
template <typename Sample>
void ZindraProcessor::processSlice(const Sample* left, const Sample* right, Sample* outLeft,
                                   Sample* outRight, int frames)
{
    // Samples near the largest float or double would overflow the shifter's
    // cubic read (to infinity, or NaN from inf - inf) and the 32-bit output
    // conversion; the mix is held within +-1e30, some 600 dB over full
    // scale. NaN passes the clamp and the engine takes it as 0.
    constexpr double kInputLimit = 1e30;
    // The input rule, the bounds and the output copies run over chunks of a
    // fixed length whenever they can, which the compiler turns into vector
    // loops: the frame costs 14 instructions over the engine's own, 5.2 %,
    // instead of 33 (callgrind, the demo voice in 512-frame blocks, "Snappy
    // C Major").
    constexpr int kChunk = 256;
    double mono[kChunk];
    // The input rule, then the bounds, in place (mixing a run in pieces is
    // mixing it frame by frame).
    auto mixAndBound = [&](const Sample* l, const Sample* r, int n)
    {
        mInputMix.mix(l, r, mono, n);
        const double* in = mono;
        int i = 0;
#if defined(__SSE2__)
        // Two frames at a time with the processor's maximum and minimum,
        // which keep a NaN second operand: std::clamp's result for every
        // input, NaN and zeros included, in two instructions where the
        // compiler's vector form of std::clamp takes eight.
        const __m128d low = _mm_set1_pd(-kInputLimit), high = _mm_set1_pd(kInputLimit);
        for (; i + 1 < n; i += 2)
            _mm_storeu_pd(mono + i, _mm_min_pd(high, _mm_max_pd(low, _mm_loadu_pd(in + i))));
#endif
        for (; i < n; ++i)
            mono[i] = std::clamp(in[i], -kInputLimit, kInputLimit);
    };
    auto copy = [&](Sample* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = Sample(mono[i]);
    };
    for (int start = 0; start < frames; start += kChunk)
    {
        const int n = std::min(kChunk, frames - start);
        if (left == nullptr)
            std::fill_n(mono, n, 0.0);
        else if (n == kChunk)
            mixAndBound(left + start, right + start, kChunk);
        else
            mixAndBound(left + start, right + start, n);
        for (int at = 0; at < n;)
        {
            mMidi.dispatchDue();
            const auto run = static_cast<int>(mMidi.samplesUntilDue(n - at));
            mEngine.process(mono + at, mono + at, run);
            mMidi.advance(run);
            at += run;
        }
        for (Sample* out : {outLeft, outRight})
        {
            if (out == nullptr) continue;
            if (n == kChunk)
                copy(out + start, kChunk);
            else
                copy(out + start, n);
        }
    }
}

} // namespace Kovra
