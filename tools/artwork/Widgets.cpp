/*
 * Draws the shared pieces of the artwork from a Box in image pixels. Tabs and captioned buttons
 * are built from the painter's own shapes, while the product mark takes the painter's cairo
 * context to scale itself and to draw its emblem path by path. Each function draws straight away
 * and keeps nothing between calls; the product mark restores the transform and clip it sets.
 */
#include "tools/artwork/Widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZindraArt
{

void drawTab(ArtPainter& p, const Box& box, const char* label, TabState state)
{
    // The half-pixel inset puts the outline on pixel centres: a box at x 1 with width 53 gets
    // edges at 1.5 and 53.5.
    const double x = box.x + 0.5, y = box.y + 0.5, w = box.w - 1, h = box.h - 1;
    TextStyle style{11.5, Palette::textDim, false, 0.3};
    if (state == TabState::Current)
    {
        p.button(x, y, w, h, 4, false, true);
        // The current page is marked by a short accent bar under its name.
        p.fillRect(box.x + box.w * 0.5 - 9, box.bottom() - 3.5, 18, 1.5, Palette::accent);
        style.colour = rgb(240, 244, 248);
        style.bold = true;
    }
    else if (state == TabState::Pressed)
    {
        p.button(x, y, w, h, 4, true);
        style.colour = Palette::text;
    }
    else
    {
        p.fillRoundRect(x, y, w, h, 4, rgb(44, 50, 58), rgb(36, 41, 48));
        p.strokeRoundRect(x, y, w, h, 4, rgb(16, 18, 22));
        p.strokeRoundRect(x + 1, y + 1, w - 2, h - 2, 3, rgb(255, 255, 255, 0.04));
    }
    // The current tab's name sits one pixel higher to leave room for the accent bar below it.
    p.text(label, box.x + box.w * 0.5, box.y + box.h * 0.5 - (state == TabState::Current ? 1 : 0),
           Align::Centre, style);
}

void drawLabelButton(ArtPainter& p, const Box& box, const char* label, bool pressed)
{
    p.button(box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1, 5, pressed);
    const double shift = pressed ? 1 : 0;
    p.text(label, box.x + box.w * 0.5, box.y + box.h * 0.5 + shift, Align::Centre,
           TextStyle{12.5, pressed ? Palette::textDim : rgb(232, 238, 244), true, 0.3});
}

void drawProductMark(ArtPainter& p, const Box& box, int rightEdge, int leftLimit)
{
    cairo_t* cr = p.context();
    const TextStyle name{20, rgb(236, 241, 246), true, 3.0};
    const TextStyle line{8, Palette::textDim, false, 1.4};
    const char* product = "ZINDRA";
    const char* maker = "KOVRA  PITCH CORRECTION";
    const double nameWidth = p.textWidth(product, name);
    const double lineWidth = p.textWidth(maker, line);
    const double blockWidth = std::max(nameWidth, lineWidth);
    // Whichever edge is further left wins, less a margin of two pixels.
    const double right = std::min<double>(rightEdge, box.right()) - 2;
    const double left = right - blockWidth;
    const double cy = box.y + box.h * 0.5;

    // The emblem's disc and shadow reach this far left of the text.
    const double markLeft = left - 2 * 15 - 9 - 4;
    // The size shrinks just enough to bring the left end onto the limit. With right 200, limit 100
    // and markLeft 75 the scale is 100 / 125 = 0.8, and 200 - 0.8 * 125 is 100 again. A negative
    // limit turns this off. The 15 and 9 in markLeft must match the emblem's radius and gap below.
    const double scale =
        leftLimit >= 0 && markLeft < leftLimit ? (right - leftLimit) / (right - markLeft) : 1.0;
    cairo_save(cr);
    // Moving the origin to the right end before scaling, and back afterwards, keeps that point
    // fixed, so all later coordinates can be the unscaled ones.
    cairo_translate(cr, right, cy);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -right, -cy);

    // Name and maker's line, left-aligned to each other.
    p.text(product, left, cy - 5, Align::Left, name);
    p.text(maker, left + 1, cy + 11, Align::Left, line);

    // Emblem: a dark disc with an accent ring, a wavering input trace and the
    // stepped corrected trace it is pulled onto.
    const double r = 15;
    const double ex = left - r - 9;
    const double ey = cy + 1;
    // Four faint discs, from radius 17.8 down to 15.7, overlap into a shadow that fades outwards.
    for (int i = 4; i >= 1; --i)
    {
        cairo_new_path(cr);
        cairo_arc(cr, ex, ey + 1, r + i * 0.7, 0, 2 * std::numbers::pi);
        p.setColour(rgb(0, 0, 0, 0.09));
        cairo_fill(cr);
    }
    cairo_pattern_t* disc = cairo_pattern_create_linear(0, ey - r, 0, ey + r);
    cairo_pattern_add_color_stop_rgb(disc, 0, 36 / 255.0, 41 / 255.0, 49 / 255.0);
    cairo_pattern_add_color_stop_rgb(disc, 1, 18 / 255.0, 21 / 255.0, 26 / 255.0);
    cairo_new_path(cr);
    cairo_arc(cr, ex, ey, r, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, disc);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this gives up only ours.
    cairo_pattern_destroy(disc);
    cairo_new_path(cr);
    cairo_arc(cr, ex, ey, r - 0.8, 0, 2 * std::numbers::pi);
    p.setColour(Palette::accent);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_new_path(cr);
    // Both traces run the full width of the disc; the clip at radius 12.5 cuts them short of the
    // ring, whose inner edge is at 13.4.
    cairo_arc(cr, ex, ey, r - 2.5, 0, 2 * std::numbers::pi);
    cairo_clip(cr);
    // The input: a slow wobble around the steps.
    cairo_new_path(cr);
    for (int i = 0; i <= 40; ++i)
    {
        const double t = i / 40.0;
        const double x = ex - r + 2 * r * t;
        // The straight part falls from 5.5 below the centre to 5.5 above it, the same levels as
        // the first and last held notes, so the wobble stays around the steps.
        const double y = ey + 5.5 - 11 * t + 2.6 * std::sin(t * 2 * std::numbers::pi * 2.2);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    p.setColour(rgb(205, 70, 60, 0.85));
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
    // The corrected pitch: three held notes.
    cairo_new_path(cr);
    cairo_move_to(cr, ex - r, ey + 5.5);
    cairo_line_to(cr, ex - 4.5, ey + 5.5);
    cairo_line_to(cr, ex - 4.5, ey);
    cairo_line_to(cr, ex + 4.5, ey);
    cairo_line_to(cr, ex + 4.5, ey - 5.5);
    cairo_line_to(cr, ex + r, ey - 5.5);
    p.setColour(rgb(150, 205, 75));
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // The inner restore drops the clip, the next one the scaling.
    cairo_restore(cr);
    cairo_restore(cr);
}

} // namespace ZindraArt
