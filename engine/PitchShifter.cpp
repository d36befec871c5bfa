#include "engine/PitchShifter.h"

#include <cmath>

namespace Kovra
{

void PitchShifter::setSampleRate(double fs)
{
    // At 44.1 kHz: a floor of 221.5 samples (5 ms) for upward splices, 442
    // (10 ms) at rest, 133.3 (3 ms) as the base of the lower limit and 4411
    // (100 ms) as the base of the upper one.
    mMaxDelay = 0.1 * fs + 1;
    mSpliceFloor = 0.005 * fs + 1;
    mNominalDelay = 0.01 * fs + 1;
    mMinDelay = 0.003 * fs + 1;
    mFadeGain = 0;
    mFading = false;
    // The crossfade lasts two thirds of minDelay: 89 samples, 2 ms.
    mFadeStep = 1 / (mMinDelay / 1.5);
    mLowLimit = mMinDelay + 2;
    mHighLimit = mMaxDelay - mMinDelay;
    mThresholdPeriod = 0; // worked out again for the first period
    reset();
}

void PitchShifter::reset()
{
    mReadDelay = mNominalDelay;
    mFadeGain = 0;
    mFading = false;
}

int PitchShifter::slopeAt(const double* newest, double d)
{
    const auto i = static_cast<std::int64_t>(d);
    const double s0 = newest[-(i + 2)]; // oldest
    const double s1 = newest[-(i + 1)];
    const double s2 = newest[-i];
    const double s3 = newest[-(i - 1)]; // newest
    if (s0 < s1 && s1 < s2 && s2 < s3) return 1;
    if (s0 > s1 && s1 > s2 && s2 > s3) return -1;
    return 0;
}

double PitchShifter::spliceAt(const double* newest, double delay, double c, double y)
{
    const int dir = slopeAt(newest, delay);
    if (dir == 0 || slopeAt(newest, c) != dir) return delay;

    // lo lies where the waveform is below y, hi where it is above: one
    // sample either side of c, in the direction of the slope.
    double lo = c + dir;
    double hi = c - dir;
    double vlo = SampleHistory::readCubic(newest, lo);
    const double vhi = SampleHistory::readCubic(newest, hi);
    if (!(vlo <= y && y <= vhi)) return delay;

    // Bisect until the value at lo is within 0.0001 below y.
    for (int n = 0; y - vlo > 0.0001; ++n)
    {
        if (n == kMaxBisections) return delay;
        const double mid = (lo + hi) / 2;
        const double vm = SampleHistory::readCubic(newest, mid);
        if (vm <= y)
        {
            lo = mid;
            vlo = vm;
        }
        else
            hi = mid;
    }
    return lo;
}

} // namespace Kovra
