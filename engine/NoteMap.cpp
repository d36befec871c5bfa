#include "engine/NoteMap.h"

namespace Kovra
{

namespace
{
// The pitch-class index (0 ... 11) of semitone n, also for negative n.
int classOf(int n)
{
    return ((n % 12) + 12) % 12;
}
} // namespace

void NoteMap::setEmpty()
{
    mZones[0] = {12, kNoTarget};
    mCount = 1;
}

void NoteMap::build(std::span<const bool, 12> allowed, double threshold)
{
    // Entries are collected in a local table and stored at the end.
    NoteZone zones[kMaxZones] = {};
    int count = 0;
    // The built part holds at most kMaxZones - 1 entries (two per gap between
    // neighbouring notes that reaches into (0, 12]); the wrap-around copy
    // takes the last place.
    auto add = [&](double bound, double target)
    {
        if (bound > 0 && bound <= 12 && count < kMaxZones - 1) zones[count++] = {bound, target};
    };

    if (threshold > 0)
    {
        // Notes from the G below A up to the G# above: every one whose zones
        // can reach into (0, 12].
        for (int n = -11; n <= 11; ++n)
        {
            if (!allowed[classOf(n)]) continue;
            int next = n + 12; // the same note an octave up if no other is allowed
            for (int k = 1; k <= 11; ++k)
            {
                if (allowed[classOf(n + k)])
                {
                    next = n + k;
                    break;
                }
            }
            if (2 * threshold >= next - n)
            {
                // The capture ranges touch or overlap: the notes meet halfway.
                add((n + next) / 2.0, n);
            }
            else
            {
                add(n + threshold, n);
                add(next - threshold, kNoTarget); // the gap without correction
            }
        }
    }

    if (count == 0)
    {
        setEmpty();
        return;
    }
    const NoteZone& first = zones[0];
    zones[count++] = {first.mBound + 12,
                      first.mTarget == kNoTarget ? kNoTarget : first.mTarget + 12};
    for (int i = 0; i < count; ++i)
        mZones[i] = zones[i];
    mCount = count;
}

} // namespace Kovra
