/*
 * Runs an effect command once a press is followed by a release, and draws the image and text
 * variants. The press stores a flag and the modifiers, the release merges them with its own and
 * calls executeCommand(), and a cancel clears them without running anything. For the label,
 * needsDraw() expands the template into mNext and compares it with mShown, which paint() alone
 * refills, so the comparison is against the text last drawn.
 */
#include "controls/KCommand.h"

#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KImageResource.h"

#include <cstdio>
#include <cstring>

namespace Kovra
{

KCommand::KCommand(const KControlPlacement& placement, int commandId)
    : KEditorControl(placement), mCommandId(commandId)
{
}

int KCommand::getCursor(int, int)
{
    return kCursorHand;
}

bool KCommand::onMouseDown(bool shift, bool control, int, int)
{
    mPressed = true;
    mPressShift = shift;
    mPressControl = control;
    invalidate();
    return true;
}

bool KCommand::onMouseUp(bool shift, bool control, int, int)
{
    if (!mPressed) return false;
    // Shift at the press and control at the release give true for both. The results go into locals
    // because the stored flags are cleared before the command runs.
    const bool withShift = shift || mPressShift;
    const bool withControl = control || mPressControl;
    // Cleared ahead of executeCommand(), so a cancelDrag() arriving while the command runs finds
    // no open press.
    mPressed = false;
    mPressShift = false;
    mPressControl = false;
    mEffect->executeCommand(mCommandId, withShift, withControl);
    invalidate();
    return true;
}

void KCommand::cancelDrag()
{
    if (!mPressed) return;
    mPressed = false;
    mPressShift = false;
    mPressControl = false;
    invalidate();
}

// ---- KImgCommand ------------------------------------------------------------

KImgCommand::KImgCommand(const KControlPlacement& placement, int commandId, KImageResource* image)
    : KCommand(placement, commandId), mImage(image)
{
}

KEditorControl* KImgCommand::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KImgCommand(placement, args.command(0), args.image(1));
}

void KImgCommand::paint(KCanvas& canvas)
{
    // A strip without a second frame shows its first one while pressed too.
    const int frame = mPressed && mImage->getFrameCount() >= 2 ? 1 : 0;
    mImage->drawFrame(canvas, 0, 0, frame);
}

// ---- KImgCommandLabel -------------------------------------------------------

KImgCommandLabel::KImgCommandLabel(const KControlPlacement& placement, int commandId,
                                   KImageResource* image, const KFont* font, const char* text)
    : KImgCommand(placement, commandId, image), mFont(font), mTemplate(text != nullptr ? text : "")
{
}

KEditorControl* KImgCommandLabel::create(const KControlPlacement& placement,
                                         const KControlArgs& args)
{
    return new KImgCommandLabel(placement, args.command(0), args.image(1), args.font(2),
                                args.text(3));
}

void KImgCommandLabel::expand(char* out) const
{
    // Without an effect the template is copied as it stands, its variables unexpanded, cut to 127
    // bytes.
    if (mEffect != nullptr)
        mEffect->expandInfoText(out, kTextSize, mTemplate.c_str());
    else
        std::snprintf(out, kTextSize, "%s", mTemplate.c_str());
    // Keeps the buffer terminated for strcmp() and drawText(), even if the expansion filled it to
    // the last byte.
    out[kTextSize - 1] = '\0';
}

bool KImgCommandLabel::needsDraw()
{
    expand(mNext);
    return KImgCommand::needsDraw() || std::strcmp(mNext, mShown) != 0;
}

void KImgCommandLabel::paint(KCanvas& canvas)
{
    KImgCommand::paint(canvas);
    expand(mShown);
    // Pressed, the text moves with the image's pressed frame.
    const int shift = mPressed ? 1 : 0;
    canvas.drawText(mShown, shift, shift, mW, mH, mFont, 1);
}

} // namespace Kovra
