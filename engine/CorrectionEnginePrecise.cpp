// The Precise detection's sample path. It shares the tracker's analysis,
// the input history, the note map and the correction and modulation
// followers with the Classic path; what differs is where the pitch comes
// from (PreciseTrack: the raw estimates placed at their centres, read at the
// sample being played, not smoothed over 50 ms), which note it is pulled to
// (NoteChooser: the one nearest the voice's centre) and how the shifter
// splices (PreciseShifter).

#include "engine/CorrectionEngine.h"

#include <algorithm>
#include <cmath>

namespace Kovra
{

namespace
{
// Live: the note being held is kept this much further past the note map's
// hysteresis: a voice gliding or swaying across a boundary changes note
// once it is clearly in the next one, not while it still hovers on it.
constexpr double kLiveExtraHold = 0.15;
} // namespace

inline double CorrectionEngine::liveTarget(double p, int64_t at)
{
    // Live plays the input 2 ms late, ahead of most of the curve: no centre
    // is known that soon, and the note comes from the pitch played. Once
    // the voice has lasted a while since its onset, the note held is kept a
    // little further: at the onset itself, a scoop's first note is not held
    // on.
    const bool settled = at >= mPreciseTrack.settledFrom();
    const double extra = settled ? kLiveExtraHold : 0.0;
    // Early in a run the note is chosen by where the voice is heading: the
    // newest pitch of the curve. Only a pitch within a semitone of the one
    // played counts: a voice further off is a new note or a slip of the
    // tracker.
    double q = p;
    if (!settled) [[unlikely]]
    {
        const PreciseTrack::Point ahead = mPreciseTrack.at(mPreciseTrack.filledTo());
        const double apart = std::fabs(ahead.mPitchClass - p);
        if (ahead.mPeriod > 0 && std::min(apart, 12 - apart) < 1) q = ahead.mPitchClass;
    }
    // Once the voice's centre has settled on a note (NoteChooser, on the
    // curve as far as it is known), that note is the one held while the
    // pitch played lies within its kept range: a voice whose vibrato or
    // scoop crossed a boundary comes back to the note it is centred on,
    // where holding on to the pitch played's note would sound a neighbour
    // for the whole note. A pitch played further off (a fall, a leap the
    // centre has not caught up with) is left to the rule below.
    if (settled && mNoteChooser.settled()) [[likely]]
    {
        const std::int32_t centred = mNoteChooser.zone();
        if (centred != mZoneIndex && centred >= 0)
        {
            const NoteMap::KeptZone kept = mNoteMap.keptZone(centred);
            if (q <= kept.mHigh + extra && q >= kept.mLow - extra)
            {
                mZoneIndex = centred;
                mKept = kept;
            }
        }
    }
    double target = kNoTarget;
    if (q <= mKept.mHigh + extra && q >= mKept.mLow - extra)
        target = mKept.targetFor(q); // the note being held
    else
        target = lookupTarget(q);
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

void CorrectionEngine::switchDetection(DetectionMode mode)
{
    // The read point carries over, so the output goes on without a jump;
    // each detection's own state starts afresh. Between Precise's and
    // Live's layouts of the delay line, whose rest delays differ, the read
    // point moves to the new rest delay through a splice's fade. Classic's
    // shifter has no such move: from Live it starts at its rest delay, a
    // step once at the switch, rather than keep Live's short delay for good.
    const bool live = mode == DetectionMode::Live;
    const bool wasLive = mDetection == DetectionMode::Live;
    if (mode != DetectionMode::Classic)
    {
        if (mDetection == DetectionMode::Classic)
        {
            mPreciseTrack.reset();
            mNoteChooser.reset();
            mPreciseShifter.setReadDelay(mShifter.readDelay());
            mPreciseVoice.reset();
        }
        mPreciseShifter.setLive(live);
        if (live != wasLive) mPreciseShifter.fadeTo(mPreciseShifter.nominalDelay());
    }
    else
    {
        std::fill_n(mTrack.get(), mTrackSize, TrackPoint{0, 0});
        mShifter.setReadDelay(wasLive ? mShifter.nominalDelay() : mPreciseShifter.readDelay());
        mPreciseShifter.setLive(false);
    }
    mPitchClass = kNoPitch;
    mDetection = mode;
}

inline double CorrectionEngine::processPrecise(PitchTracker::Running& tracker, double*& audio,
                                               double x)
{
    uint64_t magnitude = magnitudeBits(x);
    if (!(magnitude < kInfinityBits)) [[unlikely]]
    {
        x = 0;
        magnitude = 0;
    }

    // The tracker's inputs are the input history's samples. Its clock and
    // its estimate are members only as of a search: the estimate of this
    // sample is the one a search found at it.
    const bool found = mTracker.process(tracker, x, audio[0], audio[-1]);
    audio = mAudioHistory.pushAfter(audio, x);
    mAudioHistory.setNewest(audio);  // the shifter reads the history
    const int64_t now = tracker.now; // this sample's time
    mPreciseTrack.advance(now, found ? mTracker.estimate() : 0.0, mCalibration);
    mNoteChooser.advance(mPreciseTrack, mNoteMap);
    if (!(magnitude < belowBits(kSilenceLevel))) mLastSound = now;
    mVibratoLfo.advance();

    // The pitch of the sample being played: the one at the read delay.
    // The rounded delay changes only every few dozen samples: it is the
    // stored one, not one worked out from the delay, so that the lookup
    // need not wait for the last sample's chain of arithmetic.
    const double delay = mPreciseShifter.readDelay();
    int64_t back = mPreciseShifter.roundedDelay();
    opaque(back);
    const PreciseTrack::Point point = mPreciseTrack.at(now - back);
    const double readPeriod = point.mPeriod;

    if (readPeriod <= mNoPitchUpTo)
    {
        const double nominal = mPreciseShifter.nominalDelay();
        if (delay != nominal && static_cast<double>(now - mLastSound) >= std::max(nominal, delay) &&
            !mPreciseShifter.fading())
        {
            // The whole delay line holds silence: return to rest unheard,
            // through the fade, since what it holds may still be a faint
            // tail.
            mPreciseShifter.fadeTo(nominal);
            mCorrection = 0;
            mModulation = 0;
            mLastSound = now;
        }
        else
        {
            release(mCorrection, mReleaseCoef);
            release(mModulation, mModulationCoef);
        }
        if (mZoneIndex != -1)
        {
            mZoneIndex = -1;
            updateKeptZone();
        }
        mPitchClass = kNoPitch;
        if (now >= mGraphDueAt) recordGraph(kNoPitch, mCorrection, mModulation, now);
    }
    else
    {
        const double p = point.mPitchClass;
        const bool onset = mPitchClass == kNoPitch;
        mPitchClass = p;
        double target = kNoTarget;
        double corrected = p;
        if (mDetection == DetectionMode::Live) [[unlikely]]
        {
            target = liveTarget(p, now - back);
            // Live's read point mostly lies past the newest estimate: the
            // correction follows the curve extrapolated there, while the
            // note is chosen from the checked pitch p.
            corrected = p + mPreciseTrack.lean(now - back);
        }
        else
        {
            // The note comes from the voice's centre (NoteChooser); while a
            // voice settles, from where it is heading: the newest pitch of
            // the curve, up to a few milliseconds ahead of the read point.
            double ahead = kNoPitch;
            if (!mNoteChooser.settled()) [[unlikely]]
            {
                const PreciseTrack::Point newest = mPreciseTrack.at(mPreciseTrack.filledTo());
                if (newest.mPeriod > 0) ahead = newest.mPitchClass;
            }
            target = mNoteChooser.choose(mNoteMap, p, ahead);
            if (mNoteChooser.zone() != mZoneIndex) [[unlikely]]
            {
                mZoneIndex = mNoteChooser.zone();
                updateKeptZone();
            }
            // With VibKeep the correction moves the centre of the voice
            // rather than the voice itself: what is corrected lies that
            // share of the way from the pitch played to its centre, and the
            // vibrato around the centre passes through.
            if (mVibKeep > 0) corrected = p + (mNoteChooser.centre(p) - p) * mVibKeep;
        }
        if (target == kNoTarget)
            release(mCorrection, mReleaseCoef);
        else
        {
            if (onset) [[unlikely]]
            {
                // What is left of the correction from before the gap may
                // point away from this note's target, or past it; it keeps
                // at most its part towards the new target.
                const double full = (target - corrected) * mAmount;
                mCorrection = std::clamp(mCorrection, std::min(0.0, full), std::max(0.0, full));
            }
            pullTowards(mCorrection, target, corrected);
        }
        stepModulation(mModulation, mVibratoLfo.phase());
        if (now >= mGraphDueAt) recordGraph(p, mCorrection, mModulation, now);
    }

    if (mPreciseVoice.idle()) [[likely]]
    {
        const double step = driftStep(mCorrection, mModulation);
        const double y = mPreciseShifter.render(step);
        mPreciseShifter.adjustDelay(readPeriod, step);
        return y;
    }
    // Transpose, formants or mix away from rest (PreciseVoice).
    const double offset = mCorrection + mModulation;
    return mPreciseVoice.render(mPreciseShifter, readPeriod, offset,
                                driftStep(offset, mPreciseVoice.lineOffset()));
}

void CorrectionEngine::processPrecise(const double* in, double* out, int frames)
{
    if (frames <= 0) return;
    PitchTracker::Running tracker = mTracker.running();
    double* audio = mAudioHistory.newestSlot();
    double y = 0;
    for (int i = 0; i < frames; ++i)
    {
        y = processPrecise(tracker, audio, in[i]);
        out[i] = y;
    }
    mTracker.resume(tracker);
    mTracker.setInputs(audio[0], audio[-1]);
    mOutput = y;
}

} // namespace Kovra
