/*
 * Turns mouse drags into parameter changes and paints the dials that show them. A press hands over
 * to startDrag; each move then adds its distance from the anchor to the stored value and takes the
 * pointer as the new anchor. Painting runs the other way, from the snapped value to a point on the
 * sweep or a strip frame. The dot and line forms remember the value they last painted, so
 * needsDraw also notices changes that did not come from the mouse.
 */
#include "controls/KPot.h"

#include "controls/KControlMath.h"
#include "editor/KCanvas.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

#include <cmath>
#include <numbers>

namespace Kovra
{

// ---- Behaviour --------------------------------------------------------------

KPot::KPot(const KControlPlacement& placement, int paramIndex) : KDragControl(placement, paramIndex)
{
}

int KPot::getCursor(int, int)
{
    return kCursorHand;
}

bool KPot::onMouseDown(bool, bool control, int x, int y)
{
    return startDrag(control, x, y);
}

void KPot::onMouseMove(bool shift, bool, int x, int y)
{
    // Tests mTracking, not the mDragging that painting uses: moves after a control-click must
    // leave the default just written alone.
    if (!mTracking) return;
    // In doubles: local coordinates of a captured drag may lie anywhere in
    // the int range, and their differences must not overflow.
    double delta =
        ((double(x) - mAnchorX) * kHorizontalWeight + (double(mAnchorY) - y)) * kStepPerPixel;
    // Moving 4 pixels right and 10 up gives (4 * 0.25 + 10) * 0.01 = 0.11, or 0.011 with shift.
    // Shift may change in mid-drag without a jump, as each move counts only its own distance.
    if (shift) delta *= kFineFactor;
    // The stored value, not the snapped one, accumulates the steps, so a
    // parameter with coarse steps still moves after enough fine movement.
    const double n = clampUnit(getParamValue(mParamIndex) + delta);
    writeParam(mParamIndex, n);
    // Overshoot past either end is not remembered, because the value is clamped and the anchor
    // still follows; turning back takes effect at once.
    mAnchorX = x;
    mAnchorY = y;
    invalidate();
}

void KPot::valuePoint(double v, double cx, double cy, double radius, double* px, double* py)
{
    // The angle starts at straight down and grows clockwise, since y grows downwards. With radius
    // 10, v = 0 gives 45 degrees and the point (cx - 7.07, cy + 7.07); v = 0.5 gives 180 degrees
    // and (cx, cy - 10).
    const double a = 1.5 * std::numbers::pi * v + std::numbers::pi / 4.0;
    *px = cx - radius * std::sin(a);
    *py = cy + radius * std::cos(a);
}

bool KPot::shownValueChanged(double last) const
{
    // Compares with the value last painted, so a slow drift adds up until it is worth a repaint.
    return std::fabs(shownValue() - last) >= kValueTolerance;
}

void KPot::paintHighlight(KCanvas& canvas, const uint8_t* colour) const
{
    // In doubles: a skin may give any width, the smallest int included.
    const double radius = (double(mW) - 1.0) * 0.5;
    // A width of 1 or less leaves no disc. Width 41 gives radius 20 around 20.5, half a pixel
    // clear of each side.
    if (radius > 0.0) canvas.fillCircle(colour, mW * 0.5, mH * 0.5, radius);
}

void KPot::paintDot(KCanvas& canvas, const uint8_t* colour, double radius, double v) const
{
    double x = 0.0;
    double y = 0.0;
    valuePoint(v, mW * 0.5, mH * 0.5, radius, &x, &y);
    canvas.fillCircle(colour, x, y, KPotDot::kDotRadius);
}

// ---- KPotDot ----------------------------------------------------------------

KPotDot::KPotDot(const KControlPlacement& placement, int paramIndex, const uint8_t* highlight,
                 double radius, const uint8_t* dot)
    : KPot(placement, paramIndex), mHighlightColour(highlight), mDotColour(dot), mRadius(radius)
{
}

KEditorControl* KPotDot::create(const KControlPlacement& placement, const KControlArgs& args)
{
    const double radius = args.number(2);
    // The negated test also refuses NaN, which radius <= 0.0 would let through.
    if (!(radius > 0.0)) return nullptr;
    return new KPotDot(placement, args.param(0), args.colour(1), radius, args.colour(3));
}

bool KPotDot::needsDraw()
{
    // The base's answer is needed too: a press or release can change the highlight while the value
    // stays the same.
    return KEditorControl::needsDraw() || shownValueChanged(mLastValue);
}

void KPotDot::paint(KCanvas& canvas)
{
    // Read once, so that the value remembered below is exactly the one drawn.
    const double v = shownValue();
    if (mDragging) paintHighlight(canvas, mHighlightColour);
    paintDot(canvas, mDotColour, mRadius, v);
    mLastValue = v;
}

// ---- KPotLine ---------------------------------------------------------------

KPotLine::KPotLine(const KControlPlacement& placement, int paramIndex, const uint8_t* highlight,
                   double length, const uint8_t* line)
    : KPot(placement, paramIndex), mHighlightColour(highlight), mLineColour(line), mLength(length)
{
}

KEditorControl* KPotLine::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KPotLine(placement, args.param(0), args.colour(1), args.number(2), args.colour(3));
}

bool KPotLine::needsDraw()
{
    return KEditorControl::needsDraw() || shownValueChanged(mLastValue);
}

void KPotLine::paint(KCanvas& canvas)
{
    const double v = shownValue();
    if (mDragging) paintHighlight(canvas, mHighlightColour);
    const double cx = mW * 0.5;
    const double cy = mH * 0.5;
    double x = 0.0;
    double y = 0.0;
    // The line ends where a dot at radius mLength would sit.
    valuePoint(v, cx, cy, mLength, &x, &y);
    canvas.drawLine(mLineColour, cx, cy, x, y, kLineWidth);
    mLastValue = v;
}

// ---- KBgPotDot --------------------------------------------------------------

KBgPotDot::KBgPotDot(const KControlPlacement& placement, int paramIndex, KImageResource* image,
                     double radius, const uint8_t* dot)
    : KPot(placement, paramIndex), mImage(image), mDotColour(dot), mRadius(radius)
{
}

KEditorControl* KBgPotDot::create(const KControlPlacement& placement, const KControlArgs& args)
{
    const double radius = args.number(2);
    if (!(radius > 0.0)) return nullptr;
    return new KBgPotDot(placement, args.param(0), args.image(1), radius, args.colour(3));
}

bool KBgPotDot::needsDraw()
{
    return KEditorControl::needsDraw() || shownValueChanged(mLastValue);
}

void KBgPotDot::paint(KCanvas& canvas)
{
    const double v = shownValue();
    const int frame = mDragging && mImage->getFrameCount() > 1 ? 1 : 0;
    // The image goes first so that it cannot cover the dot; its second frame replaces the
    // highlight disc of the other forms.
    mImage->drawFrame(canvas, 0, 0, frame);
    paintDot(canvas, mDotColour, mRadius, v);
    mLastValue = v;
}

// ---- KImgPot ----------------------------------------------------------------

KImgPot::KImgPot(const KControlPlacement& placement, int paramIndex, KImageResource* image)
    : KFilmStrip<KPot>(image, placement, paramIndex)
{
}

KEditorControl* KImgPot::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgPot(placement, args.param(0), args.image(1));
}

int KImgPot::getFrame()
{
    // With 64 frames, a value of 0.3 gives 63 * 0.3 = 18.9 and so frame 19.
    return nearestFrame(shownValue(), mImage->getFrameCount());
}

} // namespace Kovra
