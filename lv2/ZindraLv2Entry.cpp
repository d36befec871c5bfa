// The DSP module's entry point: lv2_descriptor hands out "Zindra" (index 0)
// and "Zindra Mono" (index 1). Every call goes straight to ZindraLv2Plugin.

#include "lv2/ZindraLv2Plugin.h"

#include <lv2/core/lv2.h>

namespace
{

using Kovra::Lv2::ZindraLv2Plugin;

ZindraLv2Plugin* self(LV2_Handle handle)
{
    return static_cast<ZindraLv2Plugin*>(handle);
}

// The channel count is a template argument because LV2 fixes this callback's signature. A null
// from create goes back to the host as a failed instantiation.
template <int Channels>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features)
{
    return ZindraLv2Plugin::create(rate, features, Channels);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    self(handle)->connect(port, data);
}

void activate(LV2_Handle handle)
{
    self(handle)->activate();
}

void run(LV2_Handle handle, uint32_t frames)
{
    self(handle)->run(frames);
}

// Nothing to undo here: activate does the resetting before the next run.
void deactivate(LV2_Handle) {}

// Frees what create allocated, so the handle is dead afterwards.
void cleanup(LV2_Handle handle)
{
    delete self(handle);
}

const void* extensionData(const char*)
{
    return nullptr;
}

// The position in this array is the index the host asks for.
const LV2_Descriptor kDescriptors[] = {
    {Kovra::Lv2::kStereoUri, instantiate<2>, connectPort, activate, run, deactivate, cleanup,
     extensionData},
    {Kovra::Lv2::kMonoUri, instantiate<1>, connectPort, activate, run, deactivate, cleanup,
     extensionData},
};

} // namespace

// Hosts count up from 0 until they get null, here at index 2.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index < 2 ? &kDescriptors[index] : nullptr;
}
