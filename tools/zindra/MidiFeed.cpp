/*
 * Converts a parsed file's messages into event records once, then hands them out in time order
 * through a cursor. The records and their samples sit in two parallel vectors, so index i means
 * the same event in both. Each returned list points into mEvents, so the next assign invalidates
 * it as well.
 */
#include "tools/zindra/MidiFeed.h"

#include <cstddef>

namespace ZindraTool
{

namespace
{
// The record's head (count and reserved word) takes two pointer-sized slots.
constexpr size_t kHeadSlots = offsetof(VstEvents, events) / sizeof(VstIntPtr);
static_assert(offsetof(VstEvents, events) % sizeof(VstIntPtr) == 0);
} // namespace

void MidiFeed::assign(const MidiFile& file, double sampleRate)
{
    mEvents.clear();
    mSamples.clear();
    mNext = 0;
    for (const MidiFile::Message& message : file.messages())
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.flags = kVstMidiEventIsRealtime;
        for (int i = 0; i < message.size; ++i)
            event.midiData[i] = static_cast<char>(message.data[i]);
        mEvents.push_back(event);
        mSamples.push_back(MidiFile::sampleOf(message, sampleRate));
    }
}

VstEvents* MidiFeed::block(int64_t start, VstInt32 frames)
{
    const size_t first = mNext;
    // With start 512 and 256 frames, an event at sample 600 gets offset 88, a leftover from sample
    // 500 gets 0, and one at 768 waits for the next block.
    while (mNext < mEvents.size() && mSamples[mNext] < start + frames)
    {
        const int64_t offset = mSamples[mNext] - start;
        mEvents[mNext].deltaFrames = offset > 0 ? static_cast<VstInt32>(offset) : 0;
        ++mNext;
    }
    const size_t count = mNext - first;
    // At least the two pointer slots the plain record declares.
    mList.assign(kHeadSlots + (count > 2 ? count : 2), 0);
    auto* list = reinterpret_cast<VstEvents*>(mList.data());
    list->numEvents = static_cast<VstInt32>(count);
    VstEvent** pointers = list->events;
    for (size_t i = 0; i < count; ++i)
        pointers[i] = reinterpret_cast<VstEvent*>(&mEvents[first + i]);
    return list;
}

} // namespace ZindraTool
