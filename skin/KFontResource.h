#pragma once
// A font of the skin: size, colour and face name in a KFont that the
// resource owns. Controls keep the KFont pointer.

#include "editor/KCanvas.h"
#include "skin/KEditorResource.h"

#include <cstdint>

namespace Kovra
{

class KFontResource : public KEditorResource
{
public:
    // Takes ownership of `font`.
    KFontResource(const char* name, KFont* font);
    // Makes the KFont, copying the four colour bytes.
    KFontResource(const char* name, double size, const uint8_t colour[4], const char* face);
    ~KFontResource() override;
    KFontResource(const KFontResource&) = delete;
    KFontResource& operator=(const KFontResource&) = delete;

    const char* getTypeName() const override { return kTypeName; }
    KFont* getFont() const { return mFont; }

    static const char kTypeName[];

private:
    KFont* mFont;
};

} // namespace Kovra
