#pragma once
// Replays the host's MIDI events of one block at their sample positions. The
// host hands the block's events before processing it (effProcessEvents); the
// queue copies the MIDI events, and the per-sample loop calls dispatch()
// once before each sample, which passes every event whose offset has come to
// the owner's onMidiEvent.
//
// Events are dispatched in list order. An event whose offset is never met
// (one beyond the block, or one behind a later offset in the list) is not
// dispatched; it and everything after it are dropped at the next take() or
// clear(). Only MIDI events are kept, at most `capacity` per block; the rest
// are dropped.
//
// Threads: setup() runs while the host is not processing (sample-rate
// changes); take(), dispatch() and clear() run on the audio thread (or while
// nothing is processing) and neither allocate nor lock.

#include "vst/VstRecords.h"

#include <cstdint>
#include <memory>

namespace Kovra
{

class KEffect;

class MidiEventQueue
{
public:
    // Events kept per block.
    static constexpr int64_t kDefaultCapacity = 512;

    MidiEventQueue() = default;
    MidiEventQueue(const MidiEventQueue&) = delete;
    MidiEventQueue& operator=(const MidiEventQueue&) = delete;

    // The receiver of the events (not owned) and the number of slots. The
    // slot array grows only when the capacity grows. Empties the queue.
    void setup(KEffect* owner, int64_t capacity);

    // Takes the block's events, replacing whatever was left. A null list, a
    // negative count and null entries are skipped.
    void take(const VstEvents* events);
    // Before each sample: dispatches the events due at this sample, then
    // advances the position by one.
    void dispatch()
    {
        while (mNext < mEnd && mNext->deltaFrames == mSampleIndex)
            deliver(mNext++);
        ++mSampleIndex;
    }
    // Drops every stored event and starts the position at 0.
    void clear();

    int64_t capacity() const { return mCapacity; }
    // Events stored by the last take() and not yet dispatched.
    int64_t pending() const { return mEnd - mNext; }
    int64_t stored() const { return mEnd - mEvents.get(); }
    int64_t sampleIndex() const { return mSampleIndex; }

private:
    void deliver(const VstMidiEvent* event);

    std::unique_ptr<VstMidiEvent[]> mEvents;
    KEffect* mOwner = nullptr;
    int64_t mCapacity = 0; // events kept per block
    int64_t mSlots = 0;    // entries allocated in mEvents, at least mCapacity
    VstMidiEvent* mNext = nullptr;
    VstMidiEvent* mEnd = nullptr;
    int64_t mSampleIndex = 0;
};

} // namespace Kovra
