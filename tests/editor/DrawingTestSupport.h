#pragma once
// Helpers for drawing tests: a headless canvas over an offscreen image,
// pixel queries, PNG bytes made on the spot, and fixture files registered
// as embedded resources at run time.

#include "editor/KCanvas.h"
#include "editor/KDrawContext.h"
#include "editor/KOffscreenImage.h"
#include "xp/EmbeddedResource.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace DrawingTest
{

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}

// A canvas drawing into its own offscreen image, the way an open editor draws
// into the window's offscreen image.
class HeadlessCanvas
{
public:
    HeadlessCanvas(int width, int height) : mImage(width, height), mCanvas(&mContext, width, height)
    {
        mContext.bindTarget(mImage.getSurface());
    }

    Kovra::KCanvas& canvas() { return mCanvas; }
    Kovra::KDrawContext& context() { return mContext; }
    Kovra::KOffscreenImage& image() { return mImage; }

    void clear(Rgba c)
    {
        const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
        mImage.clear(bytes);
    }

    Rgba pixel(int x, int y) const
    {
        uint8_t bytes[4];
        mImage.getPixel(x, y, bytes);
        return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // Number of pixels in (x, y, w, h) that differ from `c`.
    int countOther(int x, int y, int w, int h, Rgba c) const
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += pixel(i, j) == c ? 0 : 1;
        return n;
    }

    // Bounding box (x0, y0, x1, y1 inclusive) of the pixels that differ from
    // `background`; false when there are none.
    bool inkBox(Rgba background, int box[4]) const
    {
        box[0] = mImage.getWidth();
        box[1] = mImage.getHeight();
        box[2] = -1;
        box[3] = -1;
        for (int j = 0; j < mImage.getHeight(); ++j)
            for (int i = 0; i < mImage.getWidth(); ++i)
                if (!(pixel(i, j) == background))
                {
                    box[0] = std::min(box[0], i);
                    box[1] = std::min(box[1], j);
                    box[2] = std::max(box[2], i);
                    box[3] = std::max(box[3], j);
                }
        return box[2] >= 0;
    }

private:
    Kovra::KOffscreenImage mImage;
    Kovra::KDrawContext mContext;
    Kovra::KCanvas mCanvas;
};

// PNG bytes of a width x height image whose pixel (x, y) is colour(x, y).
inline std::vector<uint8_t> makePng(int width, int height,
                                    const std::function<Rgba(int, int)>& colour)
{
    Kovra::KOffscreenImage image(width, height);
    cairo_surface_t* surface = image.getSurface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba c = colour(x, y);
            const uint32_t a = c.a;
            const uint32_t word = (a << 24) | ((c.r * a + 127) / 255 << 16) |
                                  ((c.g * a + 127) / 255 << 8) | ((c.b * a + 127) / 255);
            std::memcpy(data + y * stride + 4 * x, &word, 4);
        }
    cairo_surface_mark_dirty(surface);
    std::vector<uint8_t> bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* chunk, unsigned int length)
        {
            auto* out = static_cast<std::vector<uint8_t>*>(closure);
            out->insert(out->end(), chunk, chunk + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
}

// Registers `bytes` under `name` for the rest of the process. The registry
// keeps pointers, so records and bytes stay in a store that lives as long.
inline void registerResource(const char* name, std::vector<uint8_t> bytes)
{
    struct Fixture
    {
        std::vector<uint8_t> bytes;
        XP::EmbeddedResource record;
    };
    static std::vector<std::unique_ptr<Fixture>> store;
    auto fixture = std::make_unique<Fixture>();
    fixture->bytes = std::move(bytes);
    fixture->record =
        XP::EmbeddedResource{name, static_cast<int64_t>(fixture->bytes.size()),
                             fixture->bytes.empty() ? nullptr : fixture->bytes.data()};
    XP::registerEmbeddedResource(&fixture->record);
    store.push_back(std::move(fixture));
}

// The fixture font, embedded into the test program under this name.
constexpr const char* kFixtureFont = "DejaVuSansMono.ttf";

inline const uint8_t* fixtureFont(int* size)
{
    int64_t length = 0;
    const uint8_t* data = XP::findEmbeddedResource(kFixtureFont, &length);
    *size = static_cast<int>(length);
    return data;
}

} // namespace DrawingTest
