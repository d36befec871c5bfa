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
// Two layouts of the delay line. The look-ahead one (Precise) rests 10 ms
// behind the input. The live one rests 2 ms behind it, as early as the
// splices allow: a voice shifted down drifts back by up to about a period
// before it jumps forward; a voice shifted up drifts towards the newest
// input and jumps back by a period while the fading voice still has input
// ahead of it for the whole fade (2 ms). So the delay stays within about one
// period above the rest delay, plus the fade's reach while shifting up by
// more than a few semitones.
//
// Audio thread only. It reads the correction engine's input history and
// owns nothing else; nothing allocates.

#include "engine/DspMath.h"
#include "engine/SampleHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kovra
{

class PreciseShifter
{
public:
    explicit PreciseShifter(const SampleHistory& audio) : mAudio(audio) {}
    PreciseShifter(const PreciseShifter&) = delete;
    PreciseShifter& operator=(const PreciseShifter&) = delete;

    // Delay limits for the rate fs in the current layout (the look-ahead
    // one's are those of the Classic shifter); no fade. The history must
    // hold trunc(0.1 fs + 1) + 1 samples.
    void setSampleRate(double fs);
    // Chooses the live layout (or the look-ahead one) for the rate last
    // set. Only the limits change: the read point stays where it is (see
    // fadeTo()).
    void setLive(bool live);
    bool live() const { return mLive; }
    // The rest delay of a layout at rate fs, in samples: what the output
    // lags the input by while nothing is shifted.
    static double nominalDelayFor(double fs, bool live)
    {
        return live ? std::floor(0.002 * fs) + 1 : 0.01 * fs + 1;
    }
    // Delay at rest, no fade.
    void reset();

    // Moves the read point by step samples and returns the sample there,
    // mixed with the fading voice while a fade runs.
    double render(double step)
    {
        const double d = mReadDelay + step;
        mReadDelay = d;
        // As in the Classic shifter, the read point's whole sample is taken
        // from the last sample's and checked afterwards, so that only the
        // fraction waits for the new delay; the same goes for the delay
        // rounded, the sample whose pitch the engine reads next.
        double whole = mReadWholeValue;
        const double* p = mAudio.newest() - mReadWhole;
        opaque(p);
        opaque(whole);
        if (static_cast<std::int64_t>(d) != mReadWhole) [[unlikely]]
        {
            mReadWhole = static_cast<std::int64_t>(d);
            mReadWholeValue = static_cast<double>(mReadWhole);
            whole = mReadWholeValue;
            p = mAudio.newest() - mReadWhole;
        }
        if (!(d >= mRoundedLow && d < mRoundedHigh)) [[unlikely]]
            updateRounded(d);
        double y = cubicInterpolate(p[1], p[0], p[-1], p[-2], d - whole);
        if (mFading) [[unlikely]]
        {
            // The fading voice goes on drifting, but never past the newest
            // input: after a jump forced at the live layout's low limit it
            // would reach it within the fade, and read the ring's oldest
            // samples as if they were newer.
            mFadeDelay = std::max(mFadeDelay + step, 1.0);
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
            // The fading voice keeps drifting towards the newest input: in
            // the live layout the splice comes early enough for it to last
            // the whole fade (the look-ahead layout's floor always does).
            double floor = std::max(mSpliceFloor, mNominalDelay - period / 2);
            if (mLive) floor = std::max(floor, mLowLimit + 2 - step * mFadeLength);
            if (d < floor) splice(period, period);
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
        updateRounded(d);
    }
    // Moves the read point through the 3 ms fade, as a splice does (the
    // engine's return to rest once the delay line holds only near-silence:
    // a tail below the silence level is not cut off with a step).
    void fadeTo(double d) { startFade(mReadDelay, d); }
    // The read delay rounded to a whole sample (halves up), as of the last
    // render() or move.
    std::int64_t roundedDelay() const { return mRounded; }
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
    // Works out the limits of the current layout for mSampleRate.
    void layOut();
    void updateRounded(double d)
    {
        mRounded = static_cast<std::int64_t>(d + 0.5);
        mRoundedLow = static_cast<double>(mRounded) - 0.5;
        mRoundedHigh = static_cast<double>(mRounded) + 0.5;
    }

    const SampleHistory& mAudio;
    double mSampleRate = 0;
    bool mLive = false;
    double mFadeLength = 0; // samples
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
    std::int64_t mReadWhole = 0; // trunc(readDelay) as of the last render
    double mReadWholeValue = 0;  // the same as a double
    std::int64_t mRounded = 0;   // readDelay rounded, and the delays that round to it
    double mRoundedLow = 0;
    double mRoundedHigh = 0;
};

} // namespace Kovra
