#include "vst/AudioEffect.h"

#include <cstdint>
#include <cstring>

namespace
{

// 'NoEf': the identity of an effect that never set its own.
constexpr VstInt32 kNoUniqueId = vstFourCC('N', 'o', 'E', 'f');
// 'NvEf': the answer the oldest hosts expect to effIdentify.
constexpr VstInt32 kIdentifyAnswer = vstFourCC('N', 'v', 'E', 'f');

// The record's entry points. Each finds the object behind the record; a record without one
// (never ours) is left alone.

VstIntPtr dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt)
{
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    if (effect == nullptr) return 0;
    VstIntPtr result = effect->dispatcher(opcode, index, value, ptr, opt);
    if (opcode == effClose)
    {
        // The host lets go of the record with this call: the effect ends here.
        delete effect;
        return 1;
    }
    return result;
}

// Accumulating processing is not offered by effects of this interface version; a host
// that still calls it gets its buffers back untouched.
void processAccumulating(AEffect*, float**, float**, VstInt32) {}

void processEffectReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
        effect->processReplacing(inputs, outputs, frames);
}

void processEffectDoubleReplacing(AEffect* e, double** inputs, double** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
        effect->processDoubleReplacing(inputs, outputs, frames);
}

void setEffectParameter(AEffect* e, VstInt32 index, float value)
{
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    if (effect != nullptr && index >= 0 && index < e->numParams) effect->setParameter(index, value);
}

float getEffectParameter(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    if (effect != nullptr && index >= 0 && index < e->numParams) return effect->getParameter(index);
    return 0.0f;
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback host, VstInt32 programs, VstInt32 params)
    : audioMaster(host), numPrograms(programs), numParams(params)
{
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulating;
    cEffect.setParameter = setEffectParameter;
    cEffect.getParameter = getEffectParameter;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = kNoUniqueId;
    cEffect.version = 1;
    cEffect.processReplacing = processEffectReplacing;
    cEffect.processDoubleReplacing = processEffectDoubleReplacing;
}

AudioEffect::~AudioEffect()
{
    delete editor;
}

AudioEffect* AudioEffect::fromAeffect(AEffect* effect)
{
    if (effect == nullptr || effect->magic != kEffectMagic) return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    if (audioMaster == nullptr) return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    // Texts go into host buffers; a host that passes none gets 0 instead of a crash. The
    // same holds for parameter indices outside the record's range.
    const bool validParam = index >= 0 && index < numParams;
    char* text = static_cast<char*>(ptr);

    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        // A number beyond 32 bits names no program: refused like -1, never
        // cut to its low bits.
        setProgram(value >= INT32_MIN && value <= INT32_MAX ? static_cast<VstInt32>(value) : -1);
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text != nullptr) setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text != nullptr) getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text != nullptr && validParam) getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text != nullptr && validParam) getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text != nullptr && validParam) getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        if (editor != nullptr && ptr != nullptr)
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        if (editor != nullptr) return editor->open(ptr) ? 1 : 0;
        return 0;
    case effEditClose:
        if (editor != nullptr) editor->close();
        return 0;
    case effEditIdle:
        if (editor != nullptr) editor->idle();
        return 0;
    case effIdentify:
        return kIdentifyAnswer;
    case effGetChunk:
        if (ptr != nullptr) return getChunk(static_cast<void**>(ptr), index != 0);
        return 0;
    case effSetChunk:
        if (ptr != nullptr && value >= 0 && value <= INT32_MAX)
            return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
        return 0;
    default:
        return 0;
    }
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setProgram(VstInt32 program)
{
    if (program >= 0 && program < numPrograms) curProgram = program;
}

void AudioEffect::canProcessReplacing(bool state)
{
    setFlag(effFlagsCanReplacing, state);
}

void AudioEffect::canDoubleReplacing(bool state)
{
    setFlag(effFlagsCanDoubleReplacing, state);
}

void AudioEffect::programsAreChunks(bool state)
{
    setFlag(effFlagsProgramChunks, state);
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    if (editor != newEditor)
        delete editor; // the effect owns its editor; a replaced one would be lost
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

VstInt32 AudioEffect::getMasterVersion()
{
    VstInt32 version = 1;
    if (audioMaster != nullptr)
    {
        version = static_cast<VstInt32>(callHost(audioMasterVersion));
        if (version == 0) // hosts from before the version query answer 0
            version = 1;
    }
    return version;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}
