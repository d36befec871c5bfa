// The VST 2.4 plug-in record and its numbers: the AEffect record a host receives from the
// entry point, the dispatcher opcodes a host sends to an effect, the callback opcodes an
// effect sends to its host, and the effect flags.
//
// Every number and every field position here is part of a binary contract with hosts that
// were compiled elsewhere, so nothing may be renumbered or reordered. The static_asserts at
// the end pin the record layout for 64-bit Linux.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t VstInt32;
typedef int16_t VstInt16;
typedef intptr_t VstIntPtr;

struct AEffect;

// The host callback: (effect, opcode, index, value, ptr, opt) -> result.
typedef VstIntPtr (*audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (*AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt);
typedef void (*AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                   VstInt32 sampleFrames);
typedef void (*AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                         VstInt32 sampleFrames);
typedef void (*AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float (*AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// The module's entry point, exported as "VSTPluginMain" (older modules also as "main").
typedef AEffect* (*VstPluginMainProc)(audioMasterCallback audioMaster);

// Four characters packed big-end first, the way the interface spells its tags.
constexpr VstInt32 vstFourCC(char a, char b, char c, char d)
{
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

// 'VstP': the first field of every effect record.
constexpr VstInt32 kEffectMagic = vstFourCC('V', 's', 't', 'P');

// The interface version an effect built on this layer reports (2.4).
constexpr VstInt32 kVstVersion = 2400;

struct AEffect
{
    VstInt32 magic;                                  // kEffectMagic
    AEffectDispatcherProc dispatcher;                // host -> effect opcodes
    AEffectProcessProc process;                      // accumulating processing (deprecated)
    AEffectSetParameterProc setParameter;            // normalised value of a parameter
    AEffectGetParameterProc getParameter;            //
    VstInt32 numPrograms;                            //
    VstInt32 numParams;                              //
    VstInt32 numInputs;                              // audio inputs
    VstInt32 numOutputs;                             // audio outputs
    VstInt32 flags;                                  // VstAEffectFlags
    VstIntPtr resvd1;                                // reserved for the host, zero
    VstIntPtr resvd2;                                // reserved for the host, zero
    VstInt32 initialDelay;                           // latency in samples
    VstInt32 realQualities;                          // unused, zero
    VstInt32 offQualities;                           // unused, zero
    float ioRatio;                                   // unused, one
    void* object;                                    // the effect object behind the record
    void* user;                                      // free for the host
    VstInt32 uniqueID;                               // registered four-character identity
    VstInt32 version;                                // the effect's own version
    AEffectProcessProc processReplacing;             // 32-bit processing
    AEffectProcessDoubleProc processDoubleReplacing; // 64-bit processing
    char future[56];                                 // reserved, zero
};

// Dispatcher opcodes, host -> effect. Deprecated opcodes keep their numbers so that the
// later ones stay in place.
enum AEffectOpcodes : VstInt32
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,      // value: program
    effGetProgram = 3,      // result: program
    effSetProgramName = 4,  // ptr: name
    effGetProgramName = 5,  // ptr: buffer for the name
    effGetParamLabel = 6,   // index, ptr: buffer for the unit
    effGetParamDisplay = 7, // index, ptr: buffer for the value text
    effGetParamName = 8,    // index, ptr: buffer for the name
    effGetVu = 9,           // deprecated
    effSetSampleRate = 10,  // opt: sample rate
    effSetBlockSize = 11,   // value: largest block
    effMainsChanged = 12,   // value: 0 = suspend, 1 = resume
    effEditGetRect = 13,    // ptr: ERect** to fill
    effEditOpen = 14,       // ptr: the host's parent window
    effEditClose = 15,
    effEditDraw = 16,  // deprecated
    effEditMouse = 17, // deprecated
    effEditKey = 18,   // deprecated
    effEditIdle = 19,
    effEditTop = 20,   // deprecated
    effEditSleep = 21, // deprecated
    effIdentify = 22,  // deprecated
    effGetChunk = 23,  // index: 1 = one program, 0 = bank; ptr: void** to fill
    effSetChunk = 24,  // index as above; value: byte size; ptr: data

    // Extensions of interface version 2.0 and later.
    effProcessEvents = 25,           // ptr: VstEvents*
    effCanBeAutomated = 26,          // index
    effString2Parameter = 27,        // index, ptr: text (null asks whether text entry works)
    effGetNumProgramCategories = 28, // deprecated
    effGetProgramNameIndexed = 29,   // index: program, value: category, ptr: buffer
    effCopyProgram = 30,             // deprecated
    effConnectInput = 31,            // deprecated
    effConnectOutput = 32,           // deprecated
    effGetInputProperties = 33,      // index, ptr: VstPinProperties*
    effGetOutputProperties = 34,     // index, ptr: VstPinProperties*
    effGetPlugCategory = 35,         // result: VstPlugCategory
    effGetCurrentPosition = 36,      // deprecated
    effGetDestinationBuffer = 37,    // deprecated
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,     // value: input VstSpeakerArrangement*, ptr: output
    effSetBlockSizeAndSampleRate = 43, // deprecated
    effSetBypass = 44,                 // value: 1 = bypassed
    effGetEffectName = 45,             // ptr: buffer of kVstMaxEffectNameLen
    effGetErrorText = 46,              // deprecated
    effGetVendorString = 47,           // ptr: buffer of kVstMaxVendorStrLen
    effGetProductString = 48,          // ptr: buffer of kVstMaxProductStrLen
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,                  // ptr: capability text; result 1 yes, -1 no, 0 don't know
    effGetTailSize = 52,            // result: samples of tail
    effIdle = 53,                   // deprecated
    effGetIcon = 54,                // deprecated
    effSetViewPosition = 55,        // deprecated
    effGetParameterProperties = 56, // index, ptr: VstParameterProperties*
    effKeysRequired = 57,           // deprecated
    effGetVstVersion = 58,

    // Extensions of interface version 2.1.
    effEditKeyDown = 59, // index: character, value: virtual key, opt: modifiers
    effEditKeyUp = 60,
    effSetEditKnobMode = 61, // value: knob mode
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,

    // Extensions of interface version 2.3.
    effGetSpeakerArrangement = 69, // value: VstSpeakerArrangement** input, ptr: ** output
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,    // ptr: VstPatchChunkInfo*
    effBeginLoadProgram = 76, // ptr: VstPatchChunkInfo*

    // Extensions of interface version 2.4.
    effSetProcessPrecision = 77, // value: VstProcessPrecision
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Host callback opcodes, effect -> host.
enum AudioMasterOpcodes : VstInt32
{
    audioMasterAutomate = 0, // index: parameter, opt: normalised value
    audioMasterVersion = 1,  // result: host's interface version, 0 = too old
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4, // deprecated
    // 5 was never assigned.
    audioMasterWantMidi = 6,      // deprecated but still sent: value 1 asks for MIDI events
    audioMasterGetTime = 7,       // value: VstTimeInfoFlags wanted; result: VstTimeInfo*
    audioMasterProcessEvents = 8, // ptr: VstEvents* for the host
    audioMasterSetTime = 9,       // deprecated
    audioMasterTempoAt = 10,      // deprecated
    audioMasterGetNumAutomatableParameters = 11, // deprecated
    audioMasterGetParameterQuantization = 12,    // deprecated
    audioMasterIOChanged = 13,                   // channel counts or latency changed
    audioMasterNeedIdle = 14,                    // deprecated
    audioMasterSizeWindow = 15,                  // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,         // deprecated
    audioMasterGetNextPlug = 21,             // deprecated
    audioMasterWillReplaceOrAccumulate = 22, // deprecated
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,         // deprecated
    audioMasterGetOutputSpeakerArrangement = 31, // deprecated
    audioMasterGetVendorString = 32,             // ptr: buffer of kVstMaxVendorStrLen
    audioMasterGetProductString = 33,            // ptr: buffer of kVstMaxProductStrLen
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36, // deprecated
    audioMasterCanDo = 37,   // ptr: capability text
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,  // deprecated
    audioMasterCloseWindow = 40, // deprecated
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43, // index: parameter
    audioMasterEndEdit = 44,   // index: parameter
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,                   // deprecated
    audioMasterGetChunkFile = 48,               // deprecated
    audioMasterGetInputSpeakerArrangement = 49, // deprecated
};

// Bits of AEffect::flags.
enum VstAEffectFlags : VstInt32
{
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1, // deprecated
    effFlagsHasVu = 1 << 2,   // deprecated
    effFlagsCanMono = 1 << 3, // deprecated
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,   // deprecated
    effFlagsExtHasBuffer = 1 << 11, // deprecated
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Sizes of the text buffers hosts pass, terminator included where the host expects one.
enum VstStringLengths : VstInt32
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100,
};

#if defined(__x86_64__) || defined(__aarch64__)
static_assert(sizeof(void*) == 8);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64); // four bytes of padding after flags
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);
#endif
static_assert(kEffectMagic == 0x56737450);
