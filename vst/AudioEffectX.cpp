/*
 * Answers the extended host opcodes by unpacking each call's arguments into a typed virtual method
 * and turning the result back into a number; an opcode not listed here falls through to the base
 * dispatcher. In the other direction, small wrappers send questions and notices to the host
 * through callHost, which answers 0 without a host callback. The synth flag in the shared record
 * links several parts: it decides the plug-in category and whether resuming asks for MIDI. The
 * last group allocates, frees and copies speaker arrangements, whose memory belongs to whoever
 * holds the pointer.
 */
#include "vst/AudioEffectX.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// Bytes of an arrangement record with room for `channels` speakers (never fewer than the
// eight the record declares, so that every reader of the plain record stays inside it).
size_t arrangementBytes(VstInt32 channels)
{
    const VstInt32 slots =
        channels > kVstSpeakerRecordChannels ? channels : kVstSpeakerRecordChannels;
    // The size is counted from the start of the speaker array, so 2 channels still give 8 slots
    // and 12 channels give 12. Widening to size_t first keeps the product out of 32-bit
    // arithmetic.
    return offsetof(VstSpeakerArrangement, speakers) +
           static_cast<size_t>(slots) * sizeof(VstSpeakerProperties);
}

// The most channels an arrangement may announce: far beyond any real speaker layout, small
// enough that a nonsense count from a host cannot ask for gigabytes.
constexpr VstInt32 kMaxArrangementChannels = 1024;

} // namespace

AudioEffectX::AudioEffectX(audioMasterCallback host, VstInt32 programs, VstInt32 params)
    : AudioEffect(host, programs, params)
{
}

AudioEffectX::~AudioEffectX() = default;

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    // With 4 parameters, indices 0 to 3 pass; -1 and 4 are answered 0 without reaching the
    // parameter methods.
    const bool validParam = index >= 0 && index < numParams;
    char* text = static_cast<char*>(ptr);

    switch (opcode)
    {
    case effProcessEvents:
        if (ptr != nullptr) return processEvents(static_cast<VstEvents*>(ptr));
        return 0;
    case effCanBeAutomated:
        return validParam && canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        // A null text is allowed: it asks whether text entry works.
        return validParam && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
        // Here index is the program and value the category, so the two swap places in the call
        // below. Only the program number is checked; the category goes through as given.
        if (text != nullptr && index >= 0 && index < numPrograms)
            return getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
        return 0;
    case effGetInputProperties:
        if (ptr != nullptr)
            return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        return 0;
    case effGetOutputProperties:
        if (ptr != nullptr)
            return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        return 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        // The input arrangement travels as an integer in value, which is pointer-sized. Neither
        // pointer is checked here, so an override must cope with null for both.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
        if (value != 0 && ptr != nullptr)
            return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                         static_cast<VstSpeakerArrangement**>(ptr))
                       ? 1
                       : 0;
        return 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        if (text != nullptr) return getEffectName(text) ? 1 : 0;
        return 0;
    case effGetVendorString:
        if (text != nullptr) return getVendorString(text) ? 1 : 0;
        return 0;
    case effGetProductString:
        if (text != nullptr) return getProductString(text) ? 1 : 0;
        return 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // The answer is passed on as a number, not folded to 0 or 1, because -1 (no) and 0 (don't
        // know) mean different things to the host.
        if (text != nullptr) return canDo(text);
        return 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        if (ptr != nullptr && validParam)
            return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
        return 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor != nullptr)
        {
            // index: the character, value: the virtual key, opt: the modifier bits.
            VstKeyCode key{};
            key.character = index;
            // Only the low byte of the virtual key is kept.
            key.virt = static_cast<unsigned char>(value);
            key.modifier = static_cast<unsigned char>(opt);
            const bool used =
                opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            return used ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode:
        if (editor != nullptr) return editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
        return 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effShellGetNextPlugin:
        if (text != nullptr) return getNextShellPlugin(text);
        return 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetTotalSampleToProcess:
        // The host tells how many samples an offline pass covers; the effect takes it.
        return value;
    case effSetPanLaw:
        return setPanLaw(static_cast<VstInt32>(value), opt) ? 1 : 0;
    case effBeginLoadBank:
        if (ptr != nullptr) return beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr));
        return 0;
    case effBeginLoadProgram:
        if (ptr != nullptr) return beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr));
        return 0;
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        // The core opcodes, such as open, close, programs and chunks, are handled there. An
        // override of this dispatcher needs the same kind of fallback or those calls go
        // unanswered.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

void AudioEffectX::resume()
{
    // The request is repeated at every resume. An effect that overrides resume must call this one,
    // or ask by itself, to keep the request; a canDo answer of -1 or 0 does not count.
    if ((cEffect.flags & effFlagsIsSynth) != 0 || canDo("receiveVstMidiEvent") == 1) wantEvents(1);
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** pluginInput,
                                         VstSpeakerArrangement** pluginOutput)
{
    // Both host pointers are cleared before refusing, so the host cannot pick up a stale address.
    if (pluginInput != nullptr) *pluginInput = nullptr;
    if (pluginOutput != nullptr) *pluginOutput = nullptr;
    return false;
}

VstInt32 AudioEffectX::getPlugCategory()
{
    return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::ioChanged()
{
    // The host receives the record with this call, so changed channel counts or latency must be
    // stored in it beforehand.
    return callHost(audioMasterIOChanged) != 0;
}

double AudioEffectX::updateSampleRate()
{
    const VstIntPtr rate = callHost(audioMasterGetSampleRate);
    // An answer of 0 or less keeps the previous rate. The field is written directly, so an
    // override of setSampleRate is not told of the change.
    if (rate > 0) sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    const VstIntPtr size = callHost(audioMasterGetBlockSize);
    // The upper bound keeps the cast from wrapping: 4294967297 would otherwise become a block size
    // of 1.
    if (size > 0 && size <= INT32_MAX) blockSize = static_cast<VstInt32>(size);
    return blockSize;
}

VstInt32 AudioEffectX::getInputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}

VstInt32 AudioEffectX::getOutputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The wanted-information flags go in value, and the result is an address in integer form. It
    // is null when the host answers 0, so callers must check it before reading.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState()
{
    return static_cast<VstInt32>(callHost(audioMasterGetAutomationState));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as accepted, unlike the other yes-or-no wrappers, which
    // take any nonzero value.
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::canHostDo(const char* text)
{
    return callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)) != 0;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    if (text == nullptr) return false;
    // Ending the text first leaves an empty string if the host writes nothing. The buffer must
    // hold kVstMaxVendorStrLen characters.
    text[0] = 0;
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    if (text == nullptr) return false;
    text[0] = 0;
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg,
                                           float floatArg)
{
    return callHost(audioMasterVendorSpecific, lArg1, lArg2, ptrArg, floatArg);
}

VstInt32 AudioEffectX::getHostLanguage()
{
    return static_cast<VstInt32>(callHost(audioMasterGetLanguage));
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    // Width travels in index and height in value.
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

void AudioEffectX::wantEvents(VstInt32 filter)
{
    callHost(audioMasterWantMidi, 0, filter);
}

void AudioEffectX::isSynth(bool state)
{
    // Set this before the host first resumes the effect, since resume and getPlugCategory read the
    // flag.
    setFlag(effFlagsIsSynth, state);
}

void AudioEffectX::noTail(bool state)
{
    setFlag(effFlagsNoSoundInStop, state);
}

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels)
{
    // The pointer must hold null or an earlier allocation from here, because the old block is
    // freed on success. Zero channels is valid; -1 and 1025 are refused.
    if (arrangement == nullptr || channels < 0 || channels > kMaxArrangementChannels) return false;
    // Zeroed memory leaves every speaker name an empty string. The block must be released with
    // free, as deallocateArrangement does.
    void* bytes = std::calloc(1, arrangementBytes(channels));
    if (bytes == nullptr) return false; // the previous arrangement stays in place
    auto* created = static_cast<VstSpeakerArrangement*>(bytes);
    created->numChannels = channels;
    switch (channels)
    {
    case 0:
        created->type = kSpeakerArrEmpty;
        break;
    case 1:
        created->type = kSpeakerArrMono;
        break;
    case 2:
        created->type = kSpeakerArrStereo;
        break;
    default:
        created->type = kSpeakerArrUserDefined;
        break;
    }
    // The speakers run on past the declared eight in a longer allocation.
    VstSpeakerProperties* speakers = created->speakers;
    // This count must match arrangementBytes, or the loop would write past the block. Unused slots
    // are marked too: 2 channels still fill 8.
    const VstInt32 slots =
        channels > kVstSpeakerRecordChannels ? channels : kVstSpeakerRecordChannels;
    for (VstInt32 i = 0; i < slots; ++i)
        speakers[i].type = kSpeakerUndefined;
    // The old arrangement is freed only once the new one is complete, so a failure above loses
    // nothing.
    deallocateArrangement(arrangement);
    *arrangement = created;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement)
{
    if (arrangement == nullptr) return false;
    // Freeing null does nothing, and clearing the pointer afterwards makes a second call harmless.
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, const VstSpeakerProperties* from)
{
    if (to == nullptr || from == nullptr) return false;
    std::memcpy(to, from, sizeof(VstSpeakerProperties));
    // The source name may fill its array without a terminator, so the last character is forced to
    // zero.
    to->name[kVstMaxNameLen - 1] = 0;
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from)
{
    if (to == nullptr || from == nullptr) return false;
    // Without this test, allocating would free the very record that is about to be read.
    if (*to == from) return true;
    // A refused channel count or failed allocation leaves the target as it was. The type chosen
    // from the count is then replaced by the source's own.
    if (!allocateArrangement(to, from->numChannels)) return false;
    (*to)->type = from->type;
    // The source is read only within its declared speakers, as it may be no longer than the plain
    // record. With 12 channels, 8 are copied and the last 4 stay undefined.
    const VstInt32 readable = from->numChannels < kVstSpeakerRecordChannels
                                  ? from->numChannels
                                  : kVstSpeakerRecordChannels;
    for (VstInt32 i = 0; i < readable; ++i)
        copySpeaker(&(*to)->speakers[i], &from->speakers[i]);
    return true;
}
