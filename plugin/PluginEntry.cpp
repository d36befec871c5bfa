#include "plugin/PluginEntry.h"

#include "editor/KEditorWindow.h"
#include "editor/platform/KX11View.h"
#include "plugin/Zindra.h"
#include "plugin/ZindraSkinBuilder.h"
#include "skin/KEditor.h"

#include <atomic>
#include <memory>

namespace Kovra
{

namespace
{
// Written by every creation, possibly from several host threads at once.
std::atomic<const char*>& bundleIdentifierSlot()
{
    static std::atomic<const char*> slot{nullptr};
    return slot;
}
} // namespace

const char* bundleIdentifier()
{
    return bundleIdentifierSlot().load(std::memory_order_acquire);
}

AudioEffect* createPlugin(audioMasterCallback audioMaster, const char* /*productName*/,
                          const char* identifier, const char* skinResourceName)
{
    bundleIdentifierSlot().store(identifier, std::memory_order_release);
    // Owned here until it is handed out, so that a failure while building
    // the editor frees the effect.
    auto effect = std::make_unique<Zindra>(audioMaster);

    // The editor: the product's skin builder turns the embedded skin into a
    // KEditor and the effect installs it with setEditor(), which also sets
    // effFlagsHasEditor. A skin that cannot be built leaves the effect
    // without an editor; it still processes audio.
    {
        ZindraSkinBuilder builder(effect.get());
        if (KEditor* editor = builder.buildEditor(skinResourceName))
        {
            // On the host's effEditOpen the window opens an X11 child view.
            editor->getWindow()->setViewFactory(x11ViewFactory());
            effect->setEditor(editor);
        }
    }

    return effect.release();
}

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    return createPlugin(audioMaster, "Zindra", kZindraBundleIdentifier, "ZindraSkin.txt");
}

} // namespace Kovra
