/*
 * Draws a parameter's display text and repaints it when the value moves. needsDraw() compares the
 * snapped value with mLastValue, which paintText() sets, so the repaints stop once the new text is
 * drawn. Both paint methods end in paintText().
 */
#include "controls/KValue.h"

#include "controls/KControlMath.h"
#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

#include <cmath>

namespace Kovra
{

// ---- KValue -----------------------------------------------------------------

KValue::KValue(const KControlPlacement& placement, int paramIndex, const KFont* font)
    : KEditorControl(placement), mParamIndex(paramIndex), mFont(font)
{
}

KEditorControl* KValue::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KValue(placement, args.param(0), args.font(1));
}

bool KValue::needsDraw()
{
    return KEditorControl::needsDraw() ||
           std::fabs(getParamSnapped(mParamIndex) - mLastValue) >= kValueTolerance;
}

void KValue::getText(char* out, int outSize) const
{
    if (out == nullptr || outSize < 1) return;
    // Terminated first, so without an effect the caller gets an empty text rather than
    // uninitialised bytes.
    out[0] = '\0';
    if (mEffect != nullptr) mEffect->getParameterText(mParamIndex, out, outSize, true);
}

void KValue::paintText(KCanvas& canvas)
{
    // Read before the text: if another thread moves the value in between, mLastValue keeps the
    // older one, and needsDraw() asks for another paint once the difference reaches the tolerance.
    const double v = getParamSnapped(mParamIndex);
    char text[kTextSize];
    getText(text, kTextSize);
    canvas.drawText(text, 0, 0, mW, mH, mFont, kTextCentre);
    mLastValue = v;
}

void KValue::paint(KCanvas& canvas)
{
    paintText(canvas);
}

// ---- KBgValue ---------------------------------------------------------------

KBgValue::KBgValue(const KControlPlacement& placement, int paramIndex, KImageResource* image,
                   const KFont* font)
    : KValue(placement, paramIndex, font), mImage(image)
{
}

KEditorControl* KBgValue::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KBgValue(placement, args.param(0), args.image(1), args.font(2));
}

void KBgValue::paint(KCanvas& canvas)
{
    // The image goes first because it would otherwise cover the text; without an image the text is
    // still drawn.
    if (mImage != nullptr) mImage->drawFrame(canvas, 0, 0, 0);
    paintText(canvas);
}

int KBgValue::getCursor(int, int)
{
    return kCursorDefault;
}

bool KBgValue::onMouseDown(bool, bool, int, int)
{
    if (const KEffectParameter* parameter = mEffect->getParameterObject(mParamIndex))
        (void)parameter->canSetFromText();
    return false;
}

} // namespace Kovra
