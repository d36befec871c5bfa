#include "engine/PreciseShifter.h"

#include <algorithm>
#include <cmath>

namespace Kovra
{

namespace
{
// Voices that correlate at least this well are spliced at once; below it
// the splice waits for a better place unless a hard limit forces it.
constexpr double kGoodMatch = 0.8;
} // namespace

void PreciseShifter::setSampleRate(double fs)
{
    mSampleRate = fs;
    layOut();
    reset();
}

void PreciseShifter::setLive(bool live)
{
    if (live == mLive) return;
    mLive = live;
    layOut();
    if (!mFading) updateRounded(mReadDelay);
}

void PreciseShifter::layOut()
{
    const double fs = mSampleRate;
    mMaxDelay = 0.1 * fs + 1;
    mNominalDelay = nominalDelayFor(fs, mLive);
    const double minDelay = 0.003 * fs + 1;
    mHighLimit = mMaxDelay - minDelay;
    if (mLive)
    {
        // A cubic read needs one sample newer than the read point; two more
        // keep it clear of the newest input.
        mLowLimit = 3;
        mSpliceFloor = mLowLimit + 3;
        mFadeLength = 0.002 * fs;
    }
    else
    {
        mLowLimit = minDelay + 2;
        mSpliceFloor = 0.005 * fs + 1;
        mFadeLength = 0.003 * fs;
    }
    mFadeStep = 1 / mFadeLength;
    // The compared stretch is a period, held within 2 ... 10 ms.
    mWindowMin = static_cast<std::int64_t>(0.002 * fs);
    mWindowMax = static_cast<std::int64_t>(0.01 * fs);
}

void PreciseShifter::reset()
{
    mReadDelay = mNominalDelay;
    updateRounded(mReadDelay);
    mFadeDelay = mNominalDelay;
    mFadeIn = 0;
    mFading = false;
    mWait = 0;
    mLastMatch = 0;
}

double PreciseShifter::alignedJump(double d, double jump, double& match) const
{
    const double period = std::fabs(jump);
    const std::int64_t sign = jump < 0 ? -1 : 1;
    const auto centre = static_cast<std::int64_t>(period + 0.5);
    const std::int64_t reach =
        std::max<std::int64_t>(2, static_cast<std::int64_t>(0.04 * period) + 1);
    const std::int64_t window = std::clamp(centre, mWindowMin, mWindowMax);
    // Three quarters of the compared stretch lie ahead of the read point:
    // that is what the fade plays next. Both stretches stay inside the
    // history, wherever the lags reach.
    const std::int64_t size = mAudio.size();
    auto base = static_cast<std::int64_t>(d + 0.5) - 3 * window / 4;
    const std::int64_t shortest = sign > 0 ? 0 : -(centre + reach);
    const std::int64_t longest = sign > 0 ? centre + reach : 0;
    base = std::max(base, 1 - shortest);
    base = std::min(base, size - 4 - window - longest);

    const double* x = mAudio.newest();
    double xx = 0;
    for (std::int64_t n = 0; n < window; ++n)
    {
        const double a = x[-(base + n)];
        xx += a * a;
    }
    double best = -2, before = 0, after = 0;
    std::int64_t bestLag = centre;
    double previous = 0;
    bool previousBest = false;
    for (std::int64_t lag = std::max<std::int64_t>(1, centre - reach); lag <= centre + reach; ++lag)
    {
        const std::int64_t shift = sign * lag;
        double xy = 0, yy = 0;
        for (std::int64_t n = 0; n < window; ++n)
        {
            const double a = x[-(base + n)];
            const double b = x[-(base + shift + n)];
            xy += a * b;
            yy += b * b;
        }
        const double r = xy / std::sqrt(xx * yy + 1e-30);
        if (previousBest) after = r;
        previousBest = false;
        if (r > best)
        {
            best = r;
            bestLag = lag;
            before = previous;
            after = r; // no neighbour after yet: no refinement
            previousBest = true;
        }
        previous = r;
    }
    match = best;
    // A parabola through the best lag and its neighbours places the match
    // between samples.
    double offset = 0;
    const double curve = before - 2 * best + after;
    if (curve < 0 && bestLag > centre - reach && bestLag < centre + reach)
        offset = std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
    return static_cast<double>(sign) * (static_cast<double>(bestLag) + offset);
}

void PreciseShifter::splice(double period, double jump)
{
    double match = 0;
    const double j = alignedJump(mReadDelay, jump, match);
    const double next = mReadDelay + j;
    if (match >= kGoodMatch && next > mLowLimit && next < mHighLimit)
    {
        mLastMatch = match;
        startFade(mReadDelay, next);
        mWait = 0;
    }
    else
        mWait = -static_cast<std::int64_t>(period / 4 + 1);
}

void PreciseShifter::forcedJump(double period, bool tooNew)
{
    const double d = mReadDelay;
    double next = mNominalDelay;
    if (period > 0)
    {
        double match = 0;
        next = d + alignedJump(d, tooNew ? period : -period, match);
        mLastMatch = match;
        if (!(next > mLowLimit && next < mHighLimit)) next = mNominalDelay;
    }
    startFade(d, next);
    mWait = 0;
}

void PreciseShifter::startFade(double oldDelay, double newDelay)
{
    mFadeDelay = oldDelay;
    mReadDelay = newDelay;
    updateRounded(newDelay);
    mFadeIn = 0;
    mFading = true;
}

} // namespace Kovra
