#pragma once
// Everything a skin describes (size, pages, resources, checks, conditions,
// page backgrounds, controls) and, at run time, the editor's engine: it keeps
// the current page, routes the mouse to controls, answers cursor queries and
// runs the incremental drawing pass into the offscreen image.
//
// The window (editor/KEditorWindow) sees it as its content: the skin answers
// the window's drawing passes and mouse events through that interface.
//
// Threads: invalidate(), invalidateAll() and setHold() may be called from any
// thread (the effect's refresh requests arrive on the audio or parameter
// thread); everything else runs on the editor thread.

#include "editor/KEditorContent.h"
#include "framework/PtrList.h"
#include "skin/KEditorBg.h"

#include <atomic>
#include <cstdint>

namespace Kovra
{

class KCanvas;
class KCondition;
class KConditionSet;
class KEditorCheck;
class KEditorControl;
class KEditorResource;
class KEditorWindow;
class KEffect;
class KImageResource;

class KEditorSkin : public KEditorContent
{
public:
    static constexpr int32_t kDefaultRefreshThrottle = 40;

    explicit KEditorSkin(KEffect* effect);
    // Deletes the backgrounds, the controls, the conditions, the checks and
    // the resources, in that order.
    ~KEditorSkin() override;

    KEditorSkin(const KEditorSkin&) = delete;
    KEditorSkin& operator=(const KEditorSkin&) = delete;

    // Asks the window for a frame, unless held or without a window.
    virtual void invalidate();
    // The next pass repaints everything.
    virtual void invalidateAll();
    // While held, invalidate() requests nothing; releasing requests a frame.
    virtual void setHold(bool hold);
    // Shows another page (no range check), closes an open overlay and
    // requests a frame. A press or drag still open ends first
    // (cancelCapture).
    virtual void setPage(int page);
    virtual int getPage();

    // Window side. onOpen() runs before the canvas exists, attach() after it
    // is made, detach() before it is destroyed.
    void onOpen() override;
    void attach(KCanvas& canvas) override;
    void detach(KCanvas& canvas) override;
    // One drawing pass: a full repaint when the active background changed or
    // one was asked for, else only the controls that need it.
    void draw(KCanvas& canvas) override;
    // Repaints the current page background under the canvas's region.
    void restoreBackground(KCanvas& canvas);

    // Mouse routing, in editor pixels (y down). The captured control gets every
    // event; otherwise the first visible control under the point.
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;
    void onMouseMove(bool shift, bool control, int x, int y) override;
    // Cursor code for the point: kCursorArrow over nothing.
    int getCursor(int x, int y) override;
    // The captured control will not see its release (the window closes,
    // the page changes, the pointer is taken away): it ends its press or
    // drag, closing any host edit gesture, and the capture ends.
    void cancelCapture() override;

    // The first visible control containing (x, y), and its index; null if
    // none (index then -1).
    KEditorControl* hitTest(int x, int y, int* index);
    // Page 0 or the current page, and the conditions pass.
    bool isVisible(int32_t page, const KConditionSet& conditions) const;
    bool isVisible(const KEditorControl& control) const;

    // Overlays: controls that answer isOverlay() (menus) are kept apart from
    // the page's controls and shown only while open, above everything else.
    // While one is open it takes every mouse event: a press outside it closes
    // it (and does nothing else), and the press's release goes nowhere. It
    // closes when it asks to, on a page switch, when its conditions fail,
    // and when the window opens or closes.
    // openOverlay opens the first overlay bound to the command whose page
    // and conditions pass; false if none.
    bool openOverlay(int commandId);
    void closeOverlay();
    KEditorControl* getOpenOverlay() const { return mOpenOverlay; }
    const PtrMgr<KEditorControl>& getOverlays() const { return mOverlays; }

    // Builder side: the skin takes ownership of what it is given.
    void addResource(KEditorResource* resource);
    void addCheck(const KEditorCheck* check);
    void addControl(KEditorControl* control);
    // Deletes the overlays that reach outside the editor's size: a menu is
    // placed against the size of its time, and a later "Init" may shrink the
    // editor under it.
    void dropOverlaysOutside();
    void addBackground(KEditorBg* background);
    // One background per page from 1 to mPageCount; frame p - 1 when the
    // image declares as many frames as the skin has pages, else frame 0.
    void addBackgroundMap(KImageResource* image, const KConditionSet& conditions);
    // A shared term for the first check called `checkName`; null if none.
    KCondition* createCondition(const char* checkName, bool negate);
    // The first resource called `name` (exact, 35 characters), if it is of
    // exactly the kind `typeTag`; "Null" and null give none.
    KEditorResource* findResource(const char* name, const char* typeTag) const;

    void setWindow(KEditorWindow* window) override { mWindow = window; }
    KEditorWindow* getWindow() const override { return mWindow; }
    int32_t getWidth() const override { return mWidth; }
    int32_t getHeight() const override { return mHeight; }
    KEffect* getEffect() const { return mEffect; }
    int getCapture() const { return mCapture; }
    bool isHeld() const { return mHold.load(std::memory_order_relaxed); }
    const KEditorBg* getCurrentBackground() const { return mCurrentBackground; }

    const PtrMgr<KEditorResource>& getResources() const { return mResources; }
    const PtrMgr<const KEditorCheck>& getChecks() const { return mChecks; }
    const PtrMgr<KCondition>& getConditions() const { return mConditions; }
    const PtrMgr<KEditorControl>& getControls() const { return mControls; }
    const PtrMgr<KEditorBg>& getBackgrounds() const { return mBackgrounds; }

    // What the skin text sets ("Init", "StartPage", "RefreshThrottleMs").
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mPageCount = 0;
    int32_t mStartPage = 1;
    // Compared with nanoseconds as an unsigned 32-bit number (KEditor).
    int32_t mRefreshThrottle = kDefaultRefreshThrottle;

private:
    // The mouse target: the captured control, else the hit-test result.
    KEditorControl* mouseTarget(int x, int y, int* index);
    const KEditorBg* activeBackground() const;
    // Repaints the open overlay when asked to or when it is not yet drawn.
    void drawOverlay(KCanvas& canvas, bool covered);
    static bool overlaps(const KEditorControl& a, const KEditorControl& b);

    KEditorWindow* mWindow = nullptr;
    PtrMgr<KEditorResource> mResources;
    PtrMgr<const KEditorCheck> mChecks;
    PtrMgr<KCondition> mConditions;
    PtrMgr<KEditorControl> mControls;
    PtrMgr<KEditorBg> mBackgrounds;
    PtrMgr<KEditorControl> mOverlays;
    KEditorControl* mOpenOverlay = nullptr;
    // A press went to the overlay layer, so its release does too.
    bool mOverlayPress = false;
    KEffect* mEffect;
    const KEditorBg* mCurrentBackground = nullptr;
    int32_t mCapture = -1;
    std::atomic<bool> mHold{false};
    int32_t mPage = 1;
    std::atomic<bool> mFullRedraw{false};
};

} // namespace Kovra
