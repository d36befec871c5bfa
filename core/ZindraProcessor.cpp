#include "core/ZindraProcessor.h"

#include <memory>

namespace Kovra
{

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

} // namespace Kovra
