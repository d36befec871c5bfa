// Hands a MIDI file's channel messages to the plug-in block by block: each block's messages
// with their frames counted from the block's first sample.
#pragma once

#include "tools/zindra/MidiFile.h"

#include <cstdint>
#include <vector>

namespace ZindraTool
{

// One MIDI message of a block.
struct MidiEvent
{
    int32_t frame;   // from the block's first sample
    uint8_t data[3]; // status and up to two data bytes, zero padded
    uint8_t size;    // 1 to 3
};

class MidiFeed
{
public:
    // Places every message of `file` at its sample at `sampleRate`; rewinds.
    void assign(const MidiFile& file, double sampleRate);
    // The messages that play in [start, start + frames) and were not handed out yet
    // (later blocks never repeat one; one that was passed over comes at frame 0). The list
    // stays valid until the next call. Blocks must come in order.
    const std::vector<MidiEvent>& block(int64_t start, int32_t frames);
    size_t count() const { return mEvents.size(); }

private:
    std::vector<MidiEvent> mEvents;
    std::vector<int64_t> mSamples; // sample of each event
    size_t mNext = 0;
    std::vector<MidiEvent> mBlock;
};

} // namespace ZindraTool
