/*
 * Loads a VST 2.4 effect, from a shared module or from an entry point linked into the program, and
 * drives it through the opcodes and function pointers of its AEffect record. Loading ends in
 * start(), which calls the entry, checks the record and stores this host in its resvd1 field, so
 * that hostCallback() can route the effect's questions to answer(). The rate and block size have
 * to be known before the entry runs, because the effect may ask for them there, and are sent as
 * settings by configure() afterwards. Audio and MIDI then go through between resume() and
 * suspend(), and unload() undoes it all in reverse.
 */
#include "tools/zindra/VstPluginHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace ZindraTool
{

namespace
{

// The host whose module is running its entry point right now. During the entry the effect
// asks questions (version, sample rate) before its record has reached us, so the callback
// cannot find its host through the record yet.
thread_local VstPluginHost* tLoading = nullptr;

// Text buffers handed to the effect: far larger than any name the interface allows, since
// effects do write past the nominal lengths.
constexpr size_t kTextBuffer = 512;

// answer() copies these two texts whole, terminator included, into a buffer the effect owns and
// whose size is not passed along, so they have to stay short.
const char* const kHostVendor = "Kovra";
const char* const kHostProduct = "zindra";
constexpr VstInt32 kHostVersion = 2800;

// What an offline file-processing host can do.
bool hostCan(const char* capability)
{
    // Matched by exact, case-sensitive spelling; a capability that is not in this list is answered
    // with 0.
    static const char* const kCan[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                       "offline",       "supplyIdle",       "startStopProcess"};
    for (const char* can : kCan)
        if (std::strcmp(capability, can) == 0) return true;
    return false;
}

// Capability questions hosts ask, in the interface's spelling.
const char* const kCapabilities[] = {"1in1out",
                                     "1in2out",
                                     "2in1out",
                                     "2in2out",
                                     "2in4out",
                                     "4in2out",
                                     "4in4out",
                                     "4in8out",
                                     "8in4out",
                                     "8in8out",
                                     "receiveVstEvents",
                                     "receiveVstMidiEvent",
                                     "receiveVstTimeInfo",
                                     "sendVstEvents",
                                     "sendVstMidiEvent",
                                     "sendVstTimeInfo",
                                     "offline",
                                     "midiProgramNames",
                                     "bypass",
                                     "plugAsChannelInsert",
                                     "plugAsSend",
                                     "mixDryWet",
                                     "noRealTime",
                                     "multipass",
                                     "metapass",
                                     "conformsToWindowRules",
                                     "hasCockosViewAsConfig"};

// The category number is the index into the table, so the order of the names matters and the bound
// 12 has to follow the table's length: 3 gives "analysis", while -1 and 12 both give "unknown".
const char* categoryName(VstInt32 category)
{
    static const char* const kNames[] = {"unknown",     "effect",      "synth", "analysis",
                                         "mastering",   "spatialiser", "room",  "surround",
                                         "restoration", "offline",     "shell", "generator"};
    return category >= 0 && category < 12 ? kNames[category] : "unknown";
}

// Reads the id as four characters, highest byte first, with '?' for bytes outside printable ASCII:
// 0x41420043 gives "AB?C".
std::string fourCharacters(VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // The unsigned cast keeps the shift free of sign extension for ids with the top bit set.
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// The record's head (count and reserved word) takes two pointer-sized slots.
constexpr size_t kHeadSlots = offsetof(VstEvents, events) / sizeof(VstIntPtr);
// The division above would round down if the event pointers did not start on a slot boundary, and
// sendMidi() would then size its list too small.
static_assert(offsetof(VstEvents, events) % sizeof(VstIntPtr) == 0);

} // namespace

// A host destroyed while its effect is still resumed goes through the same stop, close and release
// steps as an explicit unload().
VstPluginHost::~VstPluginHost()
{
    unload();
}

void VstPluginHost::unload()
{
    // The order matters: the effect is suspended before it is closed, and closed before its module
    // goes, since its dispatcher is code inside that module. Both pointers are cleared, so a
    // second call does nothing.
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

bool VstPluginHost::load(const std::string& path, double sampleRate, int blockSize,
                         std::string& error)
{
    // Set before the entry runs, so that an effect asking for the rate or block size while it is
    // being created already gets the right values; configure() then sends them to the finished
    // effect.
    setHostRate(sampleRate, blockSize);
    if (!load(path, error)) return false;
    configure(sampleRate, blockSize);
    return true;
}

bool VstPluginHost::load(const std::string& path, std::string& error)
{
    unload();
    // RTLD_NOW makes unresolved symbols fail here, with a reason to report, instead of at some
    // later call into the module. RTLD_LOCAL keeps the module's symbols from being used to resolve
    // those of modules loaded later.
    mModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mModule == nullptr)
    {
        // dlerror() clears its message when read, so it is called once and the result kept; it may
        // be null.
        const char* reason = dlerror();
        error = "cannot load plug-in " + path + ": " + (reason != nullptr ? reason : "unknown");
        return false;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(mModule, "VSTPluginMain"));
    // Older VST 2 modules export their entry as "main".
    if (entry == nullptr) entry = reinterpret_cast<VstPluginMainProc>(dlsym(mModule, "main"));
    if (entry == nullptr)
    {
        error = path + " is not a VST 2.4 plug-in (no entry point)";
        unload();
        return false;
    }
    return start(entry, path, error);
}

bool VstPluginHost::loadBuiltIn(VstPluginMainProc entry, const std::string& name,
                                std::string& error)
{
    // No module is opened on this path, so mModule stays null and a later unload() closes the
    // effect without a dlclose().
    unload();
    return start(entry, name, error);
}

bool VstPluginHost::start(VstPluginMainProc entry, const std::string& path, std::string& error)
{
    // Set only for the duration of the entry call; from then on callbacks find the host through
    // resvd1.
    tLoading = this;
    AEffect* created = entry(hostCallback);
    tLoading = nullptr;
    if (created == nullptr)
    {
        error = "plug-in " + path + " refused to start";
        // mEffect is still null here, so this only releases the module, if there is one.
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
    // Has to come before any dispatch: callbacks made from within effOpen or effClose find this
    // host through the field, as tLoading is already null again.
    mEffect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    // Both the pointer and the flag are required, because process() calls processReplacing without
    // checking it again.
    if (mEffect->processReplacing == nullptr || (mEffect->flags & effFlagsCanReplacing) == 0)
    {
        error = "plug-in " + path + " offers no replacing processing";
        unload();
        return false;
    }
    dispatch(effOpen);
    return true;
}

VstIntPtr VstPluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) const
{
    // Needs a loaded effect: mEffect is used unchecked here, and so in each method built on this
    // one.
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

void VstPluginHost::setHostRate(double sampleRate, VstInt32 blockSize)
{
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    mTime.sampleRate = sampleRate;
}

void VstPluginHost::configure(double sampleRate, VstInt32 blockSize)
{
    // The host's own values change first, so an effect that asks back while handling the two
    // opcodes below hears the same rate and block size it is being told.
    setHostRate(sampleRate, blockSize);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
}

bool VstPluginHost::resume(std::string&)
{
    resume();
    return true;
}

void VstPluginHost::resume()
{
    // Processing is switched on before it is started, and suspend() takes the same two steps back
    // in the opposite order.
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    mResumed = true;
    // Each resume starts the transport at sample 0 again; a caller that wants another position
    // sets it afterwards.
    mTime.samplePos = 0;
}

void VstPluginHost::suspend()
{
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    mResumed = false;
}

bool VstPluginHost::process(float** inputs, float** outputs, int frames)
{
    // processReplacing overwrites the outputs instead of adding to them, and returns nothing, so
    // no failure can be reported from here.
    mEffect->processReplacing(mEffect, inputs, outputs, frames);
    return true;
}

void VstPluginHost::sendMidi(const std::vector<MidiEvent>& events)
{
    // Sized in one go before any address is taken, since growing the vector later would move the
    // events the list points to. Both it and mEventList are members, so the records stay valid
    // after this call, until the next sendMidi().
    mMidi.assign(events.size(), VstMidiEvent{});
    for (size_t i = 0; i < events.size(); ++i)
    {
        VstMidiEvent& event = mMidi[i];
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.flags = kVstMidiEventIsRealtime;
        event.deltaFrames = events[i].frame;
        // At most three bytes are copied; those a shorter message lacks stay zero from the assign
        // above.
        for (int b = 0; b < events[i].size && b < 3; ++b)
            event.midiData[b] = static_cast<char>(events[i].data[b]);
    }
    // At least the two pointer slots the plain record declares.
    mEventList.assign(kHeadSlots + std::max<size_t>(mMidi.size(), 2), 0);
    // The list is built in pointer-sized slots because the declared record has room for two events
    // only. With a two-slot head, five events take 2 + 5 = 7 slots, and none still take 2 + 2 = 4.
    auto* list = reinterpret_cast<VstEvents*>(mEventList.data());
    list->numEvents = static_cast<VstInt32>(mMidi.size());
    for (size_t i = 0; i < mMidi.size(); ++i)
        list->events[i] = reinterpret_cast<VstEvent*>(&mMidi[i]);
    sendEvents(list);
}

void VstPluginHost::sendEvents(VstEvents* events)
{
    dispatch(effProcessEvents, 0, 0, events);
}

std::string VstPluginHost::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) const
{
    // Zeroed first, so an effect that ignores the opcode yields an empty text; the last byte is
    // forced to zero in case the effect filled the whole buffer.
    char buffer[kTextBuffer] = {};
    dispatch(opcode, index, value, buffer);
    buffer[kTextBuffer - 1] = 0;
    return buffer;
}

std::string VstPluginHost::effectName() const
{
    return text(effGetEffectName);
}

std::string VstPluginHost::vendorString() const
{
    return text(effGetVendorString);
}

std::string VstPluginHost::productString() const
{
    return text(effGetProductString);
}

VstInt32 VstPluginHost::vendorVersion() const
{
    return static_cast<VstInt32>(dispatch(effGetVendorVersion));
}

VstInt32 VstPluginHost::category() const
{
    return static_cast<VstInt32>(dispatch(effGetPlugCategory));
}

VstInt32 VstPluginHost::canDo(const char* capability) const
{
    return static_cast<VstInt32>(dispatch(effCanDo, 0, 0, const_cast<char*>(capability)));
}

std::vector<PluginHost::Fact> VstPluginHost::facts() const
{
    char id[32];
    std::snprintf(id, sizeof id, " (0x%08X)", static_cast<unsigned>(uniqueId()));
    const VstInt32 bits = flags();
    std::string processing = (bits & effFlagsCanReplacing) ? "32-bit" : "";
    if (bits & effFlagsCanDoubleReplacing) processing += ", 64-bit";
    return {
        {"effect", effectName()},
        {"vendor", vendorString()},
        {"product", productString()},
        {"version", std::to_string(vendorVersion())},
        {"unique id", fourCharacters(uniqueId()) + id},
        {"category", categoryName(category())},
        {"channels", std::to_string(numInputs()) + " in, " + std::to_string(numOutputs()) + " out"},
        {"processing", processing},
        {"editor", (bits & effFlagsHasEditor) ? "yes" : "no"},
        {"state", (bits & effFlagsProgramChunks) ? "chunks" : "parameter values"},
    };
}

std::vector<PluginHost::Fact> VstPluginHost::capabilities() const
{
    std::vector<Fact> answers;
    for (const char* capability : kCapabilities)
    {
        const VstInt32 answer = canDo(capability);
        // Positive means yes, with values other than 1 marked as special, negative means no, and 0
        // means the effect gave no answer either way.
        answers.push_back({capability, answer > 0   ? (answer == 1 ? "yes" : "yes (special)")
                                       : answer < 0 ? "no"
                                                    : "-"});
    }
    return answers;
}

std::string VstPluginHost::parameterName(VstInt32 index) const
{
    return text(effGetParamName, index);
}

std::string VstPluginHost::parameterLabel(int index) const
{
    return text(effGetParamLabel, index);
}

std::string VstPluginHost::parameterDisplay(int index) const
{
    return text(effGetParamDisplay, index);
}

bool VstPluginHost::parameterEnds(int index, std::string& low, std::string& high)
{
    // Every parameter is saved, not just this one, because moving one control to its ends may move
    // others with it. The effect really passes through both extremes while its displays are read.
    std::vector<float> saved;
    for (VstInt32 i = 0; i < numParams(); ++i)
        saved.push_back(parameter(i));
    setParameter(index, 0.0f);
    low = parameterDisplay(index);
    setParameter(index, 1.0f);
    high = parameterDisplay(index);
    for (VstInt32 i = 0; i < numParams(); ++i)
        setParameter(i, saved[size_t(i)]);
    return true;
}

float VstPluginHost::parameter(VstInt32 index) const
{
    return mEffect->getParameter(mEffect, index);
}

void VstPluginHost::setParameter(VstInt32 index, float value) const
{
    mEffect->setParameter(mEffect, index, value);
}

bool VstPluginHost::takesParameterText(int index) const
{
    // With a null text the opcode only asks whether the parameter accepts text, and changes
    // nothing.
    return dispatch(effString2Parameter, index, 0, nullptr) != 0;
}

bool VstPluginHost::setParameterText(int index, const std::string& value)
{
    std::string copy = value; // the interface passes a writable text
    return dispatch(effString2Parameter, index, 0, copy.data()) != 0;
}

std::string VstPluginHost::programName(int index) const
{
    // An empty result for any program but the current one stays empty: the fallback can only name
    // the current one, and switching programs just to read a name would change the effect's state.
    std::string name = text(effGetProgramNameIndexed, index);
    if (name.empty() && index == program())
        name = text(effGetProgramName); // effects that only name the current program
    return name;
}

int VstPluginHost::program() const
{
    return static_cast<int>(dispatch(effGetProgram));
}

void VstPluginHost::setProgram(int index)
{
    // The begin and end calls bracket the change, so the effect can treat what happens between
    // them as one program switch.
    dispatch(effBeginSetProgram);
    dispatch(effSetProgram, 0, index);
    dispatch(effEndSetProgram);
}

VstIntPtr VstPluginHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                      VstIntPtr value, void* ptr, float opt)
{
    // The record wins over tLoading, so an effect that is already running reaches its own host
    // even while another one loads on the same thread. With neither, only the version question
    // gets a real answer.
    VstPluginHost* host = tLoading;
    if (effect != nullptr && effect->resvd1 != 0)
        host = reinterpret_cast<VstPluginHost*>(effect->resvd1);
    if (host == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr VstPluginHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        // The answer is an integer, so a fractional rate is rounded; the exact value goes out
        // through effSetSampleRate and the time record.
        return static_cast<VstIntPtr>(std::lround(mSampleRate));
    case audioMasterGetBlockSize:
        return mBlockSize;
    case audioMasterWantMidi:
        return 1;
    case audioMasterIOChanged:
        return 1; // the latency and counts are read from the record when needed
    case audioMasterGetTime:
        // The effect receives a pointer to this host's own record, which the next request
        // rewrites. The flags tell it which fields to believe: a rolling transport, a fixed 120
        // beats per minute and 4/4 time. samplePos is not touched here.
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
