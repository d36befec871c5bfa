#include "editor/KPngDecoder.h"

// stb_image, built here with PNG support only. Failure texts are left out so
// the decoder keeps no state between calls; the side limit keeps a damaged
// header from asking for gigabytes.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS Kovra::kMaxPngSide

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace Kovra
{

uint8_t* decodePng(const uint8_t* data, int size, int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (data == nullptr || size <= 0) return nullptr;
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (pixels == nullptr || w < 1 || h < 1)
    {
        stbi_image_free(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}

void freeDecodedPng(uint8_t* pixels)
{
    stbi_image_free(pixels);
}

} // namespace Kovra
