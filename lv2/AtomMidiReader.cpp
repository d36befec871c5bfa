/*
 * Walks the events packed in one atom sequence and pushes the channel messages that fall inside
 * the block onto the queue. Early checks settle that the atom is a sequence timed in frames; the
 * loop then moves by byte offset, testing each event against the atom's size before copying it. A
 * full queue ends the walk.
 */
#include "lv2/AtomMidiReader.h"

#include <cstring>

namespace Kovra::Lv2
{

int readMidiSequence(const LV2_Atom_Sequence* sequence, const AtomMidiUrids& urids, uint32_t frames,
                     MidiQueue& queue)
{
    // URID 0 means unmapped, so an atom of type 0 must not match it.
    if (sequence == nullptr || urids.sequence == 0) return 0;
    LV2_Atom atom;
    std::memcpy(&atom, &sequence->atom, sizeof atom);
    if (atom.type != urids.sequence || atom.size < sizeof(LV2_Atom_Sequence_Body)) return 0;
    LV2_Atom_Sequence_Body body;
    std::memcpy(&body, &sequence->body, sizeof body);
    // Unit 0 means frames too.
    if (body.unit != 0 && body.unit != urids.frameTime) return 0;

    const auto* base = reinterpret_cast<const uint8_t*>(&sequence->body);
    const uint64_t end = atom.size;
    uint64_t offset = sizeof(LV2_Atom_Sequence_Body);
    // Starting at 0 also drops negative frames.
    int64_t lastFrame = 0;
    int kept = 0;
    while (end - offset >= sizeof(LV2_Atom_Event))
    {
        LV2_Atom_Event header;
        std::memcpy(&header, base + offset, sizeof header);
        const uint64_t payload = offset + sizeof(LV2_Atom_Event);
        if (header.body.size > end - payload) break;
        const int64_t frame = header.time.frames;
        if (header.body.type == urids.midiEvent && header.body.size >= 1 && header.body.size <= 3 &&
            frame >= lastFrame && frame < int64_t(frames))
        {
            uint8_t bytes[3] = {0, 0, 0};
            std::memcpy(bytes, base + payload, header.body.size);
            if (bytes[0] >= 0x80 && bytes[0] < 0xF0)
            {
                if (!queue.push(frame, bytes[0], bytes[1], bytes[2])) break;
                lastFrame = frame;
                ++kept;
            }
        }
        // The next event starts at the next multiple of 8.
        const uint64_t next = payload + ((uint64_t(header.body.size) + 7u) & ~uint64_t(7));
        if (next <= offset) break;
        offset = next;
        // Padding may pass the end: in an atom of size 27, a 3-byte event at offset 8 gives next =
        // 32. Without this exit, end - offset would wrap to a huge unsigned value.
        if (offset > end) break;
    }
    return kept;
}

} // namespace Kovra::Lv2
