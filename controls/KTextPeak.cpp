/*
 * Shows a published amplitude as centred decibel text and runs a command on a press. Both
 * needsDraw and paint take a fresh level from getLevel; paint keeps the one it drew as the
 * reference for the next check.
 */
#include "controls/KTextPeak.h"

#include "controls/KControlMath.h"
#include "controls/KPublishedValue.h"
#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "xp/NumberText.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Kovra
{

KTextPeak::KTextPeak(const KControlPlacement& placement, const double* value, int commandId,
                     const KFont* font, const KFont* overFont)
    : KEditorControl(placement), mValue(value), mCommandId(commandId), mFont(font),
      mOverFont(overFont)
{
}

KEditorControl* KTextPeak::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KTextPeak(placement, args.value(0), args.command(1), args.font(2), args.font(3));
}

double KTextPeak::getLevel()
{
    if (mValue == nullptr) return 0.0;
    const double v = readPublished(mValue);
    // Written this way round, the test also turns NaN into 0.
    return v >= kSilence ? v : 0.0;
}

void KTextPeak::formatText(char* out, int outSize, double level)
{
    if (out == nullptr || outSize < 1) return;
    // An amplitude of 1 is 0 dB and 0.5 is about -6.02 dB. The logarithm is skipped for 0 and
    // below.
    const double db =
        level > 0.0 ? 20.0 * std::log10(level) : -std::numeric_limits<double>::infinity();
    char number[kNumberSize];
    XP::formatNumber(number, kNumberSize, 1, db);
    std::snprintf(out, std::size_t(outSize), "Peak: %s dB", number);
}

const KFont* KTextPeak::fontFor(double level) const
{
    // Above 0 dB is above an amplitude of 1.
    return level > 1.0 ? mOverFont : mFont;
}

bool KTextPeak::needsDraw()
{
    return KEditorControl::needsDraw() || std::fabs(mLastValue - getLevel()) >= kValueTolerance;
}

void KTextPeak::paint(KCanvas& canvas)
{
    // One read serves text, font and mLastValue, because the audio thread may change the value in
    // between.
    const double level = getLevel();
    char text[kTextSize];
    formatText(text, kTextSize, level);
    canvas.drawText(text, 0, 0, mW, mH, fontFor(level), kTextCentre);
    mLastValue = level;
}

int KTextPeak::getCursor(int, int)
{
    return kCursorHand;
}

bool KTextPeak::onMouseDown(bool shift, bool control, int, int)
{
    if (mValue != nullptr)
    {
        mEffect->executeCommand(mCommandId, shift, control);
        invalidate();
    }
    // False even after the command ran: this press opens no gesture that a release must close.
    return false;
}

} // namespace Kovra
