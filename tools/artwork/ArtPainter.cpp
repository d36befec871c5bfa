/*
 * Draws the shapes and text of the artwork with cairo, building the larger pieces (panels, wells,
 * buttons, dial faces) from a few path, fill and stroke helpers. Each piece is layered from back
 * to front, so the order of calls within a method decides what stays visible. The painter works on
 * one borrowed context and leaves its source colour, line width and font changed, so each helper
 * sets what it needs before drawing. Fonts supplies the two faces that text is measured and drawn
 * with, and must be loaded before any text call.
 */
#include "tools/artwork/ArtPainter.h"

#include <cairo-ft.h>
#include <cmath>

namespace ZindraArt
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The dial's travel: from 45 degrees left of straight down, clockwise over
// the top, to 45 degrees right of it (cairo angles grow clockwise on screen).
constexpr double kArcStart = 0.75 * kPi;
constexpr double kArcEnd = 2.25 * kPi;

// Blends linearly, alpha included: t = 0 gives a and t = 1 gives b. Going from a red of 118 to 238
// with t = 0.4 gives 166. The value of t is not clamped.
Colour mix(const Colour& a, const Colour& b, double t)
{
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                  a.a + (b.a - a.a) * t};
}

void addStop(cairo_pattern_t* p, double offset, const Colour& c)
{
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}
} // namespace

Fonts::~Fonts()
{
    // The cairo faces hold the FreeType faces; release them first.
    if (mRegular) cairo_font_face_destroy(mRegular);
    if (mBold) cairo_font_face_destroy(mBold);
    if (mRegularFace) FT_Done_Face(mRegularFace);
    if (mBoldFace) FT_Done_Face(mBoldFace);
    // The library goes last, because closing it also discards the faces opened from it.
    if (mLibrary) FT_Done_FreeType(mLibrary);
}

// Call this once per object, since it overwrites the handles. A step that fails returns at once
// and leaves what was made so far to the destructor, which tests each handle for null.
bool Fonts::load(const char* path)
{
    if (FT_Init_FreeType(&mLibrary) != 0) return false;
    if (FT_New_Face(mLibrary, path, 0, &mRegularFace) != 0) return false;
    // The same file is opened a second time so that the bold cairo face has an FT_Face of its own,
    // and the synthetic weight set below stays off the regular one.
    if (FT_New_Face(mLibrary, path, 0, &mBoldFace) != 0) return false;
    mRegular = cairo_ft_font_face_create_for_ft_face(mRegularFace, 0);
    mBold = cairo_ft_font_face_create_for_ft_face(mBoldFace, 0);
    cairo_ft_font_face_set_synthesize(mBold, CAIRO_FT_SYNTHESIZE_BOLD);
    // Cairo reports a failed creation through an error object and not a null pointer, so the
    // status has to be asked for.
    return cairo_font_face_status(mRegular) == CAIRO_STATUS_SUCCESS &&
           cairo_font_face_status(mBold) == CAIRO_STATUS_SUCCESS;
}

// Neither the context nor the fonts are copied or referenced, so both must outlive the painter.
ArtPainter::ArtPainter(cairo_t* cr, const Fonts& fonts) : mCr(cr), mFonts(fonts)
{
    // Grey-scale antialiasing with light hinting: crisp small text without
    // the colour fringes of subpixel rendering, which would not survive
    // being copied into other pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(mCr, options);
    // The context keeps its own copy of the options, so this one can go at once.
    cairo_font_options_destroy(options);
}

void ArtPainter::setColour(const Colour& c)
{
    cairo_set_source_rgba(mCr, c.r, c.g, c.b, c.a);
}

// Adds the outline clockwise from the top right corner. Cairo joins each arc to the one before
// with a straight line, which makes the sides, and closing the path adds the top edge.
void ArtPainter::roundRectPath(double x, double y, double w, double h, double r)
{
    // A radius above half the shorter side would make the corners overlap: for 20 x 10 and r = 8
    // it becomes 5.
    r = std::fmin(r, std::fmin(w, h) * 0.5);
    // Without a new sub-path, a line would run from any earlier current point to the first arc.
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, x + w - r, y + r, r, -0.5 * kPi, 0);
    cairo_arc(mCr, x + w - r, y + h - r, r, 0, 0.5 * kPi);
    cairo_arc(mCr, x + r, y + h - r, r, 0.5 * kPi, kPi);
    cairo_arc(mCr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(mCr);
}

void ArtPainter::fillRect(double x, double y, double w, double h, const Colour& c)
{
    cairo_rectangle(mCr, x, y, w, h);
    setColour(c);
    cairo_fill(mCr);
}

void ArtPainter::fillRoundRect(double x, double y, double w, double h, double r, const Colour& top,
                               const Colour& bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    addStop(p, 0, top);
    addStop(p, 1, bottom);
    roundRectPath(x, y, w, h, r);
    cairo_set_source(mCr, p);
    cairo_fill(mCr);
    // The context holds its own reference while the pattern is its source, so this only gives up
    // ours.
    cairo_pattern_destroy(p);
}

void ArtPainter::strokeRoundRect(double x, double y, double w, double h, double r, const Colour& c,
                                 double width)
{
    // A stroke lies half on each side of its path. Callers therefore inset by 0.5, so that a
    // 1-pixel line covers whole pixels.
    roundRectPath(x, y, w, h, r);
    setColour(c);
    cairo_set_line_width(mCr, width);
    cairo_stroke(mCr);
}

void ArtPainter::line(double x0, double y0, double x1, double y1, const Colour& c, double width)
{
    cairo_move_to(mCr, x0, y0);
    cairo_line_to(mCr, x1, y1);
    setColour(c);
    cairo_set_line_width(mCr, width);
    cairo_stroke(mCr);
}

// Each ring is a filled shape that also covers the rectangle itself, so the rectangle has to be
// painted afterwards. The shadow is densest where all six overlap and fades outwards as fewer do.
void ArtPainter::softShadow(double x, double y, double w, double h, double r, double spread,
                            double strength)
{
    const int rings = 6;
    for (int i = rings; i >= 1; --i)
    {
        const double grow = spread * i / rings;
        // The shift down makes the shadow reach further below than above: with a spread of 4 it
        // extends 2.6 pixels above and 5.4 below.
        roundRectPath(x - grow, y - grow + spread * 0.35, w + 2 * grow, h + 2 * grow, r + grow);
        // The layers blend over each other and do not simply add up: a strength of 0.35 ends at
        // about 0.30 opacity.
        setColour(Colour{0, 0, 0, strength / rings});
        cairo_fill(mCr);
    }
}

void ArtPainter::panel(double x, double y, double w, double h, double r)
{
    softShadow(x, y, w, h, r, 4, 0.35);
    fillRoundRect(x, y, w, h, r, Palette::panelTop, Palette::panelBottom);
    strokeRoundRect(x + 0.5, y + 0.5, w - 1, h - 1, r, Palette::panelEdge);
    // The rim sits one pixel inside the edge line, so its radius is one smaller to keep the
    // corners parallel.
    strokeRoundRect(x + 1.5, y + 1.5, w - 3, h - 3, r - 1, Palette::panelRim);
}

void ArtPainter::well(double x, double y, double w, double h, double r)
{
    // A faint light lip below the field makes it look cut into the panel.
    roundRectPath(x, y + 1, w, h, r);
    setColour(rgb(255, 255, 255, 0.06));
    cairo_fill(mCr);
    fillRoundRect(x, y, w, h, r, rgb(12, 14, 18), Palette::well);
    // Inner shadow along the top edge.
    cairo_save(mCr);
    roundRectPath(x, y, w, h, r);
    // The clip keeps the square-ended shadow band inside the rounded corners. A clip can only be
    // narrowed, so the save and restore around it are what lift it again.
    cairo_clip(mCr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + 4);
    addStop(p, 0, rgb(0, 0, 0, 0.55));
    addStop(p, 1, rgb(0, 0, 0, 0));
    cairo_rectangle(mCr, x, y, w, 4);
    cairo_set_source(mCr, p);
    cairo_fill(mCr);
    cairo_pattern_destroy(p);
    cairo_restore(mCr);
    strokeRoundRect(x + 0.5, y + 0.5, w - 1, h - 1, r, Palette::wellEdge);
}

void ArtPainter::button(double x, double y, double w, double h, double r, bool pressed, bool lit)
{
    Colour top = lit ? rgb(92, 104, 118) : rgb(76, 85, 97);
    Colour bottom = lit ? rgb(70, 80, 92) : rgb(56, 63, 73);
    // Pressed overrides lit. The gradient now runs from dark to lighter, the reverse of the raised
    // face, and the shadow and light rim are left out, so the button looks sunk.
    if (pressed)
    {
        top = rgb(40, 45, 53);
        bottom = rgb(50, 56, 65);
    }
    if (!pressed) softShadow(x, y, w, h, r, 2.5, 0.45);
    fillRoundRect(x, y, w, h, r, top, bottom);
    strokeRoundRect(x + 0.5, y + 0.5, w - 1, h - 1, r, rgb(14, 16, 20));
    if (!pressed) strokeRoundRect(x + 1.5, y + 1.5, w - 3, h - 3, r - 1, rgb(255, 255, 255, 0.10));
}

void ArtPainter::dialFace(double cx, double cy, double faceRadius, double dotTrack,
                          double scaleRadius, bool lit)
{
    // Scale: the arc the value travels, with ticks at both ends and in the
    // middle, on the dark ground around the face.
    cairo_set_line_cap(mCr, CAIRO_LINE_CAP_ROUND);
    // An arc is joined to any current point by a line, so the path is emptied before each separate
    // circle or arc.
    cairo_new_path(mCr);
    cairo_arc(mCr, cx, cy, scaleRadius, kArcStart, kArcEnd);
    setColour(lit ? mix(Palette::scale, Palette::faceLight, 0.4) : Palette::scale);
    cairo_set_line_width(mCr, 1.4);
    cairo_stroke(mCr);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks stand 27 degrees apart; i = 5 falls on 1.5 pi, which is straight up.
        const double a = kArcStart + (kArcEnd - kArcStart) * i / 10.0;
        const bool major = (i == 0 || i == 5 || i == 10);
        const double inner = scaleRadius - (major ? 2.6 : 1.6);
        cairo_move_to(mCr, cx + inner * std::cos(a), cy + inner * std::sin(a));
        cairo_line_to(mCr, cx + scaleRadius * std::cos(a), cy + scaleRadius * std::sin(a));
        cairo_set_line_width(mCr, major ? 1.3 : 0.9);
        cairo_stroke(mCr);
    }
    // The cap style stays on the context, so it goes back to cairo's default before later strokes.
    cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);

    // Drop shadow under the knob.
    for (int i = 4; i >= 1; --i)
    {
        cairo_new_path(mCr);
        // Four discs, shifted down and each wider than the face, leave a soft margin once the face
        // covers their middle.
        cairo_arc(mCr, cx, cy + 1.2, faceRadius + i * 0.6, 0, 2 * kPi);
        setColour(rgb(0, 0, 0, 0.10));
        cairo_fill(mCr);
    }

    // The face: lit from above, a radial gradient offset upwards.
    cairo_pattern_t* face =
        cairo_pattern_create_radial(cx - faceRadius * 0.25, cy - faceRadius * 0.45,
                                    faceRadius * 0.1, cx, cy, faceRadius * 1.05);
    addStop(face, 0, lit ? rgb(255, 255, 255) : Palette::faceLight);
    // The gradient's outer circle is 5 percent larger than the face, so the edge of the face stops
    // just short of this colour.
    addStop(face, 1, lit ? rgb(205, 211, 219) : Palette::faceDark);
    cairo_new_path(mCr);
    cairo_arc(mCr, cx, cy, faceRadius, 0, 2 * kPi);
    cairo_set_source(mCr, face);
    // The path is kept because the outline below strokes the same circle.
    cairo_fill_preserve(mCr);
    cairo_pattern_destroy(face);
    setColour(rgb(18, 21, 26));
    cairo_set_line_width(mCr, 1.0);
    cairo_stroke(mCr);

    // A bright rim on the upper half and a faint groove where the dot runs.
    cairo_new_path(mCr);
    // From 198 to 342 degrees, this arc passes over the top, as angles grow clockwise.
    cairo_arc(mCr, cx, cy, faceRadius - 1.0, 1.1 * kPi, 1.9 * kPi);
    setColour(rgb(255, 255, 255, 0.7));
    cairo_set_line_width(mCr, 0.8);
    cairo_stroke(mCr);
    cairo_new_path(mCr);
    cairo_arc(mCr, cx, cy, dotTrack, 0, 2 * kPi);
    setColour(rgb(60, 70, 82, 0.16));
    cairo_set_line_width(mCr, 3.2);
    cairo_stroke(mCr);
}

void ArtPainter::selectFont(const TextStyle& style)
{
    cairo_set_font_face(mCr, style.bold ? mFonts.bold() : mFonts.regular());
    cairo_set_font_size(mCr, style.size);
}

// Measures by advance and not by inked area, so spaces at the ends count. With tracking, three
// characters get two gaps and an empty string gets none. The style's font stays selected on the
// context.
double ArtPainter::textWidth(const char* utf8, const TextStyle& style)
{
    selectFont(style);
    cairo_text_extents_t e;
    cairo_text_extents(mCr, utf8, &e);
    if (style.tracking == 0) return e.x_advance;
    // Letter spacing: one gap per character after the first.
    int characters = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are skipped, so a sharp sign of three
    // bytes counts as one character.
    for (const char* p = utf8; *p; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++characters;
    return e.x_advance + style.tracking * (characters > 0 ? characters - 1 : 0);
}

void ArtPainter::text(const char* utf8, double x, double cy, Align align, const TextStyle& style)
{
    const double width = textWidth(utf8, style);
    selectFont(style);
    cairo_text_extents_t cap;
    // The height of a capital H stands for every string, so labels with and without descenders
    // share a baseline. Its y_bearing is negative: with -8 and cy = 20 the baseline is 24, and the
    // H spans 16 to 24.
    cairo_text_extents(mCr, "H", &cap);
    double left = x;
    if (align == Align::Centre)
        left = x - width * 0.5;
    else if (align == Align::Right)
        left = x - width;
    // Baseline on a whole pixel, with the cap height centred on cy.
    const double baseline = std::round(cy - cap.y_bearing * 0.5);
    // Rounding comes after the alignment, so centred or right-aligned text can sit up to half a
    // pixel off its exact place.
    left = std::round(left);
    setColour(style.colour);
    if (style.tracking == 0)
    {
        cairo_move_to(mCr, left, baseline);
        cairo_show_text(mCr, utf8);
        return;
    }
    // Letter-spaced text is laid out one character at a time.
    char one[8];
    const char* p = utf8;
    double pen = left;
    while (*p)
    {
        int n = 1;
        // Gathers the continuation bytes of one character. The zero test stops at the end of the
        // string, and the limit of 7 leaves room in the buffer for the terminator.
        while (p[n] && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80 && n < 7)
            ++n;
        for (int i = 0; i < n; ++i)
            one[i] = p[i];
        one[n] = 0;
        cairo_text_extents_t e;
        cairo_text_extents(mCr, one, &e);
        cairo_move_to(mCr, pen, baseline);
        cairo_show_text(mCr, one);
        // The gap added after the last character is never drawn, which agrees with the width from
        // textWidth().
        pen += e.x_advance + style.tracking;
        p += n;
    }
}

} // namespace ZindraArt
