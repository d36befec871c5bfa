#pragma once
// The small marker of the "Hl" switches and radio buttons: a filled dot in
// the on colour when on, a cross in the off colour when off, both inside the
// marker box; while the control is pressed a translucent highlight covers the
// whole control.

#include <cstdint>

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

} // namespace Kovra
