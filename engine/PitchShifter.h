#pragma once
// The delay-line pitch shifter. It plays the input history back at a read
// delay that drifts by `step` samples per sample: a shrinking delay plays
// faster and higher, a growing one slower and lower. To stay inside the
// 100 ms of history it jumps the delay by one period of the signal at the
// read point, preferably where the waveform one period away has the same
// value and slope as the sample just played (a seamless splice); only at a
// hard limit does it jump at once. Every jump hides under a 2 ms crossfade
// from the old read point, and no splice starts while one runs.
//
// Audio thread only. It reads the correction engine's input history and
// owns nothing else.

#include "engine/SampleHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kovra
{

class PitchShifter
{
public:
    explicit PitchShifter(const SampleHistory& audio) : mAudio(audio) {}
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    // Delay limits for the rate fs; no fade. The history must hold
    // trunc(0.1 fs + 1) + 1 samples.
    void setSampleRate(double fs);
    // Delay at rest, no fade.
    void reset();

    // Moves the read point by step samples and returns the sample there,
    // mixed with the fading voice while a fade runs.
    double render(double step) { return render(mReadDelay, mAudio.newest(), step); }
    // The same for an owner that holds the read delay and the history's
    // newest slot in locals over a block of samples (see
    // CorrectionEngine::process), so that they stay in registers.
    // Without kMayFade, for a caller that knows that no fade runs (fading()
    // false).
    template <bool kMayFade = true>
    [[gnu::always_inline]] double render(double& delay, const double* newest, double step)
    {
        const double d = delay + step;
        delay = d;
        // The read point's whole sample changes only every few dozen
        // samples: the four samples around it and the whole sample as a
        // double are taken from the last sample's and checked afterwards, so
        // that only the fraction waits for the new delay. (Without it the
        // engine measured 1.5 to 6 % slower in alternating runs: 20.8
        // against 20.5 ns per sample, best of eight, the voice at 44.1 kHz.)
        double whole = mReadWholeValue;
        const double* p = newest - mReadWhole;
        opaque(p);
        opaque(whole);
        if (static_cast<std::int64_t>(d) != mReadWhole) [[unlikely]]
        {
            mReadWhole = static_cast<std::int64_t>(d);
            mReadWholeValue = static_cast<double>(mReadWhole);
            whole = mReadWholeValue;
            p = newest - mReadWhole;
        }
        double y = cubicInterpolate(p[1], p[0], p[-1], p[-2], d - whole);
        if (kMayFade && mFading) [[unlikely]]
        {
            // The voice being faded out moves at the same rate as the main one.
            mFadeDelay += step;
            y = y * (1 - mFadeGain) + SampleHistory::readCubic(newest, mFadeDelay) * mFadeGain;
            mFadeGain -= mFadeStep;
            mFading = mFadeGain > 0;
        }
        return y;
    }

    // Keeps the delay in range after render(): period is the period at the
    // read point (0 = none), y the sample render() returned.
    void adjustDelay(double period, double step, double y)
    {
        adjustDelay(mReadDelay, mAudio.newest(), period, step, y);
    }
    // The same on the owner's locals (see render()); true when it started
    // a fade.
    [[gnu::always_inline]] bool adjustDelay(double& delay, const double* newest, double period,
                                            double step, double y)
    {
        const double d = delay;
        if (d <= mLowLimit)
        {
            // The read point has come too close to the newest input.
            startFade(d);
            delay = period > 0 ? d + period : mNominalDelay;
            return true;
        }
        else if (d >= mHighLimit)
        {
            // The read point is near the oldest history.
            startFade(d);
            delay = period > 0 ? d - period : mNominalDelay;
            return true;
        }
        // A new splice waits for the fade of the last one (or of a hard
        // jump) to end: cut into a running fade, it would drop the fading
        // voice at once.
        if (period > 0 && !mFading)
        {
            // Splice early, while there is room to wait for a seamless place.
            if (period != mThresholdPeriod) [[unlikely]]
                updateSpliceThresholds(period);
            if (step < 0)
            {
                if (d < mUpThreshold) return trySplice(delay, newest, period, y);
            }
            else if (step > 0)
            {
                if (d > mDownThreshold) return trySplice(delay, newest, -period, y);
            }
        }
        return false;
    }
    // Moves the read point by jump samples (positive = further back) if the
    // waveform there continues y seamlessly, fading the old read point out;
    // true when it did. Most attempts
    // fail at the first test, the value one period away, which stays inline.
    bool trySplice(double jump, double y)
    {
        return trySplice(mReadDelay, mAudio.newest(), jump, y);
    }
    bool trySplice(double& delay, const double* newest, double jump, double y)
    {
        const double c = delay + jump;
        if (std::fabs(SampleHistory::readCubic(newest, c) - y) >= 0.01) return false;
        const double spliced = spliceAt(newest, delay, c, y);
        if (spliced == delay) return false;
        // The values match across the cut but the slopes only in sign: the
        // old read point fades out as at a hard jump.
        startFade(delay);
        delay = spliced;
        return true;
    }

    double readDelay() const { return mReadDelay; }
    void setReadDelay(double d) { mReadDelay = d; }
    double nominalDelay() const { return mNominalDelay; }
    double minDelay() const { return mMinDelay; }
    double spliceFloor() const { return mSpliceFloor; }
    double maxDelay() const { return mMaxDelay; }
    double fadeDelay() const { return mFadeDelay; }
    double fadeGain() const { return mFadeGain; }
    double fadeStep() const { return mFadeStep; }
    bool fading() const { return mFading; }

    // The bisection halves an interval of two samples. Fifty halvings reach
    // the spacing of doubles at any delay the history can hold; after that
    // no midpoint differs from the ends, so the search gives up instead.
    static constexpr int kMaxBisections = 64;

private:
    // +1 if the four samples around delay d rise strictly towards the
    // present, -1 if they fall strictly, 0 otherwise.
    static int slopeAt(const double* newest, double d);
    // The rest of trySplice() once the value at delay c matches y: the new
    // read delay, or delay itself when there is no seamless place.
    static double spliceAt(const double* newest, double delay, double c, double y);
    // The delays beyond which a shift up (below mUpThreshold) or down (above
    // mDownThreshold) tries to splice by one period; they change with the
    // period only.
    void updateSpliceThresholds(double period)
    {
        mThresholdPeriod = period;
        mUpThreshold = std::max(mSpliceFloor, mNominalDelay - period / 2);
        mDownThreshold = std::max(mNominalDelay + period / 2, period + 2 + mMinDelay);
    }
    void startFade(double d)
    {
        mFadeDelay = d;
        mFadeGain = 1;
        mFading = true;
    }

    const SampleHistory& mAudio;
    double mReadDelay = 0;
    double mNominalDelay = 0;
    double mMinDelay = 0;
    double mSpliceFloor = 0;
    double mMaxDelay = 0;
    double mFadeDelay = 0;
    double mFadeGain = 0;
    double mFadeStep = 0;
    std::int64_t mReadWhole = 0; // trunc(readDelay) as of the last render
    double mReadWholeValue = 0;  // the same as a double
    bool mFading = false;        // fadeGain > 0
    double mThresholdPeriod = 0; // the period the splice thresholds belong to
    double mUpThreshold = 0;
    double mDownThreshold = 0;
    double mLowLimit = 0;  // minDelay + 2: closest to the newest input
    double mHighLimit = 0; // maxDelay - minDelay: closest to the oldest
};

} // namespace Kovra
