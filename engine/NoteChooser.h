#pragma once
// Which note the Precise detection plays: the one the singer means, taken
// from the voice's centre rather than from where a vibrato or a scoop
// happens to be at the moment.
//
// The chooser reads the Precise pitch curve as it is placed, up to its
// newest point (a few milliseconds ahead of the sample being played at
// best), and keeps the mean of each millisecond of it, from four points a
// quarter of a millisecond apart (the curve is smooth between estimates a
// period apart; reading every sample would cost a fifth of Precise's time). The voice's centre
// is the mean over the last 160 ms, about one cycle of a vibrato: a vibrato
// or a sway that crosses a boundary while its centre stays on one note
// leaves the centre on that note, and the note is kept. A centre that
// settles past a boundary, however slowly it got there, changes the note
// once it is a cent past, some 80 ms (half the window) after the voice
// itself. The hold is that small because a drifting voice would otherwise
// be left on the old note for long: at 35 cents a second, every cent of
// hold costs 30 ms.
//
// What the centre cannot see soon enough is handled apart:
//   - Onsets and steps. At the start of a run and after a step (the
//     millisecond means moving more than 80 cents within 8 ms and then
//     staying put for 5 ms, which no vibrato does: a clear step between
//     notes, legato or not) the note for the first 40 ms follows where the
//     voice is heading, the newest pitch of the curve, with the note map's
//     own hysteresis: a scoop starts on the note it scoops into. The centre
//     starts afresh 20 ms after the step, so that the scoop itself does not
//     drag it back; while its window is still short (and a vibrato not yet
//     averaged out) the hold around the boundary starts at 27 cents and
//     narrows to the one cent as the window fills. (Settling over 60 ms
//     instead left the sung phrases' notes on their onsets' pitch for
//     longer: 50 % against 40 % wrong-note frames on the shortest phrase.)
//   - A voice far from its note. Where the mean of the last 10 ms lies more
//     than 80 cents past the held zone (a fall at a phrase's end, a leap
//     the step test did not catch), the voice has left: the note is the
//     one it is on now, and the centre starts afresh from there. A held
//     note never stays more than about a semitone and a half from the
//     voice, which would take a large, fast shift.
//
// The same means give a second, smoother centre, for keeping the singer's
// vibrato: the 160 ms mean taken again over 160 ms (a triangular window,
// which leaves well under a tenth of any vibrato from 4.5 to 8 Hz). It
// leaves out a note's first 100 ms, whose scoop would otherwise pull it
// flat (and the output sharp, by up to 10 cents over the note), and the
// vibrato comes back in as its window fills: a note's onset is corrected
// as at VibKeep 0.
//
// Pitches are followed unwrapped, as a continuous number of semitones: the
// mean of a voice that crosses a pitch class's wrap from 12 to 0 is right,
// and an octave jump of the tracker changes nothing.
//
// Audio thread only; allocation-free throughout (the rings are fixed: they
// count milliseconds, not samples).

#include "engine/NoteMap.h"
#include "engine/PreciseTrack.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace Kovra
{

class NoteChooser
{
public:
    // The points read per millisecond's block for the sample rate; then
    // reset().
    void setSampleRate(double fs);
    // No voice, nothing read of the curve (after the curve's own reset).
    void reset();

    // Reads the curve's points placed since the last call and decides the
    // zone anew at each millisecond once the voice has settled.
    void advance(const PreciseTrack& track, const NoteMap& map)
    {
        // One point in every mStride samples: four to a block.
        const std::int64_t filled = track.filledTo();
        while (mNext <= filled)
        {
            const PreciseTrack::Point point = track.at(mNext);
            take(point.mPeriod, point.mPitchClass, map);
            mNext += mStride;
        }
    }

    // The note for pitch class p played now (semitones above A, in the
    // octave nearest p), or kNoTarget. ahead: the newest pitch of the curve
    // (where the voice is heading), used while the voice settles.
    inline double choose(const NoteMap& map, double p, double ahead);

    // The smooth centre as a pitch class nearest p, or p while there is none.
    double centre(double p) const;

    std::int32_t zone() const { return mZone; }
    // Whether the centre decides (false while a voice settles, or none).
    bool settled() const { return mSettled; }

private:
    static constexpr int kRing = 256;          // blocks, a power of two
    static constexpr int kWindow = 160;        // blocks of the centre
    static constexpr int kRecent = 10;         // blocks of "where the voice is now"
    static constexpr double kGone = 0.80;      // semitones past the zone: gone
    static constexpr int kSettle = 40;         // blocks of an onset's own rule
    static constexpr int kSkip = 20;           // blocks left out after a step
    static constexpr int kKeepSkip = 100;      // blocks VibKeep's centre leaves out
    static constexpr double kHold = 0.01;      // semitones around the boundary
    static constexpr double kHoldShort = 0.30; // more while the window fills
    static constexpr int kStepBlocks = 8;      // blocks over which a step is seen
    static constexpr double kStep = 0.80;      // semitones: a step
    static constexpr int kFlatBlocks = 5;      // blocks the voice stays put after it
    static constexpr double kFlat = 0.10;      // semitones: staying put

    // d moved into [-6, 6): the shorter way round the circle of pitch
    // classes.
    static double wrapped(double d)
    {
        if (d >= 6)
            d -= 12;
        else if (d < -6)
            d += 12;
        return d;
    }
    // The curve's point (period 0: no pitch).
    void take(double period, double pitchClass, const NoteMap& map)
    {
        if (!(period > 0)) [[unlikely]]
        {
            if (mVoiced) endRun();
            return;
        }
        if (mVoiced) [[likely]]
            mLast += wrapped(pitchClass - mLastClass);
        else
        {
            mVoiced = true;
            mLast = pitchClass;
            startRun();
        }
        mLastClass = pitchClass;
        mBlockSum += mLast;
        if (++mBlockFill == kPointsPerBlock) [[unlikely]]
            closeBlock(map);
    }
    void endRun();
    // A run's start: no blocks, the onset's rule.
    void startRun();
    // The block just filled: the step test, the centres, the decision.
    void closeBlock(const NoteMap& map);
    // A step at the newest block: the onset's rule again, and the centre
    // starts afresh kSkip blocks on.
    void startStretch();
    // The centre starts afresh with the newest `keep` blocks.
    void keepNewest(std::int64_t keep);
    // VibKeep's centre with block b, of mean m.
    void keepCentre(std::int64_t b, double m);
    // The zone for the centre and the voice now (unwrapped semitones).
    void decide(const NoteMap& map, double centre, double now, std::int64_t windowed);
    // The mean of the blocks [from, mBlocks).
    double sumFrom(std::int64_t from) const;
    double mean(std::int64_t block) const
    {
        return mMeans[static_cast<std::size_t>(block & (kRing - 1))];
    }
    // How far pitch class c lies past zone z's edges, in any octave
    // (semitones, 0 inside); beyond any pitch for no zone.
    static double pastZone(const NoteMap& map, std::int32_t z, double c);
    static std::int32_t zoneOf(const NoteMap& map, double c);

    static constexpr int kPointsPerBlock = 4;
    std::int64_t mNext = 0;   // the next curve time to read
    std::int64_t mStride = 1; // samples from one point read to the next
    // The voice now: unwrapped semitones of the last point and its pitch
    // class, or no voice.
    bool mVoiced = false;
    double mLast = 0;
    double mLastClass = 0;
    // The block being filled.
    double mBlockSum = 0;
    std::int32_t mBlockFill = 0;
    // Block means of the run by block number (mBlocks so far). The last
    // step (or the run's start) was at block mStepAt; the centre's window
    // holds the blocks from mStart on, at most kWindow, summed in
    // mWindowSum, and the newest kRecent of them in mRecentSum.
    std::array<double, kRing> mMeans = {};
    std::int64_t mBlocks = 0;
    std::int64_t mStepAt = 0;
    std::int64_t mStart = 0;
    double mWindowSum = 0;
    double mRecentSum = 0;
    // The centre kept for VibKeep: the blocks from mKeepStart on (kKeepSkip
    // after a step, past its scoop), at most kWindow, summed in mKeepSum;
    // their means per block, and the mean of those (the smooth centre,
    // unwrapped), with the share of the window filled.
    std::int64_t mKeepStart = 0;
    double mKeepSum = 0;
    std::array<double, kRing> mCentres = {};
    double mCentreSum = 0;
    bool mHasCentre = false;
    double mSmooth = 0;
    double mKeepShare = 0;
    std::int32_t mZone = -1;
    bool mSettled = false; // the centre decides
};

inline double NoteChooser::choose(const NoteMap& map, double p, double ahead)
{
    double target = kNoTarget;
    if (!mSettled) [[unlikely]]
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

} // namespace Kovra
