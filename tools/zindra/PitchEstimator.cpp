#include "tools/zindra/PitchEstimator.h"

#include <algorithm>
#include <cmath>

namespace ZindraTool
{

namespace
{
// Below this level (about -50 dB of full scale, RMS) a frame has no pitch.
constexpr double kQuietRms = 0.003;
// The standard YIN threshold on the normalised difference.
constexpr double kThreshold = 0.15;
// A dip at twice the lag replaces the first one when it is under half as deep and deeper by
// this much: a clear sign that the first was half the period. Near-perfect repeats at both
// lags (a clean tone, where both differences are close to 0) leave the first alone.
constexpr double kOctaveMargin = 0.05;
// How far from exactly twice the lag that dip is looked for: about half a semitone.
constexpr double kOctaveReach = 0.03;
// Estimates each side of the one being smoothed.
constexpr int kSmoothingReach = 2;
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

std::vector<double> PitchEstimator::smoothedEstimates() const
{
    std::vector<double> smoothed(mEstimates.size(), 0.0);
    std::vector<double> around;
    const int count = static_cast<int>(mEstimates.size());
    for (int i = 0; i < count; ++i)
    {
        if (mEstimates[i] <= 0.0) continue;
        around.clear();
        for (int j = std::max(0, i - kSmoothingReach);
             j <= std::min(count - 1, i + kSmoothingReach); ++j)
            if (mEstimates[j] > 0.0) around.push_back(mEstimates[j]);
        std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
        smoothed[i] = around[around.size() / 2];
    }
    return smoothed;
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
    for (;;)
    {
        const int low = static_cast<int>(std::floor(2.0 * best * (1.0 - kOctaveReach)));
        const int high = static_cast<int>(std::ceil(2.0 * best * (1.0 + kOctaveReach)));
        if (high > mMaxLag) break;
        int deepest = low;
        for (int lag = low + 1; lag <= high; ++lag)
            if (mDiff[lag] < mDiff[deepest]) deepest = lag;
        if (!(mDiff[deepest] < 0.5 * mDiff[best] && mDiff[best] - mDiff[deepest] > kOctaveMargin))
            break;
        best = deepest;
    }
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
