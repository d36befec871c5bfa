#pragma once
// A colour of the skin: four bytes red, green, blue, alpha. Controls keep a
// pointer to the bytes, which never change and live as long as the skin.

#include "skin/KEditorResource.h"

#include <cstdint>

namespace Kovra
{

class KColourResource : public KEditorResource
{
public:
    KColourResource(const char* name, uint8_t red, uint8_t green, uint8_t blue,
                    uint8_t alpha = 255);

    const char* getTypeName() const override { return kTypeName; }
    const uint8_t* getColour() const { return mColour; }

    static const char kTypeName[];

private:
    uint8_t mColour[4];
};

} // namespace Kovra
