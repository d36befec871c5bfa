#pragma once
// The note map: which note a detected pitch class is pulled to, or that it is
// left alone. Pitch classes are semitones above the calibration A, in
// [0, 12); note n is a semitone number relative to that A (-1 is the G#
// below, 12 the A above).
//
// The map is a list of zones in rising order of their upper bound. A zone
// covers the pitch classes above the previous zone's bound up to and
// including its own. Each allowed note captures the pitches within the
// threshold T of it; where the capture ranges of two neighbouring notes
// touch or overlap they meet halfway, otherwise a zone without target fills
// the gap. The last zone repeats the first one an octave higher, so every
// pitch class finds a zone.
//
// A NoteMap is plain data (trivially copyable): it is built on whichever
// thread applies the settings and handed whole to the audio thread; the
// editor builds its own copy from the same inputs with the same build().

#include <cstdint>
#include <limits>
#include <span>

namespace Kovra
{

// Target of a zone that applies no correction: the largest finite double.
inline constexpr double kNoTarget = std::numeric_limits<double>::max();

struct NoteZone
{
    double mBound;  // upper edge, semitones above A (inclusive)
    double mTarget; // note the pitch is pulled to, or kNoTarget
};

class NoteMap
{
public:
    // Twelve note edges, twelve gap edges and the octave-up copy of the first.
    static constexpr int kMaxZones = 25;
    // A kept zone stays in use until the pitch leaves it by 20 cents.
    static constexpr double kHysteresis = 0.2;

    // The map that corrects nothing: one zone {12, kNoTarget}.
    NoteMap() { setEmpty(); }

    // Rebuilds the whole map from the allowed pitch classes (index 0 = A ...
    // 11 = G#) and the threshold in semitones. No note allowed, or a
    // threshold of 0 or less, gives the map that corrects nothing.
    void build(std::span<const bool, 12> allowed, double threshold);

    // The target note for pitch class p, or kNoTarget. zone is the index of
    // the zone chosen last (-1 = none); it is kept while p stays inside that
    // zone widened by the hysteresis, as long as the zone has a target, and
    // is updated otherwise. A kept zone's target is moved by an octave when
    // that brings it within 6 semitones of p. An index outside the current
    // map (for instance after a rebuild with fewer zones) counts as none.
    inline double lookup(double p, std::int32_t& zone) const;

    // The rule by which lookup() keeps a zone, as a range the caller can
    // hold on to: the correction engine tests a pitch against the kept range
    // of its current zone every sample and only looks at the map when the
    // pitch leaves it.
    struct KeptZone
    {
        // The zone's edges widened by the hysteresis; an empty range (low
        // +infinity, high -infinity) when the zone cannot be kept.
        double mLow;
        double mHigh;
        double mTarget; // kNoTarget for an empty range
        // Whether some pitch class in the range lies more than 6 semitones
        // from the target, which then moves by an octave.
        bool mMayWrap;

        bool contains(double p) const { return p <= mHigh && p >= mLow; }
        // The target for a pitch class p the range contains.
        inline double targetFor(double p) const;
    };
    // The kept range of zone z (-1 or an index outside the map: empty).
    inline KeptZone keptZone(std::int32_t z) const;

    int count() const { return mCount; }
    const NoteZone& entry(int i) const { return mZones[i]; }

private:
    void setEmpty();

    NoteZone mZones[kMaxZones] = {};
    std::int32_t mCount = 0;
};

inline NoteMap::KeptZone NoteMap::keptZone(std::int32_t z) const
{
    if (z < 0 || z >= mCount || mZones[z].mTarget == kNoTarget)
        return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                kNoTarget, true};
    // The previous zone's lower edge; zone 0's lies below the octave copy of
    // the last built zone.
    const double lower = z >= 1 ? mZones[z - 1].mBound : mZones[mCount - 2].mBound - 12;
    KeptZone kept;
    kept.mLow = lower - kHysteresis;
    kept.mHigh = mZones[z].mBound + kHysteresis;
    kept.mTarget = mZones[z].mTarget;
    // target - p only falls and p - target only grows with p (rounding keeps
    // the order), so the ends of the range tell whether any p in it moves
    // the target by an octave.
    kept.mMayWrap = !(kept.mTarget - kept.mLow <= 6 && kept.mHigh - kept.mTarget <= 6);
    return kept;
}

inline double NoteMap::KeptZone::targetFor(double p) const
{
    double target = mTarget;
    if (mMayWrap) [[unlikely]]
    {
        if (target - p > 6)
            target -= 12;
        else if (p - target > 6)
            target += 12;
    }
    return target;
}

inline double NoteMap::lookup(double p, std::int32_t& zone) const
{
    const KeptZone kept = keptZone(zone);
    if (kept.contains(p)) return kept.targetFor(p);
    // The first zone whose bound reaches p; the last zone takes anything
    // beyond (p outside [0, 12), which the engine never asks for).
    std::int32_t i = 0;
    while (i < mCount - 1 && mZones[i].mBound < p)
        ++i;
    zone = i;
    return mZones[i].mTarget;
}

} // namespace Kovra
