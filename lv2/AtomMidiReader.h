#pragma once
// Reads the MIDI events of one block's atom sequence into the core's MIDI
// queue at their frames. The reader trusts nothing in the sequence beyond
// the size the host gives its atom: every event header and body must lie
// inside it (reading stops at the first that does not), and is copied out,
// so no alignment is assumed.
//
// Kept: midi:MidiEvent events of one to three bytes whose status byte is a
// channel message (0x80 ... 0xEF), at frames 0 ... frames - 1, in time
// order. Ignored: events of other types, system and running-status
// messages, events before the previous kept one or beyond the block, and
// whole sequences of another type or timed in beats.
//
// Threads: the audio thread; no allocation, no lock.

#include "core/MidiQueue.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

namespace Kovra::Lv2
{

struct AtomMidiUrids
{
    LV2_URID sequence = 0;  // atom:Sequence
    LV2_URID frameTime = 0; // atom:frameTime
    LV2_URID midiEvent = 0; // midi:MidiEvent
};

// Pushes the block's MIDI events into `queue` (which the caller has
// cleared); returns how many were kept.
int readMidiSequence(const LV2_Atom_Sequence* sequence, const AtomMidiUrids& urids, uint32_t frames,
                     MidiQueue& queue);

} // namespace Kovra::Lv2
