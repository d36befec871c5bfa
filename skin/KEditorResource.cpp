/*
 * Implements the colour, font and font-face resources, and loads a face from a file embedded in
 * the binary into the drawing context when the editor attaches.
 */
#include "skin/KEditorResource.h"

#include "editor/KCanvas.h"
#include "editor/KDrawContext.h"
#include "skin/KColourResource.h"
#include "skin/KFontResource.h"
#include "skin/KFontTypeResource.h"
#include "xp/EmbeddedResource.h"

#include <climits>
#include <cstring>

namespace Kovra
{

const char KEditorResource::kTypeName[] = "KEditorResource";
const char KColourResource::kTypeName[] = "KColourResource";
const char KFontResource::kTypeName[] = "KFontResource";
const char KFontTypeResource::kTypeName[] = "KFontTypeResource";

KColourResource::KColourResource(const char* name, uint8_t red, uint8_t green, uint8_t blue,
                                 uint8_t alpha)
    : KEditorResource(name), mColour{red, green, blue, alpha}
{
}

// Takes ownership of the font: the destructor deletes it, so it must come from new and have no
// other owner.
KFontResource::KFontResource(const char* name, KFont* font) : KEditorResource(name), mFont(font) {}

KFontResource::KFontResource(const char* name, double size, const uint8_t colour[4],
                             const char* face)
    : KEditorResource(name), mFont(new KFont(colour, size, face))
{
}

KFontResource::~KFontResource()
{
    delete mFont;
}

namespace
{

// Clears the whole field, then copies at most fieldSize - 1 characters, so the result is
// terminated even when cut: an 8-byte field keeps 7 characters. Null text gives an empty string.
void copyName(char* field, std::size_t fieldSize, const char* text)
{
    std::memset(field, 0, fieldSize);
    if (text != nullptr) std::strncpy(field, text, fieldSize - 1);
}

} // namespace

KFontTypeResource::KFontTypeResource(const char* faceName, const char* fileName)
    : KEditorResource(faceName)
{
    copyName(mFileName, sizeof(mFileName), fileName);
    copyName(mFaceName, sizeof(mFaceName), faceName);
}

void KFontTypeResource::attach(KCanvas& canvas)
{
    KDrawContext* context = canvas.getContext();
    if (mFileName[0] == '\0' || mFaceName[0] == '\0' || context == nullptr) return;
    int64_t size = 0;
    const uint8_t* data = XP::findEmbeddedResource(mFileName, &size);
    // createFontMem() is given the size as an int, so anything above INT_MAX is refused before the
    // cast. A file that is not found leaves the face unloaded, without an error.
    if (data == nullptr || size <= 0 || size > INT_MAX) return;
    context->createFontMem(mFaceName, data, static_cast<int>(size));
}

} // namespace Kovra
