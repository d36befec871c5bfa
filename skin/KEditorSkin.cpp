#include "skin/KEditorSkin.h"

#include "editor/KCanvas.h"
#include "editor/KEditorWindow.h"
#include "skin/KCondition.h"
#include "skin/KEditorCheck.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorResource.h"
#include "skin/KImageResource.h"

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
    mBackgrounds.clear();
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
    mPage = page;
    invalidate();
}

int KEditorSkin::getPage()
{
    return mPage;
}

void KEditorSkin::onOpen()
{
    setPage(mStartPage);
    mHold.store(false, std::memory_order_relaxed);
}

void KEditorSkin::attach(KCanvas& canvas)
{
    mCurrentBackground = nullptr;
    for (int i = 0; i < mControls.count(); ++i)
        mControls.get(i)->setDirty();
    for (int i = 0; i < mResources.count(); ++i)
        mResources.get(i)->attach(canvas);
}

void KEditorSkin::detach(KCanvas& canvas)
{
    for (int i = 0; i < mResources.count(); ++i)
        mResources.get(i)->detach(canvas);
}

bool KEditorSkin::isVisible(int32_t page, const KConditionSet& conditions) const
{
    return (page == 0 || page == mPage) && conditions.passes();
}

bool KEditorSkin::isVisible(const KEditorControl& control) const
{
    return isVisible(control.mPage, control.mConditions);
}

const KEditorBg* KEditorSkin::activeBackground() const
{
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
    bool full = mFullRedraw.exchange(false, std::memory_order_relaxed);
    if (active != mCurrentBackground) full = true;
    if (full)
    {
        mCurrentBackground = active;
        canvas.fillRectOpaque(0, 0, mWidth, mHeight, kBaseColour);
        if (active != nullptr && active->image != nullptr)
            active->image->drawFrame(canvas, 0, 0, active->frame);
        for (int i = 0; i < mControls.count(); ++i)
            mControls.get(i)->setDirty();
    }
    for (int i = 0; i < mControls.count(); ++i)
    {
        KEditorControl* control = mControls.get(i);
        canvas.setRegion(control->mX, control->mY, control->mW, control->mH);
        if (isVisible(*control))
            control->draw(canvas);
        else
            control->restoreBackground(canvas);
        canvas.resetRegion();
    }
}

void KEditorSkin::restoreBackground(KCanvas& canvas)
{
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
    int index = -1;
    KEditorControl* target = mouseTarget(x, y, &index);
    if (target == nullptr) return false;
    if (!target->onMouseDown(shift, control, target->localX(x), target->localY(y))) return false;
    mCapture = index;
    return true;
}

bool KEditorSkin::onMouseUp(bool shift, bool control, int x, int y)
{
    int index = -1;
    KEditorControl* target = mouseTarget(x, y, &index);
    if (target == nullptr) return false;
    if (!target->onMouseUp(shift, control, target->localX(x), target->localY(y))) return false;
    mCapture = -1;
    return true;
}

void KEditorSkin::onMouseMove(bool shift, bool, int x, int y)
{
    int index = -1;
    KEditorControl* target = mouseTarget(x, y, &index);
    if (target != nullptr) target->onMouseMove(shift, shift, target->localX(x), target->localY(y));
}

int KEditorSkin::getCursor(int x, int y)
{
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
    if (control != nullptr) mControls.add(control);
}

void KEditorSkin::addBackground(KEditorBg* background)
{
    if (background != nullptr) mBackgrounds.add(background);
}

void KEditorSkin::addBackgroundMap(KImageResource* image, const KConditionSet& conditions)
{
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
        if (resource->isName(name)) return resource->isType(typeTag) ? resource : nullptr;
    }
    return nullptr;
}

} // namespace Kovra
