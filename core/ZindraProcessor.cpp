#include "core/ZindraProcessor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace Kovra
{

namespace
{

// The corrected frames, in 64-bit (mono aligned to 16 bytes), to the
// outputs present (either may be null). Float outputs take them converted
// once for both.
void writeOutputs(const double* mono, float* a, float* b, int frames)
{
    if (a == nullptr) std::swap(a, b);
    if (a == nullptr) return;
    int i = 0;
#if defined(__SSE2__)
    auto four = [mono](int at)
    {
        return _mm_movelh_ps(_mm_cvtpd_ps(_mm_load_pd(mono + at)),
                             _mm_cvtpd_ps(_mm_load_pd(mono + at + 2)));
    };
    if (b != nullptr)
        for (; i + 8 <= frames; i += 8)
        {
            const __m128 v = four(i), w = four(i + 4);
            _mm_storeu_ps(a + i, v);
            _mm_storeu_ps(b + i, v);
            _mm_storeu_ps(a + i + 4, w);
            _mm_storeu_ps(b + i + 4, w);
        }
    else
        for (; i + 8 <= frames; i += 8)
        {
            _mm_storeu_ps(a + i, four(i));
            _mm_storeu_ps(a + i + 4, four(i + 4));
        }
#endif
    for (; i < frames; ++i)
    {
        a[i] = float(mono[i]);
        if (b != nullptr) b[i] = a[i];
    }
}

} // namespace

ZindraProcessor::ZindraProcessor()
{
    // The queue's slots, once: later rate changes only empty it.
    mMidi.setup(&mEngine, MidiQueue::kDefaultCapacity);
}

void ZindraProcessor::setSampleRate(double fs)
{
    std::lock_guard<std::mutex> lock(mChanges);
    // The engine for the new rate is sized here, off the audio thread; the
    // running engine takes its buffers over, and the old ones come back in
    // `prepared`, freed when it goes at the end of this call.
    struct RateChange final : AudioThreadHandoff::Request
    {
        ZindraProcessor& mProcessor;
        CorrectionEngine& mPrepared;
        RateChange(ZindraProcessor& processor, CorrectionEngine& prepared)
            : mProcessor(processor), mPrepared(prepared)
        {
        }
        void adopt(bool onAudioThread) override
        {
            mProcessor.mEngine.adoptRateOf(mPrepared, onAudioThread);
            mProcessor.mInputMix.setSampleRate(mPrepared.sampleRate());
            mProcessor.mMidi.clear();
        }
    };
    auto prepared = std::make_unique<CorrectionEngine>();
    prepared->setSampleRate(fs);
    RateChange change(*this, *prepared);
    mHandoff.run(change);
    // The prepared engine's shifter still holds the rate's layout.
    mLatency.store(static_cast<int32_t>(std::trunc(prepared->nominalDelay())),
                   std::memory_order_relaxed);
    mRate.store(prepared->sampleRate(), std::memory_order_relaxed);
}

void ZindraProcessor::reset()
{
    std::lock_guard<std::mutex> lock(mChanges);
    struct Reset final : AudioThreadHandoff::Request
    {
        ZindraProcessor& mProcessor;
        explicit Reset(ZindraProcessor& processor) : mProcessor(processor) {}
        void adopt(bool) override
        {
            mProcessor.mEngine.reset();
            mProcessor.mInputMix.reset();
            mProcessor.mMidi.clear();
        }
    };
    Reset reset(*this);
    mHandoff.run(reset);
}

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

// The slice goes to the engine in chunks: up to kChunk frames at a time are
// mixed and bounded at once (InputMix::mixBounded, one pass), the engine's
// block entry runs from one MIDI event's frame to the next, and the
// corrected chunk is written to every output: a 64-bit output takes it from
// the engine directly and the other a copy, float outputs take it converted
// once. A single input is passed to the rule as both channels (the same
// pointer), which the rule takes as the channel itself.
template <typename Sample>
void ZindraProcessor::processSlice(const Sample* left, const Sample* right, Sample* outLeft,
                                   Sample* outRight, int frames)
{
    constexpr int kChunk = 256;
    alignas(16) double mono[kChunk];
    for (int start = 0; start < frames; start += kChunk)
    {
        const int n = std::min(kChunk, frames - start);
        Sample* first = outLeft != nullptr ? outLeft + start : nullptr;
        Sample* second = outRight != nullptr ? outRight + start : nullptr;
        double* corrected = mono;
        if constexpr (std::is_same_v<Sample, double>)
        {
            if (first == nullptr) std::swap(first, second);
            if (first != nullptr) corrected = first;
        }
        if (left == nullptr)
            std::fill_n(mono, n, 0.0);
        else
            mInputMix.mixBounded(left + start, right + start, mono, n);
        for (int at = 0; at < n;)
        {
            mMidi.dispatchDue();
            const auto run = static_cast<int>(mMidi.samplesUntilDue(n - at));
            mEngine.process(mono + at, corrected + at, run);
            mMidi.advance(run);
            at += run;
        }
        if constexpr (std::is_same_v<Sample, double>)
        {
            if (second != nullptr && second != first)
                std::memcpy(second, corrected, sizeof(double) * size_t(n));
        }
        else
            writeOutputs(mono, first, second, n);
    }
}

template void ZindraProcessor::process<float>(const float* const*, int, float* const*, int, int);
template void ZindraProcessor::process<double>(const double* const*, int, double* const*, int, int);

} // namespace Kovra
