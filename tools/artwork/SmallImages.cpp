// The small images: buttons, tabs, a dial face and a value field, in the
// frame layouts their controls expect.
#include "tools/artwork/Artwork.h"
#include "tools/artwork/Widgets.h"

#include <numbers>

namespace ZindraArt
{

void drawSelectScale(ArtPainter& p)
{
    // Frame 0 released at the top, frame 1 pressed below it. The editor
    // writes the scale's name over the middle, so the face stays plain: a
    // small caption at the top and a menu arrow at the right.
    for (int frame = 0; frame < 2; ++frame)
    {
        const bool pressed = frame == 1;
        const Box box{2, frame * 35 + 2, 136, 31};
        p.button(box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1, 5, pressed);
        const double shift = pressed ? 1 : 0;
        p.text("KEY & SCALE", box.x + 9, box.y + 6 + shift, Align::Left,
               TextStyle{6.5, Palette::textDim, true, 1.2});
        // The arrow: a small downward triangle.
        cairo_t* cr = p.context();
        const double ax = box.right() - 11 + shift, ay = box.y + box.h * 0.5 + 2 + shift;
        cairo_new_path(cr);
        cairo_move_to(cr, ax - 4, ay - 2);
        cairo_line_to(cr, ax + 4, ay - 2);
        cairo_line_to(cr, ax, ay + 3);
        cairo_close_path(cr);
        p.setColour(pressed ? Palette::textDim : Palette::accent);
        cairo_fill(cr);
    }
}

void drawDial050(ArtPainter& p)
{
    for (int frame = 0; frame < 2; ++frame)
        p.dialFace(frame * 50 + 25, 25, 17, 12.5, 22.5, frame == 1);
}

void drawDonate(ArtPainter& p)
{
    const Box box{1, 1, 78, 28};
    p.button(box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1, 6, false, true);
    // A small heart before the word.
    cairo_t* cr = p.context();
    const double hx = 16, hy = 15.5, s = 5.2;
    cairo_new_path(cr);
    cairo_move_to(cr, hx, hy + s * 0.9);
    cairo_curve_to(cr, hx - s * 1.6, hy - s * 0.1, hx - s * 0.9, hy - s * 1.3, hx, hy - s * 0.45);
    cairo_curve_to(cr, hx + s * 0.9, hy - s * 1.3, hx + s * 1.6, hy - s * 0.1, hx, hy + s * 0.9);
    cairo_close_path(cr);
    p.setColour(rgb(214, 84, 72));
    cairo_fill(cr);
    p.text("Donate", 26, 15, Align::Left, TextStyle{12.5, rgb(236, 241, 246), true, 0.4});
}

void drawTabStrip(ArtPainter& p, const char* label)
{
    const TabState states[3] = {TabState::Other, TabState::Current, TabState::Pressed};
    for (int frame = 0; frame < 3; ++frame)
        drawTab(p, Box{frame * 55 + 1, 1, 53, 18}, label, states[frame]);
}

void drawValueField(ArtPainter& p)
{
    p.well(0, 0, 60, 15, 3);
}

void drawVeil(ArtPainter& p, int width, int height)
{
    p.roundRectPath(0, 0, width, height, 4);
    p.setColour(rgb(55, 61, 71, 0.78));
    cairo_fill(p.context());
}

} // namespace ZindraArt
