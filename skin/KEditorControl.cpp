/*
 * Gives every control its default behaviour: two flags that drive repainting, mouse handlers that
 * decline everything, and thin wrappers that read and edit effect parameters. mDirty asks for a
 * repaint and mDrawn records that the control's pixels are on screen; draw() and
 * restoreBackground() keep the two in step.
 */
#include "skin/KEditorControl.h"

#include "framework/KEffect.h"
#include "skin/KControlPlacement.h"
#include "skin/KEditorSkin.h"

namespace Kovra
{

const char KEditorControl::kTypeName[] = "KEditorControl";

KEditorControl::KEditorControl(const KControlPlacement& placement)
    : mX(placement.x), mY(placement.y), mW(placement.w), mH(placement.h), mPage(placement.page),
      mEffect(placement.effect), mSkin(placement.skin)
{
    if (placement.conditions != nullptr) mConditions.assign(*placement.conditions);
}

void KEditorControl::setDirty()
{
    mDirty = true;
}

void KEditorControl::restoreBackground(KCanvas& canvas)
{
    // Clearing mDrawn below makes the erase happen once while the control stays hidden, and makes
    // needsDraw() true when it is shown again.
    if (!mDrawn) return;
    if (mSkin != nullptr) mSkin->restoreBackground(canvas);
    mDirty = true;
    mDrawn = false;
}

bool KEditorControl::draw(KCanvas& canvas)
{
    if (!needsDraw()) return false;
    if (mDrawn) restoreBackground(canvas);
    paint(canvas);
    // The flags are settled after painting because restoreBackground() has just set them the other
    // way round.
    mDirty = false;
    mDrawn = true;
    return true;
}

bool KEditorControl::needsDraw()
{
    return mDirty || !mDrawn;
}

void KEditorControl::paint(KCanvas&) {}

void KEditorControl::invalidate()
{
    mDirty = true;
    if (mSkin != nullptr) mSkin->invalidate();
}

int KEditorControl::getCursor(int, int)
{
    return kCursorDefault;
}

bool KEditorControl::onMouseDown(bool, bool, int, int)
{
    return false;
}

bool KEditorControl::onMouseUp(bool, bool, int, int)
{
    return false;
}

bool KEditorControl::onMouseDownAlt(bool, bool, int, int)
{
    return false;
}

bool KEditorControl::onMouseUpAlt(bool, bool, int, int)
{
    return false;
}

void KEditorControl::onMouseMove(bool, bool, int, int) {}

void KEditorControl::cancelDrag() {}

double KEditorControl::getParamValue(int index) const
{
    // The index must belong to an existing parameter, since the object is used directly.
    return mEffect->getParameterObject(index)->getHostNormalised(
        mEffect->getParameterStorage(index));
}

double KEditorControl::getParamSnapped(int index) const
{
    return mEffect->getParameterObject(index)->getSnappedNormalised(
        mEffect->getParameterStorage(index));
}

double KEditorControl::getParamDefault(int index) const
{
    return mEffect->getParameterObject(index)->getDefaultNormalised();
}

void KEditorControl::writeParam(int index, double normalised)
{
    mEffect->setParameterFromEditor(index, normalised);
}

void KEditorControl::beginParamGesture(int index)
{
    // The gesture opens before the value is reported, so the host receives that report inside it.
    // Pair each call with endParamGesture().
    mEffect->beginEdit(index);
    mEffect->notifyHostOfParameter(index);
}

void KEditorControl::endParamGesture(int index)
{
    mEffect->endEdit(index);
}

} // namespace Kovra
