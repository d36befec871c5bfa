/*
 * Draws a line of text that is either fixed or expanded from a template by the effect. The
 * constructor decides which by looking for a "$" and sizes the text buffer to match. After that
 * needsDraw compares the clock with the time of the last paint, and paint expands the template
 * again before drawing unless the label is static.
 */
#include "controls/KLabel.h"

#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KEditor.h"

#include <cstring>

namespace Kovra
{

KLabel::KLabel(const KControlPlacement& placement, const char* text, const KFont* font, int align,
               int refresh)
    : KEditorControl(placement), mTemplate(copyText(text)), mFont(font), mAlign(align),
      mClock(&KEditor::monotonicNow)
{
    if (std::strchr(mTemplate.get(), '$') != nullptr)
    {
        // The buffer is made here, once: painting allocates nothing.
        mTextSize = kExpandedSize;
        mText = std::make_unique<char[]>(std::size_t(mTextSize));
        // expand writes up to mTextSize bytes into mText, so both must be set first.
        expand();
        mRefresh = refresh;
        mStatic = refresh == 0;
    }
    else
    {
        mText = copyText(mTemplate.get());
        mTextSize = int(std::strlen(mText.get())) + 1;
    }
}

KEditorControl* KLabel::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KLabel(placement, args.text(1), args.font(2), args.alignment(0), args.integer(3));
}

std::unique_ptr<char[]> KLabel::copyText(const char* text)
{
    if (text == nullptr) text = "";
    const std::size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

void KLabel::expand()
{
    if (mEffect != nullptr)
        mEffect->expandInfoText(mText.get(), mTextSize, mTemplate.get());
    else
        std::strncpy(mText.get(), mTemplate.get(), std::size_t(mTextSize - 1));
    mText[std::size_t(mTextSize - 1)] = '\0';
}

void KLabel::setClock(ClockFunction clock)
{
    mClock = clock != nullptr ? clock : &KEditor::monotonicNow;
}

// The unsigned subtraction survives a clock wrap. A gap of 3,000,000,000 ns becomes -1,294,967,296
// as a signed value, so the negative test also makes long gaps due.
bool KLabel::needsDraw()
{
    if (KEditorControl::needsDraw()) return true;
    if (mStatic) return false;
    // Signed 32-bit difference: a negative one means the low 32 bits wrapped.
    const int32_t d = int32_t(mClock() - uint32_t(mLastTime));
    return d > mRefresh || d < 0;
}

void KLabel::paint(KCanvas& canvas)
{
    if (!mStatic) expand();
    canvas.drawText(mText.get(), 0, 0, mW, mH, mFont, mAlign);
    // Stored at each paint, whatever caused it, so a forced repaint restarts the interval.
    mLastTime = int32_t(mClock());
}

} // namespace Kovra
