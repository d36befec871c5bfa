#pragma once
// The note buttons: which of the twelve pitch classes the correction may
// snap to. Each button is bound to one note switch of the Zindra effect
// (parameter 8 + note) and shows whether its pitch class is allowed right
// now: the switch itself, or in MIDI mode whether a MIDI note of that pitch
// class is held.
//
// KNoteBtn holds the behaviour, the two drawn forms only paint:
//   - a press toggles the switch at once, with the host's whole edit gesture
//     (begin, the old value, the new value, end) inside the press; the
//     button shows its pressed look until the release;
//   - a control-click puts the switch back to its default (on) without any
//     message to the host, and does not capture the mouse;
//   - in MIDI mode the button ignores the mouse and shows the arrow cursor.
// What a button shows follows the effect, not the press: needsDraw() finds
// the change on the next frame.
//
// Threads: editor thread.

#include "plugin/controls/ZindraEditorData.h"
#include "skin/KEditorControl.h"

#include <cstdint>
#include <memory>

namespace Kovra
{

class KNoteBtn : public KEditorControl
{
public:
    // Pitch classes counted from A: 0 A, 1 A#, 2 B, 3 C, ... 11 G#.
    static constexpr int kNoteCount = 12;

    // Arrow in MIDI mode, pointing hand otherwise.
    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;

    // The pitch class is allowed now.
    bool displayedState() const;
    bool isPressed() const { return mPressed; }

    // 0 ... 11.
    int32_t mNote;
    // The bound note switch: 8 + mNote in the Zindra effect.
    int32_t mParamIndex;

protected:
    // Only the drawn forms are made.
    KNoteBtn(const KControlPlacement& placement, int paramIndex, int note,
             std::unique_ptr<const ZindraEditorData> data);

    bool mPressed = false;

private:
    bool midiMode() const;

    std::unique_ptr<const ZindraEditorData> mData;
};

// A marker inside the button: a filled dot when the note is allowed, a cross
// when it is not; the whole button takes the highlight colour while pressed.
class KHlNoteBtn : public KNoteBtn
{
public:
    KHlNoteBtn(const KControlPlacement& placement, int paramIndex, int note, int markerX,
               int markerY, int markerW, int markerH, const uint8_t* off, const uint8_t* on,
               const uint8_t* highlight, std::unique_ptr<const ZindraEditorData> data);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    const uint8_t* mOffColour;
    const uint8_t* mOnColour;
    const uint8_t* mHighlightColour;
    // The marker's box inside the button: x, y, w, h.
    int32_t mMarker[4];
    bool mLastState = false;
};

// A framed block of colour: the inner fill shows pressed, allowed or not.
class KDefNoteBtn : public KNoteBtn
{
public:
    KDefNoteBtn(const KControlPlacement& placement, int paramIndex, int note, const uint8_t* frame,
                const uint8_t* off, const uint8_t* on, const uint8_t* pressed,
                std::unique_ptr<const ZindraEditorData> data);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    // (0, 0, w, h) and the two-pixel inset (2, 2, w - 4, h - 4).
    int32_t mFrameRect[4];
    int32_t mInnerRect[4];
    const uint8_t* mFrameColour;
    const uint8_t* mOffColour;
    const uint8_t* mOnColour;
    const uint8_t* mPressedColour;
    bool mLastState = false;
};

} // namespace Kovra
