/*
 * Turns presses into writes of one note switch and paints the state read back through the editor
 * data. A press never sets the displayed state itself: the write goes to the effect,
 * displayedState() reads the result, and needsDraw() compares it with the mLastState that paint()
 * stored. mPressed carries the press from the mouse handlers to paint().
 */
#include "plugin/controls/KNoteBtn.h"

#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlPlacement.h"

#include <algorithm>

namespace Kovra
{

// ---- KNoteBtn ---------------------------------------------------------------

KNoteBtn::KNoteBtn(const KControlPlacement& placement, int paramIndex, int note,
                   std::unique_ptr<const ZindraEditorData> data)
    : KEditorControl(placement), mNote(note), mParamIndex(paramIndex), mData(std::move(data))
{
}

bool KNoteBtn::displayedState() const
{
    // The range test comes before the query, so the data is never asked for a note outside 0 ...
    // 11; such a button shows as not allowed.
    return mData != nullptr && mNote >= 0 && mNote < kNoteCount && mData->isPitchClassActive(mNote);
}

bool KNoteBtn::midiMode() const
{
    // Without data the button counts as being in note-switch mode and still takes clicks.
    return mData != nullptr && mData->midiMode();
}

int KNoteBtn::getCursor(int, int)
{
    return midiMode() ? kCursorDefault : kCursorHand;
}

bool KNoteBtn::onMouseDown(bool, bool control, int, int)
{
    // In MIDI mode the held notes decide; the switches are not for clicking.
    if (midiMode()) return false;
    if (mEffect == nullptr || mEffect->getParameterObject(mParamIndex) == nullptr) return false;
    if (control)
    {
        // Back to the default (the note allowed), quietly: no gesture, no
        // automation message, no press.
        mEffect->writeParameter(mParamIndex, getParamDefault(mParamIndex));
        setDirty();
        // mPressed stays false, so a release that follows is not claimed.
        return false;
    }
    mPressed = true;
    const double old = getParamSnapped(mParamIndex);
    // The whole gesture happens within the press: begin (with the old
    // value), the new value, end.
    beginParamGesture(mParamIndex);
    // On counts from 0.5: an old value of 0.0 writes 1.0, and 0.5 or 1.0 writes 0.0.
    writeParam(mParamIndex, old < 0.5 ? 1.0 : 0.0);
    endParamGesture(mParamIndex);
    // needsDraw() does not compare mPressed, so the pressed look has to request its own repaint.
    invalidate();
    return true;
}

bool KNoteBtn::onMouseUp(bool, bool, int, int)
{
    // MIDI mode is not tested here, so a press still ends if the mode changes while the button is
    // held.
    if (!mPressed) return false;
    mPressed = false;
    invalidate();
    return true;
}

// ---- KHlNoteBtn -------------------------------------------------------------

KHlNoteBtn::KHlNoteBtn(const KControlPlacement& placement, int paramIndex, int note, int markerX,
                       int markerY, int markerW, int markerH, const uint8_t* off, const uint8_t* on,
                       const uint8_t* highlight, std::unique_ptr<const ZindraEditorData> data)
    : KNoteBtn(placement, paramIndex, note, std::move(data)), mOffColour(off), mOnColour(on),
      mHighlightColour(highlight), mMarker{markerX, markerY, markerW, markerH}
{
}

bool KHlNoteBtn::needsDraw()
{
    // The second test catches changes made without the mouse, such as automation, a program change
    // or a held MIDI note.
    return KEditorControl::needsDraw() || displayedState() != mLastState;
}

void KHlNoteBtn::paint(KCanvas& canvas)
{
    const bool allowed = displayedState();
    // The largest circle that fits the marker's box: 10, 4, 12, 8 gives centre (16, 8) and radius
    // 4.
    const double cx = mMarker[0] + mMarker[2] * 0.5;
    const double cy = mMarker[1] + mMarker[3] * 0.5;
    const double r = 0.5 * std::min(mMarker[2], mMarker[3]);
    if (allowed)
    {
        canvas.fillCircle(mOnColour, cx, cy, r);
    }
    else
    {
        // A cross filling most of the marker's circle.
        const double d = 0.7 * r;
        // For r = 4, d is 2.8 and each arm ends about 3.96 from the centre.
        canvas.drawLine(mOffColour, cx - d, cy - d, cx + d, cy + d, 1.5);
        canvas.drawLine(mOffColour, cx - d, cy + d, cx + d, cy - d, 1.5);
    }
    if (mPressed) canvas.fillRect(0, 0, mW, mH, mHighlightColour);
    // Stores the state that was painted, not a new read, so a change during painting still
    // triggers the next draw.
    mLastState = allowed;
}

// ---- KDefNoteBtn ------------------------------------------------------------

KDefNoteBtn::KDefNoteBtn(const KControlPlacement& placement, int paramIndex, int note,
                         const uint8_t* frame, const uint8_t* off, const uint8_t* on,
                         const uint8_t* pressed, std::unique_ptr<const ZindraEditorData> data)
    : KNoteBtn(placement, paramIndex, note, std::move(data)), mFrameRect{0, 0, placement.w,
                                                                         placement.h},
      mInnerRect{2, 2, placement.w - 4, placement.h - 4}, mFrameColour(frame), mOffColour(off),
      mOnColour(on), mPressedColour(pressed)
{
}

bool KDefNoteBtn::needsDraw()
{
    return KEditorControl::needsDraw() || displayedState() != mLastState;
}

void KDefNoteBtn::paint(KCanvas& canvas)
{
    const bool allowed = displayedState();
    // The inner block goes over this full fill and leaves a two-pixel border: a 20 x 30 button
    // keeps 16 x 26 inside.
    canvas.fillRect(mFrameRect[0], mFrameRect[1], mFrameRect[2], mFrameRect[3], mFrameColour);
    const uint8_t* inner = mPressed ? mPressedColour : (allowed ? mOnColour : mOffColour);
    canvas.fillRect(mInnerRect[0], mInnerRect[1], mInnerRect[2], mInnerRect[3], inner);
    mLastState = allowed;
}

} // namespace Kovra
