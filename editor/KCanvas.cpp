/*
 * Turns region-relative drawing requests into complete frames of the draw context. Each primitive
 * checks its arguments, opens a frame, adds the region's origin to its coordinates, sets path and
 * colour, draws and closes the frame. The region set beforehand decides both the origin and the
 * clip, and it stays in force until it is set again or reset. Frames are not nested, so a
 * primitive that hands over to another does so before opening its own.
 */
#include "editor/KCanvas.h"

#include "editor/KDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kovra
{

namespace
{

// Region origin plus a local coordinate, in double so that no int sum can
// overflow.
double offset(int origin, double local)
{
    return static_cast<double>(origin) + local;
}

// Reads four bytes, so a three-byte colour must not be passed here. 255 becomes exactly 1.0.
KColourF toColour(const uint8_t rgba[4])
{
    return colourRGBAf(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
}

} // namespace

KFont::KFont(const uint8_t colour[4], double size, const char* face) : mSize(size)
{
    // The size is taken from the member array; the parameter is only a pointer, and its sizeof
    // would be the pointer's size.
    std::memcpy(mColour, colour, sizeof(mColour));
    const std::size_t length = face != nullptr ? std::strlen(face) : 0;
    // Allocated even for a null face, so getFace() gives a terminated string, never null. The font
    // owns this copy, and the destructor frees it.
    mFace = new char[length + 1];
    if (length > 0) std::memcpy(mFace, face, length);
    mFace[length] = '\0';
}

KFont::~KFont()
{
    delete[] mFace;
}

KCanvas::KCanvas(KDrawContext* context, int width, int height)
    : mContext(context), mWidth(width), mHeight(height), mRegionW(width), mRegionH(height)
{
}

void KCanvas::setRegion(int x, int y, int w, int h)
{
    // The origin has to be fixed first because the remaining room depends on it. On a canvas 400
    // wide, x = 350 with w = 100 keeps 50 pixels, and x = 500 gives origin 400 and width 0. A
    // negative size is kept here and becomes an empty clip in the context's scissor().
    mRegionX = std::min(std::max(x, 0), mWidth);
    mRegionY = std::min(std::max(y, 0), mHeight);
    // Compared as "w > room" rather than "x + w > width" so that a huge size
    // cannot overflow.
    mRegionW = w > mWidth - mRegionX ? mWidth - mRegionX : w;
    mRegionH = h > mHeight - mRegionY ? mHeight - mRegionY : h;
}

void KCanvas::resetRegion()
{
    mRegionX = 0;
    mRegionY = 0;
    mRegionW = mWidth;
    mRegionH = mHeight;
}

// Every primitive is one frame of the context: clipped to the region when the
// region is smaller than the canvas, rendered when the frame ends.
bool KCanvas::beginFrame()
{
    if (mContext == nullptr) return false;
    // This resets the context's state, scissor included, so the clip has to be set after it. A
    // region of full canvas size must start at 0, which is why comparing sizes is enough to decide
    // whether to clip.
    mContext->beginFrame(mWidth, mHeight);
    if (mRegionW < mWidth || mRegionH < mHeight)
        mContext->scissor(mRegionX, mRegionY, mRegionW, mRegionH);
    mContext->beginPath();
    return true;
}

void KCanvas::endFrame()
{
    mContext->endFrame();
}

void KCanvas::fillRect(int x, int y, int w, int h, const uint8_t rgba[4])
{
    // The colour is tested before beginFrame() so that no frame is opened and then left without
    // its endFrame(). The other primitives keep the same order.
    if (rgba == nullptr || !beginFrame()) return;
    mContext->rect(offset(mRegionX, x), offset(mRegionY, y), w, h);
    mContext->fillColor(toColour(rgba));
    mContext->fill();
    endFrame();
}

void KCanvas::fillRectOpaque(int x, int y, int w, int h, const uint8_t rgb[3])
{
    if (rgb == nullptr || !beginFrame()) return;
    mContext->rect(offset(mRegionX, x), offset(mRegionY, y), w, h);
    mContext->fillColor(colourRGBf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f));
    mContext->fill();
    endFrame();
}

void KCanvas::drawLine(const uint8_t rgba[4], double x1, double y1, double x2, double y2,
                       double width)
{
    if (rgba == nullptr || !beginFrame()) return;
    mContext->moveTo(offset(mRegionX, x1), offset(mRegionY, y1));
    mContext->lineTo(offset(mRegionX, x2), offset(mRegionY, y2));
    mContext->strokeWidth(width);
    mContext->strokeColor(toColour(rgba));
    mContext->stroke();
    endFrame();
}

void KCanvas::drawHLine(int x1, int y, int x2, const uint8_t rgba[4])
{
    // The stroke is centred on its coordinates: at y = 10 it covers 9.5 to 10.5. It ends exactly
    // at x1 and x2, as the context uses butt caps.
    drawLine(rgba, x1, y, x2, y, 1.0);
}

void KCanvas::drawVLine(int x, int y1, int y2, const uint8_t rgba[4])
{
    drawLine(rgba, x, y1, x, y2, 1.0);
}

void KCanvas::fillCircle(const uint8_t rgba[4], double cx, double cy, double radius)
{
    if (rgba == nullptr || !beginFrame()) return;
    mContext->circle(offset(mRegionX, cx), offset(mRegionY, cy), radius);
    mContext->fillColor(toColour(rgba));
    mContext->fill();
    endFrame();
}

void KCanvas::drawPolyline(const double* xy, int count, const uint8_t rgba[4], double width)
{
    if (xy == nullptr || count <= 0 || rgba == nullptr) return;
    if (count == 1)
    {
        // A dot as wide as the line.
        fillCircle(rgba, xy[0], xy[1], width * 0.5);
        return;
    }
    if (!beginFrame()) return;
    mContext->moveTo(offset(mRegionX, xy[0]), offset(mRegionY, xy[1]));
    for (int i = 1; i < count; ++i)
        mContext->lineTo(offset(mRegionX, xy[2 * i]), offset(mRegionY, xy[2 * i + 1]));
    mContext->strokeWidth(width);
    mContext->strokeColor(toColour(rgba));
    mContext->stroke();
    mContext->resetScissor();
    endFrame();
}

void KCanvas::drawImage(int image, const int src[4], const int dst[2])
{
    // The context is checked here because imageSize() is called before the frame starts;
    // beginFrame() can then no longer fail.
    if (image <= 0 || src == nullptr || dst == nullptr || mContext == nullptr) return;
    int imageW = 0;
    int imageH = 0;
    mContext->imageSize(image, &imageW, &imageH);
    if (imageW <= 0 || imageH <= 0) return;
    const double dx = offset(mRegionX, dst[0]);
    const double dy = offset(mRegionY, dst[1]);
    // The whole image is placed so that its point (src x, src y) lands on
    // (dx, dy); only the source-sized rectangle there is filled.
    beginFrame();
    // With the region at (100, 50), src (32, 0, 16, 16) and dst (5, 5), the rectangle starts at
    // (105, 55) and the pattern at (73, 55), so image column 32 falls on x = 105.
    mContext->rect(dx, dy, src[2], src[3]);
    mContext->fillPaint(
        mContext->imagePattern(dx - src[0], dy - src[1], imageW, imageH, 0.0, image, 1.0f));
    mContext->fill();
    endFrame();
}

void KCanvas::drawText(const char* text, int x, int y, int w, int h, const KFont* font, int align)
{
    if (text == nullptr || font == nullptr || !beginFrame()) return;
    mContext->fontBlur(0.0f);
    mContext->fontSize(static_cast<float>(font->getSize()));
    mContext->fontFace(font->getFace());

    double anchor;
    int flags;
    switch (align)
    {
    case kTextLeft:
        anchor = x;
        flags = kAlignLeft | kAlignMiddle;
        break;
    case kTextRight:
        anchor = static_cast<double>(x) + w;
        flags = kAlignRight | kAlignMiddle;
        break;
    default:
        anchor = x + w * 0.5;
        flags = kAlignCenter | kAlignMiddle;
        break;
    }
    // The text's middle sits a little below the box's centre, on whole
    // pixels.
    const float textX = std::roundf(static_cast<float>(offset(mRegionX, anchor)));
    // For y = 10 and h = 16 in a region at 0 this is 10 + 8.8 + 0.5 = 19.3, rounded to 19, while
    // the box's centre is 18.
    const float textY = std::roundf(static_cast<float>(offset(mRegionY, y) + 0.55 * h + 0.5));

    mContext->textAlign(flags);
    mContext->fillColor(toColour(font->getColour()));
    mContext->text(textX, textY, text, nullptr);
    endFrame();
}

int parseAlignment(const char* word)
{
    // Only the first letter counts, so an empty word falls through to left.
    if (word == nullptr) return kTextLeft;
    switch (word[0])
    {
    case 'C':
    case 'c':
        return kTextCentre;
    case 'R':
    case 'r':
        return kTextRight;
    default:
        return kTextLeft;
    }
}

} // namespace Kovra
