#pragma once
// Dials: a continuous parameter set by dragging.
//
// KPot holds the behaviour every dial shares. A press opens one host edit
// gesture and captures the mouse; while the button is held, moving up by one
// pixel adds 0.01 of the range (100 pixels for the whole range) and moving
// right adds a quarter of that; shift gives a tenth of the step (fine
// adjustment). A control-click writes the parameter's default at once and
// ignores the moves that follow. The release closes the gesture.
//
// The drawn forms only paint the snapped value of the parameter:
//   KPotDot    a dot on a circle, and a translucent disc while dragged;
//   KPotLine   a line from the centre, with the same disc;
//   KBgPotDot  the dot over an image (its second frame while dragged);
//   KImgPot    one frame of a film strip.
// The circular forms sweep 270 degrees clockwise on screen: value 0 at the
// lower left, 0.5 straight up, 1 at the lower right, the gap at the bottom.
//
// Threads: editor thread only.

#include "controls/KDragControl.h"
#include "controls/KFilmStrip.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KImageResource;

class KPot : public KDragControl
{
public:
    // Normalised change per pixel of upward movement.
    static constexpr double kStepPerPixel = 0.01;
    // Horizontal movement counts a quarter of vertical movement.
    static constexpr double kHorizontalWeight = 0.25;
    // Shift divides the step by ten.
    static constexpr double kFineFactor = 0.1;

    KPot(const KControlPlacement& placement, int paramIndex);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    void onMouseMove(bool shift, bool flag2, int x, int y) override;

    // The point at `radius` from (cx, cy) that shows value v on the dial's
    // 270-degree sweep.
    static void valuePoint(double v, double cx, double cy, double radius, double* px, double* py);

protected:
    // The value a dial shows: the snapped value of its parameter.
    double shownValue() const { return getParamSnapped(mParamIndex); }
    // The shown value moved by at least the repaint tolerance from `last`.
    bool shownValueChanged(double last) const;
    // The translucent disc that fills the dial while it is dragged.
    void paintHighlight(KCanvas& canvas, const uint8_t* colour) const;
    // The position dot for value v at `radius` from the centre.
    void paintDot(KCanvas& canvas, const uint8_t* colour, double radius, double v) const;
};

// "KPotDot param highlight radius dot": the shipped dial.
class KPotDot : public KPot
{
public:
    // Radius of the position dot in pixels.
    static constexpr double kDotRadius = 2.0;

    KPotDot(const KControlPlacement& placement, int paramIndex, const uint8_t* highlight,
            double radius, const uint8_t* dot);
    // Refuses a radius that is not above 0.
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

protected:
    const uint8_t* mHighlightColour;
    const uint8_t* mDotColour;
    double mRadius;
    double mLastValue = 0.0;
};

// "KPotLine param highlight length line": a pointer line from the centre.
class KPotLine : public KPot
{
public:
    // Width of the pointer line in pixels.
    static constexpr double kLineWidth = 1.5;

    KPotLine(const KControlPlacement& placement, int paramIndex, const uint8_t* highlight,
             double length, const uint8_t* line);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

protected:
    const uint8_t* mHighlightColour;
    const uint8_t* mLineColour;
    double mLength;
    double mLastValue = 0.0;
};

// "KBgPotDot param image radius dot": the dot over frame 0 of an image, or
// over frame 1 while dragged when the image has it.
class KBgPotDot : public KPot
{
public:
    KBgPotDot(const KControlPlacement& placement, int paramIndex, KImageResource* image,
              double radius, const uint8_t* dot);
    // Refuses a radius that is not above 0.
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

protected:
    KImageResource* mImage;
    const uint8_t* mDotColour;
    double mRadius;
    double mLastValue = 0.0;
};

// "KImgPot param image": the film-strip frame nearest to the value.
class KImgPot : public KFilmStrip<KPot>
{
public:
    KImgPot(const KControlPlacement& placement, int paramIndex, KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    // The frame to show: frame count - 1 times the value, rounded.
    int getFrame() override;
};

} // namespace Kovra
