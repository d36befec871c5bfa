/*
 * Runs one CLAP plug-in for offline processing, either from a shared module or from an entry point
 * linked into the program. Both ways of loading meet in start(), which creates the plug-in,
 * fetches its extensions, reads its parameters and, for Zindra's own plug-ins, sets the first
 * program. Afterwards resume() activates it, sendMidi() queues the events of the next block,
 * process() runs that block, and suspend() or unload() winds it down. Parameter changes bypass the
 * blocks and go through write() and flush(). The plug-in calls back through mHost, whose host_data
 * leads to this object.
 */
#include "tools/zindra/ClapPluginHost.h"

#include "clap/ZindraClapPlugin.h"
#include "core/ZindraParameters.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace ZindraTool
{

using namespace Kovra::Clap;

namespace
{

ClapPluginHost* self(const Host* host)
{
    // host_data is set to the host object in the constructor, so the object must stay at its
    // address while a plug-in holds mHost.
    return static_cast<ClapPluginHost*>(host->host_data);
}

// The text of a number the way messages show a rate: "44100", "22050.5".
std::string rateText(double rate)
{
    // %g keeps six significant digits and drops trailing zeros, enough for 22050.5 but not for a
    // longer fraction.
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    return text;
}

} // namespace

// ---- The events of one call ---------------------------------------------------------------

ClapPluginHost::EventList::EventList()
{
    // The plug-in sees only mList and finds the vectors through ctx, so this object must not move
    // while its list is in use.
    mList.ctx = this;
    mList.size = [](const InputEvents* list)
    {
        const auto* events = static_cast<const EventList*>(list->ctx);
        return uint32_t(events->mValues.size() + events->mMidi.size());
    };
    // Serves the two vectors as one sequence, values first. With 2 values and 3 MIDI events, index
    // 3 is the second MIDI event, and index 5 gives nullptr. Values carry time 0, so putting them
    // first keeps the order by time that CLAP asks for.
    mList.get = [](const InputEvents* list, uint32_t index) -> const EventHeader*
    {
        const auto* events = static_cast<const EventList*>(list->ctx);
        if (index < events->mValues.size()) return &events->mValues[index].header;
        index -= uint32_t(events->mValues.size());
        return index < events->mMidi.size() ? &events->mMidi[index].header : nullptr;
    };
}

// Ends the life of event pointers handed out by the list, so it must wait until the plug-in's call
// has returned.
void ClapPluginHost::EventList::clear()
{
    mValues.clear();
    mMidi.clear();
}

void ClapPluginHost::EventList::addValue(Id param, double value)
{
    EventParamValue event{};
    // The header gives the size of the whole event, not of the header alone; the 0 after it is the
    // time, the start of the block.
    event.header = {sizeof event, 0, kCoreEventSpaceId, kEventParamValue, 0};
    event.param_id = param;
    // -1 is CLAP's wildcard: the value applies to the parameter as a whole, not to one note, port,
    // channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    mValues.push_back(event);
}

void ClapPluginHost::EventList::addMidi(uint32_t frame, const uint8_t data[3])
{
    EventMidi event{};
    event.header = {sizeof event, frame, kCoreEventSpaceId, kEventMidi, 0};
    // `frame` counts from the start of the block the event is sent with, not from the start of the
    // file.
    event.port_index = 0;
    std::memcpy(event.data, data, 3);
    mMidi.push_back(event);
}

// ---- Loading ------------------------------------------------------------------------------

ClapPluginHost::ClapPluginHost()
{
    mHost.clap_version = kVersion;
    mHost.host_data = this;
    mHost.name = "zindra";
    mHost.vendor = "Kovra";
    mHost.url = "https://zindra.example.org/";
    mHost.version = "2.8.0";
    // Offers the plug-in two host extensions, parameters and latency; other names get nullptr,
    // which tells it to do without.
    mHost.get_extension = [](const Host* host, const char* id) -> const void*
    {
        if (id == nullptr) return nullptr;
        if (std::strcmp(id, kExtParams) == 0) return &self(host)->mHostParams;
        if (std::strcmp(id, kExtLatency) == 0) return &self(host)->mHostLatency;
        return nullptr;
    };
    // A file is processed from start to end: restarts and process requests have nothing
    // to change; a callback runs between blocks.
    mHost.request_restart = [](const Host*) {};
    mHost.request_process = [](const Host*) {};
    // Only notes the wish. process() and suspend() answer it once the plug-in's own call has
    // returned.
    mHost.request_callback = [](const Host* host) { self(host)->mCallbackRequested = true; };
    // Values are flushed as they are written; the latency is read after activation.
    mHostParams.rescan = [](const Host*, uint32_t) {};
    mHostParams.clear = [](const Host*, Id, uint32_t) {};
    mHostParams.request_flush = [](const Host*) {};
    mHostLatency.changed = [](const Host*) {};
}

ClapPluginHost::~ClapPluginHost()
{
    unload();
}

// Undoes loading in reverse: stop and destroy the plug-in, shut down the entry, then close the
// module, whose code the earlier steps still run. It copes with a load that stopped halfway,
// because each step checks whether its part was reached.
void ClapPluginHost::unload()
{
    if (mPlugin != nullptr)
    {
        suspend();
        mPlugin->destroy(mPlugin);
        mPlugin = nullptr;
    }
    // deinit() may follow only a successful init(), which is why the flag is kept apart from the
    // pointer.
    if (mEntry != nullptr && mEntryInitialised) mEntry->deinit();
    mEntry = nullptr;
    mEntryInitialised = false;
    // A built-in plug-in has no module handle, so nothing is closed for it.
    if (mModule != nullptr) dlclose(mModule);
    mModule = nullptr;
    mPluginParams = nullptr;
    mPluginLatency = nullptr;
    mParams.clear();
}

bool ClapPluginHost::load(const std::string& path, double sampleRate, int blockSize,
                          std::string& error)
{
    unload();
    // RTLD_NOW makes missing symbols fail here rather than in the middle of processing; RTLD_LOCAL
    // keeps the module's symbols out of the lookups of other libraries.
    mModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mModule == nullptr)
    {
        const char* reason = dlerror();
        error = "cannot load plug-in " + path + ": " + (reason != nullptr ? reason : "unknown");
        return false;
    }
    const auto* entry = static_cast<const PluginEntry*>(dlsym(mModule, "clap_entry"));
    if (entry == nullptr)
    {
        error = path + " is not a CLAP module (no clap_entry)";
        unload();
        return false;
    }
    // Only stored here; the plug-in learns rate and block size when resume() activates it.
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    return start(entry, path, error);
}

// Like load(), but with an entry already in memory, so `name` serves for messages and as the path
// passed to the entry's init().
bool ClapPluginHost::loadBuiltIn(const PluginEntry* entry, const std::string& name,
                                 double sampleRate, int blockSize, std::string& error)
{
    unload();
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    return start(entry, name, error);
}

bool ClapPluginHost::start(const PluginEntry* entry, const std::string& path, std::string& error)
{
    // Every refusal in start() takes this way out, so a failed load leaves nothing half set up.
    const auto refuse = [&](const std::string& reason)
    {
        error = reason;
        unload();
        return false;
    };
    // The version is checked before any function of the entry is called, since another version may
    // lay them out differently.
    if (!isVersionCompatible(entry->clap_version) || entry->init == nullptr ||
        entry->get_factory == nullptr)
        return refuse(path + " is a CLAP module of a version this host does not know");
    mEntry = entry;
    if (!entry->init(path.c_str())) return refuse("plug-in " + path + " refused to start");
    mEntryInitialised = true;
    const auto* factory = static_cast<const PluginFactory*>(entry->get_factory(kPluginFactoryId));
    // A missing factory counts as 0 plug-ins. The lookups below then never touch the factory, and
    // the load ends in the "holds no CLAP plug-in" refusal.
    const uint32_t count = factory != nullptr && factory->get_plugin_count != nullptr
                               ? factory->get_plugin_count(factory)
                               : 0;
    // Zindra's stereo plug-in, else its mono one, else the module's first.
    const PluginDescriptor* chosen = nullptr;
    // The outer loop is the preference: the whole module is searched for the stereo id before the
    // mono id is tried. Once one is found, the inner condition stops further searching.
    for (const char* wanted : {Kovra::Clap::kStereoId, Kovra::Clap::kMonoId})
        for (uint32_t i = 0; i < count && chosen == nullptr; ++i)
        {
            const PluginDescriptor* d = factory->get_plugin_descriptor(factory, i);
            if (d != nullptr && d->id != nullptr && std::strcmp(d->id, wanted) == 0) chosen = d;
        }
    // Set before the fallback to the module's first plug-in, so it is true only for the two known
    // ids. It decides whether the parameter table and the factory programs may be used.
    mZindra = chosen != nullptr;
    if (chosen == nullptr && count > 0) chosen = factory->get_plugin_descriptor(factory, 0);
    if (chosen == nullptr || chosen->id == nullptr) return refuse(path + " holds no CLAP plug-in");
    mPlugin = factory->create_plugin(factory, &mHost, chosen->id);
    if (mPlugin == nullptr) return refuse("plug-in " + path + " refused to start");
    if (!mPlugin->init(mPlugin))
    {
        // Destroyed and cleared here, so that the unload() in refuse() does not stop or destroy it
        // again.
        mPlugin->destroy(mPlugin);
        mPlugin = nullptr;
        return refuse("plug-in " + path + " refused to start");
    }
    mPluginParams = static_cast<const PluginParams*>(mPlugin->get_extension(mPlugin, kExtParams));
    mPluginLatency =
        static_cast<const PluginLatency*>(mPlugin->get_extension(mPlugin, kExtLatency));
    const auto* ports =
        static_cast<const PluginAudioPorts*>(mPlugin->get_extension(mPlugin, kExtAudioPorts));
    // Only the first port in each direction counts. A side without a port, or whose port cannot be
    // read, keeps 0 channels, and process() then offers no buffer for it.
    mInputs = mOutputs = 0;
    if (ports != nullptr)
    {
        AudioPortInfo info{};
        if (ports->count(mPlugin, true) > 0 && ports->get(mPlugin, 0, true, &info))
            mInputs = int(info.channel_count);
        info = AudioPortInfo{};
        if (ports->count(mPlugin, false) > 0 && ports->get(mPlugin, 0, false, &info))
            mOutputs = int(info.channel_count);
    }
    readParameters();
    mProgram = 0;
    // Needs the extensions fetched above, because setProgram() sends its values through
    // mPluginParams.
    if (mZindra && mPrograms.load() && numPrograms() > 0) setProgram(0);
    return true;
}

void ClapPluginHost::readParameters()
{
    mParams.clear();
    // The list stays empty without the extension, so a valid parameter index implies that
    // mPluginParams is set.
    if (mPluginParams == nullptr || mPluginParams->count == nullptr) return;
    const uint32_t count = mPluginParams->count(mPlugin);
    for (uint32_t i = 0; i < count; ++i)
    {
        Parameter p{};
        // A parameter that gives no information is skipped, so positions in mParams can differ
        // from the plug-in's own. Later calls therefore go by p.info.id.
        if (!mPluginParams->get_info(mPlugin, i, &p.info)) continue;
        // Ends the fixed-size name in any case before it is read as a string.
        p.info.name[sizeof p.info.name - 1] = 0;
        p.id = p.info.name;
        const Id id = p.info.id;
        if (mZindra && id < Id(Kovra::ZindraControl::kNumControls))
        {
            // The plug-in's ids are the table's numbers.
            const Kovra::ZindraParamInfo& row = Kovra::kZindraParams[id];
            p.id = row.mId;
            p.unit = row.mUnit;
            // Both ends are included: a range from 0 to 2 gives three labels. Label 0 belongs to
            // mMin, whatever number that is.
            if (row.mKind == Kovra::ZindraParamKind::kChoice && row.mChoices != nullptr)
                for (int c = 0; c <= int(row.mMax - row.mMin); ++c)
                    p.choices.emplace_back(row.mChoices[c]);
        }
        mParams.push_back(p);
    }
}

// ---- Processing -----------------------------------------------------------------------------

bool ClapPluginHost::resume(std::string& error)
{
    // Calling this while already processing changes nothing; in particular the running time is not
    // reset.
    if (mProcessing) return true;
    // Activation and the start of processing are tracked apart. If only the start failed, the next
    // call tries just that again, and suspend() still deactivates.
    if (!mActive)
    {
        // Promises blocks of 1 to mBlockSize frames, so process() must not be given more.
        mActive = mPlugin->activate(mPlugin, mSampleRate, 1, uint32_t(mBlockSize));
        if (!mActive)
        {
            error = "the plug-in refuses the sample rate " + rateText(mSampleRate) + " Hz";
            return false;
        }
    }
    mProcessing = mPlugin->start_processing(mPlugin);
    if (!mProcessing)
    {
        error = "the plug-in does not start processing";
        return false;
    }
    mSteadyTime = 0;
    return true;
}

void ClapPluginHost::suspend()
{
    if (mPlugin == nullptr) return;
    // CLAP wants processing stopped before the plug-in is deactivated. Each step runs only if its
    // counterpart in resume() succeeded.
    if (mProcessing) mPlugin->stop_processing(mPlugin);
    if (mActive) mPlugin->deactivate(mPlugin);
    mProcessing = mActive = false;
    // A request made in the last block or while stopping is answered here, as no later block may
    // come.
    if (mCallbackRequested)
    {
        mCallbackRequested = false;
        mPlugin->on_main_thread(mPlugin);
    }
}

// Replaces the events waiting for the next process() call rather than adding to them. They are
// passed on in the order given, and CLAP expects them sorted by time, so `events` must be ordered
// by frame.
void ClapPluginHost::sendMidi(const std::vector<MidiEvent>& events)
{
    mBlockEvents.clear();
    for (const MidiEvent& event : events)
        mBlockEvents.addMidi(uint32_t(event.frame), event.data);
}

// Runs one block. resume() must have succeeded before, and `inputs` and `outputs` must hold
// mInputs and mOutputs channel pointers with room for `frames` samples each.
bool ClapPluginHost::process(float** inputs, float** outputs, int frames)
{
    AudioBuffer in{inputs, nullptr, uint32_t(mInputs), 0, 0};
    AudioBuffer out{outputs, nullptr, uint32_t(mOutputs), 0, 0};
    // The plug-in must have somewhere to send its events; this accepts each one and drops it.
    OutputEvents ignored{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
    Process p{};
    p.steady_time = mSteadyTime;
    p.frames_count = uint32_t(frames);
    p.transport = nullptr; // offline: no transport
    p.audio_inputs = &in;
    p.audio_outputs = &out;
    p.audio_inputs_count = mInputs > 0 ? 1 : 0;
    p.audio_outputs_count = mOutputs > 0 ? 1 : 0;
    p.in_events = mBlockEvents.list();
    p.out_events = &ignored;
    const ProcessStatus status = mPlugin->process(mPlugin, &p);
    // The events belonged to this block alone; left in place, they would sound again in the next.
    mBlockEvents.clear();
    // Counts the frames since resume(), which the next block passes on as its start time.
    mSteadyTime += frames;
    if (mCallbackRequested)
    {
        mCallbackRequested = false;
        mPlugin->on_main_thread(mPlugin);
    }
    return status != kProcessError;
}

// 0 both for a plug-in without latency and for one that does not report any.
int ClapPluginHost::latency() const
{
    if (mPluginLatency == nullptr || mPluginLatency->get == nullptr) return 0;
    return int(mPluginLatency->get(mPlugin));
}

// ---- What it is -------------------------------------------------------------------------------

std::string ClapPluginHost::effectName() const
{
    return mPlugin->desc != nullptr && mPlugin->desc->name != nullptr ? mPlugin->desc->name : "";
}

std::vector<PluginHost::Fact> ClapPluginHost::facts() const
{
    const PluginDescriptor* d = mPlugin->desc;
    const auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
    std::string features;
    // The feature list is an array of strings ended by a null pointer.
    if (d != nullptr && d->features != nullptr)
        for (const char* const* f = d->features; *f != nullptr; ++f)
            features += (features.empty() ? "" : ", ") + std::string(*f);
    std::string notes = "no";
    const auto* notePorts =
        static_cast<const PluginNotePorts*>(mPlugin->get_extension(mPlugin, kExtNotePorts));
    NotePortInfo port{};
    // A plug-in that accepts notes but names neither dialect below is reported as a plain "yes".
    if (notePorts != nullptr && notePorts->count(mPlugin, true) > 0 &&
        notePorts->get(mPlugin, 0, true, &port))
    {
        std::string dialects;
        for (const auto& [bit, name] :
             {std::pair{kNoteDialectClap, "CLAP notes"}, std::pair{kNoteDialectMidi, "MIDI"}})
            if (port.supported_dialects & bit)
                dialects += (dialects.empty() ? "" : ", ") + std::string(name);
        notes = dialects.empty() ? "yes" : "yes (" + dialects + ")";
    }
    const auto* gui = static_cast<const PluginGui*>(mPlugin->get_extension(mPlugin, kExtGui));
    // The false asks for an editor embedded in a host window, not a floating one.
    const bool x11 = gui != nullptr && gui->is_api_supported(mPlugin, kWindowApiX11, false);
    return {
        {"effect", d != nullptr ? text(d->name) : ""},
        {"plug-in id", d != nullptr ? text(d->id) : ""},
        {"vendor", d != nullptr ? text(d->vendor) : ""},
        {"version", d != nullptr ? text(d->version) : ""},
        {"features", features},
        {"channels", std::to_string(mInputs) + " in, " + std::to_string(mOutputs) + " out"},
        {"note input", notes},
        {"editor", x11 ? "yes (X11)" : "no"},
        {"state", mPlugin->get_extension(mPlugin, kExtState) != nullptr ? "yes" : "no"},
    };
}

std::vector<PluginHost::Fact> ClapPluginHost::capabilities() const
{
    std::vector<Fact> answers;
    for (const char* id : {kExtAudioPorts, kExtNotePorts, kExtParams, kExtState, kExtLatency,
                           kExtGui, kExtTimerSupport})
        answers.push_back({id, mPlugin->get_extension(mPlugin, id) != nullptr ? "yes" : "no"});
    return answers;
}

// ---- Parameters ---------------------------------------------------------------------------------

std::string ClapPluginHost::textOf(const Parameter& p, double value) const
{
    char text[256] = {};
    // Without a text from the plug-in, the bare number is shown.
    if (mPluginParams->value_to_text == nullptr ||
        !mPluginParams->value_to_text(mPlugin, p.info.id, value, text, sizeof text))
        std::snprintf(text, sizeof text, "%g", value);
    text[sizeof text - 1] = 0;
    // The unit has a column of its own. The plug-in may show it cut short ("semitone"), as
    // its parameter objects keep the VST 2.4 interface's eight characters of a label.
    std::string display = text;
    // The last word goes if the unit begins with it. With the unit "semitones", "12 semitone"
    // becomes "12", because the first 8 characters agree; a last word that does not match stays.
    const size_t space = display.find_last_of(' ');
    if (!p.unit.empty() && space != std::string::npos && space + 1 < display.size() &&
        p.unit.compare(0, display.size() - space - 1, display, space + 1) == 0)
        display.resize(space);
    return display;
}

std::string ClapPluginHost::parameterDisplay(int index) const
{
    // The index is not checked here or in the functions below: it must lie within mParams.
    const Parameter& p = mParams[size_t(index)];
    double value = 0.0;
    if (!mPluginParams->get_value(mPlugin, p.info.id, &value)) return "";
    return textOf(p, value);
}

bool ClapPluginHost::parameterEnds(int index, std::string& low, std::string& high)
{
    const Parameter& p = mParams[size_t(index)];
    low = textOf(p, p.info.min_value);
    high = textOf(p, p.info.max_value);
    return true;
}

double ClapPluginHost::parameterNormalised(int index) const
{
    const Parameter& p = mParams[size_t(index)];
    double value = 0.0;
    if (!mPluginParams->get_value(mPlugin, p.info.id, &value)) return 0.0;
    const double span = p.info.max_value - p.info.min_value;
    // In a range from -12 to 12, the value 6 gives 18 / 24 = 0.75. A range without width gives 0
    // instead of a division by zero.
    return span > 0.0 ? (value - p.info.min_value) / span : 0.0;
}

bool ClapPluginHost::setParameterText(int index, const std::string& text)
{
    const Parameter& p = mParams[size_t(index)];
    double value = 0.0;
    // Text the plug-in cannot read, or that yields infinity or NaN, is refused before anything is
    // sent.
    if (mPluginParams->text_to_value == nullptr ||
        !mPluginParams->text_to_value(mPlugin, p.info.id, text.c_str(), &value) ||
        !std::isfinite(value))
        return false;
    write({{p.info.id, value}});
    return true;
}

void ClapPluginHost::setParameterNormalised(int index, double value)
{
    const Parameter& p = mParams[size_t(index)];
    // The reverse of parameterNormalised(): 0.75 between -12 and 12 gives -12 + 0.75 * 24 = 6. The
    // value is not limited to 0 to 1 here.
    write({{p.info.id, p.info.min_value + value * (p.info.max_value - p.info.min_value)}});
}

// Packs the changes into one list of its own, so events waiting in mBlockEvents are not disturbed,
// and all values arrive in a single flush.
void ClapPluginHost::write(const std::vector<std::pair<Id, double>>& values)
{
    EventList events;
    for (const auto& [id, value] : values)
    {
        events.addValue(id, value);
    }
    flush(events);
}

void ClapPluginHost::flush(const EventList& events)
{
    // Hands the values over without processing audio, so they can be set before resume(). A
    // plug-in without a flush function gets nothing.
    if (mPluginParams == nullptr || mPluginParams->flush == nullptr) return;
    OutputEvents ignored{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
    mPluginParams->flush(mPlugin, events.list(), &ignored);
}

// ---- Programs
// -------------------------------------------------------------------------------------

std::string ClapPluginHost::programName(int index) const
{
    return mPrograms.factory()[size_t(index)].name;
}

void ClapPluginHost::setProgram(int index)
{
    const Kovra::ZindraProgram& chosen = mPrograms.factory()[size_t(index)];
    std::vector<std::pair<Id, double>> values;
    // The position in the program's values serves as the parameter id, which holds for Zindra's
    // own plug-ins, whose ids are the table's numbers.
    for (int i = 0; i < Kovra::ZindraParam::kNumParams; ++i)
        values.emplace_back(Id(i), chosen.values[size_t(i)]);
    write(values);
    mProgram = index;
}

} // namespace ZindraTool
