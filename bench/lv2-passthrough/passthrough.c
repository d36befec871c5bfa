/* A mono LV2 plug-in that copies its input to its output: what running any
 * plug-in through lv2file costs beyond the plug-in's own work (file reading
 * and writing, format conversion, the host's loop). Used by
 * bench/fat1-compare.py to take that cost off the figures. */
#include <lv2/core/lv2.h>

#include <stdlib.h>
#include <string.h>

#define PASSTHROUGH_URI "urn:zindra:bench:passthrough"

typedef struct
{
    const float* in;
    float* out;
} Passthrough;

static LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle,
                              const LV2_Feature* const* features)
{
    (void)descriptor;
    (void)rate;
    (void)bundle;
    (void)features;
    return calloc(1, sizeof(Passthrough));
}

static void connect_port(LV2_Handle instance, uint32_t port, void* data)
{
    Passthrough* self = (Passthrough*)instance;
    if (port == 0) self->in = (const float*)data;
    if (port == 1) self->out = (float*)data;
}

static void run(LV2_Handle instance, uint32_t frames)
{
    Passthrough* self = (Passthrough*)instance;
    if (self->in != self->out) memcpy(self->out, self->in, frames * sizeof(float));
}

static void cleanup(LV2_Handle instance)
{
    free(instance);
}

static const LV2_Descriptor descriptor = {
    PASSTHROUGH_URI, instantiate, connect_port, NULL, run, NULL, cleanup, NULL};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : NULL;
}
