#pragma once
// The editor's key and scale menu over the twelve note switches of any
// effect that holds them as parameters kNote00 ... kNote11 (the VST module's
// Zindra and the other formats' editor model): what the menu marks for the
// present switches, and the choice written back, one host gesture for each
// switch that changes.
//
// Threads: editor thread only.

#include "core/ZindraScales.h"

namespace Kovra
{

class KEffect;

namespace ZindraScaleMenu
{

// The menu entries the switches stand for, copied into `first` (the key) and
// `second` (the scale); false when they form no scale or a buffer is unusable.
bool choiceOf(const ZindraScales::Switches& switches, char* first, int firstSize, char* second,
              int secondSize);

// Sets the effect's switches, `current` now, to the scale's notes: each
// switch that changes is one host gesture (begin edit, the new value, end
// edit); switches already right are not written.
void select(KEffect& effect, const ZindraScales::Switches& current,
            const ZindraScales::Choice& choice);

// The entries the user picked, as select() takes them; nothing for entries
// that name no key and scale.
void chosen(KEffect& effect, const ZindraScales::Switches& current, const char* first,
            const char* second);

} // namespace ZindraScaleMenu

} // namespace Kovra
