// Drawing helpers of the artwork generator: colours, the embedded font in its
// regular and emboldened cuts, and the few shapes every image is made of
// (rounded panels with gradients, recessed wells, dial faces, text).
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace ZindraArt
{

struct Colour
{
    double r = 0, g = 0, b = 0, a = 1;
};

// A colour from 0..255 components.
constexpr Colour rgb(int r, int g, int b, double a = 1.0)
{
    return Colour{r / 255.0, g / 255.0, b / 255.0, a};
}

// The palette shared by every image, so that the background, the buttons and
// the small images read as one product.
namespace Palette
{
constexpr Colour backTop = rgb(50, 56, 65);
constexpr Colour backBottom = rgb(31, 35, 42);
constexpr Colour panelTop = rgb(60, 67, 78);
constexpr Colour panelBottom = rgb(49, 55, 64);
constexpr Colour panelEdge = rgb(22, 25, 30);
constexpr Colour panelRim = rgb(255, 255, 255, 0.07);
constexpr Colour well = rgb(17, 20, 25);
constexpr Colour wellEdge = rgb(8, 10, 13);
constexpr Colour text = rgb(206, 214, 224);
constexpr Colour textDim = rgb(146, 157, 170);
constexpr Colour accent = rgb(150, 190, 65);
constexpr Colour faceLight = rgb(238, 241, 244);
constexpr Colour faceDark = rgb(182, 189, 198);
constexpr Colour scale = rgb(118, 130, 145);
} // namespace Palette

enum class Align
{
    Left,
    Centre,
    Right
};

// The embedded TrueType font, loaded once, in a regular and an emboldened
// face (FreeType's synthetic bold), so the artwork uses the editor's own type.
class Fonts
{
public:
    Fonts() = default;
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    bool load(const char* path);
    cairo_font_face_t* regular() const { return mRegular; }
    cairo_font_face_t* bold() const { return mBold; }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mRegularFace = nullptr;
    FT_Face mBoldFace = nullptr;
    cairo_font_face_t* mRegular = nullptr;
    cairo_font_face_t* mBold = nullptr;
};

// Text style: size in pixels, colour, weight and extra letter spacing.
struct TextStyle
{
    double size = 12;
    Colour colour = Palette::text;
    bool bold = false;
    double tracking = 0;
};

class ArtPainter
{
public:
    ArtPainter(cairo_t* cr, const Fonts& fonts);

    cairo_t* context() const { return mCr; }

    void setColour(const Colour& c);
    void roundRectPath(double x, double y, double w, double h, double r);
    void fillRect(double x, double y, double w, double h, const Colour& c);
    // A vertical gradient from top to bottom inside a rounded rectangle.
    void fillRoundRect(double x, double y, double w, double h, double r, const Colour& top,
                       const Colour& bottom);
    void strokeRoundRect(double x, double y, double w, double h, double r, const Colour& c,
                         double width = 1.0);
    void line(double x0, double y0, double x1, double y1, const Colour& c, double width = 1.0);

    // A soft shadow under a rounded rectangle, made of a few widening rings.
    void softShadow(double x, double y, double w, double h, double r, double spread,
                    double strength);
    // A raised panel: shadow, gradient face, dark edge and a faint top rim.
    void panel(double x, double y, double w, double h, double r);
    // A recessed dark field, such as the one behind a value text.
    void well(double x, double y, double w, double h, double r);
    // A raised button face; pressed draws it sunk and darker.
    void button(double x, double y, double w, double h, double r, bool pressed, bool lit = false);

    // A light dial face of the given radius with a groove where the dot runs,
    // the 270-degree scale arc around it and its end ticks.
    void dialFace(double cx, double cy, double faceRadius, double dotTrack, double scaleRadius,
                  bool lit = false);

    // One line of text whose cap height is centred on cy.
    void text(const char* utf8, double x, double cy, Align align, const TextStyle& style);
    double textWidth(const char* utf8, const TextStyle& style);

private:
    void selectFont(const TextStyle& style);

    cairo_t* mCr;
    const Fonts& mFonts;
};

} // namespace ZindraArt
