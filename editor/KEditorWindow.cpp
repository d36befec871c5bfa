/*
 * Builds and releases an editor's drawing objects, and passes frames and mouse events between the
 * content and an optional platform view. Both ways of opening meet in openOnto(), which clears
 * whatever stood before and then builds image, context and canvas for the content; teardown()
 * takes them down in reverse. A redraw request only sets an atomic flag, which idle() takes on the
 * GUI thread to run drawFrame(). A non-null mCanvas is what counts as open.
 */
#include "editor/KEditorWindow.h"

#include "editor/KCanvas.h"
#include "editor/KCursor.h"
#include "editor/KDrawContext.h"
#include "editor/KEditorContent.h"
#include "editor/KOffscreenImage.h"

namespace Kovra
{

KEditorWindow::KEditorWindow(KEditorContent* content) : mContent(content)
{
    if (mContent != nullptr) mContent->setWindow(this);
}

KEditorWindow::~KEditorWindow()
{
    teardown();
    destroyView();
    // The content may have been given to another window since; that window's back pointer must
    // stay.
    if (mContent != nullptr && mContent->getWindow() == this) mContent->setWindow(nullptr);
}

bool KEditorWindow::open(void* parent)
{
    if (parent == nullptr)
    {
        close();
        return false;
    }
    if (parent == mParent && isOpen()) return true;
    return openOnto(parent, true);
}

bool KEditorWindow::openHeadless()
{
    // A window opened with a parent but no factory still has mParent set, so it is rebuilt here
    // instead of being taken as headless.
    if (mParent == nullptr && isOpen()) return true;
    return openOnto(nullptr, false);
}

bool KEditorWindow::openOnto(void* parent, bool withView)
{
    // Comes before the teardown so the content ends its press while the old canvas is still
    // attached.
    if (mContent != nullptr) mContent->cancelCapture();
    teardown();
    destroyView();
    mParent = parent;
    if (mContent == nullptr) return false;
    const int width = mContent->getWidth();
    const int height = mContent->getHeight();
    if (withView && mViewFactory != nullptr)
    {
        mView = mViewFactory(*this, parent, width, height);
        if (mView == nullptr)
        {
            mParent = nullptr;
            return false;
        }
    }
    // The new view has been told no cursor yet; a code kept from the old one would make
    // setCursor() skip it.
    mLastCursor = 0;
    mContext = new KDrawContext;
    mImage = new KOffscreenImage(width, height);
    mContext->bindTarget(mImage->getSurface());
    // Must precede onOpen(): requestRedraw() drops requests while this is false, and the first
    // frame would be lost.
    mLive.store(true);
    // The content turns to its first view; the skin goes back to its start
    // page, which already asks for the first frame.
    mContent->onOpen();
    mCanvas = new KCanvas(mContext, width, height);
    mContent->attach(*mCanvas);
    return true;
}

void KEditorWindow::close()
{
    // A drag under way when the host closes the window never sees its
    // release: its gesture ends here, while the effect is whole.
    if (mContent != nullptr) mContent->cancelCapture();
    teardown();
    destroyView();
    mParent = nullptr;
}

void KEditorWindow::teardown()
{
    // Cleared before detach(), so a redraw the content asks for while leaving is ignored.
    mLive.store(false);
    if (mCanvas != nullptr)
    {
        if (mContent != nullptr) mContent->detach(*mCanvas);
        delete mCanvas;
        mCanvas = nullptr;
    }
    if (mContext != nullptr)
    {
        mContext->bindTarget(nullptr);
        delete mContext;
        mContext = nullptr;
    }
    delete mImage;
    mImage = nullptr;
    mRedrawPending.store(false);
}

void KEditorWindow::destroyView()
{
    delete mView;
    mView = nullptr;
}

void KEditorWindow::requestRedraw()
{
    if (!mLive.load()) return;
    mRedrawRequests.fetch_add(1);
    mRedrawPending.store(true);
}

void KEditorWindow::idle()
{
    if (mView != nullptr) mView->processEvents();
    // The exchange clears the flag before drawing, so a request made during the pass waits for the
    // next idle() and is not lost. Three requests between two calls add 3 to mRedrawRequests but
    // give one frame.
    if (isOpen() && mRedrawPending.exchange(false)) drawFrame();
}

bool KEditorWindow::drawFrame()
{
    if (!isOpen() || mContent == nullptr) return false;
    mContent->draw(*mCanvas);
    cairo_surface_flush(mImage->getSurface());
    ++mFrames;
    if (mView != nullptr) mView->present(*mImage);
    return true;
}

bool KEditorWindow::writePng(const char* path) const
{
    return mImage != nullptr && path != nullptr && mImage->writePng(path);
}

void KEditorWindow::mouseDown(int x, int y, bool shift, bool control)
{
    if (mContent == nullptr) return;
    mContent->onMouseDown(shift, control, x, y);
    // Asked after the event, since handling it may change what lies under the pointer.
    updateCursor(x, y);
}

void KEditorWindow::mouseUp(int x, int y, bool shift, bool control)
{
    if (mContent == nullptr) return;
    mContent->onMouseUp(shift, control, x, y);
    updateCursor(x, y);
}

void KEditorWindow::mouseMove(int x, int y, bool shift, bool control)
{
    if (mContent == nullptr) return;
    mContent->onMouseMove(shift, control, x, y);
    updateCursor(x, y);
}

void KEditorWindow::mouseEntered(int x, int y)
{
    updateCursor(x, y);
}

void KEditorWindow::pointerLost()
{
    if (mContent != nullptr) mContent->cancelCapture();
}

void KEditorWindow::mouseExited()
{
    setCursor(kCursorArrow);
}

void KEditorWindow::updateCursor(int x, int y)
{
    if (mContent != nullptr) setCursor(mContent->getCursor(x, y));
}

void KEditorWindow::setCursor(int code)
{
    if (code == mLastCursor) return;
    mLastCursor = code;
    if (mView != nullptr) mView->setCursor(code);
}

} // namespace Kovra
