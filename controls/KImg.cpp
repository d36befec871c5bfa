/*
 * Draws frame 0 of the image taken from argument 0; paint dereferences the pointer directly, so
 * the image must outlive the control.
 */
#include "controls/KImg.h"

#include "editor/KCanvas.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

namespace Kovra
{

KImg::KImg(const KControlPlacement& placement, KImageResource* image)
    : KEditorControl(placement), mImage(image)
{
}

KEditorControl* KImg::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImg(placement, args.image(0));
}

void KImg::paint(KCanvas& canvas)
{
    mImage->drawFrame(canvas, 0, 0, 0);
}

} // namespace Kovra
