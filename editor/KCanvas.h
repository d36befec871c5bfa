#pragma once
// The drawing interface the skin and the controls see: a few primitives in
// editor pixels over a KDrawContext. Every primitive is its own frame of the
// context (begin, clip to the current region when that is smaller than the
// canvas, draw, end), so no drawing state carries over between calls.
//
// The current region is set by the skin to a control's rectangle before the
// control draws; coordinates given to primitives are relative to its origin.
//
// Colours are pointers to bytes red, green, blue, alpha (0..255), the storage
// of a KColourResource; fillRectOpaque takes red, green, blue only.
//
// Threads: GUI thread only.

#include <cstdint>

namespace Kovra
{

class KDrawContext;

// Horizontal text alignment values of drawText.
enum KTextAlignment : int
{
    kTextLeft = 0,
    kTextCentre = 1,
    kTextRight = 2
};

// The font handle used by text drawing: colour, size in pixels and the name
// of the registered face. Owned by its KFontResource.
class KFont
{
public:
    // Copies the four colour bytes and the face name; a null face is empty.
    KFont(const uint8_t colour[4], double size, const char* face);
    virtual ~KFont();
    KFont(const KFont&) = delete;
    KFont& operator=(const KFont&) = delete;

    virtual double getSize() const { return mSize; }
    const uint8_t* getColour() const { return mColour; }
    const char* getFace() const { return mFace; }

private:
    uint8_t mColour[4];
    double mSize;
    char* mFace;
};

class KCanvas
{
public:
    // The context is not owned; it may be null (nothing is drawn then).
    // The region starts as the whole canvas.
    KCanvas(KDrawContext* context, int width, int height);
    virtual ~KCanvas() = default;
    KCanvas(const KCanvas&) = delete;
    KCanvas& operator=(const KCanvas&) = delete;

    KDrawContext* getContext() const { return mContext; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getRegionX() const { return mRegionX; }
    int getRegionY() const { return mRegionY; }
    int getRegionW() const { return mRegionW; }
    int getRegionH() const { return mRegionH; }

    // The origin is moved into the canvas and the size cut at its right and
    // bottom edges: a control at x = -10 draws as if it stood at 0 with its
    // full width.
    void setRegion(int x, int y, int w, int h);
    void resetRegion();

    void fillRect(int x, int y, int w, int h, const uint8_t rgba[4]);
    void fillRectOpaque(int x, int y, int w, int h, const uint8_t rgb[3]);
    void drawLine(const uint8_t rgba[4], double x1, double y1, double x2, double y2, double width);
    void drawHLine(int x1, int y, int x2, const uint8_t rgba[4]);
    void drawVLine(int x, int y1, int y2, const uint8_t rgba[4]);
    void fillCircle(const uint8_t rgba[4], double cx, double cy, double radius);
    // An open line through `count` points (x, y pairs); one point draws a
    // dot as wide as the line, none draws nothing.
    void drawPolyline(const double* xy, int count, const uint8_t rgba[4], double width);
    // Copies the rectangle src (x, y, w, h) of an image of the context to
    // the point dst (x, y); image 0 or an unknown image draws nothing.
    void drawImage(int image, const int src[4], const int dst[2]);
    // One line of text in the box (x, y, w, h): left (0), centred (1) or
    // right (2) aligned, its middle a little below the box's centre. Not
    // clipped to the box, only to the region.
    void drawText(const char* text, int x, int y, int w, int h, const KFont* font, int align);

private:
    bool beginFrame();
    void endFrame();

    KDrawContext* mContext;
    int mWidth;
    int mHeight;
    int mRegionX = 0;
    int mRegionY = 0;
    int mRegionW;
    int mRegionH;
};

// The alignment value for a skin word: null or a word starting with anything
// but C or R gives left (0); "C..." or "c..." centre (1); "R..." or "r..."
// right (2).
int parseAlignment(const char* word);

} // namespace Kovra
