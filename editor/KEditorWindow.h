#pragma once
// The editor's surface: the drawing context, the offscreen image the content
// draws into, the canvas over them, and (when a platform layer supplies one)
// the view that shows the image inside the host's window and reports the
// mouse.
//
// Without a view the window is headless: open() or openHeadless() makes the
// drawing objects all the same, every requested frame is drawn into the
// offscreen image, and tests and snapshots read its pixels or write it as a
// PNG. Mouse events are fed through the same operations a view calls.
//
// Frames exist only on request: requestRedraw() (any thread) sets a flag,
// and the next idle() on the GUI thread runs one drawing pass and shows it,
// however many requests came in between.
//
// Threads: requestRedraw() and the redraw counters may be used from any
// thread; everything else belongs to the GUI thread.

#include <atomic>
#include <cstdint>

namespace Kovra
{

class KCanvas;
class KDrawContext;
class KEditorContent;
class KEditorWindow;
class KOffscreenImage;

// What the window needs from a platform view (editor/platform/). A view is
// made by a KViewFactory when the window opens in a host's parent window and
// deleted when it closes. It calls back the window's mouse operations with
// editor pixels (y down) and the shift and control states.
class KEditorView
{
public:
    virtual ~KEditorView() = default;
    // Reads the events waiting for the view and hands them to the window
    // (mouseDown, mouseUp, mouseMove, mouseEntered, mouseExited; an expose
    // calls requestRedraw). Runs from the window's idle().
    virtual void processEvents() = 0;
    // Copies the whole composed frame to the screen.
    virtual void present(const KOffscreenImage& image) = 0;
    // Shows the pointer for a cursor code (2 hand, 3 text beam, any other an
    // arrow). The window calls it only when the code changes.
    virtual void setCursor(int code) = 0;
};

// Makes the view inside the host's `parent` window for an editor of width x
// height pixels; null when that fails (the window then does not open).
using KViewFactory = KEditorView* (*)(KEditorWindow& window, void* parent, int width, int height);

class KEditorWindow
{
public:
    // Stores the content (not owned) and sets its window back pointer.
    explicit KEditorWindow(KEditorContent* content);
    // Releases the drawing objects and the view.
    ~KEditorWindow();
    KEditorWindow(const KEditorWindow&) = delete;
    KEditorWindow& operator=(const KEditorWindow&) = delete;

    // The platform layer that makes views; null (the default) keeps every
    // open headless.
    void setViewFactory(KViewFactory factory) { mViewFactory = factory; }

    // Opens in the host's parent window: a null parent closes everything and
    // gives false; the parent it is already open in gives true at once.
    // Otherwise makes the view (when there is a factory), the drawing context,
    // the offscreen image and the canvas, and opens and attaches the content
    // (the skin turns to its start page and loads its images and fonts). The
    // first frame repaints everything.
    bool open(void* parent);
    // The same without a parent or a view.
    bool openHeadless();
    // Ends any press or drag still open (its edit gesture too), then
    // releases the drawing objects and the view; frames stop.
    void close();
    // Releases the drawing objects only (the content detached first). May
    // run any number of times.
    void teardown();

    // Asks for one drawing pass at the next idle(). Any thread; does nothing
    // while the window is not open.
    void requestRedraw();
    // GUI thread: lets the view read its events, then draws the frame that
    // was asked for, if any.
    void idle();
    // Runs one drawing pass into the offscreen image and shows it; false when
    // the window is not open.
    bool drawFrame();

    // Mouse input in editor pixels; each updates the cursor afterwards.
    void mouseDown(int x, int y, bool shift, bool control);
    void mouseUp(int x, int y, bool shift, bool control);
    void mouseMove(int x, int y, bool shift, bool control);
    void mouseEntered(int x, int y);
    void mouseExited();
    // The pointer was taken away mid-press (another client grabbed it): the
    // release will not come, so an open press or drag ends now.
    void pointerLost();
    // Cursor of the point under the pointer, passed to the view on change.
    void updateCursor(int x, int y);
    void setCursor(int code);

    bool isOpen() const { return mCanvas != nullptr; }
    bool hasView() const { return mView != nullptr; }
    void* getParent() const { return mParent; }
    KEditorContent* getContent() const { return mContent; }
    KEditorView* getView() const { return mView; }
    KCanvas* getCanvas() const { return mCanvas; }
    KDrawContext* getContext() const { return mContext; }
    // The offscreen image while open, else null.
    KOffscreenImage* getImage() const { return mImage; }
    int getCursor() const { return mLastCursor; }
    // Writes the offscreen image as a PNG file (snapshots); false when the
    // window is not open or the file cannot be written.
    bool writePng(const char* path) const;

    // Requests seen while open, and whether one waits for the next idle.
    uint32_t getRedrawRequests() const { return mRedrawRequests.load(); }
    bool isRedrawPending() const { return mRedrawPending.load(); }
    // Drawing passes run since construction.
    uint32_t getFrameCount() const { return mFrames; }

private:
    bool openOnto(void* parent, bool withView);
    void destroyView();

    KEditorContent* mContent;
    KViewFactory mViewFactory = nullptr;
    void* mParent = nullptr;
    KEditorView* mView = nullptr;
    KCanvas* mCanvas = nullptr;
    KDrawContext* mContext = nullptr;
    KOffscreenImage* mImage = nullptr;
    int mLastCursor = 0;
    uint32_t mFrames = 0;
    // Set while the drawing objects exist: redraw requests count only then.
    std::atomic<bool> mLive{false};
    std::atomic<bool> mRedrawPending{false};
    std::atomic<uint32_t> mRedrawRequests{0};
};

} // namespace Kovra
