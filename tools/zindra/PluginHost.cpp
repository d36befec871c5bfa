/*
 * Drives one VST 2.4 effect and answers its questions. Calls go out through dispatch() or the
 * record's own function pointers; questions come back through the static hostCallback(), which
 * finds the PluginHost and passes them to answer(). The link back is the host's address in the
 * record's resvd1, with the thread-local tLoading standing in while the entry point runs. load()
 * and loadBuiltIn() share start(), and after them the order is configure(), resume(), then
 * setPosition(), sendEvents() and process() for a block, and suspend(). The sample rate, block
 * size and mTime are what both directions share.
 */
#include "tools/zindra/PluginHost.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <strings.h>

namespace ZindraTool
{

namespace
{

// The host whose module is running its entry point right now. During the entry the effect
// asks questions (version, sample rate) before its record has reached us, so the callback
// cannot find its host through the record yet.
thread_local PluginHost* tLoading = nullptr;

// Text buffers handed to the effect: far larger than any name the interface allows, since
// effects do write past the nominal lengths.
constexpr size_t kTextBuffer = 512;

// answer() copies this text into the effect's buffer without being told its size, so it has to
// stay short; the same goes for the product name.
const char* const kHostVendor = "Kovra";
const char* const kHostProduct = "zindra";
constexpr VstInt32 kHostVersion = 2800;

// What an offline file-processing host can do.
bool hostCan(const char* capability)
{
    // Compared exactly, case included; a capability missing here makes answer() return 0.
    static const char* const kCan[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                       "offline",       "supplyIdle",       "startStopProcess"};
    for (const char* can : kCan)
        if (std::strcmp(capability, can) == 0) return true;
    return false;
}

} // namespace

PluginHost::~PluginHost()
{
    unload();
}

void PluginHost::unload()
{
    // The order matters: suspend() and effClose run code that lives in the module, so dlclose()
    // has to come last. Each pointer is cleared once released, which lets load(), start() and the
    // destructor call this in whatever state the host is in, including empty.
    if (mEffect != nullptr)
    {
        if (mResumed) suspend();
        dispatch(effClose); // the effect deletes itself
        mEffect = nullptr;
    }
    if (mModule != nullptr)
    {
        dlclose(mModule);
        mModule = nullptr;
    }
}

bool PluginHost::load(const std::string& path, std::string& error)
{
    // A host can be reused: the previous effect goes first, so a failed load leaves the host empty
    // rather than with the old effect.
    unload();
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of in the middle of
    // processing; RTLD_LOCAL keeps the module's symbols from resolving those of modules loaded
    // later.
    mModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mModule == nullptr)
    {
        // dlerror() clears its message when read, so it is called once and the result kept.
        const char* reason = dlerror();
        error = "cannot load plug-in " + path + ": " + (reason != nullptr ? reason : "unknown");
        return false;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(mModule, "VSTPluginMain"));
    if (entry == nullptr) entry = reinterpret_cast<VstPluginMainProc>(dlsym(mModule, "main"));
    if (entry == nullptr)
    {
        error = path + " is not a VST 2.4 plug-in (no entry point)";
        unload();
        return false;
    }
    return start(entry, path, error);
}

bool PluginHost::loadBuiltIn(VstPluginMainProc entry, const std::string& name, std::string& error)
{
    // mModule stays null on this path, so unload() closes the effect but has no library to
    // release.
    unload();
    return start(entry, name, error);
}

bool PluginHost::start(VstPluginMainProc entry, const std::string& path, std::string& error)
{
    // Set only around the entry call. Questions asked in that time are answered from mSampleRate
    // and mBlockSize, which is why setHostRate() belongs before loading.
    tLoading = this;
    AEffect* created = entry(hostCallback);
    tLoading = nullptr;
    if (created == nullptr)
    {
        error = "plug-in " + path + " refused to start";
        unload();
        return false;
    }
    if (created->magic != kEffectMagic || created->dispatcher == nullptr)
    {
        // Not a record we can talk to; we cannot even close it.
        error = path + " returned no valid VST 2.4 effect";
        if (mModule != nullptr) dlclose(mModule);
        mModule = nullptr;
        return false;
    }
    mEffect = created;
    // Has to precede any dispatch: tLoading is already null again, so a callback made during
    // effOpen or effClose can reach this host only through resvd1.
    mEffect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    if (mEffect->processReplacing == nullptr || (mEffect->flags & effFlagsCanReplacing) == 0)
    {
        error = "plug-in " + path + " offers no replacing processing";
        unload();
        return false;
    }
    dispatch(effOpen);
    return true;
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) const
{
    // There is no null check here or in the other calls that go through mEffect, so they need a
    // successful load first.
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

void PluginHost::setHostRate(double sampleRate, VstInt32 blockSize)
{
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    mTime.sampleRate = sampleRate;
}

void PluginHost::configure(double sampleRate, VstInt32 blockSize)
{
    // The host's own values change first, so an effect that asks back while handling either
    // message below already gets the new ones.
    setHostRate(sampleRate, blockSize);
    // The rate travels in the float argument, the block size in the integer value.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
}

void PluginHost::resume()
{
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    mResumed = true;
    // The position restarts here, so a setPosition() made before resume() is lost.
    mTime.samplePos = 0;
}

void PluginHost::suspend()
{
    // Mirrors resume(): processing stops before the effect is switched off.
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    mResumed = false;
}

void PluginHost::process(float** inputs, float** outputs, VstInt32 frames)
{
    mEffect->processReplacing(mEffect, inputs, outputs, frames);
}

void PluginHost::sendEvents(VstEvents* events)
{
    dispatch(effProcessEvents, 0, 0, events);
}

std::string PluginHost::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) const
{
    // Zeroed so that an effect which ignores the opcode yields an empty string; the terminator
    // forced into the last byte caps a text at 511 characters.
    char buffer[kTextBuffer] = {};
    dispatch(opcode, index, value, buffer);
    buffer[kTextBuffer - 1] = 0;
    return buffer;
}

std::string PluginHost::effectName() const
{
    return text(effGetEffectName);
}

std::string PluginHost::vendorString() const
{
    return text(effGetVendorString);
}

std::string PluginHost::productString() const
{
    return text(effGetProductString);
}

VstInt32 PluginHost::vendorVersion() const
{
    return static_cast<VstInt32>(dispatch(effGetVendorVersion));
}

VstInt32 PluginHost::category() const
{
    return static_cast<VstInt32>(dispatch(effGetPlugCategory));
}

VstInt32 PluginHost::canDo(const char* capability) const
{
    return static_cast<VstInt32>(dispatch(effCanDo, 0, 0, const_cast<char*>(capability)));
}

std::string PluginHost::parameterName(VstInt32 index) const
{
    return text(effGetParamName, index);
}

std::string PluginHost::parameterLabel(VstInt32 index) const
{
    return text(effGetParamLabel, index);
}

std::string PluginHost::parameterDisplay(VstInt32 index) const
{
    return text(effGetParamDisplay, index);
}

float PluginHost::parameter(VstInt32 index) const
{
    return mEffect->getParameter(mEffect, index);
}

void PluginHost::setParameter(VstInt32 index, float value) const
{
    mEffect->setParameter(mEffect, index, value);
}

bool PluginHost::takesParameterText(VstInt32 index) const
{
    // A null text only asks whether conversion is supported; no value is passed.
    return dispatch(effString2Parameter, index, 0, nullptr) != 0;
}

bool PluginHost::setParameterText(VstInt32 index, const std::string& value) const
{
    std::string copy = value; // the interface passes a writable text
    return dispatch(effString2Parameter, index, 0, copy.data()) != 0;
}

VstInt32 PluginHost::findParameter(const std::string& name) const
{
    // Asks the effect for its names one by one on each call; with duplicate names the lowest index
    // wins.
    for (VstInt32 i = 0; i < numParams(); ++i)
        if (strcasecmp(parameterName(i).c_str(), name.c_str()) == 0) return i;
    return -1;
}

std::string PluginHost::programName(VstInt32 index) const
{
    std::string name = text(effGetProgramNameIndexed, index);
    // effGetProgramName takes no index and describes the current program only, so other unnamed
    // programs stay empty.
    if (name.empty() && index == program())
        name = text(effGetProgramName); // effects that only name the current program
    return name;
}

VstInt32 PluginHost::program() const
{
    return static_cast<VstInt32>(dispatch(effGetProgram));
}

void PluginHost::setProgram(VstInt32 index) const
{
    // The begin and end messages bracket the switch so the effect can treat it as a single change.
    dispatch(effBeginSetProgram);
    dispatch(effSetProgram, 0, index);
    dispatch(effEndSetProgram);
}

VstInt32 PluginHost::findProgram(const std::string& name) const
{
    // The exact pass runs over all programs first, so a match in case beats an earlier one
    // without: with "lead" at 0 and "Lead" at 1, "Lead" gives 1 and "LEAD" gives 0.
    for (VstInt32 i = 0; i < numPrograms(); ++i)
        if (programName(i) == name) return i;
    for (VstInt32 i = 0; i < numPrograms(); ++i)
        if (strcasecmp(programName(i).c_str(), name.c_str()) == 0) return i;
    return -1;
}

VstIntPtr PluginHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr value, void* ptr, float opt)
{
    // The record's own link wins over tLoading once it is set. The effect may pass a null record
    // while it is still being built.
    PluginHost* host = tLoading;
    if (effect != nullptr && effect->resvd1 != 0)
        host = reinterpret_cast<PluginHost*>(effect->resvd1);
    // With no host to ask, the version is still answered, since effects commonly check it before
    // anything else.
    if (host == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr PluginHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        // The reply is an integer, so a fractional rate is rounded: 47999.6 is reported as 48000.
        return static_cast<VstIntPtr>(std::lround(mSampleRate));
    case audioMasterGetBlockSize:
        return mBlockSize;
    case audioMasterWantMidi:
        return 1;
    case audioMasterIOChanged:
        return 1; // the latency and counts are read from the record when needed
    case audioMasterGetTime:
        // Only samplePos comes from outside, through setPosition(); tempo and metre are fixed at
        // 120 and 4/4. The flags name the fields that hold valid values, so a newly filled field
        // needs its flag too. The effect receives a pointer to this member, which the next request
        // rewrites.
        mTime.sampleRate = mSampleRate;
        mTime.tempo = 120.0;
        mTime.timeSigNumerator = 4;
        mTime.timeSigDenominator = 4;
        mTime.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
        return reinterpret_cast<VstIntPtr>(&mTime);
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelOffline;
    case audioMasterGetAutomationState:
        return kVstAutomationOff;
    case audioMasterGetVendorString:
        if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), kHostVendor);
        return 1;
    case audioMasterGetProductString:
        if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), kHostProduct);
        return 1;
    case audioMasterGetVendorVersion:
        return kHostVersion;
    case audioMasterCanDo:
        return ptr != nullptr && hostCan(static_cast<const char*>(ptr)) ? 1 : 0;
    case audioMasterGetLanguage:
        return 1; // English
    default:
        // Automation reports, edit gestures, display updates, idle requests: nothing to do
        // for a host without a user interface.
        return 0;
    }
}

} // namespace ZindraTool
