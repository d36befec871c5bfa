#pragma once
// An image of the editor's size that drawing passes render into: the
// window's offscreen image, and the target of headless drawing (tests and
// snapshots), which can be written out as a PNG file.
//
// Threads: GUI thread only.

#include <cairo.h>

#include <cstdint>

namespace Kovra
{

class KOffscreenImage
{
public:
    // A surface of width x height pixels, transparent black; sizes below 1
    // (or a failed allocation) give an invalid image of size 0 x 0.
    KOffscreenImage(int width, int height);
    ~KOffscreenImage();
    KOffscreenImage(const KOffscreenImage&) = delete;
    KOffscreenImage& operator=(const KOffscreenImage&) = delete;

    bool isValid() const { return mSurface != nullptr; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    // The cairo image surface (ARGB32, premultiplied); null when invalid.
    cairo_surface_t* getSurface() const { return mSurface; }

    // Fills every pixel with the straight (not premultiplied) colour.
    void clear(const uint8_t rgba[4]);
    // Straight RGBA of one pixel; false (and all 0) outside the image.
    bool getPixel(int x, int y, uint8_t rgba[4]) const;
    bool writePng(const char* path) const;

private:
    cairo_surface_t* mSurface = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};

} // namespace Kovra
