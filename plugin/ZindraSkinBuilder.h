#pragma once
// The product's skin builder: the framework's builder plus the product's
// three control types, tested before the framework's own:
//
//   KHlNoteBtn note mx my mw mh off on highlight   a note button with a
//                                                  dot / cross marker
//   KDefNoteBtn note frame off on pressed          a framed colour block
//   ZindraGraph back zone edge detected corrected  the pitch graph
//
// A note is a pitch class 0 (A) ... 11 (G#); the button is bound to note
// switch 8 + note, without looking the parameter up by name. A note outside
// 0 ... 11, or a colour that is not found, creates nothing. Every other line
// goes to the framework's factory.
//
// The effect is the VST module's Zindra or another effect that implements
// ZindraEditorDataSource (plugin/controls/ZindraEditorData.h); with any other
// the product's controls read nothing (an empty graph, every note off). The
// plug-in's creation routine
// builds the editor with
//     ZindraSkinBuilder builder(zindra);
//     if (KEditor* editor = builder.buildEditor("ZindraSkin.txt"))
//         zindra->setEditor(editor);
// The builder is needed only while it builds.

#include "skin/KEditorSkinBuilder.h"

namespace Kovra
{

class KEffect;

class ZindraSkinBuilder : public KEditorSkinBuilder
{
public:
    explicit ZindraSkinBuilder(KEffect* effect);

    KEditorControl* createControl(const KControlPlacement& placement,
                                  XP::TokenReader& tokens) override;
};

} // namespace Kovra
