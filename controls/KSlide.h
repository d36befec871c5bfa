#pragma once
// "KSlide param knob highlight hx hy hw hh": a vertical slider whose knob is
// frame 0 of an image moving inside the control.
//
// The knob travels over the control's height less its own (mTravel pixels):
// value 0 puts its top row at mTravel, value 1 at row 1. A press on the knob
// opens one host edit gesture and captures the mouse; dragging it by the
// whole travel covers the whole range, up to increase, and shift gives a
// tenth of that. A control-click on the knob writes the parameter's default
// at once and ignores the moves that follow. A press on the track beside the
// knob does nothing: the knob never jumps. While the knob is held, the
// highlight rectangle (relative to the knob's top-left corner) is filled
// over it.
//
// A knob as tall as the control, or taller, has no travel: it stays at the
// top, drags change nothing, and a control-click still restores the default.
//
// Threads: editor thread only.

#include "controls/KDragControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KImageResource;

class KSlide : public KDragControl
{
public:
    // Shift divides the drag step by ten.
    static constexpr double kFineFactor = 0.1;

    KSlide(const KControlPlacement& placement, int paramIndex, const KImageResource* image,
           const uint8_t* highlight, int highlightX, int highlightY, int highlightW,
           int highlightH);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    void onMouseMove(bool shift, bool flag2, int x, int y) override;
    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    // The knob's top row for the parameter's snapped value; 0 without travel.
    virtual int getKnobTop();

    int getTravel() const { return mTravel; }

private:
    // The local point lies on the knob where it was last painted; never
    // before the first paint.
    bool onKnob(int x, int y) const;

    const KImageResource* mImage;
    const uint8_t* mHighlightColour;
    int32_t mHighlightRect[4];
    int32_t mLastKnobTop = -1;
    int32_t mTravel;
};

} // namespace Kovra
