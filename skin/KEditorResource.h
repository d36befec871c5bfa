#pragma once
// Skin resources: the named building materials (colours, fonts, font faces,
// images) a skin defines before it places controls. The skin owns them;
// font faces and images are loaded into the drawing context on every editor
// open (attach) and released before it closes (detach).

#include "framework/KIdBase.h"

namespace Kovra
{

class KCanvas;

class KEditorResource : public KIdBase
{
public:
    KEditorResource() = default;
    explicit KEditorResource(const char* name) : KIdBase(name) {}
    ~KEditorResource() override = default;

    const char* getTypeName() const override { return kTypeName; }

    // Load into / release from the canvas's drawing context. Nothing here.
    virtual void attach(KCanvas& /*canvas*/) {}
    virtual void detach(KCanvas& /*canvas*/) {}

    static const char kTypeName[];
};

} // namespace Kovra
