#pragma once
// The editor's view on Linux: an X window of the editor's size, made as a
// child of the window the host passes to effEditOpen (its id in the `ptr`
// argument), on the editor's own connection to the X server.
//
// The plug-in installs it when it makes its editor:
//     editor->getWindow()->setViewFactory(Kovra::x11ViewFactory());
//
// Events (button 1 press and release, pointer motion, enter, leave, expose)
// are read in processEvents(), which the editor window runs from every
// effEditIdle; they reach the window's mouse operations in editor pixels
// (the window's own x and y, top-down) with the shift and control states.
// Each frame is copied from the offscreen image to the window with
// XPutImage. Cursors come from the X cursor font.
//
// Threads: all of it runs on the host's GUI thread, the thread that calls
// effEditOpen, effEditIdle and effEditClose. Redraw requests from other
// threads stop at the editor window's atomic flag and never reach here.

#include "editor/KEditorWindow.h"
#include "editor/platform/KX11Connection.h"

#include <cstdint>

struct _XGC;
struct _XImage;
union _XEvent;

namespace Kovra
{

// The factory that makes X11 views for an editor window.
KViewFactory x11ViewFactory();

class KX11View : public KEditorView
{
public:
    // Cursor shapes, from the X cursor font.
    enum Shape
    {
        kShapeNone = -1, // none set yet: the window shows its parent's
        kShapeArrow,
        kShapeHand,
        kShapeText,
        kShapeCount
    };

    // Makes and maps the view inside the host's window `parent` (an X window
    // id). Null when no X server can be reached, the parent does not exist,
    // the server has no true-colour visual, or the size is below 1.
    static KEditorView* create(KEditorWindow& window, void* parent, int width, int height);
    // Destroys the X window (unless the host already destroyed it with its
    // own), frees the cursors, the GC and the image, and closes the connection.
    ~KX11View() override;

    void processEvents() override;
    void present(const KOffscreenImage& image) override;
    void setCursor(int code) override;

    // The shape for a cursor code: 2 a hand, 3 a text beam, anything else an
    // arrow.
    static Shape shapeForCode(int code);

    // Inspection, for tests.
    unsigned long getWindowId() const { return mXWindow; }
    _XDisplay* getDisplay() const { return mConnection.get(); }
    const KX11Connection& getConnection() const { return mConnection; }
    // Waits until the server has handled everything sent so far.
    void sync() { mConnection.sync(); }
    // The shape last given to the X window, and how many times one was.
    Shape getShape() const { return mShape; }
    uint32_t getShapeChanges() const { return mShapeChanges; }
    uint32_t getPresents() const { return mPresents; }
    // The X window no longer exists (the host destroyed its parent).
    bool isWindowGone() const { return mWindowGone; }

private:
    KX11View(KEditorWindow& window, int width, int height);
    bool build(unsigned long parent);
    bool chooseVisual(int screen);
    void handle(const _XEvent& event);
    void convertFrame(const unsigned char* pixels, int stride);

    KEditorWindow& mWindow;
    // Declared first, so it closes after everything made on it is freed.
    KX11Connection mConnection;
    const int mWidth;
    const int mHeight;
    unsigned long mXWindow = 0;
    unsigned long mColormap = 0; // made here for a visual that is not the default
    void* mVisual = nullptr;     // Xlib's Visual
    int mDepth = 0;
    _XGC* mGc = nullptr;
    // Direct copies point mImage at the frame's own pixels; otherwise every
    // frame is converted into mImage's buffer.
    _XImage* mImage = nullptr;
    bool mDirect = false;
    unsigned long mMasks[3] = {}; // red, green, blue
    unsigned long mCursors[kShapeCount] = {};
    Shape mShape = kShapeNone;
    uint32_t mShapeChanges = 0;
    uint32_t mPresents = 0;
    bool mWindowGone = false;
};

} // namespace Kovra
