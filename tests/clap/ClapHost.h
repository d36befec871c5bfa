/*
 * Builds the host side of the plug-in ABI out of plain callback tables whose context pointers lead
 * back to C++ objects. ClapInstance takes the factory from the process-wide ClapModule, creates a
 * plug-in against a ClapTestHost and keeps the extension tables it returns; process() and
 * flushValues() then pass an EventBuffer's events in and gather the plug-in's own in an EventSink.
 * The tables hold raw pointers to their owners, so the owners cannot be copied and must outlive
 * the calls that use them. Declare a ClapTestHost before its ClapInstance, because the instance's
 * destructor still calls the plug-in.
 */
#pragma once
// A small CLAP host for the tests: it opens the built Zindra.clap with
// dlopen, takes clap_entry and its plug-in factory, and drives a plug-in as a
// host does (init, activate, start processing, process with input events,
// flush, state, the GUI). It offers the host extensions params, latency,
// state, thread-check and timer-support, and records what the plug-in asks
// of them and the events it sends.

#include "clap/ClapAbi.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef ZINDRA_CLAP_MODULE
#error "ZINDRA_CLAP_MODULE must name the built Zindra.clap"
#endif

namespace ZindraTest
{

using namespace Kovra::Clap;

// The factory test expects these ids at descriptor index 0 and 1, in this order.
inline constexpr const char* kClapStereo = "org.example.zindra";
inline constexpr const char* kClapMono = "org.example.zindra-mono";

// The module, opened once per process like a host's scanner does.
class ClapModule
{
public:
    // The first call opens the module and later calls return the same object; C++ makes that first
    // initialisation thread-safe. There is no destructor that closes the handle, so pointers from
    // entry() and factory() stay usable until the process ends.
    static ClapModule& get()
    {
        static ClapModule module;
        return module;
    }
    // Stays non-null when init() returned false, so only a non-null factory() tells that the
    // module is ready for use.
    const PluginEntry* entry() const { return mEntry; }
    const PluginFactory* factory() const { return mFactory; }

private:
    ClapModule()
    {
        // RTLD_NOW resolves undefined functions here, so a missing one makes dlopen fail instead
        // of stopping a test at the first call. RTLD_LOCAL keeps the module's symbols from serving
        // libraries that are loaded later.
        mHandle = dlopen(ZINDRA_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr) return;
        mEntry = static_cast<const PluginEntry*>(dlsym(mHandle, "clap_entry"));
        // The entry must be initialised before it is asked for a factory. On failure mFactory
        // stays null, which makes a ClapInstance convert to false.
        if (mEntry == nullptr || !mEntry->init(ZINDRA_CLAP_MODULE)) return;
        mFactory = static_cast<const PluginFactory*>(mEntry->get_factory(kPluginFactoryId));
    }
    void* mHandle = nullptr;
    const PluginEntry* mEntry = nullptr;
    const PluginFactory* mFactory = nullptr;
};

// Events for one block, in the layouts the ABI gives them.
class EventBuffer
{
public:
    EventBuffer()
    {
        // The callbacks capture nothing, so that they convert to C function pointers, and find
        // their buffer through ctx. A copied buffer would still point at the source object, hence
        // the deleted copy operations.
        mList.ctx = this;
        mList.size = [](const InputEvents* l)
        { return uint32_t(static_cast<EventBuffer*>(l->ctx)->mOffsets.size()); };
        mList.get = [](const InputEvents* l, uint32_t i) -> const EventHeader*
        {
            auto* self = static_cast<EventBuffer*>(l->ctx);
            if (i >= self->mOffsets.size()) return nullptr;
            // The address is worked out on each call from an offset because mBytes may move when
            // it grows. A header pointer handed out earlier is invalid after the next add() or
            // clear().
            return reinterpret_cast<const EventHeader*>(self->mBytes.data() + self->mOffsets[i]);
        };
    }
    EventBuffer(const EventBuffer&) = delete;
    EventBuffer& operator=(const EventBuffer&) = delete;

    // Event must be trivially copyable and begin with its EventHeader, since the bytes are copied
    // raw and get() returns their start as a header. Events keep the order of the calls; nothing
    // sorts them by time, which lets a test send them out of order.
    template <typename Event> void add(const Event& event)
    {
        // Rounds the start up to a multiple of 8 to keep doubles aligned: with 28 bytes stored,
        // the next event starts at 32. The 8 bytes added behind the event are zeroed by resize and
        // count as stored for the next call.
        const size_t at = (mBytes.size() + 7) / 8 * 8;
        mBytes.resize(at + sizeof event + 8);
        std::memcpy(mBytes.data() + at, &event, sizeof event);
        mOffsets.push_back(at);
    }
    // The value and id go in unchecked, so NaN and unknown ids reach the plug-in. The -1 fields
    // are CLAP's wildcards: the value applies to the whole parameter and not to one voice. Passing
    // kEventParamMod reuses this layout for a modulation amount.
    void param(uint32_t time, Id id, double value, uint16_t type = kEventParamValue)
    {
        EventParamValue e{};
        e.header = {sizeof e, time, kCoreEventSpaceId, type, 0};
        e.param_id = id;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        add(e);
    }
    // The three bytes are sent as given, with no check of the status bit or the 7-bit data range,
    // so a test can build malformed messages.
    void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
    {
        EventMidi e{};
        e.header = {sizeof e, time, kCoreEventSpaceId, kEventMidi, 0};
        e.port_index = 0;
        e.data[0] = status;
        e.data[1] = data1;
        e.data[2] = data2;
        add(e);
    }
    // Key and channel are signed: -1 is CLAP's wildcard, and values beyond MIDI's ranges can be
    // sent too. The note id of -1 means that none is given.
    void note(uint32_t time, uint16_t type, int16_t key, double velocity, int16_t channel = 0)
    {
        EventNote e{};
        e.header = {sizeof e, time, kCoreEventSpaceId, type, 0};
        e.note_id = -1;
        e.port_index = 0;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        add(e);
    }
    void clear()
    {
        // list() stays valid after this, since the table itself is untouched and simply reports a
        // size of 0.
        mBytes.clear();
        mOffsets.clear();
    }
    const InputEvents* list() const { return &mList; }
    size_t count() const { return mOffsets.size(); }

private:
    InputEvents mList{};
    std::vector<unsigned char> mBytes;
    std::vector<size_t> mOffsets;
};

// The events a plug-in sends: parameter values and gestures.
struct SentEvent
{
    uint16_t type;
    // Stays kInvalidId for an event of another type, or for one whose header gives a size too
    // small for its type.
    Id param;
    double value;
};

// Copies the wanted fields during try_push, because the event's memory belongs to the plug-in and
// need not outlast the call. Every event that is not null is accepted and recorded in push order,
// so try_push does not play a full queue.
class EventSink
{
public:
    EventSink()
    {
        mList.ctx = this;
        mList.try_push = [](const OutputEvents* l, const EventHeader* e)
        {
            auto* self = static_cast<EventSink*>(l->ctx);
            if (e == nullptr) return false;
            SentEvent sent{e->type, kInvalidId, 0.0};
            // The size in the header is checked before the cast, so the longer record is read only
            // when the sender says it is there.
            if (e->type == kEventParamValue && e->size >= sizeof(EventParamValue))
            {
                const auto* p = reinterpret_cast<const EventParamValue*>(e);
                sent.param = p->param_id;
                sent.value = p->value;
            }
            else if ((e->type == kEventParamGestureBegin || e->type == kEventParamGestureEnd) &&
                     e->size >= sizeof(EventParamGesture))
                sent.param = reinterpret_cast<const EventParamGesture*>(e)->param_id;
            self->events.push_back(sent);
            return true;
        };
    }
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;
    const OutputEvents* list() const { return &mList; }
    // The sink does not empty this between blocks; events pile up until the test clears them.
    std::vector<SentEvent> events;

private:
    OutputEvents mList{};
};

// The host record with its extensions. Not thread-safe beyond what the
// tests need: the counters are atomics.
class ClapTestHost
{
public:
    ClapTestHost()
    {
        // The factory test lowers this to 0.9.0 through mutableHost() and expects create_plugin to
        // refuse the host.
        mHost.clap_version = kVersion;
        mHost.host_data = this;
        mHost.name = "Zindra test host";
        mHost.vendor = "Kovra";
        mHost.url = "";
        mHost.version = "1";
        mHost.get_extension = [](const Host* h, const char* id) -> const void*
        {
            auto* self = static_cast<ClapTestHost*>(h->host_data);
            if (id == nullptr) return nullptr;
            if (std::strcmp(id, kExtParams) == 0) return &self->mParams;
            if (std::strcmp(id, kExtLatency) == 0) return &self->mLatency;
            if (std::strcmp(id, kExtState) == 0) return &self->mState;
            if (std::strcmp(id, kExtThreadCheck) == 0) return &self->mThreads;
            // offerTimers is read at the moment of the query, so it must be changed before the
            // plug-in asks for the extension. Set to false, it gives a host without timers.
            if (std::strcmp(id, kExtTimerSupport) == 0 && self->offerTimers) return &self->mTimers;
            return nullptr;
        };
        // Requests are only counted. No restart, callback or flush follows by itself; a test that
        // wants one makes the call.
        mHost.request_restart = [](const Host* h) { self(h)->restarts++; };
        mHost.request_process = [](const Host*) {};
        mHost.request_callback = [](const Host* h) { self(h)->callbacks++; };
        mParams.rescan = [](const Host*, uint32_t) {};
        mParams.clear = [](const Host*, Id, uint32_t) {};
        mParams.request_flush = [](const Host* h) { self(h)->flushRequests++; };
        mLatency.changed = [](const Host* h)
        {
            // The count goes up before the hook runs, so a hook that enters the plug-in again
            // already sees this notice counted. The hook runs inside the plug-in's own call to
            // changed().
            self(h)->latencyChanges++;
            if (self(h)->onLatencyChanged) self(h)->onLatencyChanged();
        };
        mState.mark_dirty = [](const Host* h) { self(h)->dirty++; };
        mThreads.is_main_thread = [](const Host* h)
        { return std::this_thread::get_id() == self(h)->mainThread; };
        // Any thread but the main one passes as the audio thread. A test that calls process() on
        // its own thread therefore gets false here.
        mThreads.is_audio_thread = [](const Host* h)
        { return std::this_thread::get_id() != self(h)->mainThread; };
        mTimers.register_timer = [](const Host* h, uint32_t period, Id* id)
        {
            // Ids follow from the number of timers registered so far: the first is 7, the second
            // 8. Removal does not shrink the vector, so an id is not given out twice.
            if (id == nullptr) return false;
            *id = Id(self(h)->timers.size() + 7);
            self(h)->timers.push_back(period);
            return true;
        };
        // The id is not looked at and timers keeps its entry; only the count of removals shows
        // that the plug-in gave a timer back.
        mTimers.unregister_timer = [](const Host* h, Id)
        {
            self(h)->timersRemoved++;
            return true;
        };
    }
    ClapTestHost(const ClapTestHost&) = delete;
    ClapTestHost& operator=(const ClapTestHost&) = delete;

    const Host* host() const { return &mHost; }
    Host* mutableHost() { return &mHost; }

    // Atomic because a plug-in may make these requests from its audio thread. The timer list,
    // timersRemoved and the latency hook have no such protection and belong to the main thread.
    std::atomic<int> restarts{0}, callbacks{0}, flushRequests{0}, latencyChanges{0}, dirty{0};
    std::vector<uint32_t> timers;
    int timersRemoved = 0;
    bool offerTimers = true;
    // What the host does when told of a new latency (some restart the
    // plug-in at once).
    std::function<void()> onLatencyChanged;
    // The thread that constructs the host counts as the main thread, so create the host on the
    // thread that will drive the plug-in.
    std::thread::id mainThread = std::this_thread::get_id();

private:
    static ClapTestHost* self(const Host* h) { return static_cast<ClapTestHost*>(h->host_data); }
    Host mHost{};
    HostParams mParams{};
    HostLatency mLatency{};
    HostState mState{};
    HostThreadCheck mThreads{};
    HostTimerSupport mTimers{};
};

// One plug-in instance with its extensions, and blocks of float audio.
class ClapInstance
{
public:
    // On any failure mPlugin stays or becomes null and the object converts to false. Test that
    // before calling other methods, as they use the plug-in and extension pointers unchecked.
    ClapInstance(ClapTestHost& host, const char* id) : mHost(host)
    {
        const PluginFactory* factory = ClapModule::get().factory();
        if (factory == nullptr) return;
        mPlugin = factory->create_plugin(factory, host.host(), id);
        if (mPlugin == nullptr || !mPlugin->init(mPlugin))
        {
            // A plug-in whose init() failed still has to be destroyed, or its memory would leak.
            if (mPlugin != nullptr) mPlugin->destroy(mPlugin);
            mPlugin = nullptr;
            return;
        }
        // CLAP allows extension queries only after init(). A pointer stays null if the plug-in
        // lacks the extension, and is valid no longer than the plug-in.
        params = static_cast<const PluginParams*>(mPlugin->get_extension(mPlugin, kExtParams));
        state = static_cast<const PluginState*>(mPlugin->get_extension(mPlugin, kExtState));
        latency = static_cast<const PluginLatency*>(mPlugin->get_extension(mPlugin, kExtLatency));
        audioPorts =
            static_cast<const PluginAudioPorts*>(mPlugin->get_extension(mPlugin, kExtAudioPorts));
        notePorts =
            static_cast<const PluginNotePorts*>(mPlugin->get_extension(mPlugin, kExtNotePorts));
        gui = static_cast<const PluginGui*>(mPlugin->get_extension(mPlugin, kExtGui));
        timer = static_cast<const PluginTimerSupport*>(
            mPlugin->get_extension(mPlugin, kExtTimerSupport));
        if (audioPorts != nullptr)
        {
            AudioPortInfo info{};
            // Input port 0 gives the channel count; without it mChannels stays 0.
            if (audioPorts->get(mPlugin, 0, true, &info)) mChannels = int(info.channel_count);
        }
    }
    ~ClapInstance()
    {
        if (mPlugin == nullptr) return;
        // CLAP's teardown order: stop, deactivate, destroy. The flags know only what went through
        // activate() and deactivate() here, so a test that activates through plugin() must undo
        // that itself.
        if (mProcessing) mPlugin->stop_processing(mPlugin);
        if (mActive) mPlugin->deactivate(mPlugin);
        mPlugin->destroy(mPlugin);
    }
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    explicit operator bool() const { return mPlugin != nullptr; }
    const Plugin* plugin() const { return mPlugin; }
    int channels() const { return mChannels; }

    bool activate(double rate, uint32_t maxFrames = 4096)
    {
        // An instance that is already running is taken down first, so this also serves to change
        // the rate. If start_processing() refuses, the result is false but mActive stays set, and
        // the destructor still deactivates.
        if (mProcessing) mPlugin->stop_processing(mPlugin);
        if (mActive) mPlugin->deactivate(mPlugin);
        mProcessing = false;
        mActive = mPlugin->activate(mPlugin, rate, 1, maxFrames);
        if (mActive) mProcessing = mPlugin->start_processing(mPlugin);
        return mActive && mProcessing;
    }
    void deactivate()
    {
        if (mProcessing) mPlugin->stop_processing(mPlugin);
        if (mActive) mPlugin->deactivate(mPlugin);
        mProcessing = mActive = false;
    }

    // One block: inputs[c] from `offset`, `frames` long; outputs the same.
    ProcessStatus process(std::vector<std::vector<float>>& inputs,
                          std::vector<std::vector<float>>& outputs, int offset, int frames,
                          const EventBuffer* events = nullptr, EventSink* sink = nullptr)
    {
        // The caller must see to it that offset + frames fits in each channel, as nothing checks
        // it: offset 256 with 256 frames needs 512 samples. The active flags are not checked
        // either, so a test can process before activation.
        std::vector<float*> in, out;
        for (auto& c : inputs)
            in.push_back(c.data() + offset);
        for (auto& c : outputs)
            out.push_back(c.data() + offset);
        AudioBuffer inBuffer{in.data(), nullptr, uint32_t(in.size()), 0, 0};
        AudioBuffer outBuffer{out.data(), nullptr, uint32_t(out.size()), 0, 0};
        // Stand in for lists the caller left out, so the plug-in gets valid ones. They are
        // declared at this level because they must live until process() returns.
        EventBuffer none;
        EventSink ignored;
        Process p{};
        p.steady_time = mSteadyTime;
        p.frames_count = uint32_t(frames);
        p.audio_inputs = &inBuffer;
        p.audio_outputs = &outBuffer;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = events != nullptr ? events->list() : none.list();
        p.out_events = sink != nullptr ? sink->list() : ignored.list();
        // Time moves on even if the plug-in returns an error, and a new activation does not set it
        // back.
        mSteadyTime += frames;
        return mPlugin->process(mPlugin, &p);
    }

    double value(Id id) const
    {
        // A marker value, so a failed read shows up in later comparisons too instead of looking
        // like a plausible 0.
        double v = -12345;
        EXPECT_TRUE(params->get_value(mPlugin, id, &v)) << id;
        return v;
    }
    std::string text(Id id, double value) const
    {
        char buffer[256] = {};
        // The marker lets a refusal appear as readable text in a failed string comparison.
        if (!params->value_to_text(mPlugin, id, value, buffer, sizeof buffer)) return "<refused>";
        return buffer;
    }
    // Sets values the way a host does while nothing plays: through flush.
    void flushValues(const std::vector<std::pair<Id, double>>& values, EventSink* sink = nullptr)
    {
        EventBuffer events;
        for (const auto& [id, v] : values)
            events.param(0, id, v);
        EventSink ignored;
        params->flush(mPlugin, events.list(), sink != nullptr ? sink->list() : ignored.list());
    }
    std::vector<unsigned char> saveState() const
    {
        std::vector<unsigned char> bytes;
        // Takes all the bytes offered and reports them as written, so save() meets no partial
        // write here.
        OutputStream out{&bytes, [](const OutputStream* s, const void* data, uint64_t size)
                         {
                             auto* b = static_cast<std::vector<unsigned char>*>(s->ctx);
                             const auto* p = static_cast<const unsigned char*>(data);
                             b->insert(b->end(), p, p + size);
                             return int64_t(size);
                         }};
        EXPECT_TRUE(state->save(mPlugin, &out));
        return bytes;
    }
    // Loads bytes handed out in pieces of at most `chunk` bytes.
    bool loadState(const std::vector<unsigned char>& bytes, size_t chunk = 1 << 20) const
    {
        struct Reader
        {
            const std::vector<unsigned char>* bytes;
            size_t at;
            size_t chunk;
        } reader{&bytes, 0, chunk};
        InputStream in{
            &reader, [](const InputStream* s, void* data, uint64_t size)
            {
                auto* r = static_cast<Reader*>(s->ctx);
                // Gives the least of what is asked, the chunk and what is left. With 220 bytes, a
                // chunk of 100 and large requests, the reads return 100, 100, 20 and then 0 for
                // the end. Since at never passes the size, the subtraction cannot wrap.
                const size_t n = std::min({size_t(size), r->chunk, r->bytes->size() - r->at});
                // An empty vector may have a null data(), which memcpy must not get even for zero
                // bytes.
                if (n > 0) std::memcpy(data, r->bytes->data() + r->at, n);
                r->at += n;
                return int64_t(n);
            }};
        return state->load(mPlugin, &in);
    }

    const PluginParams* params = nullptr;
    const PluginState* state = nullptr;
    const PluginLatency* latency = nullptr;
    const PluginAudioPorts* audioPorts = nullptr;
    const PluginNotePorts* notePorts = nullptr;
    const PluginGui* gui = nullptr;
    const PluginTimerSupport* timer = nullptr;

private:
    ClapTestHost& mHost;
    const Plugin* mPlugin = nullptr;
    int mChannels = 0;
    bool mActive = false;
    bool mProcessing = false;
    int64_t mSteadyTime = 0;
};

} // namespace ZindraTest
