#include "engine/NoteChooser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kovra
{

namespace
{
// d moved into [-6, 6): the shorter way round the circle of pitch classes.
double wrapped(double d)
{
    if (d >= 6)
        d -= 12;
    else if (d < -6)
        d += 12;
    return d;
}
} // namespace

void NoteChooser::setSampleRate(double fs)
{
    mBlockSize = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(0.001 * fs)));
    mStepSpan = static_cast<std::int64_t>(kStepBlocks) * mBlockSize;
    mFlatSpan = static_cast<std::int64_t>(kFlatBlocks) * mBlockSize;
    reset();
}

void NoteChooser::reset()
{
    mNext = 0;
    mVoiced = false;
    mZone = -1;
    restart();
}

void NoteChooser::restart()
{
    mBlockSum = 0;
    mBlockFill = 0;
    mSince = 0;
    mBlocks = 0;
    mStart = 0;
    mWindowSum = 0;
    mCentreStart = 0;
    mCentreSum = 0;
    mHasCentre = false;
    mSettled = false;
}

void NoteChooser::advance(const PreciseTrack& track, const NoteMap& map)
{
    const std::int64_t filled = track.filledTo();
    while (mNext <= filled)
    {
        if (take(track, mNext) && mSettled) decide(map);
        ++mNext;
    }
}

bool NoteChooser::take(const PreciseTrack& track, std::int64_t t)
{
    const PreciseTrack::Point point = track.at(t);
    const double period = point.mPeriod, pitchClass = point.mPitchClass;
    if (!(period > 0))
    {
        if (mVoiced)
        {
            mVoiced = false;
            mZone = -1;
            restart();
        }
        return false;
    }
    if (!mVoiced)
    {
        mVoiced = true;
        mRunStart = t;
        mLast = pitchClass;
        mLastClass = pitchClass;
        restart();
    }
    else
    {
        mLast += wrapped(pitchClass - mLastClass);
        mLastClass = pitchClass;
        // A step: the voice moved further within 8 ms than any vibrato does
        // and has stayed put for the 5 ms since. The note starts afresh.
        const std::int64_t flatFrom = t - mFlatSpan;
        const std::int64_t stepFrom = flatFrom - mStepSpan;
        if (stepFrom >= mRunStart &&
            std::fabs(wrapped(pitchClass - track.at(flatFrom).mPitchClass)) < kFlat &&
            std::fabs(wrapped(track.at(flatFrom).mPitchClass - track.at(stepFrom).mPitchClass)) >
                kStep)
        {
            restart();
        }
    }
    ++mSince;
    if (!mSettled && mSince >= static_cast<std::int64_t>(kSettle) * mBlockSize) mSettled = true;
    if (mSince <= static_cast<std::int64_t>(kSkip) * mBlockSize) return false;
    mBlockSum += mLast;
    if (++mBlockFill < mBlockSize) return false;
    closeBlock();
    return true;
}

void NoteChooser::closeBlock()
{
    const double mean = mBlockSum / mBlockSize;
    mBlockSum = 0;
    mBlockFill = 0;
    mMeans[static_cast<std::size_t>(mBlocks & (kRing - 1))] = mean;
    mWindowSum += mean;
    ++mBlocks;
    if (mBlocks - mStart > kWindow)
        mWindowSum -= mMeans[static_cast<std::size_t>((mBlocks - 1 - kWindow) & (kRing - 1))];
    const double centre =
        mWindowSum / static_cast<double>(std::min<std::int64_t>(mBlocks - mStart, kWindow));
    mCentres[static_cast<std::size_t>((mBlocks - 1) & (kRing - 1))] = centre;
    mCentreSum += centre;
    if (mBlocks - mCentreStart > kWindow)
        mCentreSum -= mCentres[static_cast<std::size_t>((mBlocks - 1 - kWindow) & (kRing - 1))];
    mSmooth = PreciseTrack::pitchClassOf(
        mCentreSum / static_cast<double>(std::min<std::int64_t>(mBlocks - mCentreStart, kWindow)));
    mHasCentre = true;
}

void NoteChooser::keepNewest(std::int64_t keep)
{
    mStart = std::max(mStart, mBlocks - keep);
    mWindowSum = 0;
    for (std::int64_t b = mStart; b < mBlocks; ++b)
        mWindowSum += mMeans[static_cast<std::size_t>(b & (kRing - 1))];
    // The smooth centre starts again from the newest centre.
    const double centre = mWindowSum / static_cast<double>(mBlocks - mStart);
    mCentreStart = mBlocks - 1;
    mCentres[static_cast<std::size_t>((mBlocks - 1) & (kRing - 1))] = centre;
    mCentreSum = centre;
    mSmooth = PreciseTrack::pitchClassOf(centre);
}

double NoteChooser::pastZone(const NoteMap& map, std::int32_t z, double c)
{
    if (z < 0 || z >= map.count()) return std::numeric_limits<double>::infinity();
    const double high = map.entry(z).mBound;
    const double low = z >= 1             ? map.entry(z - 1).mBound
                       : map.count() >= 2 ? map.entry(map.count() - 2).mBound - 12
                                          : -std::numeric_limits<double>::infinity();
    double past = std::numeric_limits<double>::infinity();
    for (const double v : {c - 12, c, c + 12})
        past = std::min(past, std::max({low - v, v - high, 0.0}));
    return past;
}

std::int32_t NoteChooser::zoneOf(const NoteMap& map, double c)
{
    std::int32_t z = -1;
    map.lookup(c, z);
    return z;
}

void NoteChooser::decide(const NoteMap& map)
{
    const std::int64_t blocks = mBlocks - mStart;
    const std::int64_t windowed = std::min<std::int64_t>(blocks, kWindow);
    const double centre = PreciseTrack::pitchClassOf(mWindowSum / static_cast<double>(windowed));
    if (mZone < 0 || mZone >= map.count())
    {
        mZone = zoneOf(map, centre);
        return;
    }

    // A voice far from the held note has left it (a fall at a phrase's end,
    // a leap the step test did not see): the note starts afresh.
    const std::int64_t recent = std::min<std::int64_t>(blocks, kRecent);
    double sum = 0;
    for (std::int64_t b = mBlocks - recent; b < mBlocks; ++b)
        sum += mMeans[static_cast<std::size_t>(b & (kRing - 1))];
    const double now = PreciseTrack::pitchClassOf(sum / static_cast<double>(recent));
    if (pastZone(map, mZone, now) > kGone)
    {
        mZone = zoneOf(map, now);
        keepNewest(recent);
        return;
    }

    const double hold =
        kHold + kHoldShort * std::max(0.0, 1.0 - static_cast<double>(windowed) / kWindow);
    if (pastZone(map, mZone, centre) > hold) mZone = zoneOf(map, centre);
}

double NoteChooser::choose(const NoteMap& map, double p, double ahead)
{
    double target = kNoTarget;
    if (!mSettled)
    {
        // While the voice settles, the note is chosen by where it is
        // heading, within a semitone of the pitch played (a voice further
        // off is a new note or a slip of the tracker), with the note map's
        // hysteresis.
        double q = p;
        if (ahead >= 0 && std::fabs(wrapped(ahead - p)) < 1) q = ahead;
        target = map.lookup(q, mZone);
    }
    else if (mZone >= 0 && mZone < map.count())
        target = map.entry(mZone).mTarget;
    if (target != kNoTarget)
    {
        // The target's octave is the one nearest the pitch played.
        if (target - p > 6)
            target -= 12;
        else if (p - target > 6)
            target += 12;
    }
    return target;
}

double NoteChooser::centre(double p) const
{
    return mHasCentre ? p + wrapped(mSmooth - p) : p;
}

} // namespace Kovra
