#pragma once
// What the product's own controls (the pitch graph and the note buttons)
// read from the Zindra effect. The controls see the effect only through this
// interface, so the controls library needs no link to the plug-in's class;
// the product's skin builder hands every such control an implementation that
// reads a Zindra effect, and tests hand them fixtures.
//
// Threads: every operation is called on the editor thread and must be safe
// against the audio thread and the parameter threads running at the same
// time (the effect reads atomics only).

#include "engine/NoteMap.h"
#include "engine/PitchHistory.h"

#include <memory>

namespace Kovra
{

class ZindraEditorData
{
public:
    virtual ~ZindraEditorData() = default;

    // The engine's ring of pitch-graph columns.
    virtual const PitchHistory& pitchHistory() const = 0;
    // The correction zones the engine uses for the current program's note
    // switches, MIDI mode and threshold and the MIDI notes held.
    virtual void buildNoteMap(NoteMap& map) const = 0;
    // Pitch class k (0 A ... 11 G#) is allowed: its note switch, or in MIDI
    // mode a held MIDI note of that pitch class.
    virtual bool isPitchClassActive(int k) const = 0;
    // The current program's MIDI mode.
    virtual bool midiMode() const = 0;
};

// An effect other than the VST module's Zindra whose editor shows the
// product's controls (the other formats' editor model): it hands each of
// them what it reads.
class ZindraEditorDataSource
{
public:
    virtual ~ZindraEditorDataSource() = default;

    virtual std::unique_ptr<const ZindraEditorData> makeEditorData() const = 0;
};

} // namespace Kovra
