#pragma once
// PNG decoding for the drawing context (stb_image, PNG only).

#include <cstdint>

namespace Kovra
{

// Decodes PNG bytes to width * height straight RGBA pixels. Returns null when
// the data is missing or does not decode, or the image is larger than
// kMaxPngSide on a side. Free the result with freeDecodedPng.
constexpr int kMaxPngSide = 16384;
uint8_t* decodePng(const uint8_t* data, int size, int* width, int* height);
void freeDecodedPng(uint8_t* pixels);

} // namespace Kovra
