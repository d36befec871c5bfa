#include "controls/KSlide.h"

#include "controls/KControlMath.h"
#include "editor/KCanvas.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

namespace Kovra
{

namespace
{

int frameWidth(const KImageResource* image)
{
    return image != nullptr ? image->getFrameWidth() : 0;
}

int frameHeight(const KImageResource* image)
{
    return image != nullptr ? image->getFrameHeight() : 0;
}

} // namespace

KSlide::KSlide(const KControlPlacement& placement, int paramIndex, const KImageResource* image,
               const uint8_t* highlight, int highlightX, int highlightY, int highlightW,
               int highlightH)
    : KDragControl(placement, paramIndex), mImage(image),
      mHighlightColour(highlight), mHighlightRect{highlightX, highlightY, highlightW, highlightH},
      // In 64 bits: a skin may give any height and any frame height.
      mTravel(clampToInt(int64_t(mH) - frameHeight(image)))
{
}

KEditorControl* KSlide::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KSlide(placement, args.param(0), args.image(1), args.colour(2), args.integer(3),
                      args.integer(4), args.integer(5), args.integer(6));
}

int KSlide::getKnobTop()
{
    if (mTravel <= 0) return 0;
    const double v = clampUnit(getParamSnapped(mParamIndex));
    // From mTravel at 0 to 1 at 1: both ends and every row between lie
    // inside the int range.
    return mTravel - static_cast<int>((mTravel - 1) * v + 0.5);
}

bool KSlide::onKnob(int x, int y) const
{
    if (mLastKnobTop < 0) return false;
    return x >= 0 && x < frameWidth(mImage) && y >= mLastKnobTop &&
           int64_t(y) < int64_t(mLastKnobTop) + frameHeight(mImage);
}

int KSlide::getCursor(int x, int y)
{
    return mDragging || onKnob(x, y) ? kCursorHand : kCursorDefault;
}

bool KSlide::onMouseDown(bool, bool control, int x, int y)
{
    // A click on the track does not move the knob. A press while a drag is
    // still open (its release was lost) keeps that drag.
    if (!onKnob(x, y)) return mDragging;
    return startDrag(control, x, y);
}

void KSlide::onMouseMove(bool shift, bool, int x, int y)
{
    // Without travel there is no distance that makes a step.
    if (!mTracking || mTravel <= 0) return;
    // In doubles: captured coordinates may lie anywhere in the int range.
    double delta = (double(mAnchorY) - y) * (1.0 / mTravel);
    if (shift) delta *= kFineFactor;
    writeParam(mParamIndex, clampUnit(getParamValue(mParamIndex) + delta));
    mAnchorX = x;
    mAnchorY = y;
    invalidate();
}

bool KSlide::needsDraw()
{
    return KEditorControl::needsDraw() || getKnobTop() != mLastKnobTop;
}

void KSlide::paint(KCanvas& canvas)
{
    const int top = getKnobTop();
    if (mImage != nullptr) mImage->drawFrame(canvas, 0, top, 0);
    if (mDragging)
        canvas.fillRect(mHighlightRect[0], clampToInt(int64_t(mHighlightRect[1]) + top),
                        mHighlightRect[2], mHighlightRect[3], mHighlightColour);
    mLastKnobTop = top;
}

} // namespace Kovra
