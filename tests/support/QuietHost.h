#pragma once
// A host callback that answers only what an effect asks while it is made
// and run: the VST version, the sample rate and the block size. Every other
// request gets 0. The numbers are template arguments, so one test may pass
// &quietHost<48000, 256> and another the defaults.

#include "vst/AEffect.h"

namespace ZindraTest
{

template <int kSampleRate = 44100, int kBlockSize = 512>
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return kSampleRate;
    case audioMasterGetBlockSize:
        return kBlockSize;
    default:
        return 0;
    }
}

} // namespace ZindraTest
