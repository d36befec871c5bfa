/*
 * Owns one cairo image surface, which either exists with its size set or is null with size 0 x 0.
 * The other methods test for null before touching pixels. clear() paints through cairo, while
 * getPixel() reads the surface memory itself and converts the stored premultiplied colour.
 */
#include "editor/KOffscreenImage.h"

#include <cstring>

namespace Kovra
{

KOffscreenImage::KOffscreenImage(int width, int height)
{
    if (width < 1 || height < 1) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface, not a null pointer, so the status decides.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return;
    }
    mSurface = surface;
    mWidth = width;
    mHeight = height;
}

KOffscreenImage::~KOffscreenImage()
{
    if (mSurface != nullptr) cairo_surface_destroy(mSurface);
}

void KOffscreenImage::clear(const uint8_t rgba[4])
{
    if (mSurface == nullptr || rgba == nullptr) return;
    cairo_t* cr = cairo_create(mSurface);
    // SOURCE replaces the old pixels, alpha included; the default OVER would blend a translucent
    // colour with them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

bool KOffscreenImage::getPixel(int x, int y, uint8_t rgba[4]) const
{
    std::memset(rgba, 0, 4);
    if (mSurface == nullptr || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return false;
    cairo_surface_flush(mSurface);
    const unsigned char* row =
        cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
    uint32_t pixel = 0;
    // ARGB32 is a native-endian 32-bit word, so the shifts below hold on either byte order.
    std::memcpy(&pixel, row + 4 * x, sizeof(pixel));
    const uint32_t a = pixel >> 24;
    // Leaves all four bytes 0 and avoids dividing by zero below.
    if (a == 0) return true;
    // Undo the premultiplication, rounding to the nearest byte.
    const auto straight = [a](uint32_t c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
    // With a = 128, a stored 64 gives (64 * 255 + 64) / 128 = 128.
    rgba[0] = straight((pixel >> 16) & 0xFFu);
    rgba[1] = straight((pixel >> 8) & 0xFFu);
    rgba[2] = straight(pixel & 0xFFu);
    rgba[3] = static_cast<uint8_t>(a);
    return true;
}

bool KOffscreenImage::writePng(const char* path) const
{
    if (mSurface == nullptr || path == nullptr) return false;
    cairo_surface_flush(mSurface);
    return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

} // namespace Kovra
