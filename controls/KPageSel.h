#pragma once
// Page selectors: a press shows another page of the editor at once (the page
// change repaints the whole editor); the release ends the press.
//   KPageSelHlt  flashes a translucent highlight over the tab while it is
//                pressed; the tab itself is part of the background image.
//   KImgPageSel  frame 1 of its image while its page is shown, frame 0
//                otherwise; a 3-frame image shows frame 2 while pressed.
//
// Threads: editor thread only.

#include "controls/KFilmStrip.h"
#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KImageResource;

class KPageSel : public KEditorControl
{
public:
    KPageSel(const KControlPlacement& placement, int page);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;

    int getTargetPage() const { return mTargetPage; }
    bool isPressed() const { return mPressed; }

protected:
    // The page to show (mPage of the base is the page the selector is on).
    int32_t mTargetPage;
    bool mPressed = false;
};

// "KPageSelHlt page highlight": refused for a page below 1.
class KPageSelHlt : public KPageSel
{
public:
    KPageSelHlt(const KControlPlacement& placement, int page, const uint8_t* highlight);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

protected:
    const uint8_t* mHighlightColour;
    bool mLastPressed = false;
};

// "KImgPageSel image page": refused for a page below 1.
class KImgPageSel : public KFilmStrip<KPageSel>
{
public:
    KImgPageSel(const KControlPlacement& placement, KImageResource* image, int page);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    int getFrame() override;
};

} // namespace Kovra
