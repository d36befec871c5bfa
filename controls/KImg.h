#pragma once
// "KImg image": frame 0 of an image at the control's top-left corner. It
// repaints only when the skin marks it dirty (a page change, an open).
//
// Threads: editor thread only.

#include "skin/KEditorControl.h"

namespace Kovra
{

class KControlArgs;
class KImageResource;

class KImg : public KEditorControl
{
public:
    KImg(const KControlPlacement& placement, KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    void paint(KCanvas& canvas) override;

protected:
    KImageResource* mImage;
};

} // namespace Kovra
