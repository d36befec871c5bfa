// The module's one exported function. Compiled into Zindra.so only; the
// version script (Zindra.map) keeps every other symbol local.

#include "plugin/PluginEntry.h"

#include <new>

extern "C" __attribute__((visibility("default"))) AEffect*
VSTPluginMain(audioMasterCallback audioMaster)
{
    if (audioMaster == nullptr) return nullptr;
    // A host that answers 0 predates the version query: no effect for it.
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    // No exception may cross into the host, which is not C++ we know: out of
    // memory means no effect.
    try
    {
        AudioEffect* effect = Kovra::createEffectInstance(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
