/*
 * Draws paths, images and text on a cairo surface, keeping its own path and state and handing them
 * to cairo only when something is filled, stroked or written. A target has to be bound before
 * anything can appear, and images and fonts are registered up front and then used by handle.
 * Within a frame, the scissor, path and colours are set first and the drawing call comes last.
 * Drawing does not consume the recorded path, so one path can be filled and then stroked. Input
 * that could put cairo into a lasting error state is filtered out before it gets there.
 */
#include "editor/KDrawContext.h"

#include "editor/KPngDecoder.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

namespace Kovra
{

KColourF colourRGBAf(float r, float g, float b, float a)
{
    return KColourF{r, g, b, a};
}

KColourF colourRGBf(float r, float g, float b)
{
    return KColourF{r, g, b, 1.0f};
}

namespace
{

// Paths of a few dozen points are the common case; the path array only grows
// past this once and then keeps its size.
constexpr std::size_t kInitialPathCapacity = 256;
constexpr std::size_t kInitialTextCapacity = 256;

// Cairo works in 24.8 fixed point; coordinates, radii and widths beyond a
// million pixels are far outside any editor and are dropped rather than
// left to wrap around.
constexpr double kMaxMagnitude = 1.0e6;
// Fonts are never drawn larger than this (pixels of ascent-to-descent height).
constexpr float kMaxFontSize = 10000.0f;

// NaN and infinities fail the first test. The limit itself still passes, and negative values are
// judged by their size, so callers that need a positive value test that separately.
bool isSane(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxMagnitude;
}

// Each FreeType face gets a library of its own, so that the face can be
// released whenever cairo drops its last reference to it (cairo's font
// caches may keep a face beyond the context that made it).
struct FaceOwner
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Cairo tells user data keys apart by their address, so the contents do not matter, but there must
// be just this one object.
const cairo_user_data_key_t kFaceOwnerKey = {};

// The face belongs to the library and has to go first. Cairo calls this when the font face is
// destroyed; createFontMem() calls it directly on failures where cairo has not taken over the
// owner.
void releaseFaceOwner(void* data)
{
    auto* owner = static_cast<FaceOwner*>(data);
    FT_Done_Face(owner->face);
    FT_Done_FreeType(owner->library);
    delete owner;
}

// Length of the well-formed UTF-8 sequence at `s` (at most `left` bytes), or
// 0 when the bytes there do not form one.
int utf8SequenceLength(const unsigned char* s, std::ptrdiff_t left)
{
    // The caller must guarantee at least one byte. The sequence E2 82 AC gives 0x2, then 0x82,
    // then 0x20AC, and the result is 3.
    const unsigned char c = s[0];
    int length = 0;
    uint32_t codepoint = 0;
    if (c < 0x80) return 1;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, so leaving them out here
    // makes a later check for length 2 unnecessary.
    if (c >= 0xC2 && c <= 0xDF)
    {
        length = 2;
        codepoint = c & 0x1Fu;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
        length = 3;
        codepoint = c & 0x0Fu;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        length = 4;
        codepoint = c & 0x07u;
    }
    else
        return 0;
    if (left < length) return 0;
    for (int i = 1; i < length; ++i)
    {
        if ((s[i] & 0xC0u) != 0x80u) return 0;
        codepoint = (codepoint << 6) | (s[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond Unicode.
    if ((length == 3 && codepoint < 0x800) || (length == 4 && codepoint < 0x10000) ||
        (codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint > 0x10FFFF)
        return 0;
    return length;
}

// Cairo image surfaces hold premultiplied pixels in native 32-bit words.
void copyStraightToPremultiplied(const uint8_t* rgba, int width, int height,
                                 cairo_surface_t* surface)
{
    // Cairo requires a flush before its pixels are touched directly and a dirty mark afterwards;
    // without the mark it may go on using stale cached contents.
    cairo_surface_flush(surface);
    unsigned char* row = cairo_image_surface_get_data(surface);
    // Rows are stepped by cairo's stride, which may be larger than width * 4, while the input rows
    // are tightly packed.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y, row += stride)
    {
        auto* out = reinterpret_cast<uint32_t*>(row);
        const uint8_t* in = rgba + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4)
        {
            const uint32_t a = in[3];
            // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100. No channel can exceed alpha, as premultiplied pixels require.
            const uint32_t r = (in[0] * a + 127) / 255;
            const uint32_t g = (in[1] * a + 127) / 255;
            const uint32_t b = (in[2] * a + 127) / 255;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

} // namespace

KDrawContext::KDrawContext()
{
    mPath.reserve(kInitialPathCapacity);
    mTextBuffer.reserve(kInitialTextCapacity);
    // Unhinted outlines with fractional advances: text is placed exactly
    // where the alignment puts it, at any size.
    mFontOptions = cairo_font_options_create();
    cairo_font_options_set_hint_style(mFontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(mFontOptions, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(mFontOptions, CAIRO_ANTIALIAS_GRAY);
}

KDrawContext::~KDrawContext()
{
    // The cairo context goes first, as it may still hold a pattern or font face as its current
    // source or font. Cairo counts references, so the calls below only give up this object's
    // share.
    bindTarget(nullptr);
    for (Image& image : mImages)
    {
        // Deleted images leave blank entries in the list, hence the null tests.
        if (image.pattern != nullptr) cairo_pattern_destroy(image.pattern);
        if (image.surface != nullptr) cairo_surface_destroy(image.surface);
    }
    for (Font& font : mFonts)
        cairo_font_face_destroy(font.face);
    cairo_font_options_destroy(mFontOptions);
}

void KDrawContext::bindTarget(cairo_surface_t* surface)
{
    // Rebinding the same surface keeps the existing cairo context. A failed bind leaves the target
    // null, so a later attempt with the same surface is not mistaken for a rebind. The context and
    // target are set together or are both null.
    if (surface == mTarget) return;
    if (mCairo != nullptr)
    {
        cairo_destroy(mCairo);
        mCairo = nullptr;
    }
    mTarget = nullptr;
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    {
        cairo_destroy(cr);
        return;
    }
    mCairo = cr;
    mTarget = surface;
}

void KDrawContext::beginFrame(int /*width*/, int /*height*/)
{
    // Clip, colours, font and alignment from the previous frame are dropped here, so each frame
    // has to set what it needs.
    mState = State();
    mPath.clear();
    mInFrame = true;
}

void KDrawContext::endFrame()
{
    mPath.clear();
    if (mCairo != nullptr)
    {
        cairo_new_path(mCairo);
        cairo_reset_clip(mCairo);
    }
    mInFrame = false;
}

void KDrawContext::scissor(double x, double y, double w, double h)
{
    // Switched on even for unusable numbers: ignoring such a scissor would let the drawing spill
    // over the whole target.
    mState.scissorOn = true;
    if (!isSane(x) || !isSane(y) || !isSane(w) || !isSane(h))
    {
        // A scissor that cannot be placed lets nothing through.
        x = y = w = h = 0.0;
    }
    mState.scissorX = x;
    mState.scissorY = y;
    mState.scissorW = w > 0.0 ? w : 0.0;
    mState.scissorH = h > 0.0 ? h : 0.0;
}

void KDrawContext::resetScissor()
{
    mState.scissorOn = false;
}

void KDrawContext::beginPath()
{
    mPath.clear();
}

void KDrawContext::moveTo(double x, double y)
{
    // A bad point is dropped by itself, not the whole path, so a line through three points with a
    // bad middle one runs straight from the first to the third. If the starting point is dropped,
    // cairo treats the first lineTo as a moveTo.
    if (isSane(x) && isSane(y)) mPath.push_back({PathOp::MoveTo, x, y, 0.0, 0.0});
}

void KDrawContext::lineTo(double x, double y)
{
    if (isSane(x) && isSane(y)) mPath.push_back({PathOp::LineTo, x, y, 0.0, 0.0});
}

void KDrawContext::rect(double x, double y, double w, double h)
{
    if (isSane(x) && isSane(y) && isSane(w) && isSane(h))
        mPath.push_back({PathOp::Rect, x, y, w, h});
}

void KDrawContext::circle(double cx, double cy, double radius)
{
    if (isSane(cx) && isSane(cy) && isSane(radius) && radius > 0.0)
        mPath.push_back({PathOp::Circle, cx, cy, radius, 0.0});
}

void KDrawContext::closePath()
{
    mPath.push_back({PathOp::Close, 0.0, 0.0, 0.0, 0.0});
}

void KDrawContext::fillColor(const KColourF& colour)
{
    // Colour and paint exclude each other, and the later call wins.
    mState.fillColour = colour;
    mState.usePaint = false;
}

void KDrawContext::fillPaint(const KPaint& paint)
{
    mState.paint = paint;
    mState.usePaint = true;
}

void KDrawContext::strokeColor(const KColourF& colour)
{
    mState.strokeColour = colour;
}

void KDrawContext::strokeWidth(double width)
{
    mState.strokeWidth = width;
}

KPaint KDrawContext::imagePattern(double ox, double oy, double ex, double ey, double angle,
                                  int image, float alpha) const
{
    KPaint paint;
    paint.image = image;
    paint.ox = ox;
    paint.oy = oy;
    paint.ex = ex;
    paint.ey = ey;
    paint.angle = angle;
    paint.alpha = alpha;
    return paint;
}

// Rebuilt before each drawing operation, because cairo can only narrow an existing clip and fill()
// may have reset it. The path is cleared first so that the clip consists of the scissor rectangle
// alone.
void KDrawContext::applyClip()
{
    cairo_new_path(mCairo);
    cairo_reset_clip(mCairo);
    if (mState.scissorOn)
    {
        cairo_rectangle(mCairo, mState.scissorX, mState.scissorY, mState.scissorW, mState.scissorH);
        cairo_clip(mCairo);
    }
}

void KDrawContext::replayPath()
{
    cairo_new_path(mCairo);
    for (const PathCommand& command : mPath)
    {
        switch (command.op)
        {
        case PathOp::MoveTo:
            cairo_move_to(mCairo, command.a, command.b);
            break;
        case PathOp::LineTo:
            cairo_line_to(mCairo, command.a, command.b);
            break;
        case PathOp::Rect:
            cairo_rectangle(mCairo, command.a, command.b, command.c, command.d);
            break;
        case PathOp::Circle:
            // Without a new sub-path cairo would join the current point to the start of the arc
            // with a straight line.
            cairo_new_sub_path(mCairo);
            cairo_arc(mCairo, command.a, command.b, command.c, 0.0, 2.0 * M_PI);
            cairo_close_path(mCairo);
            break;
        case PathOp::Close:
            cairo_close_path(mCairo);
            break;
        }
    }
}

const KDrawContext::Image* KDrawContext::findImage(int image) const
{
    // Image handles are the list index plus one, which leaves 0 free to mean no image. A deleted
    // entry has no surface and is treated like an unknown handle.
    if (image < 1 || static_cast<std::size_t>(image) > mImages.size()) return nullptr;
    const Image& entry = mImages[static_cast<std::size_t>(image) - 1];
    return entry.surface != nullptr ? &entry : nullptr;
}

// Chooses the colour when paint is null, otherwise the image pattern. Only the image case can
// return false, and the caller must then draw nothing, since cairo still has its previous source.
bool KDrawContext::setSource(const KPaint* paint, const KColourF& colour)
{
    if (paint == nullptr)
    {
        cairo_set_source_rgba(mCairo, colour.r, colour.g, colour.b, colour.a);
        return true;
    }
    const Image* image = findImage(paint->image);
    if (image == nullptr || !isSane(paint->ox) || !isSane(paint->oy) || !isSane(paint->ex) ||
        !isSane(paint->ey) || !std::isfinite(paint->angle))
        return false;
    // The pattern matrix maps user space to image space: move (ox, oy) to the
    // origin, undo the rotation, then scale the extent to the image size.
    cairo_matrix_t matrix;
    // Each later matrix call acts on a point before the earlier ones, so the code reads in reverse
    // order. An image 100 wide drawn with ex = 50 has scale 2: a point 10 to the right of ox reads
    // image column 20.
    cairo_matrix_init_scale(&matrix, image->width / paint->ex, image->height / paint->ey);
    if (paint->angle != 0.0) cairo_matrix_rotate(&matrix, -paint->angle);
    cairo_matrix_translate(&matrix, -paint->ox, -paint->oy);
    // A matrix cairo cannot invert would put the shared pattern into a
    // lasting error state; such a paint draws nothing.
    cairo_matrix_t inverse = matrix;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    // The pattern is shared by all draws of this image, so its matrix has to be set anew each
    // time.
    cairo_pattern_set_matrix(image->pattern, &matrix);
    cairo_set_source(mCairo, image->pattern);
    return true;
}

void KDrawContext::fill()
{
    if (!canDraw() || mPath.empty()) return;
    const KPaint* paint = mState.usePaint ? &mState.paint : nullptr;
    // The clip has to come before replayPath(), because applyClip() clears cairo's current path.
    applyClip();
    if (!setSource(paint, mState.fillColour)) return;
    replayPath();
    if (paint != nullptr && paint->alpha < 1.0f)
    {
        // A see-through image: clip to the path and paint with the alpha.
        cairo_clip(mCairo);
        cairo_paint_with_alpha(mCairo, paint->alpha > 0.0f ? paint->alpha : 0.0);
        cairo_reset_clip(mCairo);
    }
    else
        cairo_fill(mCairo);
}

void KDrawContext::stroke()
{
    // Written as a negated comparison in the same style as the font size test, so that anything
    // not clearly positive draws nothing.
    if (!canDraw() || mPath.empty() || !isSane(mState.strokeWidth) || !(mState.strokeWidth > 0.0))
        return;
    applyClip();
    // The result can be ignored, as a plain colour cannot fail.
    setSource(nullptr, mState.strokeColour);
    replayPath();
    cairo_set_line_width(mCairo, mState.strokeWidth);
    cairo_set_line_cap(mCairo, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(mCairo, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(mCairo, 10.0);
    cairo_stroke(mCairo);
}

void KDrawContext::fontBlur(float /*blur*/) {}

void KDrawContext::fontSize(float size)
{
    mState.fontSize = size;
}

void KDrawContext::fontFace(const char* name)
{
    // An unknown name stores -1, which makes prepareText() refuse, so the text is not drawn and no
    // earlier font is used in its place.
    mState.font = findFont(name);
}

void KDrawContext::textAlign(int flags)
{
    mState.align = flags;
}

// Shared by measuring and drawing, so both use the same cleaned text, face, size and options. The
// returned pointer refers to mTextBuffer and holds only until the next call. An empty result still
// returns true with length 0, which callers have to test.
bool KDrawContext::prepareText(const char* string, const char* end, const char** utf8, int* length)
{
    if (mCairo == nullptr || string == nullptr || mState.font < 0 ||
        static_cast<std::size_t>(mState.font) >= mFonts.size() || !(mState.fontSize > 0.0f) ||
        !(mState.fontSize <= kMaxFontSize))
        return false;
    // With an explicit end, reading stops there or at a zero byte, whichever comes first.
    if (end == nullptr) end = string + std::strlen(string);
    // Cairo puts a context into a lasting error state on malformed UTF-8, so
    // only well-formed sequences are passed on; anything else is skipped.
    mTextBuffer.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(string);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    while (s < stop && *s != 0)
    {
        const int n = utf8SequenceLength(s, stop - s);
        if (n == 0)
        {
            // Advancing by one byte lets the next valid character be found again; stray
            // continuation bytes are skipped one at a time.
            ++s;
            continue;
        }
        mTextBuffer.insert(mTextBuffer.end(), s, s + n);
        s += n;
    }
    *length = static_cast<int>(mTextBuffer.size());
    // The terminator is added after the length is taken, so it is not counted; cairo needs it
    // because it receives no length.
    mTextBuffer.push_back('\0');
    *utf8 = mTextBuffer.data();

    const Font& font = mFonts[static_cast<std::size_t>(mState.font)];
    cairo_set_font_face(mCairo, font.face);
    // Cairo sizes fonts by the em, while fontSize is the ascent-to-descent height. With 2048 units
    // per em and a height of 2400 units, size 12 becomes an em of 10.24 pixels.
    cairo_set_font_size(mCairo, mState.fontSize * font.emPerPixelHeight);
    cairo_set_font_options(mCairo, mFontOptions);
    return true;
}

double KDrawContext::textAdvance(const char* string, const char* end)
{
    const char* utf8 = nullptr;
    int length = 0;
    if (!prepareText(string, end, &utf8, &length) || length == 0) return 0.0;
    cairo_text_extents_t extents;
    cairo_text_extents(mCairo, utf8, &extents);
    return extents.x_advance;
}

double KDrawContext::text(double x, double y, const char* string, const char* end)
{
    // When nothing is drawn, x comes back unchanged. Otherwise the result is the pen position
    // after the text: centred at 100 with an advance of 40, it starts at 80 and returns 120.
    if (!canDraw() || !isSane(x) || !isSane(y)) return x;
    const char* utf8 = nullptr;
    int length = 0;
    if (!prepareText(string, end, &utf8, &length) || length == 0) return x;
    cairo_text_extents_t extents;
    cairo_text_extents(mCairo, utf8, &extents);
    const double advance = extents.x_advance;

    if (mState.align & kAlignCenter)
        x -= advance * 0.5;
    else if (mState.align & kAlignRight)
        x -= advance;

    // The size is the ascent-to-descent height in pixels; the vertical
    // anchors are shares of it measured from the baseline.
    const Font& font = mFonts[static_cast<std::size_t>(mState.font)];
    const double size = mState.fontSize;
    double baseline = y;
    if (mState.align & kAlignTop)
        baseline = y + font.ascender * size;
    else if (mState.align & kAlignMiddle)
        baseline = y + (font.ascender + font.descender) * 0.5 * size;
    else if (mState.align & kAlignBottom)
        baseline = y + font.descender * size;

    applyClip();
    setSource(nullptr, mState.fillColour);
    cairo_move_to(mCairo, x, baseline);
    cairo_show_text(mCairo, utf8);
    // Showing text leaves a current point behind, which is cleared so that it cannot become part
    // of a later path.
    cairo_new_path(mCairo);
    return x + advance;
}

int KDrawContext::createImageMem(int flags, const uint8_t* data, int size)
{
    int width = 0;
    int height = 0;
    uint8_t* pixels = decodePng(data, size, &width, &height);
    if (pixels == nullptr) return 0;
    const int image = createImageRGBA(width, height, flags, pixels);
    // The pixels can be freed at once, whether or not the image was made, because
    // createImageRGBA() copies them into its surface.
    freeDecodedPng(pixels);
    return image;
}

int KDrawContext::createImageRGBA(int width, int height, int /*flags*/, const uint8_t* rgba)
{
    // Limiting both sides also bounds the size arithmetic of the pixel copy. A return of 0 means
    // failure, and no list entry is added.
    if (rgba == nullptr || width < 1 || height < 1 || width > kMaxPngSide || height > kMaxPngSide)
        return 0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return 0;
    }
    copyStraightToPremultiplied(rgba, width, height, surface);
    // The pattern takes its own reference to the surface, so each needs its own destroy call.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
    {
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
        return 0;
    }
    // Beyond its edges the image continues with its edge pixels; scaled
    // images are filtered linearly.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    mImages.push_back(Image{surface, pattern, width, height});
    return static_cast<int>(mImages.size());
}

bool KDrawContext::imageSize(int image, int* width, int* height) const
{
    const Image* entry = findImage(image);
    if (width != nullptr) *width = entry != nullptr ? entry->width : 0;
    if (height != nullptr) *height = entry != nullptr ? entry->height : 0;
    return entry != nullptr;
}

void KDrawContext::deleteImage(int image)
{
    if (findImage(image) == nullptr) return;
    Image& entry = mImages[static_cast<std::size_t>(image) - 1];
    cairo_pattern_destroy(entry.pattern);
    cairo_surface_destroy(entry.surface);
    // The entry is blanked rather than erased, as erasing would shift the handles of later images.
    // Its number is not given out again.
    entry = Image();
}

// Returns a zero-based font index, or -1 on failure, unlike image handles, which start at 1.
// FreeType reads from the given bytes without copying them, so they must stay valid as long as the
// face is in use, which may be longer than this context lives.
int KDrawContext::createFontMem(const char* name, const uint8_t* data, int size)
{
    if (name == nullptr || data == nullptr || size <= 0) return -1;
    auto* owner = new FaceOwner;
    if (FT_Init_FreeType(&owner->library) != 0)
    {
        delete owner;
        return -1;
    }
    if (FT_New_Memory_Face(owner->library, data, size, 0, &owner->face) != 0)
    {
        FT_Done_FreeType(owner->library);
        delete owner;
        return -1;
    }
    const FT_Face face = owner->face;
    // The descender is normally negative, so subtracting it adds its depth: 1900 and -500 give
    // 2400. The value is a divisor below, so zero or less is refused, along with bitmap-only
    // faces.
    const double height = static_cast<double>(face->ascender) - face->descender;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || !(height > 0.0))
    {
        releaseFaceOwner(owner);
        return -1;
    }

    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(cairoFace);
        releaseFaceOwner(owner);
        return -1;
    }
    // From here on cairo owns the FreeType face and frees it through the callback. If this step
    // fails, ownership has not passed, so the owner is released by hand.
    if (cairo_font_face_set_user_data(cairoFace, &kFaceOwnerKey, owner, releaseFaceOwner) !=
        CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(cairoFace);
        releaseFaceOwner(owner);
        return -1;
    }

    Font font;
    std::strncpy(font.name, name, sizeof(font.name) - 1);
    font.face = cairoFace;
    font.emPerPixelHeight = face->units_per_EM / height;
    font.ascender = face->ascender / height;
    font.descender = face->descender / height;
    mFonts.push_back(font);
    return static_cast<int>(mFonts.size()) - 1;
}

int KDrawContext::findFont(const char* name) const
{
    if (name == nullptr) return -1;
    // The first match wins, so registering a second font under the same name does not replace the
    // earlier one.
    for (std::size_t i = 0; i < mFonts.size(); ++i)
    {
        if (std::strncmp(mFonts[i].name, name, sizeof(mFonts[i].name)) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Kovra
