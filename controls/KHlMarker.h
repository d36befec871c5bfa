#pragma once
// The small marker of the "Hl" switches and radio buttons: a filled dot in
// the on colour when on, a cross in the off colour when off, both inside the
// marker box; while the control is pressed a translucent highlight covers the
// whole control.
//
// KHlMarked<Base> is the drawn control built on it: Base (KSwitch, KRadio)
// keeps the state and the press, markerOn() says what the marker shows, and
// the control repaints when that differs from what it painted last.

#include <cstdint>
#include <utility>

namespace Kovra
{

class KCanvas;

// The marker box, relative to the control's top-left corner.
struct KMarkerBox
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

struct KHlMarkerColours
{
    const uint8_t* off = nullptr;
    const uint8_t* on = nullptr;
    const uint8_t* highlight = nullptr;
};

// Paints the marker for state `on` into a control of width x height pixels.
// A box without area draws no dot or cross (the highlight still shows).
void paintHlMarker(KCanvas& canvas, const KMarkerBox& box, const KHlMarkerColours& colours, bool on,
                   bool pressed, int width, int height);

template <class Base> class KHlMarked : public Base
{
public:
    template <class... BaseArgs>
    KHlMarked(const KMarkerBox& marker, const KHlMarkerColours& colours, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), mColours(colours), mMarker(marker)
    {
    }

    // The state the marker shows: on (a dot) or off (a cross).
    virtual bool markerOn() const = 0;

    bool needsDraw() override { return Base::needsDraw() || markerOn() != mLastState; }

    void paint(KCanvas& canvas) override
    {
        const bool on = markerOn();
        paintHlMarker(canvas, mMarker, mColours, on, this->mPressed, this->mW, this->mH);
        mLastState = on;
    }

protected:
    KHlMarkerColours mColours;
    KMarkerBox mMarker;
    bool mLastState = false;
};

} // namespace Kovra
