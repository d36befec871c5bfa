/*
 * Copies a block's MIDI events into an array allocated by setup(), for dispatch() to walk from
 * mNext to mEnd; before setup(), take() stores nothing.
 */
#include "plugin/MidiEventQueue.h"

#include "framework/KEffect.h"

#include <cstring>

namespace Kovra
{

void MidiEventQueue::setup(KEffect* owner, int64_t capacity)
{
    mOwner = owner;
    if (capacity < 0) capacity = 0;
    if (capacity > mSlots || !mEvents)
    {
        // Capacity 0 still gets one slot, so mEvents is never null after setup().
        mSlots = capacity > 0 ? capacity : 1;
        mEvents = std::make_unique<VstMidiEvent[]>(static_cast<size_t>(mSlots));
    }
    mCapacity = capacity;
    // Re-bases mNext and mEnd, which would otherwise point into the array just freed.
    clear();
}

void MidiEventQueue::clear()
{
    mNext = mEnd = mEvents.get();
    mSampleIndex = 0;
}

void MidiEventQueue::take(const VstEvents* events)
{
    clear();
    if (events == nullptr || !mEvents) return;
    // The list runs on past the two entries the record declares.
    VstEvent* const* list = events->events;
    // Bounded by mCapacity, not mSlots: shrinking from 512 to 64 keeps 512 slots but stores 64
    // events.
    for (VstInt32 i = 0; i < events->numEvents && mEnd - mEvents.get() < mCapacity; ++i)
    {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType) continue;
        std::memcpy(static_cast<void*>(mEnd), event, sizeof(VstMidiEvent));
        ++mEnd;
    }
}

void MidiEventQueue::deliver(const VstMidiEvent* event)
{
    if (mOwner != nullptr) mOwner->onMidiEvent(event);
}

} // namespace Kovra
