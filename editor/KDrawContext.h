#pragma once
// The vector drawing context behind KCanvas. It records a path, applies the
// fill or stroke state at the moment fill() or stroke() is called, clips to
// an optional scissor rectangle, and renders at once into the bound target
// surface (cairo). Images are integer handles (0 = none) decoded from PNG
// bytes; font faces are TrueType bytes registered under a name (FreeType
// through cairo-ft).
//
// Coordinates are pixels of the target surface, y growing downward. Every
// drawing call made outside beginFrame() .. endFrame(), or while no target is
// bound, does nothing.
//
// Threads: one context belongs to the editor's GUI thread; nothing here is
// safe to call from two threads at once.

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace Kovra
{

// A colour with components from 0 to 1, not premultiplied.
struct KColourF
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

KColourF colourRGBAf(float r, float g, float b, float a);
KColourF colourRGBf(float r, float g, float b);

// An image pattern: the whole image `image` is mapped onto the rectangle
// (ox, oy, ex, ey), rotated by `angle` radians about (ox, oy), and multiplied
// by `alpha`. Outside the image its edge pixels continue.
struct KPaint
{
    int image = 0;
    double ox = 0.0;
    double oy = 0.0;
    double ex = 0.0;
    double ey = 0.0;
    double angle = 0.0;
    float alpha = 1.0f;
};

// Text alignment flags, one horizontal and one vertical flag combined.
enum KAlign : int
{
    kAlignLeft = 1,     // the text starts at x
    kAlignCenter = 2,   // the text's advance is centred on x
    kAlignRight = 4,    // the text's advance ends at x
    kAlignTop = 8,      // y is the top of the ascent
    kAlignMiddle = 16,  // y is the middle between ascent and descent
    kAlignBottom = 32,  // y is the bottom of the descent
    kAlignBaseline = 64 // y is the baseline
};

class KDrawContext
{
public:
    KDrawContext();
    ~KDrawContext();
    KDrawContext(const KDrawContext&) = delete;
    KDrawContext& operator=(const KDrawContext&) = delete;

    // Target. Drawing goes into `surface` (an image surface, for instance a
    // KOffscreenImage) until another target is bound; null unbinds. The
    // context holds a reference to the bound surface.
    void bindTarget(cairo_surface_t* surface);
    cairo_surface_t* getTarget() const { return mTarget; }

    // Frames. beginFrame resets the state (fill white, stroke black, stroke
    // width 1, no scissor, no paint, font size 16, no face, left/baseline
    // alignment) and the path; endFrame ends the frame. Each fill() or
    // stroke() is rendered at once.
    void beginFrame(int width, int height);
    void endFrame();
    bool isInFrame() const { return mInFrame; }

    // Clips later fills and strokes of the frame to the rectangle; a
    // negative size counts as 0 (nothing is drawn).
    void scissor(double x, double y, double w, double h);
    void resetScissor();

    // Path.
    void beginPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void rect(double x, double y, double w, double h);
    void circle(double cx, double cy, double radius);
    void closePath();

    // Fill and stroke state, read when fill() or stroke() runs.
    void fillColor(const KColourF& colour);
    void fillPaint(const KPaint& paint);
    void strokeColor(const KColourF& colour);
    void strokeWidth(double width);
    KPaint imagePattern(double ox, double oy, double ex, double ey, double angle, int image,
                        float alpha) const;

    // Render the current path (which stays for a further fill or stroke).
    void fill();
    void stroke();

    // Text. fontFace selects a face registered under exactly that name; an
    // unknown name selects none and text() then draws nothing. Only a blur of
    // 0 is supported (other values are ignored). The text's colour is the
    // fill colour.
    void fontBlur(float blur);
    void fontSize(float size);
    void fontFace(const char* name);
    void textAlign(int flags);
    // Draws one line of UTF-8 text (up to `end`, or to its terminator when
    // `end` is null) anchored at (x, y) by the alignment; malformed UTF-8
    // bytes are skipped. Returns the x position after the text's advance.
    double text(double x, double y, const char* string, const char* end = nullptr);
    // The advance width of the text in the current face and size (0 without
    // a face).
    double textAdvance(const char* string, const char* end = nullptr);

    // Images. createImageMem decodes PNG bytes; createImageRGBA copies
    // width * height straight (not premultiplied) RGBA pixels. Both return a
    // handle above 0, or 0 when the data is missing or cannot be decoded.
    // Handles are not reused within one context.
    int createImageMem(int flags, const uint8_t* data, int size);
    int createImageRGBA(int width, int height, int flags, const uint8_t* rgba);
    // Pixel size of an image; false (and 0 x 0) for an unknown handle.
    bool imageSize(int image, int* width, int* height) const;
    void deleteImage(int image);

    // Fonts. Registers TrueType bytes under `name` (at most 63 characters
    // are kept). The bytes are used where they lie and must stay valid for
    // the life of the process (embedded resources do). Returns the font's
    // handle (0 or above), or -1 when FreeType rejects the data or the face
    // is not scalable. Lookups by name take the first face registered.
    int createFontMem(const char* name, const uint8_t* data, int size);
    int findFont(const char* name) const;

private:
    enum class PathOp : uint8_t
    {
        MoveTo,
        LineTo,
        Rect,
        Circle,
        Close
    };
    struct PathCommand
    {
        PathOp op;
        double a, b, c, d;
    };
    struct Image
    {
        cairo_surface_t* surface = nullptr;
        cairo_pattern_t* pattern = nullptr;
        int width = 0;
        int height = 0;
    };
    struct Font
    {
        char name[64] = {};
        cairo_font_face_t* face = nullptr;
        double emPerPixelHeight = 1.0; // em size of one pixel of ascent-to-descent height
        double ascender = 0.8;         // ascent as a share of the ascent-to-descent height
        double descender = -0.2;       // descent (negative) as the same share
    };
    struct State
    {
        KColourF fillColour;
        KColourF strokeColour;
        double strokeWidth = 1.0;
        KPaint paint;
        bool usePaint = false;
        bool scissorOn = false;
        double scissorX = 0.0, scissorY = 0.0, scissorW = 0.0, scissorH = 0.0;
        int font = -1;
        float fontSize = 16.0f;
        int align = kAlignLeft | kAlignBaseline;
    };

    bool canDraw() const { return mInFrame && mCairo != nullptr; }
    void applyClip();
    void replayPath();
    bool setSource(const KPaint* paint, const KColourF& colour);
    const Image* findImage(int image) const;
    // Prepares the cairo font state for the current face and size; false
    // when no face is selected. `utf8` receives well-formed text.
    bool prepareText(const char* string, const char* end, const char** utf8, int* length);

    cairo_surface_t* mTarget = nullptr;
    cairo_t* mCairo = nullptr;
    cairo_font_options_t* mFontOptions = nullptr;
    bool mInFrame = false;
    State mState;
    std::vector<PathCommand> mPath;
    std::vector<Image> mImages; // handle h lives at index h - 1
    std::vector<Font> mFonts;   // handle f lives at index f
    std::vector<char> mTextBuffer;
};

} // namespace Kovra
