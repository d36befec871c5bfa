/*
 * Runs one instance of the plug-in behind CLAP's C records, whose functions turn the host's
 * pointer into the object and forward the call. The host's view of each parameter lives in the
 * atomic mValues; mEngineValues is the processing side's copy, with modulation added and paired
 * limits put in order, and it reaches the engine as one settings post. Editor edits and state
 * loads write mValues and raise mMainGeneration, which process and flush compare to notice them;
 * edits also travel through a queue to become host events. init must come before activate, and
 * process needs an active plug-in.
 */
#include "clap/ZindraClapPlugin.h"

#include "clap/ZindraClapGui.h"
#include "core/ZindraProduct.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

namespace Kovra::Clap
{

namespace
{

// CLAP reads a feature list up to its null entry, so the null must stay last.
const char* const kStereoFeatures[] = {kFeatureAudioEffect, kFeaturePitchCorrection, kFeatureStereo,
                                       nullptr};
const char* const kMonoFeatures[] = {kFeatureAudioEffect, kFeaturePitchCorrection, kFeatureMono,
                                     nullptr};

} // namespace

// A const at namespace scope is local to its source file unless declared extern first; without
// these two lines the entry file could not link to the descriptors.
extern const PluginDescriptor kStereoDescriptor;
extern const PluginDescriptor kMonoDescriptor;

const PluginDescriptor kStereoDescriptor = {
    kVersion,
    kStereoId,
    ZindraProduct::kName,
    ZindraProduct::kVendor,
    ZindraProduct::kUrl,
    "",
    "",
    ZindraProduct::kFullVersion,
    "Pitch correction: the voice pulled to the notes of a scale or the MIDI notes held",
    kStereoFeatures};
const PluginDescriptor kMonoDescriptor = {kVersion,
                                          kMonoId,
                                          "Zindra Mono",
                                          ZindraProduct::kVendor,
                                          ZindraProduct::kUrl,
                                          "",
                                          "",
                                          ZindraProduct::kFullVersion,
                                          "Pitch correction, one channel in and out",
                                          kMonoFeatures};

// ---- The edit queue ------------------------------------------------------------

bool GuiEditQueue::push(const GuiEdit& edit)
{
    // A ring for one pushing and one popping thread at a time. The counters run on and are reduced
    // only when a slot is addressed, so tail - head is the number of waiting edits even after they
    // wrap; for the slots to stay in sequence across the wrap, kSize must divide 2^32. A full
    // queue refuses the edit.
    const uint32_t tail = mTail.load(std::memory_order_relaxed);
    if (tail - mHead.load(std::memory_order_acquire) >= kSize) return false;
    mSlots[tail % kSize] = edit;
    // The slot is written before the release store, so a reader that sees the new tail also sees
    // the whole edit.
    mTail.store(tail + 1, std::memory_order_release);
    return true;
}

bool GuiEditQueue::pop(GuiEdit& edit)
{
    const uint32_t head = mHead.load(std::memory_order_relaxed);
    if (head == mTail.load(std::memory_order_acquire)) return false;
    edit = mSlots[head % kSize];
    // Moving the head hands the slot back to the pusher, so the edit has to be copied out before
    // this.
    mHead.store(head + 1, std::memory_order_release);
    return true;
}

// ---- The C entries of the plug-in record ---------------------------------------------

namespace
{

// The functions below go through this, so a null or foreign record gives a refusal, a zero or no
// action instead of a call on a bad pointer.
ZindraClapPlugin* self(const Plugin* plugin)
{
    return ZindraClapPlugin::from(plugin);
}

bool pluginInit(const Plugin* p)
{
    auto* s = self(p);
    return s != nullptr && s->init();
}
void pluginDestroy(const Plugin* p)
{
    // For a record that is not ours, self gives null and the delete does nothing.
    delete self(p);
}
bool pluginActivate(const Plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
{
    auto* s = self(p);
    return s != nullptr && s->activate(rate, minFrames, maxFrames);
}
void pluginDeactivate(const Plugin* p)
{
    if (auto* s = self(p)) s->deactivate();
}
bool pluginStart(const Plugin* p)
{
    auto* s = self(p);
    return s != nullptr && s->startProcessing();
}
void pluginStop(const Plugin* p)
{
    if (auto* s = self(p)) s->stopProcessing();
}
void pluginReset(const Plugin* p)
{
    if (auto* s = self(p)) s->reset();
}
ProcessStatus pluginProcess(const Plugin* p, const Process* process)
{
    auto* s = self(p);
    return s != nullptr ? s->process(process) : kProcessError;
}
const void* pluginExtension(const Plugin* p, const char* id)
{
    auto* s = self(p);
    return s != nullptr ? s->extension(id) : nullptr;
}
void pluginOnMainThread(const Plugin* p)
{
    if (auto* s = self(p)) s->onMainThread();
}

// audio-ports
uint32_t audioPortCount(const Plugin* p, bool)
{
    // The same answer for both directions: one input port and one output port.
    return self(p) != nullptr ? 1 : 0;
}
bool audioPortGet(const Plugin* p, uint32_t index, bool isInput, AudioPortInfo* info)
{
    auto* s = self(p);
    if (s == nullptr || info == nullptr || index != 0) return false;
    // Zeroed first, so that fields not set below do not carry the host's old bytes.
    std::memset(info, 0, sizeof *info);
    // Ids are 0 for the input and 1 for the output; in_place_pair below names the opposite port by
    // these numbers, so the two lines must change together.
    info->id = isInput ? 0 : 1;
    std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Voice in" : "Corrected voice");
    info->flags = kAudioPortIsMain;
    info->channel_count = uint32_t(s->channels());
    info->port_type = s->channels() == 2 ? kPortStereo : kPortMono;
    // The corrected voice may replace the input in place.
    info->in_place_pair = isInput ? 1 : 0;
    return true;
}
const PluginAudioPorts kAudioPorts = {audioPortCount, audioPortGet};

// note-ports
uint32_t notePortCount(const Plugin* p, bool isInput)
{
    // Notes only come in; there is no note output port. The condition groups as (plug-in found and
    // isInput) ? 1 : 0.
    return self(p) != nullptr && isInput ? 1 : 0;
}
bool notePortGet(const Plugin* p, uint32_t index, bool isInput, NotePortInfo* info)
{
    if (self(p) == nullptr || info == nullptr || index != 0 || !isInput) return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    // Notes are understood in both dialects, but the host's bend and controllers arrive only as
    // raw MIDI, since takeEvent ignores note expressions.
    info->supported_dialects = kNoteDialectClap | kNoteDialectMidi;
    info->preferred_dialect = kNoteDialectMidi;
    std::snprintf(info->name, sizeof info->name, "%s", "MIDI notes, bend and vibrato");
    return true;
}
const PluginNotePorts kNotePorts = {notePortCount, notePortGet};

// params
uint32_t paramCount(const Plugin* p)
{
    auto* s = self(p);
    return s != nullptr ? s->paramCount() : 0;
}
bool paramGetInfo(const Plugin* p, uint32_t index, ParamInfo* info)
{
    auto* s = self(p);
    return s != nullptr && s->paramInfo(index, info);
}
bool paramGetValue(const Plugin* p, Id id, double* value)
{
    auto* s = self(p);
    return s != nullptr && s->paramValue(id, value);
}
bool paramValueToText(const Plugin* p, Id id, double value, char* text, uint32_t capacity)
{
    auto* s = self(p);
    return s != nullptr && s->valueToText(id, value, text, capacity);
}
bool paramTextToValue(const Plugin* p, Id id, const char* text, double* value)
{
    auto* s = self(p);
    return s != nullptr && s->textToValue(id, text, value);
}
void paramFlush(const Plugin* p, const InputEvents* in, const OutputEvents* out)
{
    if (auto* s = self(p)) s->flush(in, out);
}
const PluginParams kParams = {paramCount,       paramGetInfo,     paramGetValue,
                              paramValueToText, paramTextToValue, paramFlush};

// state
bool stateSave(const Plugin* p, const OutputStream* stream)
{
    auto* s = self(p);
    return s != nullptr && s->save(stream);
}
bool stateLoad(const Plugin* p, const InputStream* stream)
{
    auto* s = self(p);
    return s != nullptr && s->load(stream);
}
const PluginState kState = {stateSave, stateLoad};

// latency
uint32_t latencyGet(const Plugin* p)
{
    auto* s = self(p);
    return s != nullptr ? s->latency() : 0;
}
const PluginLatency kLatency = {latencyGet};

constexpr uint64_t kMagic = 0x5a6e6472436c6170ull; // "ZndrClap"

// The caller must pair T with the right id: the host returns an untyped pointer and the cast
// checks nothing. Null means that the host does not offer the extension.
template <typename T> const T* hostExtension(const Host* host, const char* id)
{
    if (host->get_extension == nullptr) return nullptr;
    return static_cast<const T*>(host->get_extension(host, id));
}

// Lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00 00. This
// keeps a saved state readable on another machine.
void putLittleEndian(unsigned char* out, uint64_t bits, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

uint64_t getLittleEndian(const unsigned char* in, int bytes)
{
    // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted by
    // 32 or more.
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i)
        bits |= uint64_t(in[i]) << (8 * i);
    return bits;
}

} // namespace

// ---- Creation -------------------------------------------------------------------

ZindraClapPlugin* ZindraClapPlugin::create(const Host* host, const char* pluginId,
                                           ZindraControlTable table)
{
    // The buffer in save is sized for kCapacity entries, so a longer table is refused before
    // anything is built.
    if (table.size() > size_t(ZindraControl::kCapacity)) return nullptr;
    if (host == nullptr || pluginId == nullptr || !isVersionCompatible(host->clap_version))
        return nullptr;
    // The id decides both the descriptor and the channel count; an id that matches neither leaves
    // the descriptor null and ends in a refusal.
    const PluginDescriptor* descriptor = nullptr;
    int channels = 0;
    if (std::strcmp(pluginId, kStereoId) == 0)
    {
        descriptor = &kStereoDescriptor;
        channels = 2;
    }
    else if (std::strcmp(pluginId, kMonoId) == 0)
    {
        descriptor = &kMonoDescriptor;
        channels = 1;
    }
    if (descriptor == nullptr) return nullptr;
    // The caller is a C interface, which an exception must not cross; a failed construction
    // becomes null.
    try
    {
        return new ZindraClapPlugin(host, channels, descriptor, table);
    }
    catch (...)
    {
        return nullptr;
    }
}

ZindraClapPlugin::ZindraClapPlugin(const Host* host, int channels,
                                   const PluginDescriptor* descriptor, ZindraControlTable table)
    : mHost(host), mChannels(channels), mParameters(table)
{
    // The host keeps the address of mPlugin, and from() compares against it, so the object must
    // stay where it was built.
    mPlugin.desc = descriptor;
    mPlugin.plugin_data = this;
    mPlugin.init = pluginInit;
    mPlugin.destroy = pluginDestroy;
    mPlugin.activate = pluginActivate;
    mPlugin.deactivate = pluginDeactivate;
    mPlugin.start_processing = pluginStart;
    mPlugin.stop_processing = pluginStop;
    mPlugin.reset = pluginReset;
    mPlugin.process = pluginProcess;
    mPlugin.get_extension = pluginExtension;
    mPlugin.on_main_thread = pluginOnMainThread;
    mMagicWord = kMagic;

    // The host lists parameters by a gapless index, while ids are table rows. If rows 0, 1 and 3
    // were parameters, index 2 would stand for id 3.
    for (Id id = 0; id < table.size(); ++id)
        if (isParam(id)) mParamIds[mParamCount++] = id;
    const ZindraValues defaults = mParameters.defaults();
    for (size_t i = 0; i < mValues.size(); ++i)
        mValues[i].store(defaults[i], std::memory_order_relaxed);
    mEngineValues = defaults;
    // The latency at a common rate until the host activates the plug-in.
    mCore.setSampleRate(44100.0);
    mRunningDetection = detectionOf(defaults);
    mLatency.store(mCore.latency(mRunningDetection), std::memory_order_relaxed);
    // The starting point for activate, which tells the host only of a latency different from this
    // one.
    mAnnouncedLatency = mLatency.load(std::memory_order_relaxed);
}

ZindraClapPlugin::~ZindraClapPlugin()
{
    // From here on from() refuses the record, also if the host calls in while the editor is being
    // taken down.
    mMagicWord = 0;
    // The editor refers back to this object, for instance to unregister its timer, so it goes
    // before the members it uses.
    mGui.reset();
}

// Checks a host's record before it is used: the object must carry the magic word, and the record
// must be the very one inside it, not a copy. Any mismatch gives null.
ZindraClapPlugin* ZindraClapPlugin::from(const Plugin* plugin)
{
    if (plugin == nullptr || plugin->plugin_data == nullptr) return nullptr;
    auto* s = static_cast<ZindraClapPlugin*>(plugin->plugin_data);
    return s->mMagicWord == kMagic && plugin == &s->mPlugin ? s : nullptr;
}

// CLAP does not let a plug-in use the host's callbacks while it is being created, so the
// extensions are fetched here. Those the host lacks stay null, and their users test for that. A
// repeated call changes nothing and succeeds.
bool ZindraClapPlugin::init()
{
    if (mInitialised) return true;
    mHostParams = hostExtension<HostParams>(mHost, kExtParams);
    mHostLatency = hostExtension<HostLatency>(mHost, kExtLatency);
    mHostState = hostExtension<HostState>(mHost, kExtState);
    mHostTimers = hostExtension<HostTimerSupport>(mHost, kExtTimerSupport);
    mHostThreads = hostExtension<HostThreadCheck>(mHost, kExtThreadCheck);
    mInitialised = true;
    return true;
}

// ---- Lifecycle ------------------------------------------------------------------

bool ZindraClapPlugin::onMainThreadIfKnown() const
{
    // A host that offers thread-check says where a call came from; a call
    // that belongs to the main thread and comes from elsewhere is refused
    // rather than racing the audio side.
    return mHostThreads == nullptr || mHostThreads->is_main_thread == nullptr ||
           mHostThreads->is_main_thread(mHost);
}

// Needs init first, an inactive plug-in and a supported rate, and leaves the state as it was when
// it refuses. The engine values are rebuilt from mValues, so whatever changed while inactive is
// taken in here.
bool ZindraClapPlugin::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    if (!onMainThreadIfKnown()) return false;
    if (!mInitialised || mActive.load(std::memory_order_relaxed)) return false;
    if (!ZindraProcessor::isSupportedRate(sampleRate)) return false;
    mCore.setSampleRate(sampleRate);
    // The engine starts on its own defaults: everything again, unmodulated.
    mModulation.fill(0.0);
    // Read before the values: a change that lands during the copy then shows a newer generation
    // later, and adoptMainChanges takes it in instead of missing it.
    mSeenGeneration = mMainGeneration.load(std::memory_order_acquire);
    for (size_t i = 0; i < mValues.size(); ++i)
    {
        mSeenValues[i] = mValues[i].load(std::memory_order_relaxed);
        mEngineValues[i] = mSeenValues[i];
    }
    // Nothing counts as newly written here, so neither side of a pair is marked as the one just
    // moved.
    orderPartners(mParameters.table(), mEngineValues, ZindraWritten());
    mSettingsDue = true;
    mRestartRequested = false;
    // Posted while mActive is still false, which lets postSettingsIfDue take a detection with
    // another latency.
    postSettingsIfDue();
    // Computed after the post, because the post is what updates mRunningDetection.
    const int32_t latency = mCore.latency(mRunningDetection);
    mLatency.store(latency, std::memory_order_relaxed);
    const bool latencyChanged = latency != mAnnouncedLatency;
    mAnnouncedLatency = latency;
    // The release store goes with the acquire load in process: a thread that sees the plug-in
    // active also sees everything prepared above.
    mActive.store(true, std::memory_order_release);
    // The latency may change here only; the host hears of it while the
    // plug-in activates. A host may answer by restarting the plug-in at
    // once (Qtractor deactivates and activates it again from inside the
    // call), so everything above is settled before the call.
    if (latencyChanged && mHostLatency != nullptr && mHostLatency->changed != nullptr)
        mHostLatency->changed(mHost);
    return true;
}

void ZindraClapPlugin::deactivate()
{
    // Only the flag changes. The core keeps its settings until the next activate sets it up again.
    mActive.store(false, std::memory_order_release);
}

bool ZindraClapPlugin::startProcessing()
{
    // Refused while inactive. The processing flag matters to load and editFromGui, which ask the
    // host for a flush when no block is going to pick up their changes.
    if (!mActive.load(std::memory_order_acquire)) return false;
    mProcessing.store(true, std::memory_order_release);
    return true;
}

void ZindraClapPlugin::stopProcessing()
{
    mProcessing.store(false, std::memory_order_release);
}

void ZindraClapPlugin::reset()
{
    // Resets the core alone; parameter values and modulation amounts stay as they are.
    if (!mActive.load(std::memory_order_acquire)) return;
    mCore.reset();
}

const void* ZindraClapPlugin::extension(const char* id) const
{
    // The records are constants of the module, the same for all instances, so the pointers stay
    // valid as long as the module is loaded. An unknown id gives null.
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, kExtAudioPorts) == 0) return &kAudioPorts;
    if (std::strcmp(id, kExtNotePorts) == 0) return &kNotePorts;
    if (std::strcmp(id, kExtParams) == 0) return &kParams;
    if (std::strcmp(id, kExtState) == 0) return &kState;
    if (std::strcmp(id, kExtLatency) == 0) return &kLatency;
    if (std::strcmp(id, kExtGui) == 0) return guiExtension();
    if (std::strcmp(id, kExtTimerSupport) == 0) return timerExtension();
    return nullptr;
}

void ZindraClapPlugin::onMainThread() {}

// ---- Processing -------------------------------------------------------------------

double ZindraClapPlugin::engineValue(uint32_t index) const
{
    // The host's value plus its modulation. The sum goes through the control's own rules again
    // because an offset can carry it past them; the stored value passed them already and is
    // returned untouched when there is no modulation.
    const double host = mValues[index].load(std::memory_order_relaxed);
    if (mModulation[index] == 0.0) return host;
    return mParameters.valueOfDisplay(int(index), host + mModulation[index]);
}

// Writes a value only after the control's rules have been applied, so readers of mValues need not
// check it again.
void ZindraClapPlugin::setValue(uint32_t index, double value)
{
    mValues[index].store(mParameters.valueOfDisplay(int(index), value), std::memory_order_relaxed);
}

// Takes in what the editor or a state load wrote since the last look. The acquire load pairs with
// the release increment made after those writes, which is why the values themselves can be read
// relaxed.
void ZindraClapPlugin::adoptMainChanges()
{
    const uint64_t generation = mMainGeneration.load(std::memory_order_acquire);
    if (generation == mSeenGeneration) return;
    mSeenGeneration = generation;
    ZindraWritten written;
    const uint32_t count = uint32_t(mParameters.count());
    for (uint32_t i = 0; i < count; ++i)
    {
        const double value = mValues[i].load(std::memory_order_relaxed);
        // Flags only real differences, so that orderPartners knows which side of a pair was moved.
        // Values set by host events are already recorded as seen and do not count.
        written[i] = value != mSeenValues[i];
        mSeenValues[i] = value;
        // Recomputed for all rows, changed or not, so the current modulation stays applied.
        mEngineValues[i] = engineValue(i);
    }
    orderPartners(mParameters.table(), mEngineValues, written);
    mSettingsDue = true;
}

void ZindraClapPlugin::postSettingsIfDue()
{
    // Hands the engine values over if something changed since the last accepted post. While
    // active, a detection that would alter the latency is held back and the remaining settings
    // still go through.
    if (!mSettingsDue) return;
    EngineSettings settings = settingsFromValues(mEngineValues);
    // The latency may change only while the plug-in is inactive. A new
    // detection with another latency (Live against the others) waits for
    // the restart the host is asked for, and the engine goes on with the
    // detection it runs; activate() then takes the new one and announces
    // its latency.
    if (mActive.load(std::memory_order_acquire) &&
        mCore.latency(settings.detection) != mLatency.load(std::memory_order_relaxed))
    {
        settings.detection = mRunningDetection;
        if (!mRestartRequested && mHost != nullptr && mHost->request_restart != nullptr)
        {
            // Set before the call and cleared by activate, so that repeated changes ask for one
            // restart only.
            mRestartRequested = true;
            mHost->request_restart(mHost);
        }
    }
    // Only the side that processes posts, so a post never meets another.
    if (mCore.engine().postSettings(settings))
    {
        // Cleared only when the engine accepts. After a refused post the flag stays set, and the
        // next span or flush tries again.
        mSettingsDue = false;
        mRunningDetection = settings.detection;
    }
}

// Applies one host event at once, without regard to its time: process has already rendered up to
// that frame. Parameter events change the engine values, while notes and MIDI go into the core's
// queue at offset 0 of the span that follows.
void ZindraClapPlugin::takeEvent(const EventHeader* event)
{
    // Type numbers have meaning only within their event space, so events of other spaces are
    // dropped before the switch.
    if (event == nullptr || event->space_id != kCoreEventSpaceId) return;
    switch (event->type)
    {
    case kEventParamValue:
    case kEventParamMod:
    {
        // The size is checked before the cast, so a truncated event is not read past its end.
        if (event->size < sizeof(EventParamValue)) return;
        const auto* param = reinterpret_cast<const EventParamValue*>(event);
        const uint32_t index = param->param_id;
        // The amount sits where the value does; a value without a number is
        // not taken, and neither is a per-note modulation (the parameters
        // are global).
        const double value = param->value;
        if (!isParam(index) || !std::isfinite(value)) return;
        if (event->type == kEventParamValue)
        {
            setValue(index, value);
            // Marked as seen, or adoptMainChanges would later take the host's own automation for a
            // change by the editor.
            mSeenValues[index] = mValues[index].load(std::memory_order_relaxed);
        }
        else if (param->note_id == -1 && param->key == -1)
            mModulation[index] = value;
        else
            return;
        const int partner = partnerOf(mParameters.table(), int(index));
        // Both old values are kept, because putting the pair in order may move the partner as well
        // as the parameter written.
        const double before = mEngineValues[index];
        const double partnerBefore = partner >= 0 ? mEngineValues[size_t(partner)] : 0.0;
        mEngineValues[index] = engineValue(index);
        if (partner >= 0)
        {
            // The pair in order again, from the host's values of both.
            mEngineValues[size_t(partner)] = engineValue(uint32_t(partner));
            ZindraWritten written;
            written[index] = true;
            orderPartners(mParameters.table(), mEngineValues, written);
        }
        // The engine hears only of a change (automation repeats values).
        if (mEngineValues[index] != before ||
            (partner >= 0 && mEngineValues[size_t(partner)] != partnerBefore))
            mSettingsDue = true;
        return;
    }
    case kEventNoteOn:
    case kEventNoteOff:
    case kEventNoteChoke:
    {
        if (event->size < sizeof(EventNote)) return;
        const auto* note = reinterpret_cast<const EventNote*>(event);
        // Channels outside 0 to 15, such as CLAP's -1 for "any", become channel 0, since a MIDI
        // status byte has room for 16.
        const uint8_t channel =
            note->channel >= 0 && note->channel < 16 ? uint8_t(note->channel) : 0;
        if (note->key < 0 || note->key > 127)
        {
            // A note off for any key ends them all.
            if (note->key == -1 && event->type != kEventNoteOn)
                mCore.midi().push(0, uint8_t(0xB0 | channel), 123, 0);
            return;
        }
        // A velocity that is not a number counts as 0; clamp would let a NaN through to lround.
        const double velocity = std::isfinite(note->velocity) ? note->velocity : 0.0;
        // From CLAP's 0..1 to MIDI's 0..127: 0.5 gives 63.5, which rounds to 64.
        int v = int(std::lround(std::clamp(velocity, 0.0, 1.0) * 127.0));
        // MIDI reads a note on with velocity 0 as a note off, so a very soft note is raised to 1:
        // 0.003 gives 0.381, rounds to 0 and is sent as 1. A note off, or a choke, may keep 0.
        if (event->type == kEventNoteOn)
            mCore.midi().push(0, uint8_t(0x90 | channel), uint8_t(note->key),
                              uint8_t(std::max(v, 1)));
        else
            mCore.midi().push(0, uint8_t(0x80 | channel), uint8_t(note->key), uint8_t(v));
        return;
    }
    case kEventMidi:
    {
        if (event->size < sizeof(EventMidi)) return;
        const auto* midi = reinterpret_cast<const EventMidi*>(event);
        // The plug-in has one note port, index 0. A first byte below 0x80 is not a MIDI status, so
        // such a message is dropped; the data bytes are cut to their 7 bits.
        if (midi->port_index != 0 || midi->data[0] < 0x80) return;
        mCore.midi().push(0, midi->data[0], midi->data[1] & 0x7f, midi->data[2] & 0x7f);
        return;
    }
    default:
        // Gestures, transport, expressions, SysEx, MIDI 2: nothing to do.
        return;
    }
}

// Turns queued editor edits into host events at frame 0, in the order they were made, so a value
// stays between its gesture's begin and end. Without an output list the queue is still emptied;
// the values themselves are already in mValues.
void ZindraClapPlugin::sendGuiEdits(const OutputEvents* out)
{
    GuiEdit edit;
    while (mGuiEdits.pop(edit))
    {
        if (out == nullptr || out->try_push == nullptr) continue;
        if (edit.type == kEventParamValue)
        {
            EventParamValue event{};
            event.header = {sizeof event, 0, kCoreEventSpaceId, kEventParamValue, 0};
            event.param_id = edit.param;
            // CLAP's -1 means "any": the value applies to the whole plug-in, not to one note,
            // port, channel or key.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = edit.value;
            out->try_push(out, &event.header);
        }
        else
        {
            EventParamGesture event{};
            event.header = {sizeof event, 0, kCoreEventSpaceId, edit.type, 0};
            event.param_id = edit.param;
            out->try_push(out, &event.header);
        }
    }
}

// Renders frames from `from` up to but not including `to`. Settings are posted first, so the
// events taken just before count from the span's first frame; an empty span posts them without
// running the core.
void ZindraClapPlugin::runSpan(const Process* process, uint32_t from, uint32_t to)
{
    postSettingsIfDue();
    if (to > from)
    {
        const float* inputs[2] = {};
        float* outputs[2] = {};
        int numInputs = 0;
        int numOutputs = 0;
        if (process->audio_inputs != nullptr && process->audio_inputs_count > 0 &&
            process->audio_inputs[0].data32 != nullptr &&
            process->audio_inputs[0].channel_count >= uint32_t(mChannels))
        {
            numInputs = mChannels;
            // The loop runs over mChannels, not numInputs: one missing channel sets numInputs to 0
            // for good, and the core is then told that there is no input at all.
            for (int c = 0; c < mChannels; ++c)
            {
                inputs[c] = process->audio_inputs[0].data32[c];
                if (inputs[c] == nullptr)
                    numInputs = 0;
                else
                    inputs[c] += from;
            }
        }
        if (process->audio_outputs != nullptr && process->audio_outputs_count > 0 &&
            process->audio_outputs[0].data32 != nullptr)
        {
            // Limited to the two pointers in the array. The host's port decides the number here,
            // which may differ from mChannels.
            numOutputs = int(std::min(process->audio_outputs[0].channel_count, 2u));
            for (int c = 0; c < numOutputs; ++c)
            {
                outputs[c] = process->audio_outputs[0].data32[c];
                if (outputs[c] != nullptr) outputs[c] += from;
            }
        }
        mCore.process(inputs, numInputs, outputs, numOutputs, int(to - from));
    }
    // The messages belonged to this span; left in the queue they would be there again for the next
    // one.
    mCore.midi().clear();
}

// Splits the block at its events, so that each takes effect at its own frame. With 64 frames and
// events at 16, 16 and 40, the spans are 0-16, 16-40 and 40-64, and both events at 16 are taken
// before the second span runs.
ProcessStatus ZindraClapPlugin::process(const Process* process)
{
    if (process == nullptr || !mActive.load(std::memory_order_acquire)) return kProcessError;
    const uint32_t frames = process->frames_count;
    // Span lengths are passed on as int, so a larger block is refused.
    if (frames > uint32_t(INT32_MAX)) return kProcessError;
    // Before the block's own events, so that a host event for the same parameter has the last
    // word.
    adoptMainChanges();
    sendGuiEdits(process->out_events);
    // Tells the host that no output channel is promised to be constant; a mask left over from
    // before could make it skip the samples.
    if (process->audio_outputs != nullptr && process->audio_outputs_count > 0)
        process->audio_outputs[0].constant_mask = 0;

    MidiQueue& queue = mCore.midi();
    queue.clear();
    uint32_t position = 0;
    const InputEvents* in = process->in_events;
    const uint32_t count =
        in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const EventHeader* event = in->get(in, i);
        if (event == nullptr) continue;
        // Out of order: at the frame of the one before; beyond the block: at
        // its last frame.
        const uint32_t last = frames > 0 ? frames - 1 : 0;
        // With 64 frames, an event at 100 moves to 63, and one at 10 that follows an event at 40
        // moves to 40. The upper bound is never below position, as std::clamp requires.
        const uint32_t time = std::clamp(event->time, position, std::max(position, last));
        if (time > position)
        {
            runSpan(process, position, time);
            position = time;
        }
        takeEvent(event);
    }
    runSpan(process, position, frames);
    return kProcessContinue;
}

// ---- Parameters -------------------------------------------------------------------

bool ZindraClapPlugin::paramInfo(uint32_t index, ParamInfo* info) const
{
    // Here index is the host's running number, not an id; the id comes from mParamIds and is what
    // the other parameter calls expect.
    if (info == nullptr || index >= mParamCount) return false;
    const Id id = mParamIds[index];
    const ZindraParamInfo& row = mParameters.table()[id];
    std::memset(info, 0, sizeof *info);
    info->id = id;
    info->flags = kParamIsAutomatable;
    // Stepped means that whole numbers cover the range: a row from 0 to 12 with 12 steps has a
    // step of 1 and qualifies, one from 0 to 1 with 10 steps does not. Stepped parameters are not
    // offered for modulation.
    const bool whole = row.mKind == ZindraParamKind::kSwitch ||
                       row.mKind == ZindraParamKind::kChoice ||
                       (row.mSteps > 0 && row.mMax - row.mMin == row.mSteps);
    if (whole)
        info->flags |= kParamIsStepped;
    else
        info->flags |= kParamIsModulatable;
    std::snprintf(info->name, sizeof info->name, "%s", row.mDisplayName);
    std::snprintf(info->module, sizeof info->module, "%s", groupInfo(row.mGroup).mName);
    info->min_value = row.mMin;
    info->max_value = row.mMax;
    info->default_value = mParameters.defaults()[id];
    return true;
}

bool ZindraClapPlugin::paramValue(Id id, double* value) const
{
    if (value == nullptr || !isParam(id)) return false;
    *value = mValues[id].load(std::memory_order_relaxed);
    return true;
}

bool ZindraClapPlugin::valueToText(Id id, double value, char* text, uint32_t capacity) const
{
    if (text == nullptr || capacity == 0 || !isParam(id) || !std::isfinite(value)) return false;
    const ZindraParamInfo& row = mParameters.table()[id];
    if (row.mKind == ZindraParamKind::kChoice)
    {
        // The control's rules come first, so the index rests on a value the row allows. With mMin
        // 1, a value of 3 selects entry 2.
        const int choice = int(mParameters.valueOfDisplay(int(id), value) - row.mMin);
        std::snprintf(text, capacity, "%s", row.mChoices[choice]);
        return true;
    }
    // The VST module's display text of the stored value, then the row's
    // unit (whole: the parameter object's is cut to a VST label's length).
    const KEffectParameter* parameter = mParameters.get(int(id));
    char display[KEffectParameter::kDisplaySize];
    parameter->formatDisplay(display, sizeof display, parameter->toNormalised(value));
    if (row.mUnit[0] != '\0')
        std::snprintf(text, capacity, "%s %s", display, row.mUnit);
    else
        std::snprintf(text, capacity, "%s", display);
    return true;
}

bool ZindraClapPlugin::textToValue(Id id, const char* text, double* value) const
{
    if (text == nullptr || value == nullptr || !isParam(id)) return false;
    while (*text == ' ')
        ++text;
    const ZindraParamInfo& row = mParameters.table()[id];
    if (row.mKind == ZindraParamKind::kChoice)
    {
        // The reverse of valueToText: entry c stands for mMin + c, and case is ignored. Text that
        // matches no entry is refused and leaves *value untouched.
        for (int c = 0; c <= int(row.mMax - row.mMin); ++c)
            if (strcasecmp(text, row.mChoices[c]) == 0)
            {
                *value = row.mMin + c;
                return true;
            }
        return false;
    }
    const KEffectParameter* parameter = mParameters.get(int(id));
    if (row.mKind == ZindraParamKind::kSwitch)
    {
        if (strcasecmp(text, "on") != 0 && strcasecmp(text, "off") != 0) return false;
    }
    else if (strcasecmp(text, "inf") != 0 && strcasecmp(text, "-inf") != 0)
    {
        // Text entry as the VST module reads it; a text without a number is
        // refused rather than read as 0.
        char* end = nullptr;
        // Only the end pointer is of interest: "3 dB" moves it past the 3 and is accepted, "dB"
        // leaves it at the start and is refused.
        std::strtod(text, &end);
        if (end == text) return false;
    }
    // The text is converted in a local slot, so asking for a conversion does not change the
    // parameter itself.
    KParamSlot slot{parameter->getDefaultNormalised()};
    parameter->setFromText(&slot, text);
    *value = valueOfNormalised(row, *parameter, slot.load());
    return true;
}

// Exchanges parameter changes with the host without audio. Main-thread changes are adopted first,
// so the host's events override them. Of the incoming events only values and modulation are taken;
// notes are left out because no span follows to play them.
void ZindraClapPlugin::flush(const InputEvents* in, const OutputEvents* out)
{
    adoptMainChanges();
    const uint32_t count =
        in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const EventHeader* event = in->get(in, i);
        if (event != nullptr && (event->type == kEventParamValue || event->type == kEventParamMod))
            takeEvent(event);
    }
    sendGuiEdits(out);
    // While active the flush runs where processing does: the engine may hear
    // of it now. While inactive, activate hands it everything.
    if (mActive.load(std::memory_order_acquire)) postSettingsIfDue();
}

void ZindraClapPlugin::requestFlush() const
{
    // Asks the host to call flush at a time of its choosing; nothing is exchanged here.
    if (mHostParams != nullptr && mHostParams->request_flush != nullptr)
        mHostParams->request_flush(mHost);
}

// ---- State ---------------------------------------------------------------------------

namespace
{

// Reads exactly `size` bytes.
bool readAll(const InputStream* stream, unsigned char* bytes, uint64_t size)
{
    // A stream may deliver less than asked, hence the loop. An end or error (n <= 0) fails, and so
    // does a count above what was asked for, before it can carry got past size.
    uint64_t got = 0;
    while (got < size)
    {
        const int64_t n = stream->read(stream, bytes + got, size - got);
        if (n <= 0 || uint64_t(n) > size - got) return false;
        got += uint64_t(n);
    }
    return true;
}

double doubleAt(const unsigned char* in)
{
    const uint64_t bits = getLittleEndian(in, 8);
    double value;
    // The bits are copied, not converted: the integer holds the double's own representation, as
    // save wrote it.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Writes the magic, version and count at 4 bytes each, then per parameter a 4-byte id and the 8
// bytes of its double, all little endian. Values are the host's, without modulation. Ids are
// stored so that load does not depend on the order of entries.
bool ZindraClapPlugin::save(const OutputStream* stream) const
{
    if (stream == nullptr || stream->write == nullptr || !onMainThreadIfKnown()) return false;
    std::array<unsigned char, kStateHeaderSize + kStateEntrySize * ZindraControl::kCapacity> bytes;
    std::memcpy(bytes.data(), kStateMagic, 4);
    putLittleEndian(bytes.data() + 4, kStateVersion, 4);
    putLittleEndian(bytes.data() + 8, mParamCount, 4);
    for (uint32_t i = 0; i < mParamCount; ++i)
    {
        const Id id = mParamIds[i];
        const double v = mValues[id].load(std::memory_order_relaxed);
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        unsigned char* entry = bytes.data() + kStateHeaderSize + kStateEntrySize * i;
        putLittleEndian(entry, id, 4);
        putLittleEndian(entry + 4, bits, 8);
    }
    const uint64_t size = kStateHeaderSize + uint64_t(kStateEntrySize) * mParamCount;
    uint64_t written = 0;
    // The stream may take less than offered, so writing goes on from where it stopped. No
    // progress, or a count beyond the rest, fails the save.
    while (written < size)
    {
        const int64_t n = stream->write(stream, bytes.data() + written, size - written);
        if (n <= 0 || uint64_t(n) > size - written) return false;
        written += uint64_t(n);
    }
    return true;
}

// Reads and checks the whole state into local values and publishes them only at the end, so a
// refused stream leaves the current values as they were.
bool ZindraClapPlugin::load(const InputStream* stream)
{
    if (stream == nullptr || stream->read == nullptr || !onMainThreadIfKnown()) return false;
    unsigned char header[kStateHeaderSize];
    if (!readAll(stream, header, sizeof header)) return false;
    if (std::memcmp(header, kStateMagic, 4) != 0) return false;
    const uint64_t version = getLittleEndian(header + 4, 4);
    const uint64_t count = getLittleEndian(header + 8, 4);
    // The || belongs to the second branch of the conditional: version 1 must have exactly its
    // fixed count, otherwise the version must be the current one and the count within the limit.
    // That limit also bounds the allocation below.
    if (version == 1 ? count != kStateVersion1Count
                     : version != kStateVersion || count > kStateMaxCount)
        return false;
    // Version 1 stored bare 8-byte values, the position being the id; the current layout puts a
    // 4-byte id before each value.
    const uint64_t entrySize = version == 1 ? 8 : kStateEntrySize;
    std::vector<unsigned char> bytes(size_t(count * entrySize));
    if (!readAll(stream, bytes.data(), bytes.size())) return false;

    // Whatever the stream does not hold starts at its default.
    ZindraValues values = mParameters.defaults();
    ZindraWritten seen;
    for (uint64_t i = 0; i < count; ++i)
    {
        const unsigned char* entry = bytes.data() + i * entrySize;
        const uint64_t id = version == 1 ? i : getLittleEndian(entry, 4);
        const double value = doubleAt(version == 1 ? entry : entry + 4);
        // Ids that are no parameter in this table are skipped, so the rest of the state still
        // loads.
        if (id >= uint64_t(mParameters.count()) || !isParam(Id(id))) continue;
        // An id that appears twice makes the state ambiguous and fails the load.
        if (seen[size_t(id)]) return false;
        seen[size_t(id)] = true;
        // Exactly what a save writes: a value the control's rules keep as it
        // is.
        if (!std::isfinite(value) || mParameters.valueOfDisplay(int(id), value) != value)
            return false;
        values[size_t(id)] = value;
    }
    for (uint32_t i = 0; i < mParamCount; ++i)
        mValues[mParamIds[i]].store(values[mParamIds[i]], std::memory_order_relaxed);
    // Raised once, after the last store: whoever sees the new generation sees all the loaded
    // values.
    mMainGeneration.fetch_add(1, std::memory_order_release);
    // An active plug-in that is not processing has no block coming to adopt the values, so a flush
    // is requested. An inactive one reads them in activate.
    if (mActive.load(std::memory_order_acquire) && !isProcessing()) requestFlush();
    return true;
}

// ---- Editor edits ------------------------------------------------------------------------

void ZindraClapPlugin::editFromGui(uint16_t type, Id id, double value)
{
    // Gesture begins and ends only pass through to the queue. A value is stored as well, announced
    // through the generation, and marks the host's project as changed.
    if (!isParam(id)) return;
    if (type == kEventParamValue)
    {
        setValue(id, value);
        // Read back after the control's rules, so the host is sent the value really stored, not
        // the raw one from the editor.
        value = mValues[id].load(std::memory_order_relaxed);
        mMainGeneration.fetch_add(1, std::memory_order_release);
        if (mHostState != nullptr && mHostState->mark_dirty != nullptr)
            mHostState->mark_dirty(mHost);
    }
    mGuiEdits.push(GuiEdit{type, id, value});
    // A host that is processing takes the edits with the next block.
    if (!isProcessing()) requestFlush();
}

} // namespace Kovra::Clap
