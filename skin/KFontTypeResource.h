#pragma once
// A font face of the skin: the embedded TrueType file `mFileName`, registered
// with the drawing context under `mFaceName` on every editor open. The
// resource is named after the face.

#include "skin/KEditorResource.h"

namespace Kovra
{

class KFontTypeResource : public KEditorResource
{
public:
    static constexpr int kMaxNameLength = 63;

    // Names longer than 63 characters are cut.
    KFontTypeResource(const char* faceName, const char* fileName);

    const char* getTypeName() const override { return kTypeName; }
    const char* getFaceName() const { return mFaceName; }
    const char* getFileName() const { return mFileName; }

    // Registers the embedded bytes (where they lie, not copied) under the
    // face name. Missing data or a face FreeType rejects registers nothing.
    void attach(KCanvas& canvas) override;
    // The face goes away with the drawing context.
    void detach(KCanvas& /*canvas*/) override {}

    static const char kTypeName[];

private:
    char mFileName[kMaxNameLength + 1] = {};
    char mFaceName[kMaxNameLength + 1] = {};
};

} // namespace Kovra
