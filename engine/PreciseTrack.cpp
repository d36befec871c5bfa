#include "engine/PreciseTrack.h"

#include <algorithm>
#include <cmath>

namespace Kovra
{

namespace
{
// A quarter tone, 2^(1/24): two estimates closer than this agree.
constexpr double kQuarterTone = 1.029302236643492;

bool agree(double a, double b)
{
    return std::max(a, b) < kQuarterTone * std::min(a, b);
}

std::int64_t rounded(double v)
{
    return static_cast<std::int64_t>(v + 0.5);
}

// A pitch class just below 12 may round up to 12 in single precision: it is
// then the 0 above.
float storedPitchClass(double p)
{
    const auto f = static_cast<float>(p);
    return f < 12.0f ? f : 0.0f;
}
} // namespace

void PreciseTrack::setSampleRate(double fs)
{
    mSampleRate = fs;
    // Reads reach 0.1 fs + 1 samples back. Nothing is written further back
    // than the ring reaches (a run may start two of the longest periods
    // before the newest input), so every slot read belongs to its time.
    const auto needed = static_cast<std::int64_t>(0.1 * fs + 16);
    std::int64_t slots = 1;
    while (slots < needed)
        slots *= 2;
    mCurve = std::make_unique<Stored[]>(static_cast<std::size_t>(slots));
    mMask = slots - 1;
    mSettle = static_cast<std::int64_t>(0.06 * fs);
    mLineReach = 0.0075 * fs;
    mLineLead = 0.0005 * fs;
    reset();
}

void PreciseTrack::reset()
{
    std::fill_n(mCurve.get(), mMask + 1, Stored{0, 0});
    mNow = 0;
    mFilledTo = -1;
    mLastTime = -1;
    mLastPeriod = 0;
    mLastSemitones = 0;
    mRecentCount = 0;
    mRunLength = 0;
    mRunEndsAfter = 0;
    mHold = {0, 0};
    mSettledFrom = kNever;
    mLineCount = 0;
    mLineAt = 0;
    mLineSlope = 0;
}

void PreciseTrack::addEstimate(std::int64_t now, double period, double calibration)
{
    if (mRunLength > 0 && now > mRunEndsAfter) endRun();
    const Estimate e{now, period, 12 * std::log2(mSampleRate / period / calibration)};
    // A run goes on while estimates come at least every three periods.
    mRunEndsAfter = now + rounded(3 * period + 0.002 * mSampleRate);

    if (mRunLength == 0)
    {
        mRecent[0] = e;
        mRecentCount = 1;
        mRunLength = 1;
        mHold = {0, 0}; // not confirmed yet
        mLineCount = 0;
        fitLine(e);
        return;
    }
    if (mRunLength == 1)
    {
        const Estimate first = mRecent[0];
        if (!agree(first.mPeriod, e.mPeriod))
        {
            // The first one was unsettled: this one may start the run.
            mRecent[0] = e;
            return;
        }
        // The run starts where its first estimate's span starts.
        const std::int64_t start =
            std::max(first.mTime - rounded(2 * first.mPeriod), mFilledTo + 1);
        clearUpTo(start);
        mSettledFrom = start + mSettle;
        fill(start, first.mTime - rounded(first.mPeriod), first.mPeriod, first.mSemitones);
        mRecent[1] = e;
        mRecentCount = 2;
        mRunLength = 2;
        mHold = {e.mPeriod, e.mSemitones};
        mLineCount = 0;
        fitLine(first);
        fitLine(e);
        return;
    }

    if (mRecentCount == 3)
    {
        mRecent[0] = mRecent[1];
        mRecent[1] = mRecent[2];
        mRecentCount = 2;
    }
    mRecent[mRecentCount++] = e;
    ++mRunLength;

    // The median of the three replaces the middle one.
    const Estimate& a = mRecent[0];
    const Estimate& b = mRecent[1];
    const Estimate& c = mRecent[2];
    const Estimate* m = &b;
    if ((a.mPeriod <= b.mPeriod) == (b.mPeriod <= c.mPeriod))
        m = &b;
    else if ((b.mPeriod <= a.mPeriod) == (a.mPeriod <= c.mPeriod))
        m = &a;
    else
        m = &c;
    place(b.mTime - rounded(b.mPeriod), m->mPeriod, m->mSemitones);
    if (agree(b.mPeriod, c.mPeriod))
        mHold = {c.mPeriod, c.mSemitones};
    else
        mHold = {m->mPeriod, m->mSemitones};
    fitLine(c);
}

void PreciseTrack::fitLine(const Estimate& e)
{
    mLineNewest = (mLineNewest + 1) % kLinePoints;
    mLineTimes[mLineNewest] = e.mTime - rounded(e.mPeriod);
    mLineSemitones[mLineNewest] = e.mSemitones;
    mLineCount = std::min(mLineCount + 1, kLinePoints);
    // The newest estimates, back from the newest, while they agree with the
    // held pitch (a quarter tone); a least-squares line through them.
    const double held = mHold.mSemitones;
    double n = 0, st = 0, ss = 0, stt = 0, sts = 0;
    std::int64_t from = 0;
    bool any = false;
    for (int i = 0; i < mLineCount; ++i)
    {
        const int k = (mLineNewest - i + kLinePoints) % kLinePoints;
        if (std::fabs(mLineSemitones[k] - held) >= 0.5) break;
        if (!any) from = mLineTimes[k];
        any = true;
        const auto t = static_cast<double>(mLineTimes[k] - from);
        n += 1;
        st += t;
        ss += mLineSemitones[k];
        stt += t * t;
        sts += t * mLineSemitones[k];
    }
    const double det = n * stt - st * st;
    if (n >= 2 && det > 0)
    {
        mLineSlope = (n * sts - st * ss) / det;
        mLineAt = (ss - mLineSlope * st) / n;
        mLineFrom = from;
    }
    else
    {
        mLineSlope = 0;
        mLineAt = held;
        mLineFrom = from;
    }
}

void PreciseTrack::endRun()
{
    // The newest estimate was waiting for a neighbour: it is placed as it
    // is when it agrees with the one before, and the run lasts to the end of
    // its span.
    if (mRunLength >= 2)
    {
        const Estimate& last = mRecent[mRecentCount - 1];
        const Estimate& before = mRecent[mRecentCount - 2];
        double period = last.mPeriod, semitones = last.mSemitones;
        if (!agree(last.mPeriod, before.mPeriod))
        {
            period = mLastPeriod;
            semitones = mLastSemitones;
        }
        place(last.mTime - rounded(last.mPeriod), period, semitones);
        if (last.mTime > mFilledTo) fill(mFilledTo + 1, last.mTime, period, semitones);
    }
    mRunLength = 0;
    mRecentCount = 0;
    mHold = {0, 0};
    mSettledFrom = kNever;
    mLineCount = 0;
}

void PreciseTrack::place(std::int64_t c, double period, double semitones)
{
    // A centre that does not move on (a period that grew by half or more
    // within half a period) adds nothing.
    if (c <= mLastTime) return;
    const std::int64_t span = c - mLastTime;
    const std::int64_t from = std::max(mLastTime + 1, mNow - mMask);
    const double p0 = mLastPeriod, s0 = mLastSemitones;
    if (p0 > 0 && agree(p0, period))
    {
        // A voice moving smoothly: interpolated.
        const double dp = (period - p0) / static_cast<double>(span);
        const double ds = (semitones - s0) / static_cast<double>(span);
        for (std::int64_t t = from; t <= c; ++t)
        {
            const auto k = static_cast<double>(t - mLastTime);
            mCurve[static_cast<std::size_t>(t & mMask)] = {
                static_cast<float>(p0 + dp * k), storedPitchClass(pitchClassOf(s0 + ds * k))};
        }
    }
    else
    {
        // A jump (a new note, or the estimate moving to a multiple of the
        // period) steps half-way between the two centres: a glide in between
        // would sweep through the notes between.
        const std::int64_t middle = mLastTime + span / 2;
        const Stored before = {static_cast<float>(p0), storedPitchClass(pitchClassOf(s0))};
        const Stored after = {static_cast<float>(period),
                              storedPitchClass(pitchClassOf(semitones))};
        for (std::int64_t t = from; t <= c; ++t)
            mCurve[static_cast<std::size_t>(t & mMask)] = t <= middle ? before : after;
    }
    mFilledTo = c;
    mLastTime = c;
    mLastPeriod = period;
    mLastSemitones = semitones;
}

void PreciseTrack::clearUpTo(std::int64_t t)
{
    fill(mFilledTo + 1, t - 1, 0, 0);
}

void PreciseTrack::fill(std::int64_t from, std::int64_t to, double period, double semitones)
{
    from = std::max(from, mNow - mMask);
    const Stored point = {static_cast<float>(period), storedPitchClass(pitchClassOf(semitones))};
    for (std::int64_t t = from; t <= to; ++t)
        mCurve[static_cast<std::size_t>(t & mMask)] = point;
    if (to > mFilledTo)
    {
        mFilledTo = to;
        mLastTime = to;
        mLastPeriod = period;
        mLastSemitones = semitones;
    }
}

} // namespace Kovra
