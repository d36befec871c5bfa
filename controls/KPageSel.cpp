/*
 * Switches the skin to a target page on a mouse press and shows the press as a highlight or a
 * strip frame. KPageSel holds the target page and the press state; the two drawn controls add only
 * their look. The page changes on the press, and the release merely clears the pressed state and
 * asks for a redraw.
 */
#include "controls/KPageSel.h"

#include "controls/KControlMath.h"
#include "editor/KCanvas.h"
#include "skin/KControlFactory.h"
#include "skin/KEditorSkin.h"
#include "skin/KImageResource.h"

namespace Kovra
{

// ---- Behaviour --------------------------------------------------------------

KPageSel::KPageSel(const KControlPlacement& placement, int page)
    : KEditorControl(placement), mTargetPage(page)
{
}

int KPageSel::getCursor(int, int)
{
    return kCursorHand;
}

bool KPageSel::onMouseDown(bool, bool, int, int)
{
    mPressed = true;
    // The page changes at the press; the skin asks for the frame.
    if (mSkin != nullptr) mSkin->setPage(mTargetPage);
    setDirty();
    return true;
}

bool KPageSel::onMouseUp(bool, bool, int, int)
{
    // A release without a press recorded here is left unhandled.
    if (!mPressed) return false;
    mPressed = false;
    setDirty();
    // No page change happens at release, so the frame has to be requested here.
    if (mSkin != nullptr) mSkin->invalidate();
    return true;
}

// ---- KPageSelHlt ------------------------------------------------------------

KPageSelHlt::KPageSelHlt(const KControlPlacement& placement, int page, const uint8_t* highlight)
    : KPageSel(placement, page), mHighlightColour(highlight)
{
}

KEditorControl* KPageSelHlt::create(const KControlPlacement& placement, const KControlArgs& args)
{
    const int page = args.integer(0);
    // Page numbers start at 1; a smaller one refuses the line.
    if (page < 1) return nullptr;
    return new KPageSelHlt(placement, page, args.colour(1));
}

bool KPageSelHlt::needsDraw()
{
    // Compares with the state last painted, so both press and release cause a redraw.
    return KEditorControl::needsDraw() || mPressed != mLastPressed;
}

void KPageSelHlt::paint(KCanvas& canvas)
{
    if (mPressed) canvas.fillRect(0, 0, mW, mH, mHighlightColour);
    mLastPressed = mPressed;
}

// ---- KImgPageSel ------------------------------------------------------------

KImgPageSel::KImgPageSel(const KControlPlacement& placement, KImageResource* image, int page)
    : KFilmStrip<KPageSel>(image, placement, page)
{
}

KEditorControl* KImgPageSel::create(const KControlPlacement& placement, const KControlArgs& args)
{
    const int page = args.integer(1);
    if (page < 1) return nullptr;
    return new KImgPageSel(placement, args.image(0), page);
}

int KImgPageSel::getFrame()
{
    const int count = mImage->getFrameCount();
    // Only a strip of exactly three frames has a pressed picture. With other lengths the frame
    // depends on whether the target page is showing.
    if (mPressed && count == 3) return 2;
    const bool shown = mSkin != nullptr && mSkin->getPage() == mTargetPage;
    return holdFrame(shown ? 1 : 0, count);
}

} // namespace Kovra
