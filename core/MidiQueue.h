#pragma once
// Replays one block's MIDI events at their sample positions. Before the
// block, the format's glue empties the queue and pushes the block's events
// (VST: the effProcessEvents list; LV2: the atom sequence; CLAP: the input
// event list) with their frame offsets; the per-sample loop calls dispatch()
// once before each sample, which hands every event whose frame has come to
// the engine. The processor takes the same steps a stretch at a time
// (dispatchDue, samplesUntilDue, advance).
//
// Events are dispatched in the order they were pushed. An event whose frame
// is never met (one beyond the block, or one behind a later frame in the
// order pushed) is not dispatched; it and everything after it are dropped at
// the next clear(). At most capacity() events are kept per block; push()
// refuses the rest.
//
// Threads: setup() runs while the host is not processing (sample-rate
// changes); clear(), push() and dispatch() run on the audio thread (or while
// nothing is processing) and neither allocate nor lock.

#include "engine/CorrectionEngine.h"

#include <cstdint>
#include <memory>

namespace Kovra
{

// One short MIDI message at a frame of the block.
struct MidiQueueEvent
{
    int64_t frame;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

class MidiQueue
{
public:
    // Events kept per block.
    static constexpr int64_t kDefaultCapacity = 512;

    MidiQueue() = default;
    MidiQueue(const MidiQueue&) = delete;
    MidiQueue& operator=(const MidiQueue&) = delete;

    // The receiver of the events (not owned) and the number of slots. The
    // slot array grows only when the capacity grows. Empties the queue.
    void setup(CorrectionEngine* engine, int64_t capacity);

    // Drops every stored event and starts the position at frame 0.
    void clear();
    // Appends one event of the block; false (nothing kept) when the block's
    // capacity is used up or the queue was never set up.
    bool push(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2)
    {
        if (mEnd - mEvents.get() >= mCapacity || !mEvents) return false;
        *mEnd++ = MidiQueueEvent{frame, status, data1, data2};
        return true;
    }
    // Before each sample: dispatches the events due at this sample, then
    // advances the position by one.
    void dispatch()
    {
        while (mNext < mEnd && mNext->frame == mSampleIndex)
        {
            if (mEngine != nullptr) mEngine->midiEvent(mNext->status, mNext->data1, mNext->data2);
            ++mNext;
        }
        ++mSampleIndex;
    }

    // The same, a stretch at a time: dispatchDue() hands over the events due
    // at the current frame without advancing; samplesUntilDue(limit) is the
    // number of frames (at most limit) before another event falls due;
    // advance(n) moves on by n frames, none of which has an event due.
    // dispatchDue(), then advance(samplesUntilDue(limit)), does what that
    // many dispatch() calls do.
    void dispatchDue()
    {
        while (mNext < mEnd && mNext->frame == mSampleIndex)
        {
            if (mEngine != nullptr) mEngine->midiEvent(mNext->status, mNext->data1, mNext->data2);
            ++mNext;
        }
    }
    int64_t samplesUntilDue(int64_t limit) const
    {
        if (mNext == mEnd) return limit;
        // A frame behind the position is never met again.
        const int64_t ahead = mNext->frame - mSampleIndex;
        return ahead > 0 && ahead < limit ? ahead : limit;
    }
    void advance(int64_t n) { mSampleIndex += n; }

    int64_t capacity() const { return mCapacity; }
    // Events stored since the last clear() and not yet dispatched.
    int64_t pending() const { return mEnd - mNext; }
    int64_t stored() const { return mEnd - mEvents.get(); }
    int64_t sampleIndex() const { return mSampleIndex; }

private:
    std::unique_ptr<MidiQueueEvent[]> mEvents;
    CorrectionEngine* mEngine = nullptr;
    int64_t mCapacity = 0; // events kept per block
    int64_t mSlots = 0;    // entries allocated in mEvents, at least mCapacity
    MidiQueueEvent* mNext = nullptr;
    MidiQueueEvent* mEnd = nullptr;
    int64_t mSampleIndex = 0;
};

} // namespace Kovra
