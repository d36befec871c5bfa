/*
 * Turns values published by the effect into bar lengths or film strip frames. Each meter reads its
 * value afresh through readPublished whenever it is asked for a fraction or frame, so no copy of
 * the value is kept apart from the bar's last painted fraction. The strip meters supply getFrame
 * and leave painting to KFilmStrip, with frameAt holding the two computed positions to the strip.
 * The peak light differs in taking a command, which it runs on a press.
 */
#include "controls/KMeter.h"

#include "controls/KControlMath.h"
#include "controls/KPublishedValue.h"
#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

#include <cmath>

namespace Kovra
{

namespace
{

// The integer part (towards zero) of a non-negative frame position, held to
// the frames of the strip; negative positions and NaN give frame 0. The
// comparisons come before the conversion, so any double is safe.
int frameAt(double position, const KImageResource* image)
{
    const int last = image != nullptr ? image->getFrameCount() - 1 : 0;
    // Written as a negated comparison because NaN fails every ordering test, so it ends up here
    // with the values below 1. A missing image or a strip of one frame also gives 0.
    if (!(position >= 1.0) || last < 1) return 0;
    if (position >= double(last)) return last;
    return static_cast<int>(position);
}

} // namespace

// ---- KBarFracMeter ----------------------------------------------------------

const char KBarFracMeter::kTypeName[] = "KBarFracMeter";

KBarFracMeter::KBarFracMeter(const KControlPlacement& placement, const double* value,
                             int orientation, const uint8_t* barColour)
    : KMeter(placement), mValue(value), mOrientation(orientation), mBarColour(barColour)
{
}

KEditorControl* KBarFracMeter::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KBarFracMeter(placement, args.value(0), args.orientation(1), args.colour(2));
}

double KBarFracMeter::getFraction()
{
    return mValue != nullptr ? clampUnit(readPublished(mValue)) : 0.0;
}

// The comparison is with the fraction last painted, not the one last polled, so a slow drift adds
// up until it reaches the tolerance and is drawn.
bool KBarFracMeter::needsDraw()
{
    return KMeter::needsDraw() || std::fabs(getFraction() - mLastFraction) >= kFractionTolerance;
}

void KBarFracMeter::paint(KCanvas& canvas)
{
    const double f = getFraction();
    // The fraction is in [0, 1], so both lengths lie between 0 and the side.
    const int fw = static_cast<int>(mW * f + 0.5);
    // Adding 0.5 rounds to the nearest pixel: a side of 100 at 0.256 gives 26.
    const int fh = static_cast<int>(mH * f + 0.5);
    switch (mOrientation)
    {
    case kOrientLeftToRight:
        canvas.fillRect(0, 0, fw, mH, mBarColour);
        break;
    case kOrientRightToLeft:
        // Bars that grow from the right or bottom edge move their start as well as their length: a
        // width of 50 with 15 filled starts at 35.
        canvas.fillRect(mW - fw, 0, fw, mH, mBarColour);
        break;
    case kOrientTopToBottom:
        canvas.fillRect(0, 0, mW, fh, mBarColour);
        break;
    case kOrientBottomToTop:
        canvas.fillRect(0, mH - fh, mW, fh, mBarColour);
        break;
    default:
        break;
    }
    mLastFraction = f;
}

// ---- KImgFracMeter ----------------------------------------------------------

KImgFracMeter::KImgFracMeter(const KControlPlacement& placement, const double* value,
                             const KImageResource* image)
    : KFilmStrip<KMeter>(image, placement), mValue(value)
{
}

KEditorControl* KImgFracMeter::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgFracMeter(placement, args.value(0), args.image(1));
}

int KImgFracMeter::getFrame()
{
    // The image is tested here too, because the frame count is read before frameAt can handle a
    // null one.
    if (mValue == nullptr || mImage == nullptr) return 0;
    // With 11 frames, 0.95 gives position 9.5 and frame 9; the last frame, 10, needs a value of 1
    // or more.
    return frameAt((mImage->getFrameCount() - 1) * readPublished(mValue), mImage);
}

// ---- KImgMeter --------------------------------------------------------------

KImgMeter::KImgMeter(const KControlPlacement& placement, const int32_t* value, double scale,
                     double offset, const KImageResource* image)
    : KFilmStrip<KMeter>(image, placement), mValue(value), mScale(scale), mOffset(offset)
{
}

KEditorControl* KImgMeter::create(const KControlPlacement& placement, const KControlArgs& args)
{
    // NaN is no scale either.
    if (!(args.number(1) > 0.0)) return nullptr;
    return new KImgMeter(placement, args.intValue(0), args.number(1), args.number(2),
                         args.image(3));
}

int KImgMeter::getFrame()
{
    if (mValue == nullptr) return 0;
    // The 0.5 turns frameAt's truncation into rounding: value 3, scale 0.5 and offset 0 give 2.0,
    // so frame 2.
    return frameAt(readPublished(mValue) * mScale + mOffset + 0.5, mImage);
}

// ---- KImgPeak ---------------------------------------------------------------

KImgPeak::KImgPeak(const KControlPlacement& placement, const double* value, int commandId,
                   const KImageResource* image)
    : KFilmStrip<KEditorControl>(image, placement), mValue(value), mCommandId(commandId)
{
}

KEditorControl* KImgPeak::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgPeak(placement, args.value(0), args.command(1), args.image(2));
}

int KImgPeak::getFrame()
{
    if (mValue == nullptr) return 0;
    double v = readPublished(mValue);
    // The negated test also catches NaN, which becomes 0 and leaves the light off.
    if (!(v >= kSilence)) v = 0.0;
    return v >= kFullScale ? 1 : 0;
}

int KImgPeak::getCursor(int, int)
{
    return kCursorHand;
}

// Returns false even after running the command, so the press is not claimed. Without a bound value
// the command is not run at all.
bool KImgPeak::onMouseDown(bool shift, bool control, int, int)
{
    if (mValue != nullptr)
    {
        if (mEffect != nullptr) mEffect->executeCommand(mCommandId, shift, control);
        invalidate();
    }
    return false;
}

} // namespace Kovra
