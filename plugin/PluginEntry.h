#pragma once
// Creation of the effect. The module's exported entry point (VSTPluginMain,
// in VSTPluginMain.cpp) checks the host and calls createEffectInstance for
// every instance the host asks for; the tests call it the same way.

#include "vst/AudioEffect.h"

namespace Kovra
{

// The product's reverse-domain identifier, stored by every creation.
inline constexpr const char* kZindraBundleIdentifier = "com.kovra.zindra";

// The identifier of the last created effect (null before the first). The one
// process-wide slot besides the resource registry; any thread may read it.
const char* bundleIdentifier();

// Builds one effect and its editor from the embedded skin; never null.
// Allocation failure throws std::bad_alloc after freeing what was built.
// productName is not used.
AudioEffect* createPlugin(audioMasterCallback audioMaster, const char* productName,
                          const char* bundleIdentifier, const char* skinResourceName);

// createPlugin with the product's name, identifier and skin.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

} // namespace Kovra
