/*
 * Flips a parameter on a press and picks the frame for two-state controls, the image radio button
 * included. No on/off state is stored: isOn derives it from the snapped value each time, so
 * changes made elsewhere show as well. mPressed is set from the press until a release or
 * cancelDrag, and tells that an edit gesture is open.
 */
#include "controls/KSwitch.h"

#include "controls/KControlMath.h"
#include "editor/KCanvas.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

namespace Kovra
{

int twoStateFrame(int state, bool pressed, int frameCount)
{
    // For state 1 pressed, a 2-frame strip gives frame 1, a 3-frame strip 2 and a 4-frame strip 3.
    // A 3-frame strip looks the same pressed in either state.
    int frame = state;
    if (pressed && frameCount == 3) frame = 2;
    if (pressed && frameCount == 4) frame = state + 2;
    return holdFrame(frame, frameCount);
}

// ---- Behaviour --------------------------------------------------------------

KSwitch::KSwitch(const KControlPlacement& placement, int paramIndex)
    : KEditorControl(placement), mParamIndex(paramIndex)
{
}

int KSwitch::getCursor(int, int)
{
    return kCursorHand;
}

bool KSwitch::isOn() const
{
    return getParamSnapped(mParamIndex) >= 0.5;
}

bool KSwitch::onMouseDown(bool, bool control, int, int)
{
    // A press while the last one is still open (its release was lost) closes
    // that gesture first, so the host sees every begin matched by an end.
    if (mPressed) endParamGesture(mParamIndex);
    mPressed = true;
    if (control)
    {
        beginParamGesture(mParamIndex);
        // Does not depend on the current state, so repeated control-clicks write the same value.
        writeParam(mParamIndex, getParamDefault(mParamIndex));
    }
    else
    {
        // Read before the gesture opens, so nothing the opening sets off can alter the direction
        // of the flip. A continuous parameter at 0.7 goes to 0 and then to 1, not back to 0.7.
        const bool on = isOn();
        beginParamGesture(mParamIndex);
        writeParam(mParamIndex, on ? 0.0 : 1.0);
    }
    invalidate();
    return true;
}

bool KSwitch::onMouseUp(bool, bool, int, int)
{
    if (!mPressed) return false;
    mPressed = false;
    endParamGesture(mParamIndex);
    invalidate();
    return true;
}

void KSwitch::cancelDrag()
{
    // Uses the release path, so the gesture is closed in one place and nothing happens when no
    // press is open.
    onMouseUp(false, false, 0, 0);
}

// ---- KHlSwitch --------------------------------------------------------------

KHlSwitch::KHlSwitch(const KControlPlacement& placement, int paramIndex, int markerX, int markerY,
                     int markerW, int markerH, const uint8_t* off, const uint8_t* on,
                     const uint8_t* highlight)
    : KHlMarked<KSwitch>(KMarkerBox{markerX, markerY, markerW, markerH},
                         KHlMarkerColours{off, on, highlight}, placement, paramIndex)
{
}

KEditorControl* KHlSwitch::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KHlSwitch(placement, args.param(0), args.integer(1), args.integer(2),
                         args.integer(3), args.integer(4), args.colour(5), args.colour(6),
                         args.colour(7));
}

// ---- KImgSwitch -------------------------------------------------------------

KImgSwitch::KImgSwitch(const KControlPlacement& placement, int paramIndex, KImageResource* image)
    : KFilmStrip<KSwitch>(image, placement, paramIndex)
{
}

KEditorControl* KImgSwitch::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgSwitch(placement, args.param(0), args.image(1));
}

int KImgSwitch::getFrame()
{
    // The press has already flipped the parameter, so switching on with a 4-frame strip shows
    // frame 3 while held and frame 1 after the release.
    return twoStateFrame(isOn() ? 1 : 0, mPressed, mImage->getFrameCount());
}

} // namespace Kovra
