/*
 * Turns a file's messages into two parallel lists, the events and their samples, and walks both
 * with one cursor that block() only moves forward and assign() sets back to the start.
 */
#include "tools/zindra/MidiFeed.h"

namespace ZindraTool
{

void MidiFeed::assign(const MidiFile& file, double sampleRate)
{
    mEvents.clear();
    mSamples.clear();
    mNext = 0;
    for (const MidiFile::Message& message : file.messages())
    {
        MidiEvent event{};
        for (int i = 0; i < message.size; ++i)
            event.data[i] = message.data[i];
        event.size = static_cast<uint8_t>(message.size);
        mEvents.push_back(event);
        mSamples.push_back(MidiFile::sampleOf(message, sampleRate));
    }
}

const std::vector<MidiEvent>& MidiFeed::block(int64_t start, int32_t frames)
{
    mBlock.clear();
    while (mNext < mEvents.size() && mSamples[mNext] < start + frames)
    {
        const int64_t offset = mSamples[mNext] - start;
        MidiEvent event = mEvents[mNext];
        // A message due before this block has a negative offset and moves to frame 0: sample 90 in
        // a block from 100 gives -10, so 0.
        event.frame = offset > 0 ? static_cast<int32_t>(offset) : 0;
        mBlock.push_back(event);
        ++mNext;
    }
    return mBlock;
}

} // namespace ZindraTool
