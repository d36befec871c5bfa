#include "controls/KCommand.h"

#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

namespace Kovra
{

KCommand::KCommand(const KControlPlacement& placement, int commandId)
    : KEditorControl(placement), mCommandId(commandId)
{
}

int KCommand::getCursor(int, int)
{
    return kCursorHand;
}

bool KCommand::onMouseDown(bool shift, bool control, int, int)
{
    mPressed = true;
    mPressShift = shift;
    mPressControl = control;
    invalidate();
    return true;
}

bool KCommand::onMouseUp(bool shift, bool control, int, int)
{
    if (!mPressed) return false;
    const bool withShift = shift || mPressShift;
    const bool withControl = control || mPressControl;
    mPressed = false;
    mPressShift = false;
    mPressControl = false;
    mEffect->executeCommand(mCommandId, withShift, withControl);
    invalidate();
    return true;
}

void KCommand::cancelDrag()
{
    if (!mPressed) return;
    mPressed = false;
    mPressShift = false;
    mPressControl = false;
    invalidate();
}

// ---- KImgCommand ------------------------------------------------------------

KImgCommand::KImgCommand(const KControlPlacement& placement, int commandId, KImageResource* image)
    : KCommand(placement, commandId), mImage(image)
{
}

KEditorControl* KImgCommand::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgCommand(placement, args.command(0), args.image(1));
}

void KImgCommand::paint(KCanvas& canvas)
{
    // A strip without a second frame shows its first one while pressed too.
    const int frame = mPressed && mImage->getFrameCount() >= 2 ? 1 : 0;
    mImage->drawFrame(canvas, 0, 0, frame);
}

} // namespace Kovra
