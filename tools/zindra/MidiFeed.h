// Hands a MIDI file's channel messages to the effect block by block: each block's messages
// as one VstEvents list of VstMidiEvent records, with deltaFrames counted from the block's
// first sample.
#pragma once

#include "tools/zindra/MidiFile.h"
#include "vst/VstRecords.h"

#include <cstdint>
#include <vector>

namespace ZindraTool
{

class MidiFeed
{
public:
    // Places every message of `file` at its sample at `sampleRate`; rewinds.
    void assign(const MidiFile& file, double sampleRate);
    // The messages that play in [start, start + frames) and were not handed out yet
    // (later blocks never repeat one; one that was passed over comes at offset 0). The list
    // stays valid until the next call. Blocks must come in order.
    VstEvents* block(int64_t start, VstInt32 frames);
    size_t count() const { return mEvents.size(); }

private:
    std::vector<VstMidiEvent> mEvents;
    std::vector<int64_t> mSamples; // sample of each event
    size_t mNext = 0;
    // The VstEvents record: its head and then one pointer per event.
    std::vector<VstIntPtr> mList;
};

} // namespace ZindraTool
