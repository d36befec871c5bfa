/*
 * Runs a skin at run time: it paints the current page into a canvas, sends mouse events to
 * controls and keeps one overlay above them. Other code asks for frames through invalidate(), and
 * the window answers with draw(), which compares the active background with the last one painted
 * to choose a full or partial pass. Mouse calls share mCapture, an index into the page's controls,
 * while an open overlay is served before that index is looked at. The lists filled by the builder
 * are searched in order, so whatever was added first wins.
 */
#include "skin/KEditorSkin.h"

#include "editor/KCanvas.h"
#include "editor/KEditorWindow.h"
#include "skin/KCondition.h"
#include "skin/KEditorCheck.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorResource.h"
#include "skin/KImageResource.h"

#include <cstdint>
#include <strings.h>

namespace Kovra
{

namespace
{
// The framework's base colour behind every page background.
const uint8_t kBaseColour[3] = {0, 0, 0};
} // namespace

KEditorSkin::KEditorSkin(KEffect* effect) : mEffect(effect) {}

KEditorSkin::~KEditorSkin()
{
    // Users go before what they point to: backgrounds and controls refer to images and conditions,
    // and condition terms refer to checks. The open overlay pointer is dropped before the list
    // that owns its target.
    mBackgrounds.clear();
    mOpenOverlay = nullptr;
    mOverlays.clear();
    mControls.clear();
    mConditions.clear();
    mChecks.clear();
    mResources.clear();
}

void KEditorSkin::invalidate()
{
    if (mWindow != nullptr && !mHold.load(std::memory_order_relaxed)) mWindow->requestRedraw();
}

void KEditorSkin::invalidateAll()
{
    // The flag is set before the request and survives a hold: invalidate() may ask for nothing,
    // but the next pass, whenever it comes, still repaints in full.
    mFullRedraw.store(true, std::memory_order_relaxed);
    invalidate();
}

void KEditorSkin::setHold(bool hold)
{
    mHold.store(hold, std::memory_order_relaxed);
    if (!hold) invalidate();
}

void KEditorSkin::setPage(int page)
{
    // The drag ends while the old page is still current, so the control finishes on the page where
    // its press began.
    cancelCapture();
    closeOverlay();
    mPage = page;
    invalidate();
}

int KEditorSkin::getPage()
{
    return mPage;
}

void KEditorSkin::onOpen()
{
    closeOverlay();
    mOverlayPress = false;
    setPage(mStartPage);
    // Stored directly rather than through setHold(false), so lifting the hold here asks for no
    // frame of its own.
    mHold.store(false, std::memory_order_relaxed);
}

void KEditorSkin::attach(KCanvas& canvas)
{
    // With no remembered background, the next pass sees a change as soon as one is active and
    // paints it in full. The controls are marked too, since what they drew went into an earlier
    // canvas.
    mCurrentBackground = nullptr;
    for (int i = 0; i < mControls.count(); ++i)
        mControls.get(i)->setDirty();
    for (int i = 0; i < mOverlays.count(); ++i)
        mOverlays.get(i)->setDirty();
    for (int i = 0; i < mResources.count(); ++i)
        mResources.get(i)->attach(canvas);
}

void KEditorSkin::detach(KCanvas& canvas)
{
    closeOverlay();
    for (int i = 0; i < mResources.count(); ++i)
        mResources.get(i)->detach(canvas);
}

bool KEditorSkin::isVisible(int32_t page, const KConditionSet& conditions) const
{
    // Page 0 stands for every page, so such an item depends on its conditions alone.
    return (page == 0 || page == mPage) && conditions.passes();
}

bool KEditorSkin::isVisible(const KEditorControl& control) const
{
    return isVisible(control.mPage, control.mConditions);
}

const KEditorBg* KEditorSkin::activeBackground() const
{
    // List order is priority. A background with conditions has to be added before a plain one for
    // the same page, or the plain one hides it.
    for (int i = 0; i < mBackgrounds.count(); ++i)
    {
        const KEditorBg* background = mBackgrounds.get(i);
        if (isVisible(background->page, background->conditions)) return background;
    }
    return nullptr;
}

void KEditorSkin::draw(KCanvas& canvas)
{
    canvas.resetRegion();
    const KEditorBg* active = activeBackground();
    // Reading and clearing in one step keeps a request from another thread that arrives during
    // this pass: it sets the flag again for the next one.
    bool full = mFullRedraw.exchange(false, std::memory_order_relaxed);
    // Backgrounds are compared by address. Two pages sharing one page 0 background cause no full
    // repaint on a switch; controls of the old page are then erased one by one in the loop below.
    if (active != mCurrentBackground) full = true;
    if (full)
    {
        mCurrentBackground = active;
        // The base colour goes down first, so the page has defined pixels even when no background
        // is active or it has no image.
        canvas.fillRectOpaque(0, 0, mWidth, mHeight, kBaseColour);
        if (active != nullptr && active->image != nullptr)
            active->image->drawFrame(canvas, 0, 0, active->frame);
        for (int i = 0; i < mControls.count(); ++i)
            mControls.get(i)->setDirty();
    }
    // Whether anything painted under an open overlay, which then repaints.
    bool overlayCovered = full;
    for (int i = 0; i < mControls.count(); ++i)
    {
        KEditorControl* control = mControls.get(i);
        canvas.setRegion(control->mX, control->mY, control->mW, control->mH);
        bool painted = false;
        if (isVisible(*control))
            painted = control->draw(canvas);
        else
        {
            // Asked before the restore, so it tells whether the control was on screen until now
            // and its removal touches an overlay above it.
            painted = control->isDrawn();
            control->restoreBackground(canvas);
        }
        canvas.resetRegion();
        if (painted && mOpenOverlay != nullptr && overlaps(*control, *mOpenOverlay))
            overlayCovered = true;
    }
    drawOverlay(canvas, overlayCovered);
}

bool KEditorSkin::overlaps(const KEditorControl& a, const KEditorControl& b)
{
    // The sums are made in 64 bits, so a large position plus a size cannot overflow. The
    // comparisons are strict, so touching edges do not count: with x 0, width 10 against x 10, the
    // test 10 < 10 fails.
    return int64_t(a.mX) < int64_t(b.mX) + b.mW && int64_t(b.mX) < int64_t(a.mX) + a.mW &&
           int64_t(a.mY) < int64_t(b.mY) + b.mH && int64_t(b.mY) < int64_t(a.mY) + a.mH;
}

void KEditorSkin::drawOverlay(KCanvas& canvas, bool covered)
{
    if (mOpenOverlay == nullptr) return;
    KEditorControl* overlay = mOpenOverlay;
    if (!isVisible(*overlay))
    {
        // Its page or its conditions no longer pass (the host switched MIDI
        // mode, say): closed, and the page under it repainted at once.
        closeOverlay();
        // This recursion goes one level deep: closeOverlay() has cleared mOpenOverlay, so the
        // inner pass returns early from drawOverlay(), and it has set the full flag, so that pass
        // repaints what the overlay hid.
        draw(canvas);
        return;
    }
    // Controls under the overlay repaint when their values change; the
    // overlay then repaints over them, so it always stays on top.
    if (covered) overlay->setDirty();
    canvas.setRegion(overlay->mX, overlay->mY, overlay->mW, overlay->mH);
    overlay->draw(canvas);
    canvas.resetRegion();
}

bool KEditorSkin::openOverlay(int commandId)
{
    if (commandId < 0) return false;
    for (int i = 0; i < mOverlays.count(); ++i)
    {
        KEditorControl* overlay = mOverlays.get(i);
        // Several overlays may share a command, for example one per page; the search goes on past
        // those that are not visible now.
        if (overlay->getOverlayCommand() != commandId || !isVisible(*overlay)) continue;
        // A drag under way ends: the overlay takes the mouse from now on.
        if (mCapture >= 0 && mCapture < mControls.count()) mControls.get(mCapture)->cancelDrag();
        mCapture = -1;
        // Only a different overlay is closed, which also forces a full repaint. One that is
        // already open stays and is told again that it opens.
        if (mOpenOverlay != nullptr && mOpenOverlay != overlay) closeOverlay();
        mOpenOverlay = overlay;
        overlay->onOverlayOpen();
        overlay->setDirty();
        invalidate();
        return true;
    }
    return false;
}

void KEditorSkin::closeOverlay()
{
    // Callers may close without checking first; with nothing open, no full repaint is forced.
    if (mOpenOverlay == nullptr) return;
    mOpenOverlay = nullptr;
    invalidateAll();
}

void KEditorSkin::restoreBackground(KCanvas& canvas)
{
    // The region is in editor pixels, while drawing inside it starts at 0, 0. For a region at 30,
    // 40 of size 20 by 10, the fill covers 0, 0, 20, 10 and the image part is taken from 30, 40.
    const int part[4] = {canvas.getRegionX(), canvas.getRegionY(), canvas.getRegionW(),
                         canvas.getRegionH()};
    canvas.fillRectOpaque(0, 0, part[2], part[3], kBaseColour);
    if (mCurrentBackground == nullptr || mCurrentBackground->image == nullptr) return;
    const int origin[2] = {0, 0};
    mCurrentBackground->image->drawFramePart(canvas, mCurrentBackground->frame, part, origin);
}

KEditorControl* KEditorSkin::hitTest(int x, int y, int* index)
{
    for (int i = 0; i < mControls.count(); ++i)
    {
        KEditorControl* control = mControls.get(i);
        if (control->contains(x, y) && isVisible(*control))
        {
            if (index != nullptr) *index = i;
            return control;
        }
    }
    if (index != nullptr) *index = -1;
    return nullptr;
}

// Unlike hitTest(), this needs a non-null index, and it may set that index even when it returns
// null for a hidden captured control.
KEditorControl* KEditorSkin::mouseTarget(int x, int y, int* index)
{
    KEditorControl* target = nullptr;
    if (mCapture >= 0 && mCapture < mControls.count())
    {
        *index = mCapture;
        target = mControls.get(mCapture);
    }
    else
    {
        target = hitTest(x, y, index);
    }
    // A captured control that has been hidden takes no events; the capture
    // stays until it accepts a release.
    if (target != nullptr && !isVisible(*target)) return nullptr;
    return target;
}

bool KEditorSkin::onMouseDown(bool shift, bool control, int x, int y)
{
    if (mOpenOverlay != nullptr)
    {
        KEditorControl* overlay = mOpenOverlay;
        // Set before the overlay reacts, because the press may close it and the matching release
        // must still not reach a control underneath.
        mOverlayPress = true;
        if (!overlay->contains(x, y))
            closeOverlay();
        else
            overlay->onMouseDown(shift, control, overlay->localX(x), overlay->localY(y));
        return true;
    }
    int index = -1;
    KEditorControl* target = mouseTarget(x, y, &index);
    if (target == nullptr) return false;
    // A refused press leaves mCapture as it was; only an accepted one makes this control the
    // target of later events.
    if (!target->onMouseDown(shift, control, target->localX(x), target->localY(y))) return false;
    mCapture = index;
    return true;
}

bool KEditorSkin::onMouseUp(bool shift, bool control, int x, int y)
{
    if (mOverlayPress)
    {
        mOverlayPress = false;
        // The overlay may have closed since the press. The release is then swallowed and still
        // reported as handled.
        KEditorControl* overlay = mOpenOverlay;
        if (overlay != nullptr)
            overlay->onMouseUp(shift, control, overlay->localX(x), overlay->localY(y));
        return true;
    }
    int index = -1;
    KEditorControl* target = mouseTarget(x, y, &index);
    if (target == nullptr) return false;
    // A control that refuses the release keeps the capture, so later moves and presses still go to
    // it.
    if (!target->onMouseUp(shift, control, target->localX(x), target->localY(y))) return false;
    mCapture = -1;
    return true;
}

void KEditorSkin::cancelCapture()
{
    // A press on an open overlay has nothing under way to end.
    mOverlayPress = false;
    // The capture is cleared before cancelDrag() runs, so anything the control calls back into
    // finds no capture left.
    const int index = mCapture;
    mCapture = -1;
    if (index >= 0 && index < mControls.count()) mControls.get(index)->cancelDrag();
}

void KEditorSkin::onMouseMove(bool shift, bool, int x, int y)
{
    if (mOpenOverlay != nullptr)
    {
        mOpenOverlay->onMouseMove(shift, shift, mOpenOverlay->localX(x), mOpenOverlay->localY(y));
        return;
    }
    int index = -1;
    KEditorControl* target = mouseTarget(x, y, &index);
    if (target != nullptr) target->onMouseMove(shift, shift, target->localX(x), target->localY(y));
}

int KEditorSkin::getCursor(int x, int y)
{
    if (mOpenOverlay != nullptr)
    {
        // Outside the overlay the arrow is shown even over a control, since a press there would
        // only close the overlay.
        if (!mOpenOverlay->contains(x, y)) return kCursorArrow;
        return mOpenOverlay->getCursor(mOpenOverlay->localX(x), mOpenOverlay->localY(y));
    }
    int index = -1;
    KEditorControl* target = mouseTarget(x, y, &index);
    if (target == nullptr) return kCursorArrow;
    return target->getCursor(target->localX(x), target->localY(y));
}

void KEditorSkin::addResource(KEditorResource* resource)
{
    if (resource != nullptr) mResources.add(resource);
}

void KEditorSkin::addCheck(const KEditorCheck* check)
{
    if (check != nullptr) mChecks.add(check);
}

void KEditorSkin::addControl(KEditorControl* control)
{
    if (control == nullptr) return;
    // Overlays stay out of mControls, so hit tests and the capture index never refer to them.
    if (control->isOverlay())
        mOverlays.add(control);
    else
        mControls.add(control);
}

// Must run with no overlay open, since mOpenOverlay is not updated when its target is deleted.
void KEditorSkin::dropOverlaysOutside()
{
    int kept = 0;
    for (int i = 0; i < mOverlays.count(); ++i)
    {
        KEditorControl* overlay = mOverlays.get(i);
        const bool inside = overlay->mX >= 0 && overlay->mY >= 0 &&
                            int64_t(overlay->mX) + overlay->mW <= mWidth &&
                            int64_t(overlay->mY) + overlay->mH <= mHeight;
        // Compacts in place: kept never passes i, so no unread entry is overwritten. With the
        // second of three outside, the third moves to slot 1 and the count becomes 2.
        if (inside)
            mOverlays.set(kept++, overlay);
        else
            delete overlay;
    }
    mOverlays.setCount(kept);
}

void KEditorSkin::addBackground(KEditorBg* background)
{
    if (background != nullptr) mBackgrounds.add(background);
}

void KEditorSkin::addBackgroundMap(KImageResource* image, const KConditionSet& conditions)
{
    // With 3 pages and 3 frames, page 2 shows frame 1; with 3 pages and 1 frame, every page shows
    // frame 0. The page count is the one known at this call.
    const bool framePerPage = image != nullptr && image->getFrameCount() == mPageCount;
    for (int page = 1; page <= mPageCount; ++page)
    {
        KEditorBg* background = new KEditorBg;
        background->page = page;
        background->image = image;
        background->frame = framePerPage ? page - 1 : 0;
        background->conditions.assign(conditions);
        mBackgrounds.add(background);
    }
}

KCondition* KEditorSkin::createCondition(const char* checkName, bool negate)
{
    const KEditorCheck* check = nullptr;
    for (int i = 0; i < mChecks.count() && check == nullptr; ++i)
    {
        if (mChecks.get(i)->isName(checkName)) check = mChecks.get(i);
    }
    if (check == nullptr) return nullptr;
    for (int i = 0; i < mConditions.count(); ++i)
    {
        KCondition* term = mConditions.get(i);
        // A check and its negation are two separate terms; asking again for either returns the
        // existing one, which the skin owns.
        if (term->mCheck == check && term->mNegate == negate) return term;
    }
    KCondition* term = new KCondition(check, negate);
    mConditions.add(term);
    return term;
}

KEditorResource* KEditorSkin::findResource(const char* name, const char* typeTag) const
{
    if (name == nullptr || strcasecmp(name, "Null") == 0) return nullptr;
    for (int i = 0; i < mResources.count(); ++i)
    {
        KEditorResource* resource = mResources.get(i);
        // The search ends at the first matching name even when its kind is wrong, so a later
        // resource of the same name and the right kind is not found.
        if (resource->isName(name)) return resource->isType(typeTag) ? resource : nullptr;
    }
    return nullptr;
}

} // namespace Kovra
