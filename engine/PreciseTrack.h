#pragma once
// The pitch curve of the Precise detection: the tracker's raw period
// estimates placed where they belong in time, so that the pitch read at the
// shifter's read point is the pitch around that point.
//
// An estimate found at sample time t rests on the two periods before t, so
// it describes the voice at t - period, its centre. The shifter plays the
// input some 10 ms late, which is about as late as that centre: the curve
// is read at the very sample being played, not at the newest input.
//
// Each estimate is checked against its neighbours before it is placed: the
// median of three consecutive estimates of a run replaces the middle one (a
// lone octave or fifth error never reaches the curve), and a run only
// begins once two consecutive estimates agree within a quarter tone (an
// onset's first, unsettled estimate is not used). A run starts at the start
// of its first estimate's span and lasts to the end of its last one's;
// between placed estimates that agree the curve is interpolated in semitones,
// and steps half-way between two that do not (a jump). Where the
// read point is newer than the placed curve, the newest estimate that agrees
// with the one before holds.
//
// Live. With no look-ahead, the Live detection's read point, 2 ms behind
// the input, mostly lies past the newest estimate's centre (a period and
// more behind the input): the held pitch is that much old. lean() carries
// the pitch on along a straight line, fitted by least squares through the
// run's newest four estimates that agree with the held one within a
// quarter tone, so that a vibrato or a glide is followed where it is now
// rather than where it was. The line is read half a millisecond further
// ahead, half the lag of a 1 ms attack; it reaches at most 7.5 ms past
// the newest centre and leans at most half a semitone, so that a slip of
// the line never carries the correction far. A lone estimate that does not
// agree with the held one ends the line there: it stays flat until the
// estimates agree again.
//
// Audio thread only. setSampleRate() allocates; everything else is
// allocation-free.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Kovra
{

class PreciseTrack
{
public:
    // The curve at one sample: the period (samples, 0 = no pitch) and the
    // pitch class (semitones above the calibration A, in [0, 12)).
    struct Point
    {
        double mPeriod;
        double mPitchClass;
    };

    PreciseTrack() = default;
    PreciseTrack(const PreciseTrack&) = delete;
    PreciseTrack& operator=(const PreciseTrack&) = delete;
    // Moves hand the curve over without allocating or freeing: a track set
    // up off the audio thread can be swapped into a running engine.
    PreciseTrack(PreciseTrack&&) noexcept = default;
    PreciseTrack& operator=(PreciseTrack&&) noexcept = default;

    // Sizes the curve for reads up to 0.1 fs + 1 samples back; then
    // reset().
    void setSampleRate(double fs);
    // No pitch anywhere, no run.
    void reset();

    // One sample: now is the time of the newest input sample (the tracker's
    // clock), estimate the raw period found at it (0 = none), calibration
    // the A in Hz.
    void advance(std::int64_t now, double estimate, double calibration)
    {
        mNow = now;
        if (estimate > 0)
            addEstimate(now, estimate, calibration);
        else if (mRunLength > 0 && now > mRunEndsAfter) [[unlikely]]
            endRun();
    }

    // The curve at sample time t (t <= the newest time given to advance()).
    Point at(std::int64_t t) const
    {
        if (t <= mFilledTo)
        {
            const Stored& s = mCurve[static_cast<std::size_t>(t & mMask)];
            return {s.mPeriod, s.mPitchClass};
        }
        if (mRunLength > 0) return {mHold.mPeriod, pitchClassOf(mHold.mSemitones)};
        return {0, 0};
    }

    // How far the Live detection's pitch at time t lies from at(t), in
    // semitones (see "Live" above): nothing where the curve is placed or
    // there is no run; beyond the curve, the line through the run's newest
    // estimates less the held pitch, read 0.5 ms ahead of t, at most 7.5 ms
    // past the newest estimate's centre and at most half a semitone away.
    double lean(std::int64_t t) const
    {
        if (t <= mFilledTo || mRunLength == 0) return 0;
        const double k = std::min(static_cast<double>(t - mLineFrom) + mLineLead, mLineReach);
        return std::clamp(mLineAt + mLineSlope * k - mHold.mSemitones, -kLineLean, kLineLean);
    }

    // The time from which the current run (the voice since its last gap)
    // has lasted a while (settle(), 60 ms from its start); far in the
    // future while there is no run.
    std::int64_t settledFrom() const { return mSettledFrom; }

    // Time of the newest placed sample of the curve.
    std::int64_t filledTo() const { return mFilledTo; }

    // Semitones above A in any octave to [0, 12).
    static double pitchClassOf(double semitones)
    {
        const double p = semitones - 12 * std::floor(semitones / 12);
        return p < 12 ? p : 0;
    }

private:
    // A point of the curve before the octave is folded away.
    struct Unfolded
    {
        double mPeriod;
        double mSemitones;
    };
    struct Estimate
    {
        std::int64_t mTime;
        double mPeriod;
        double mSemitones;
    };

    void addEstimate(std::int64_t now, double period, double calibration);
    // Places value v at time c, interpolating from the last placed point.
    void place(std::int64_t c, double period, double semitones);
    // Writes no-pitch from the end of the curve up to time t (exclusive).
    void clearUpTo(std::int64_t t);
    // Fills the curve with one value over [from, to].
    void fill(std::int64_t from, std::int64_t to, double period, double semitones);
    void endRun();
    // Adds estimate e of a run to the line of lean() and fits it again.
    void fitLine(const Estimate& e);

    double mSampleRate = 0;
    // The curve is kept in single precision (a millionth of a semitone is
    // far below hearing): half the memory of an instance's largest ring.
    struct Stored
    {
        float mPeriod;
        float mPitchClass;
    };
    std::unique_ptr<Stored[]> mCurve;
    std::int64_t mNow = 0;  // the newest time given to advance()
    std::int64_t mMask = 0; // slots - 1, a power of two minus one
    std::int64_t mFilledTo = -1;
    // The last placed point, the start of interpolation.
    std::int64_t mLastTime = -1;
    double mLastPeriod = 0;
    double mLastSemitones = 0;
    // The newest three estimates of the current run (mRecent[2] newest) and
    // their number, up to 3; mRunLength counts the whole run.
    Estimate mRecent[3] = {};
    int mRecentCount = 0;
    std::int64_t mRunLength = 0;
    std::int64_t mRunEndsAfter = 0; // no estimate by this time ends the run
    Unfolded mHold = {0, 0};
    std::int64_t mSettle = 0; // 60 ms
    std::int64_t mSettledFrom = kNever;
    static constexpr std::int64_t kNever = INT64_MAX / 2;

    // The line of lean(): the run's newest estimates' centres and pitches (a
    // ring, mLineCount of them in use), and the fit through those that
    // agree with the held pitch: its pitch at the newest centre mLineFrom
    // and its slope, semitones per sample.
    static constexpr int kLinePoints = 4;
    static constexpr double kLineLean = 0.5;
    std::int64_t mLineTimes[kLinePoints] = {};
    double mLineSemitones[kLinePoints] = {};
    int mLineNewest = 0;
    int mLineCount = 0;
    std::int64_t mLineFrom = 0;
    double mLineAt = 0;
    double mLineSlope = 0;
    double mLineReach = 0; // 7.5 ms
    double mLineLead = 0;  // 0.5 ms
};

} // namespace Kovra
