/*
 * Allocates and rewinds the event array; setup() ends in clear() because a new array would leave
 * mNext and mEnd pointing into the freed one.
 */
#include "core/MidiQueue.h"

namespace Kovra
{

void MidiQueue::setup(CorrectionEngine* engine, int64_t capacity)
{
    mEngine = engine;
    if (capacity < 0) capacity = 0;
    if (capacity > mSlots || !mEvents)
    {
        mSlots = capacity > 0 ? capacity : 1;
        mEvents = std::make_unique<MidiQueueEvent[]>(static_cast<size_t>(mSlots));
    }
    mCapacity = capacity;
    clear();
}

void MidiQueue::clear()
{
    mNext = mEnd = mEvents.get();
    mSampleIndex = 0;
}

} // namespace Kovra
