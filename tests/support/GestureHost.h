#pragma once
// A host callback that records what the effect tells it about edits, in
// order: "begin 1", "auto 1 0.25", "end 1". The effect's record must carry
// the host object in its `user` field. It answers the version and the
// sample rate (mSampleRate, 0 for "unknown") and nothing else.

#include "vst/AEffect.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ZindraTest
{

struct GestureHost
{
    std::vector<std::string> mLog;

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                              float opt)
    {
        if (opcode == audioMasterVersion) return kVstVersion;
        auto* host = effect != nullptr ? static_cast<GestureHost*>(effect->user) : nullptr;
        if (host == nullptr) return 0;
        char line[64];
        switch (opcode)
        {
        case audioMasterGetSampleRate:
            return host->mSampleRate;
        case audioMasterAutomate:
            std::snprintf(line, sizeof(line), "auto %d %g", int(index), double(opt));
            break;
        case audioMasterBeginEdit:
            std::snprintf(line, sizeof(line), "begin %d", int(index));
            break;
        case audioMasterEndEdit:
            std::snprintf(line, sizeof(line), "end %d", int(index));
            break;
        default:
            return 0;
        }
        host->mLog.emplace_back(line);
        return 1;
    }

    VstIntPtr mSampleRate = 0;
};

} // namespace ZindraTest
