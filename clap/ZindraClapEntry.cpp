// The module's one exported symbol, clap_entry, and its plug-in factory:
// "Zindra" (index 0) and "Zindra Mono" (index 1). The version script
// (ZindraClap.map) keeps every other symbol local.

#include "clap/ZindraClapPlugin.h"

#include <cstring>

namespace Kovra::Clap
{
extern const PluginDescriptor kStereoDescriptor;
extern const PluginDescriptor kMonoDescriptor;
} // namespace Kovra::Clap

namespace
{

using namespace Kovra::Clap;

bool entryInit(const char*)
{
    return true;
}

void entryDeinit() {}

uint32_t pluginCount(const PluginFactory* factory)
{
    return factory != nullptr ? 2 : 0;
}

const PluginDescriptor* pluginDescriptor(const PluginFactory* factory, uint32_t index)
{
    if (factory == nullptr) return nullptr;
    if (index == 0) return &kStereoDescriptor;
    if (index == 1) return &kMonoDescriptor;
    return nullptr;
}

const Plugin* createPlugin(const PluginFactory* factory, const Host* host, const char* pluginId)
{
    if (factory == nullptr) return nullptr;
    ZindraClapPlugin* plugin = ZindraClapPlugin::create(host, pluginId);
    return plugin != nullptr ? plugin->plugin() : nullptr;
}

const PluginFactory kFactory = {pluginCount, pluginDescriptor, createPlugin};

const void* getFactory(const char* id)
{
    if (id != nullptr && std::strcmp(id, kPluginFactoryId) == 0) return &kFactory;
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default")))
const PluginEntry clap_entry = {kVersion, entryInit, entryDeinit, getFactory};
