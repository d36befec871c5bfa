#include "tools/zindra/PitchEstimator.h"

#include <cmath>

namespace ZindraTool
{

namespace
{
// Below this level (about -50 dB of full scale, RMS) a frame has no pitch.
constexpr double kQuietRms = 0.003;
// The standard YIN threshold on the normalised difference.
constexpr double kThreshold = 0.15;
} // namespace

PitchEstimator::PitchEstimator(double sampleRate, double minHz, double maxHz, double hopSeconds)
    : mSampleRate(sampleRate)
{
    mMinLag = static_cast<int>(std::floor(sampleRate / maxHz));
    if (mMinLag < 2) mMinLag = 2;
    mMaxLag = static_cast<int>(std::ceil(sampleRate / minHz));
    mWindow = mMaxLag;
    mHop = static_cast<int>(std::lround(hopSeconds * sampleRate));
    if (mHop < 1) mHop = 1;
    mRing.assign(static_cast<size_t>(mWindow + mMaxLag + 1), 0.0f);
    mDiff.assign(static_cast<size_t>(mMaxLag + 2), 0.0);
    mFrame.assign(mRing.size(), 0.0f);
}

void PitchEstimator::push(float sample)
{
    mRing[static_cast<size_t>(mCount % static_cast<int64_t>(mRing.size()))] = sample;
    ++mCount;
    if (mCount % mHop == 0)
        mEstimates.push_back(mCount >= static_cast<int64_t>(mRing.size()) ? estimate() : 0.0);
}

double PitchEstimator::timeOf(size_t i) const
{
    // Estimate i is made after (i + 1) hops; its frame ends there.
    const double end = double(i + 1) * mHop;
    return (end - 0.5 * double(mRing.size())) / mSampleRate;
}

double PitchEstimator::estimate() const
{
    const size_t size = mRing.size();
    const size_t start = static_cast<size_t>(mCount % static_cast<int64_t>(size)); // oldest
    double energy = 0.0;
    for (size_t i = 0; i < size; ++i)
    {
        mFrame[i] = mRing[(start + i) % size];
        energy += double(mFrame[i]) * mFrame[i];
    }
    if (std::sqrt(energy / double(size)) < kQuietRms) return 0.0;

    // Difference of the frame with itself shifted by each lag, then normalised by its
    // running mean so that lag 0 does not win and the threshold means the same at every lag.
    double running = 0.0;
    int best = -1;
    for (int lag = 1; lag <= mMaxLag; ++lag)
    {
        double d = 0.0;
        for (int j = 0; j < mWindow; ++j)
        {
            const double delta = double(mFrame[j]) - mFrame[j + lag];
            d += delta * delta;
        }
        running += d;
        mDiff[lag] = running > 0.0 ? d * lag / running : 1.0;
    }
    for (int lag = mMinLag; lag <= mMaxLag; ++lag)
    {
        if (mDiff[lag] < kThreshold)
        {
            while (lag + 1 <= mMaxLag && mDiff[lag + 1] < mDiff[lag])
                ++lag;
            best = lag;
            break;
        }
    }
    if (best < 0) return 0.0;
    // A parabola through the minimum and its neighbours places it between samples.
    double lag = best;
    if (best > 1 && best < mMaxLag)
    {
        const double a = mDiff[best - 1];
        const double b = mDiff[best];
        const double c = mDiff[best + 1];
        const double curve = a - 2.0 * b + c;
        if (curve > 0.0) lag += 0.5 * (a - c) / curve;
    }
    return mSampleRate / lag;
}

} // namespace ZindraTool
