/*
 * Handles press, release and cancel for a contact that writes 1.0 going down and 0.0 coming back.
 * mPressed links the three: a press sets it, and a release or cancel without it does nothing, so a
 * second release sends no further 0. KImgButton picks its frame from that flag and the stored
 * parameter together.
 */
#include "controls/KButton.h"

#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

namespace Kovra
{

// ---- Behaviour --------------------------------------------------------------

KButton::KButton(const KControlPlacement& placement, int paramIndex)
    : KEditorControl(placement), mParamIndex(paramIndex)
{
}

int KButton::getCursor(int, int)
{
    return kCursorHand;
}

void KButton::moveTo(double normalised)
{
    // Has to precede the write, which replaces the old value this call reports.
    mEffect->notifyHostOfParameter(mParamIndex);
    writeParam(mParamIndex, normalised);
}

bool KButton::onMouseDown(bool, bool, int, int)
{
    mPressed = true;
    moveTo(1.0);
    invalidate();
    return true;
}

bool KButton::onMouseUp(bool, bool, int, int)
{
    if (!mPressed) return false;
    mPressed = false;
    moveTo(0.0);
    invalidate();
    return true;
}

void KButton::cancelDrag()
{
    if (!mPressed) return;
    moveTo(0.0);
    mPressed = false;
    invalidate();
}

// ---- KImgButton -------------------------------------------------------------

KImgButton::KImgButton(const KControlPlacement& placement, int paramIndex, KImageResource* image)
    : KFilmStrip<KButton>(image, placement, paramIndex)
{
}

KEditorControl* KImgButton::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgButton(placement, args.param(0), args.image(1));
}

int KImgButton::getFrame()
{
    const int count = mImage->getFrameCount();
    const bool on = getParamValue(mParamIndex) >= 0.5;
    if (count < 2) return 0;
    if (count == 2) return on || mPressed ? 1 : 0;
    // Pressed wins over on: held at 1.0, a three-frame strip shows 2, not 1.
    return mPressed ? 2 : (on ? 1 : 0);
}

} // namespace Kovra
