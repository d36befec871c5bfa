#pragma once
// The base of every control: something inside the editor that draws itself or
// reacts to the mouse. The skin owns the controls, draws them every frame and
// routes the mouse to them (KEditorSkin); this base is the skin's side of
// that meeting, so it lives with the skin, and the control families above
// (controls/, the product's own) derive from it.
//
// Drawing protocol. On every pass the skin sets the canvas region to the
// control's rectangle and calls draw() when the control is visible, otherwise
// restoreBackground(). draw() repaints only when needsDraw() says so, and
// restores the page background under the rectangle first when the control is
// already on screen, so paint() always starts from a clean background. A
// control that shows a value answers needsDraw() true when the value it would
// show differs from the one it painted last: that is how host automation and
// engine data reach the screen without any notification.
//
// Mouse protocol. A press goes to the first visible control under the pointer;
// answering true from onMouseDown() captures the mouse, and every move and the
// release then come to the capturing control wherever the pointer is, in
// coordinates local to its rectangle (possibly negative or beyond its size).
// Answering true from onMouseUp() ends the capture.
//
// Threads: every operation runs on the editor thread.

#include "editor/KCursor.h"
#include "framework/KIdBase.h"
#include "skin/KCondition.h"

#include <cstdint>

namespace Kovra
{

class KCanvas;
class KEffect;
class KEditorSkin;
struct KControlPlacement;

class KEditorControl : public KIdBase
{
public:
    // Copies the placement; the name stays empty ("AddNameCtl" sets it).
    explicit KEditorControl(const KControlPlacement& placement);
    ~KEditorControl() override = default;

    static const char kTypeName[];
    const char* getTypeName() const override { return kTypeName; }

    // Marks the control for repainting at the next pass; requests no frame.
    virtual void setDirty();
    // Erases the control once: restores the page background under the
    // canvas region if the control is on screen.
    virtual void restoreBackground(KCanvas& canvas);
    // Repaints when needsDraw() says so; true when it painted.
    virtual bool draw(KCanvas& canvas);
    // Dirty or not on screen. Controls that show a value add their own test.
    virtual bool needsDraw();
    // The control's own drawing, local to its rectangle. Base: nothing.
    virtual void paint(KCanvas& canvas);
    // Marks the control dirty and asks the skin for a frame.
    virtual void invalidate();
    // Cursor code (editor/KCursor.h) for a local point. Base: kCursorDefault.
    virtual int getCursor(int x, int y);
    // Press at a local point; true captures the mouse. Base: false.
    virtual bool onMouseDown(bool shift, bool control, int x, int y);
    // Release; true ends the capture. Base: false.
    virtual bool onMouseUp(bool shift, bool control, int x, int y);
    // Secondary-button hooks. No view sends these; kept so that a family may
    // give them a meaning later. Base: false.
    virtual bool onMouseDownAlt(bool shift, bool control, int x, int y);
    virtual bool onMouseUpAlt(bool shift, bool control, int x, int y);
    // Every move, with or without a button held, while captured or under the
    // pointer. The skin passes the shift state in both flags; read the first.
    virtual void onMouseMove(bool shift, bool flag2, int x, int y);
    // Ends a press or drag that will not see its release. Base: nothing.
    virtual void cancelDrag();
    // Overlays (menus) live apart from the page's controls and show only
    // while open (KEditorSkin::openOverlay). Base: not an overlay.
    virtual bool isOverlay() const { return false; }
    // The command whose execution opens the overlay; -1 for none.
    virtual int getOverlayCommand() const { return -1; }
    // The overlay is being opened: read the state it shows.
    virtual void onOverlayOpen() {}

    bool isDirty() const { return mDirty; }
    bool isDrawn() const { return mDrawn; }
    // The rectangle contains the editor point (x, y). Computed in 64 bits:
    // a skin may place a rectangle anywhere in the int range.
    bool contains(int x, int y) const
    {
        return mX <= x && x < int64_t(mX) + mW && mY <= y && y < int64_t(mY) + mH;
    }
    // The editor point (x, y) in coordinates local to the rectangle, held to
    // the int range.
    int localX(int x) const { return clampToInt(int64_t(x) - mX); }
    int localY(int y) const { return clampToInt(int64_t(y) - mY); }

    // The rectangle in editor pixels and the page (0 = every page).
    int32_t mX;
    int32_t mY;
    int32_t mW;
    int32_t mH;
    int32_t mPage;
    // Copy of the builder's condition set when the control was made.
    KConditionSet mConditions;
    KEffect* mEffect;
    KEditorSkin* mSkin;

protected:
    static int clampToInt(int64_t v)
    {
        return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int(v));
    }

    // Parameter-editing steps for controls bound to parameter `index` of the
    // effect. Values are the host values (held to 0 ... 1, the default for a
    // value without a number), snapped or not, and the default; normalised.
    double getParamValue(int index) const;
    double getParamSnapped(int index) const;
    double getParamDefault(int index) const;
    // Stores the value for the current program, renews its texts, applies the
    // parameters and tells the host.
    void writeParam(int index, double normalised);
    // Host edit gesture around a drag: begin reports the unchanged value too.
    void beginParamGesture(int index);
    void endParamGesture(int index);

    bool mDirty = true;
    bool mDrawn = false;
};

} // namespace Kovra
