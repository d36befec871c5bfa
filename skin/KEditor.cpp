/*
 * Passes the host's window calls on to KEditorWindow and tells the effect when the editor opens or
 * closes. systemWindow doubles as the open flag, which close() clears and openMenu() tests through
 * isOpen(). A redraw request goes through refresh(), which either invalidates the skin at once or
 * sets a flag that makes idle() try again.
 */
#include "skin/KEditor.h"

#include "editor/KEditorWindow.h"
#include "framework/KEffect.h"
#include "skin/KEditorSkin.h"

#include <time.h>

namespace Kovra
{

uint32_t KEditor::monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nanoseconds = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
    return uint32_t(nanoseconds);
}

KEditor::KEditor(KEffect* owner, KEditorSkin* skin)
    : KEffectEditor(owner), mSkin(skin), mWindow(new KEditorWindow(skin))
{
}

KEditor::~KEditor()
{
    // The window was built with a pointer to the skin, so it goes first.
    delete mWindow;
    delete mSkin;
}

bool KEditor::getRect(ERect** rect)
{
    mRect.top = 0;
    mRect.left = 0;
    mRect.bottom = VstInt16(mSkin != nullptr ? mSkin->mHeight : 0);
    mRect.right = VstInt16(mSkin != nullptr ? mSkin->mWidth : 0);
    if (rect != nullptr) *rect = &mRect;
    return true;
}

bool KEditor::open(void* parent)
{
    systemWindow = parent;
    if (!mWindow->open(parent))
    {
        // A window that did not open leaves the editor closed.
        systemWindow = nullptr;
        return false;
    }
    if (KEffect* owner = getKEffect()) owner->editorOpened();
    return true;
}

bool KEditor::openHeadless()
{
    if (!mWindow->openHeadless()) return false;
    // No host window: the window itself marks the editor open.
    systemWindow = mWindow;
    if (KEffect* owner = getKEffect()) owner->editorOpened();
    return true;
}

void KEditor::close()
{
    // A menu left open does not come back with the next window.
    if (mSkin != nullptr) mSkin->closeOverlay();
    mWindow->close();
    if (KEffect* owner = getKEffect()) owner->editorClosed();
    systemWindow = nullptr;
}

void KEditor::idle()
{
    // Retried before the window idles, so a request that now passes can be drawn in the same call.
    // One that is still too early stays pending.
    if (mRefreshPending.load()) refresh();
    mWindow->idle();
}

bool KEditor::openMenu(int commandId)
{
    return isOpen() && mSkin != nullptr && mSkin->openOverlay(commandId);
}

KEffect* KEditor::getKEffect()
{
    return static_cast<KEffect*>(getEffect());
}

void KEditor::refresh()
{
    const uint32_t now = mClock();
    const uint32_t throttle = uint32_t(mSkin->mRefreshThrottle);
    // Unsigned subtraction stays right when the 32-bit clock wraps, about every 4.3 seconds: last
    // 4294967290 and now 10 give 16.
    if (uint32_t(now - mLastRefreshTime.load()) >= throttle)
    {
        mLastRefreshTime.store(now);
        mRefreshPending.store(false);
        mSkin->invalidate();
    }
    else
    {
        mRefreshPending.store(true);
    }
}

} // namespace Kovra
