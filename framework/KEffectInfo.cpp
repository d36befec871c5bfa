// The information variables and the ${Name} expansion of label texts.

#include "framework/KEffect.h"

#include "xp/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Kovra
{

namespace
{
// Copies as much of text as fits into out (size bytes) and terminates it.
void copyInto(char* out, int size, const char* text)
{
    if (text == nullptr) return;
    const size_t length = std::min(std::strlen(text), size_t(size - 1));
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// A text from the host, or "Unknown" when the host has none.
template <typename Query> void copyHostText(char* out, int size, Query query)
{
    // The host fills at most 64 characters; one byte more keeps it terminated.
    char text[kVstMaxVendorStrLen + 1] = {};
    query(text);
    text[kVstMaxVendorStrLen] = '\0';
    copyInto(out, size, text[0] != '\0' ? text : "Unknown");
}
} // namespace

void KEffect::getInfoVariable(char* out, int outSize, const char* name)
{
    if (out == nullptr || outSize < 1) return;
    out[0] = '\0';
    if (name == nullptr) return;
    if (std::strcmp(name, "HostVend") == 0)
        copyHostText(out, outSize, [this](char* text) { getHostVendorString(text); });
    else if (std::strcmp(name, "HostName") == 0)
        copyHostText(out, outSize, [this](char* text) { getHostProductString(text); });
    else if (std::strcmp(name, "PlugVer") == 0)
        copyInto(out, outSize, getPlugVersion());
    else if (std::strcmp(name, "PlugBuild") == 0)
        copyInto(out, outSize, getPlugBuild());
    else if (std::strcmp(name, "Platform") == 0)
        copyInto(out, outSize, getPlugPlatform());
    else if (std::strcmp(name, "BuildDate") == 0)
        copyInto(out, outSize, getPlugBuildDate());
    else if (std::strcmp(name, "SRate") == 0)
        XP::formatNumber(out, outSize, 0, double(getSampleRate()));
    else if (std::strcmp(name, "Inputs") == 0)
        std::snprintf(out, size_t(outSize), "%d", getInputChannels());
    else if (std::strcmp(name, "Outputs") == 0)
        std::snprintf(out, size_t(outSize), "%d", getOutputChannels());
}

void KEffect::expandInfoText(char* out, int outSize, const char* text)
{
    if (out == nullptr || outSize < 1) return;
    out[0] = '\0';
    if (text == nullptr || text[0] == '\0' || outSize < 2) return;

    // Only this many characters of a variable's name count.
    constexpr int kNameLength = 63;
    const int limit = outSize - 1;
    int written = 0;
    const char* p = text;
    while (*p != '\0' && written < limit)
    {
        if (p[0] != '$' || p[1] != '{')
        {
            out[written++] = *p++;
            continue;
        }
        p += 2;
        char name[kNameLength + 1];
        int length = 0;
        for (; *p != '\0' && *p != '}'; ++p)
            if (length < kNameLength) name[length++] = *p;
        name[length] = '\0';
        if (*p == '}') ++p;
        char value[kInfoValueSize];
        getInfoVariable(value, sizeof(value), name);
        value[kInfoValueSize - 1] = '\0';
        for (const char* v = value; *v != '\0' && written < limit; ++v)
            out[written++] = *v;
    }
    out[written] = '\0';
}

} // namespace Kovra
