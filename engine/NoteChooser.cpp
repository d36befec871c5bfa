/*
 * Averages the pitch curve into one-millisecond blocks and keeps a note zone that follows their
 * centre. Every fourth voiced point, take() calls closeBlock(), which stores the mean, tests for a
 * step, updates the running sums and, once settled, lets decide() move the zone; until then
 * choose() sets it. Restarts leave the rings uncleared, since the block numbers alone tell which
 * entries count.
 */
#include "engine/NoteChooser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kovra
{

void NoteChooser::setSampleRate(double fs)
{
    // At 44.1 kHz this is 11.025, rounded to 11 samples. The floor of 1 matters because advance()
    // would never end with a stride of 0.
    mStride = std::max<std::int64_t>(1, std::lround(0.001 * fs / kPointsPerBlock));
    reset();
}

void NoteChooser::reset()
{
    mNext = 0;
    mVoiced = false;
    mZone = -1;
    startRun();
}

// Unlike reset(), this leaves mNext alone, so reading goes on from the same place in the curve.
void NoteChooser::endRun()
{
    mVoiced = false;
    mZone = -1;
    startRun();
}

void NoteChooser::startRun()
{
    mBlockSum = 0;
    mBlockFill = 0;
    mBlocks = 0;
    mStepAt = 0;
    mStart = kSkip;
    mWindowSum = 0;
    mRecentSum = 0;
    mKeepStart = kKeepSkip;
    mKeepSum = 0;
    mCentreSum = 0;
    mHasCentre = false;
    mSettled = false;
}

// Block numbers run on and the zone is kept, so the next lookup in choose() still starts from the
// held note.
void NoteChooser::startStretch()
{
    mStepAt = mBlocks;
    mStart = mBlocks + kSkip;
    mWindowSum = 0;
    mRecentSum = 0;
    mKeepStart = mBlocks + kKeepSkip;
    mKeepSum = 0;
    mCentreSum = 0;
    mHasCentre = false;
    mSettled = false;
}

double NoteChooser::sumFrom(std::int64_t from) const
{
    double sum = 0;
    for (std::int64_t b = from; b < mBlocks; ++b)
        sum += mean(b);
    return sum;
}

void NoteChooser::closeBlock(const NoteMap& map)
{
    const double m = mBlockSum * (1.0 / kPointsPerBlock);
    mBlockSum = 0;
    mBlockFill = 0;
    const std::int64_t b = mBlocks++;
    mMeans[static_cast<std::size_t>(b & (kRing - 1))] = m;

    // A step: the voice moved further within 8 ms than any vibrato does and
    // has stayed put for the 5 ms since. The note starts afresh.
    const std::int64_t flat = b - kFlatBlocks, step = flat - kStepBlocks;
    // Closing block 20 compares blocks 20, 15 and 7: means of 5.05, 5.0 and 3.0 make a step. The
    // first condition keeps blocks from before the last step out of the test.
    if (step >= mStepAt && std::fabs(m - mean(flat)) < kFlat &&
        std::fabs(mean(flat) - mean(step)) > kStep) [[unlikely]]
    {
        startStretch();
        return;
    }

    if (b >= mKeepStart) keepCentre(b, m);
    if (b < mStart) return;
    mWindowSum += m;
    if (b - kWindow >= mStart) mWindowSum -= mean(b - kWindow);
    mRecentSum += m;
    if (b - kRecent >= mStart) mRecentSum -= mean(b - kRecent);
    const std::int64_t windowed = std::min<std::int64_t>(mBlocks - mStart, kWindow);
    const double centre = mWindowSum / static_cast<double>(windowed);

    // In a fresh run this comes at block 39, with blocks 20 to 39 in the window, so decide()
    // starts with a hold of 0.01 + 0.30 * (1 - 20 / 160) = 0.2725 semitones.
    if (!mSettled && mBlocks - mStepAt >= kSettle) mSettled = true;
    if (mSettled)
    {
        const double now =
            mRecentSum / static_cast<double>(std::min<std::int64_t>(mBlocks - mStart, kRecent));
        decide(map, centre, now, windowed);
    }
}

void NoteChooser::keepNewest(std::int64_t keep)
{
    // The maximum keeps blocks from before the current start, such as a scoop, from coming back
    // in.
    mStart = std::max(mStart, mBlocks - keep);
    mWindowSum = sumFrom(mStart);
    mRecentSum = sumFrom(std::max(mStart, mBlocks - kRecent));
    // The smooth centre starts again, and the vibrato comes back in as its
    // window fills.
    mKeepStart = mBlocks;
    mKeepSum = 0;
    mCentreSum = 0;
    mHasCentre = false;
}

void NoteChooser::keepCentre(std::int64_t b, double m)
{
    mKeepSum += m;
    if (b - kWindow >= mKeepStart) mKeepSum -= mean(b - kWindow);
    // Both sums start at mKeepStart, so one count divides both; after 80 blocks the share is 0.5.
    const auto filled = static_cast<double>(std::min<std::int64_t>(b + 1 - mKeepStart, kWindow));
    const double centre = mKeepSum / filled;
    mCentres[static_cast<std::size_t>(b & (kRing - 1))] = centre;
    mCentreSum += centre;
    if (b - kWindow >= mKeepStart)
        mCentreSum -= mCentres[static_cast<std::size_t>((b - kWindow) & (kRing - 1))];
    mSmooth = mCentreSum / filled;
    mKeepShare = filled / kWindow;
    mHasCentre = true;
}

double NoteChooser::pastZone(const NoteMap& map, std::int32_t z, double c)
{
    if (z < 0 || z >= map.count()) return std::numeric_limits<double>::infinity();
    const double high = map.entry(z).mBound;
    // Zone 0 has no entry below it, so its lower edge is the next-to-last entry's bound an octave
    // down.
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
    // Starting from -1 keeps the held zone from influencing the lookup.
    std::int32_t z = -1;
    map.lookup(c, z);
    return z;
}

void NoteChooser::decide(const NoteMap& map, double centre, double now, std::int64_t windowed)
{
    const double centreClass = PreciseTrack::pitchClassOf(centre);
    if (mZone < 0 || mZone >= map.count())
    {
        mZone = zoneOf(map, centreClass);
        return;
    }
    // A voice far from the held note has left it (a fall at a phrase's end,
    // a leap the step test did not see): the note is the one it is on now,
    // and the centre starts afresh from there.
    const double nowClass = PreciseTrack::pitchClassOf(now);
    if (pastZone(map, mZone, nowClass) > kGone)
    {
        mZone = zoneOf(map, nowClass);
        keepNewest(kRecent);
        return;
    }
    const double hold =
        kHold + kHoldShort * std::max(0.0, 1.0 - static_cast<double>(windowed) / kWindow);
    if (pastZone(map, mZone, centreClass) > hold) mZone = zoneOf(map, centreClass);
}

double NoteChooser::centre(double p) const
{
    // With p at 11.8, a smooth class of 0.2 and a share of 0.5, the difference of -11.6 wraps to
    // 0.4 and the result is 12.0, not a jump down the octave.
    return mHasCentre
               ? p + mKeepShare * NoteChooser::wrapped(PreciseTrack::pitchClassOf(mSmooth) - p)
               : p;
}

} // namespace Kovra
