/*
 * Draws a dot or cross centred in the marker box, then the press highlight over it.
 */
#include "controls/KHlMarker.h"

#include "editor/KCanvas.h"

#include <algorithm>

namespace Kovra
{

void paintHlMarker(KCanvas& canvas, const KMarkerBox& box, const KHlMarkerColours& colours, bool on,
                   bool pressed, int width, int height)
{
    const double cx = box.x + box.w * 0.5;
    const double cy = box.y + box.h * 0.5;
    // The shorter side sets the radius, so a 20 x 12 box gets radius 6.
    const double r = std::min(box.w, box.h) * 0.5;
    if (r > 0.0)
    {
        if (on)
        {
            canvas.fillCircle(colours.on, cx, cy, r);
        }
        else
        {
            // The cross's arms reach 0.7 of the radius along each diagonal.
            const double d = 0.7 * r;
            constexpr double kCrossWidth = 1.5;
            canvas.drawLine(colours.off, cx - d, cy - d, cx + d, cy + d, kCrossWidth);
            canvas.drawLine(colours.off, cx - d, cy + d, cx + d, cy - d, kCrossWidth);
        }
    }
    // Kept outside the radius test and drawn last, so it lies over the marker.
    if (pressed) canvas.fillRect(0, 0, width, height, colours.highlight);
}

} // namespace Kovra
