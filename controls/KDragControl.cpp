/*
 * Brackets a drag with one parameter's begin and end gesture calls, mDragging guarding both ends
 * so that they stay paired.
 */
#include "controls/KDragControl.h"

namespace Kovra
{

KDragControl::KDragControl(const KControlPlacement& placement, int paramIndex)
    : KEditorControl(placement), mParamIndex(paramIndex)
{
}

bool KDragControl::startDrag(bool control, int x, int y)
{
    // Returns before the anchor is touched, so a joined drag keeps its first start point and
    // tracking mode.
    if (mDragging) return true;
    mDragging = true;
    mTracking = !control;
    mAnchorX = x;
    mAnchorY = y;
    beginParamGesture(mParamIndex);
    if (control) writeParam(mParamIndex, getParamDefault(mParamIndex));
    invalidate();
    return true;
}

bool KDragControl::onMouseUp(bool, bool, int, int)
{
    if (!mDragging) return false;
    mDragging = false;
    mTracking = false;
    endParamGesture(mParamIndex);
    invalidate();
    return true;
}

void KDragControl::cancelDrag()
{
    onMouseUp(false, false, 0, 0);
}

} // namespace Kovra
