#pragma once
// The delay-line shifter of the Precise detection. Like the Classic one it
// plays the input history back at a read delay that drifts by `step`
// samples per sample and jumps by one period to stay inside the history.
// It differs in how a jump is made: the jump is the lag, within a few
// percent of the period, at which the waveform ahead of the read point
// matches best (normalised cross-correlation, refined between samples), and
// the old read point fades out over 3 ms while the new one fades in. Two
// voices that match this well add up without a click or a gap, whatever
// the value or slope at the splice.
//
// A splice is tried once the delay has drifted half a period from rest; when
// the waveforms do not match well (noise, an onset), it waits a quarter
// period and tries again, up to the hard limits, where it jumps at once.
//
// Audio thread only. It reads the correction engine's input history and
// owns nothing else; nothing allocates.

#include "engine/SampleHistory.h"

#include <algorithm>
#include <cstdint>

namespace Kovra
{

class PreciseShifter
{
public:
    explicit PreciseShifter(const SampleHistory& audio) : mAudio(audio) {}
    PreciseShifter(const PreciseShifter&) = delete;
    PreciseShifter& operator=(const PreciseShifter&) = delete;

    // Delay limits for the rate fs (those of the Classic shifter); no fade.
    // The history must hold trunc(0.1 fs + 1) + 1 samples.
    void setSampleRate(double fs);
    // Delay at rest, no fade.
    void reset();

    // Moves the read point by step samples and returns the sample there,
    // mixed with the fading voice while a fade runs.
    double render(double step)
    {
        mReadDelay += step;
        double y = mAudio.readCubic(mReadDelay);
        if (mFading) [[unlikely]]
        {
            mFadeDelay += step;
            const double old = mAudio.readCubic(mFadeDelay);
            y = old + (y - old) * mFadeIn;
            mFadeIn += mFadeStep;
            mFading = mFadeIn < 1;
        }
        return y;
    }

    // Keeps the delay in range after render(): period is the period at the
    // read point (0 = none).
    void adjustDelay(double period, double step)
    {
        const double d = mReadDelay;
        if (d <= mLowLimit || d >= mHighLimit) [[unlikely]]
        {
            forcedJump(period, d <= mLowLimit);
            return;
        }
        if (period <= 0 || mFading) return;
        if (++mWait < 0) return;
        if (step < 0)
        {
            if (d < std::max(mSpliceFloor, mNominalDelay - period / 2)) splice(period, period);
        }
        else if (step > 0)
        {
            if (d > std::max(mNominalDelay + period / 2, period + mLowLimit + 2))
                splice(period, -period);
        }
    }

    double readDelay() const { return mReadDelay; }
    // Moves the read point without a fade (the engine's return to rest in
    // silence, a switch of detection).
    void setReadDelay(double d)
    {
        mReadDelay = d;
        mFading = false;
    }
    double nominalDelay() const { return mNominalDelay; }
    bool fading() const { return mFading; }
    // The match of the last splice's two voices, -1 ... 1.
    double lastMatch() const { return mLastMatch; }

private:
    // The best-matching lag near jump (positive = further back) for the
    // read point at delay d; match gets its normalised correlation.
    double alignedJump(double d, double jump, double& match) const;
    void splice(double period, double jump);
    void forcedJump(double period, bool tooNew);
    void startFade(double oldDelay, double newDelay);

    const SampleHistory& mAudio;
    double mReadDelay = 0;
    double mNominalDelay = 0;
    double mSpliceFloor = 0;
    double mLowLimit = 0;  // minDelay + 2: closest to the newest input
    double mHighLimit = 0; // maxDelay - minDelay: closest to the oldest
    double mMaxDelay = 0;
    double mFadeDelay = 0;
    double mFadeIn = 0;
    double mFadeStep = 0;
    bool mFading = false;
    std::int64_t mWait = 0; // a splice is tried once this reaches 0
    std::int64_t mWindowMin = 0;
    std::int64_t mWindowMax = 0;
    double mLastMatch = 0;
};

} // namespace Kovra
