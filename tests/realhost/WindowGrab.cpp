// Reads the pixels of an X window into a PNG file, for the real-host tests: a host's
// window shows Zindra's editor, and its pixels are compared with the headless snapshot.
//
//   realhost_window_grab WINDOW OUT.png REFERENCE.png SECONDS
//
// WINDOW is an X window id (decimal or 0x hex) on $DISPLAY. The window is read again
// every 100 ms until its pixels equal REFERENCE.png's or SECONDS have passed (the host
// draws the editor when it idles, so the first reads may come before the first frame).
// OUT.png gets the last read. Status 0 when the pixels matched, 3 when they never did,
// 1 on any error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{

// 8-bit component of a true-colour pixel under any mask layout.
uint32_t component(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    return uint32_t(((pixel >> shift) & top) * 255 / top);
}

// The window's pixels as an opaque RGB image surface, or nullptr.
cairo_surface_t* grab(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return nullptr;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < attributes.height; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long p = XGetPixel(image, x, y);
            row[x] = 0xff000000u | component(p, image->red_mask) << 16 |
                     component(p, image->green_mask) << 8 | component(p, image->blue_mask);
        }
    }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    return surface;
}

uint32_t rgbAt(cairo_surface_t* surface, int x, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffffu;
}

bool samePixels(cairo_surface_t* a, cairo_surface_t* b)
{
    const int width = cairo_image_surface_get_width(a), height = cairo_image_surface_get_height(a);
    if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b))
        return false;
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgbAt(a, x, y) != rgbAt(b, x, y)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s WINDOW OUT.png REFERENCE.png SECONDS\n", argv[0]);
        return 1;
    }
    const Window window = Window(std::strtoul(argv[1], nullptr, 0));
    cairo_surface_t* reference = cairo_image_surface_create_from_png(argv[3]);
    if (cairo_surface_status(reference) != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[4]));
    cairo_surface_t* last = nullptr;
    bool matched = false;
    while (!matched)
    {
        if (last != nullptr) cairo_surface_destroy(last);
        last = grab(display, window);
        if (last == nullptr)
        {
            std::fprintf(stderr, "cannot read window %s\n", argv[1]);
            return 1;
        }
        matched = samePixels(last, reference);
        if (matched || std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool written = cairo_surface_write_to_png(last, argv[2]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(last);
    cairo_surface_destroy(reference);
    XCloseDisplay(display);
    if (!written)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return matched ? 0 : 3;
}
