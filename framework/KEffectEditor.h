#pragma once
// What the effect needs from its editor beyond the host's editor interface:
// a redraw request, and opening a menu the skin binds to a command. The framework's editor derives
// from this class; the effect finds it behind the installed AEffEditor and calls refresh() whenever
// something shown may have changed, from any thread (the audio thread included), so refresh() must
// be wait-free.

#include "vst/AEffEditor.h"

namespace Kovra
{

class KEffectEditor : public AEffEditor
{
public:
    using AEffEditor::AEffEditor;

    virtual void refresh() = 0;
    // Opens the menu bound to command `commandId` over the current page
    // (editor thread); false when there is none. Base: none.
    virtual bool openMenu(int commandId) { return false; }
};

} // namespace Kovra
