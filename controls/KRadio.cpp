/*
 * Ties a press to one slice of a parameter and tells whether the parameter's value lies in it. The
 * constructor works out the slice's bounds and middle once; a press writes the middle, and
 * isSelected tests the snapped value against the bounds. Buttons of a group meet only in the
 * shared parameter, so one goes off when the value leaves its slice. mPressed marks an open edit
 * gesture, which a release or cancelDrag closes.
 */
#include "controls/KRadio.h"

#include "controls/KControlMath.h"
#include "controls/KSwitch.h"
#include "editor/KCanvas.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

namespace Kovra
{

// ---- Behaviour --------------------------------------------------------------

KRadio::KRadio(const KControlPlacement& placement, int paramIndex, int position, int lastPosition)
    : KEditorControl(placement), mParamIndex(paramIndex), mPosition(position),
      mLastPosition(lastPosition)
{
    // In doubles: skin integers may be anywhere in the int range.
    double slices = double(lastPosition) + 1.0;
    // A last position of -1 would otherwise divide by zero below.
    if (slices < 1.0) slices = 1.0;
    const double p = position;
    // Position 1 with last position 3 gives 2/8 = 0.25 to 4/8 = 0.5 and writes 3/8 = 0.375. A
    // button's upper bound and the next one's lower bound are the same quotient, so rounding
    // leaves no gap or overlap.
    mLow = 2.0 * p / (2.0 * slices);
    mHigh = (2.0 * p + 2.0) / (2.0 * slices);
    mSetValue = clampUnit((1.0 + 2.0 * p) / (2.0 * slices));
}

int KRadio::getCursor(int, int)
{
    return kCursorHand;
}

bool KRadio::isSelected() const
{
    // The exact test against 1 works because the last slice's upper bound is a number divided by
    // itself.
    const double v = getParamSnapped(mParamIndex);
    // The top value belongs to the last slice.
    return (mLow <= v && v < mHigh) || (v == 1.0 && mHigh == 1.0);
}

bool KRadio::onMouseDown(bool, bool control, int, int)
{
    // A press while the last one is still open (its release was lost) closes
    // that gesture first, so the host sees every begin matched by an end.
    if (mPressed) endParamGesture(mParamIndex);
    mPressed = true;
    beginParamGesture(mParamIndex);
    // The default may lie in another button's slice, so a control-click can select a different
    // button.
    writeParam(mParamIndex, control ? getParamDefault(mParamIndex) : mSetValue);
    invalidate();
    return true;
}

bool KRadio::onMouseUp(bool, bool, int, int)
{
    // After cancelDrag a late release stops here, so the gesture is not ended twice.
    if (!mPressed) return false;
    mPressed = false;
    endParamGesture(mParamIndex);
    invalidate();
    return true;
}

void KRadio::cancelDrag()
{
    onMouseUp(false, false, 0, 0);
}

// ---- KHlRadio ---------------------------------------------------------------

KHlRadio::KHlRadio(const KControlPlacement& placement, int paramIndex, int position,
                   int lastPosition, int markerX, int markerY, int markerW, int markerH,
                   const uint8_t* off, const uint8_t* on, const uint8_t* highlight)
    : KHlMarked<KRadio>(KMarkerBox{markerX, markerY, markerW, markerH},
                        KHlMarkerColours{off, on, highlight}, placement, paramIndex, position,
                        lastPosition)
{
}

KEditorControl* KHlRadio::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KHlRadio(placement, args.param(0), args.integer(1), args.integer(2), args.integer(3),
                        args.integer(4), args.integer(5), args.integer(6), args.colour(7),
                        args.colour(8), args.colour(9));
}

// ---- KImgRadio --------------------------------------------------------------

KImgRadio::KImgRadio(const KControlPlacement& placement, int paramIndex, int position,
                     int lastPosition, KImageResource* image)
    : KFilmStrip<KRadio>(image, placement, paramIndex, position, lastPosition)
{
}

KEditorControl* KImgRadio::create(const KControlPlacement& placement, const KControlArgs& args)
{
    const int position = args.integer(1);
    const int last = args.integer(2);
    // This also refuses a negative last position, since no position can then meet both conditions.
    if (position < 0 || position > last) return nullptr;
    return new KImgRadio(placement, args.param(0), position, last, args.image(3));
}

int KImgRadio::getFrame()
{
    return twoStateFrame(isSelected() ? 1 : 0, mPressed, mImage->getFrameCount());
}

} // namespace Kovra
