// The cost of the CLAP process path against the engine alone, on the
// synthetic voice of tests/engine/VoiceSignal.h at 44.1 kHz, both with the
// settings of the factory program "Snappy C Major":
//
//   clapPath          Zindra.clap through clap_entry and the plug-in's
//                     process, stereo in and out, 512-sample blocks, no
//                     events
//   clapOverhead      the engine and the plug-in in turn on every iteration;
//                     overhead_percent is the plug-in's cost over the
//                     engine's (the goal: at most 10)
//   clapEventOverhead the same with a parameter value and a MIDI message in
//                     the middle of every block (the block is cut there)
//
// Counters: realtime_factor and ns_per_sample, as in plugin_bench.

#include "clap/ClapAbi.h"
#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h" // tests/engine/VoiceSignal.h

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{

using namespace Kovra::Clap;
using Kovra::CorrectionEngine;
using Kovra::EngineSettings;

constexpr double kRate = 44100;
constexpr int kBlock = 512;

// The phrase is rendered on the first call and kept, so the plug-in and the engine are fed the
// same samples and repeated benchmark runs don't render it again.
const std::vector<float>& voice()
{
    static const std::vector<float> samples = []
    {
        std::vector<float> out;
        for (double x : ZindraTest::VoiceSignal::render(kRate))
            out.push_back(float(x));
        // Integer division cuts the tail to whole blocks: 1300 samples would become 1024. The
        // run() loops rely on this, as they step by 512 and don't check for a short last block.
        out.resize(out.size() / kBlock * kBlock);
        return out;
    }();
    return samples;
}

// Loads the module once and remembers the outcome, a failure included, so a null result is not
// retried. The module stays open for the life of the process because the factory and the plug-ins
// made from it run code inside it.
const PluginFactory* factory()
{
    static const PluginFactory* f = []() -> const PluginFactory*
    {
        void* module = dlopen(ZINDRA_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) return nullptr;
        auto* entry = static_cast<const PluginEntry*>(dlsym(module, "clap_entry"));
        // CLAP wants the entry's init to succeed before get_factory is called.
        if (entry == nullptr || !entry->init(ZINDRA_CLAP_MODULE)) return nullptr;
        return static_cast<const PluginFactory*>(entry->get_factory(kPluginFactoryId));
    }();
    return f;
}

// A list of parameter values and MIDI messages.
struct Events
{
    std::vector<EventParamValue> params;
    std::vector<EventMidi> midi;
    std::vector<const EventHeader*> order;
    // The callbacks find their way back through ctx, which points at this very object, and order
    // holds addresses inside the two vectors. An Events must therefore stay where it was built: a
    // copy's list would still read the original.
    InputEvents list{
        this,
        [](const InputEvents* l) { return uint32_t(static_cast<Events*>(l->ctx)->order.size()); },
        [](const InputEvents* l, uint32_t i) { return static_cast<Events*>(l->ctx)->order[i]; }};
    void param(uint32_t time, Id id, double value)
    {
        EventParamValue e{};
        e.header = {sizeof e, time, kCoreEventSpaceId, kEventParamValue, 0};
        e.param_id = id;
        // In CLAP, -1 is the wildcard for note, port, channel and key, so the value applies to the
        // parameter as a whole.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        params.push_back(e);
    }
    // Call this after the last event is added: a push_back can move a vector's storage and leave
    // the collected addresses dangling. Nothing is sorted here, although CLAP expects events in
    // time order; the lists in use hold one time each, 0 or 256.
    void link()
    {
        order.clear();
        for (auto& e : params)
            order.push_back(&e.header);
        for (auto& e : midi)
            order.push_back(&e.header);
    }
};

// A host that offers no extensions and ignores requests. ClapRun keeps it as a member because the
// plug-in is handed its address and may use it until destroyed.
Host makeHost()
{
    Host host{};
    host.clap_version = kVersion;
    host.name = host.vendor = host.url = host.version = "bench";
    host.get_extension = [](const Host*, const char*) -> const void* { return nullptr; };
    host.request_restart = host.request_process = host.request_callback = [](const Host*) {};
    return host;
}

// "Snappy C Major" as the engine's settings and as parameter values (the
// ids are the parameter table's indices).
EngineSettings snappyCMajor()
{
    EngineSettings s;
    s.speed = 2;
    s.minFrequency = 80;
    s.maxFrequency = 800;
    s.amount = 100;
    s.attack = 1;
    s.release = 50;
    // The notes count up from A: entries 0, 2, 3, 5, 7, 8 and 10 are A, B, C, D, E, F and G.
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    return s;
}

// One plug-in instance with its buffers, ready to process after construction. When the factory is
// missing mPlugin stays null; the benchmarks test for that before calling run(), which does not.
struct ClapRun
{
    Host mHost = makeHost();
    const Plugin* mPlugin = nullptr;
    std::vector<float> mLeft = voice(), mRight = voice();
    std::vector<float> mOutLeft = std::vector<float>(voice().size());
    std::vector<float> mOutRight = std::vector<float>(voice().size());
    bool mEvents;
    uint64_t mBlocks = 0;
    Events mNone, mEven, mOdd;

    explicit ClapRun(bool events) : mEvents(events)
    {
        const PluginFactory* f = factory();
        if (f == nullptr) return;
        mPlugin = f->create_plugin(f, &mHost, "org.example.zindra");
        if (mPlugin == nullptr || !mPlugin->init(mPlugin)) return;
        const auto* params =
            static_cast<const PluginParams*>(mPlugin->get_extension(mPlugin, kExtParams));
        const EngineSettings s = snappyCMajor();
        Events values;
        values.param(0, 0, s.minFrequency);
        values.param(0, 1, s.maxFrequency);
        values.param(0, 3, s.speed);
        values.param(0, 5, s.amount);
        values.param(0, 6, s.attack);
        values.param(0, 7, s.release);
        for (int k = 0; k < 12; ++k)
            values.param(0, Id(8 + k), s.noteEnabled[size_t(k)] ? 1 : 0);
        values.param(0, 25, 0); // Detection Classic
        values.link();
        OutputEvents none{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
        // Flushing while the plug-in is still inactive puts the settings in place before the first
        // block. The output list accepts what the plug-in sends back and drops it.
        params->flush(mPlugin, &values.list, &none);
        // Block lengths from 1 to 512 are announced, so run() may send up to kBlock frames at a
        // time. CLAP requires activate, then start_processing, before process; the destructor
        // undoes them in reverse.
        mPlugin->activate(mPlugin, kRate, 1, kBlock);
        mPlugin->start_processing(mPlugin);
        mNone.link();
        fill(mEven, 100);
        fill(mOdd, 99);
    }
    ~ClapRun()
    {
        if (mPlugin == nullptr) return;
        mPlugin->stop_processing(mPlugin);
        mPlugin->deactivate(mPlugin);
        mPlugin->destroy(mPlugin);
    }
    // Amount moves between two values, so the engine hears of each change;
    // the mod wheel moves with it.
    void fill(Events& events, double amount)
    {
        // Time 256 of 512 splits a block into two halves of 256 samples.
        events.param(kBlock / 2, 5, amount);
        EventMidi m{};
        m.header = {sizeof m, kBlock / 2, kCoreEventSpaceId, kEventMidi, 0};
        m.data[0] = 0xB0;
        m.data[1] = 1;
        m.data[2] = amount > 99.5 ? 0 : 10;
        events.midi.push_back(m);
        events.link();
    }
    void run()
    {
        OutputEvents out{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
        for (size_t at = 0; at < mLeft.size(); at += kBlock)
        {
            // mBlocks runs on from one pass to the next. Starting again at 0 would send mEven
            // twice in a row after a pass with an odd number of blocks, and the second would
            // change nothing.
            const Events& events = !mEvents ? mNone : (mBlocks++ & 1) != 0 ? mOdd : mEven;
            float* in[2] = {mLeft.data() + at, mRight.data() + at};
            float* outs[2] = {mOutLeft.data() + at, mOutRight.data() + at};
            AudioBuffer inBuffer{in, nullptr, 2, 0, 0};
            AudioBuffer outBuffer{outs, nullptr, 2, 0, 0};
            Process p{};
            p.frames_count = kBlock;
            p.audio_inputs = &inBuffer;
            p.audio_outputs = &outBuffer;
            p.audio_inputs_count = p.audio_outputs_count = 1;
            p.in_events = &events.list;
            p.out_events = &out;
            mPlugin->process(mPlugin, &p);
        }
        benchmark::DoNotOptimize(mOutLeft.data());
    }
};

// The engine alone: one channel of doubles, passed through its single-sample entry, where ClapRun
// sends two channels of floats in blocks.
struct EngineRun
{
    CorrectionEngine mEngine;
    std::vector<double> mInput, mOutput;

    EngineRun()
    {
        mEngine.setSampleRate(kRate);
        mEngine.postSettings(snappyCMajor());
        mInput.assign(voice().begin(), voice().end());
        mOutput.resize(mInput.size());
    }
    void run()
    {
        for (size_t at = 0; at < mInput.size(); at += kBlock)
            for (size_t i = at; i < at + kBlock; ++i)
                mOutput[i] = mEngine.process(mInput[i]);
        benchmark::DoNotOptimize(mOutput.data());
    }
};

// Takes the total number of samples over all iterations. For 44.1 million samples in 2 s, the
// first counter is 1000 s of audio / 2 s = 500; the second is 0.0441 / 2, inverted, or about 45
// ns.
void setRateCounters(benchmark::State& state, double samples)
{
    state.SetItemsProcessed(int64_t(samples));
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] = benchmark::Counter(
        samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void clapPath(benchmark::State& state)
{
    ClapRun clap(false);
    if (clap.mPlugin == nullptr)
    {
        state.SkipWithError("Zindra.clap could not be loaded");
        return;
    }
    for (auto _ : state)
        clap.run();
    setRateCounters(state, double(state.iterations()) * double(voice().size()));
}

// Timing both sides within the same iteration lets a change in machine load fall on both, which
// keeps their ratio steadier than two separate benchmarks would.
void overhead(benchmark::State& state, bool events)
{
    ClapRun clap(events);
    EngineRun engine;
    if (clap.mPlugin == nullptr)
    {
        state.SkipWithError("Zindra.clap could not be loaded");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double clapSeconds = 0, engineSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        engine.run();
        const auto t1 = Clock::now();
        clap.run();
        const auto t2 = Clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        clapSeconds += std::chrono::duration<double>(t2 - t1).count();
        // The reported time is the plug-in's part alone; this is why both benchmarks are
        // registered with UseManualTime. The engine's time shows up in the counters.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double audio = double(state.iterations()) * double(voice().size()) / kRate;
    state.counters["clap_realtime_factor"] = audio / clapSeconds;
    state.counters["engine_realtime_factor"] = audio / engineSeconds;
    // With 1.1 s for the plug-in against 1.0 s for the engine this gives 10.
    state.counters["overhead_percent"] = (clapSeconds / engineSeconds - 1) * 100;
}

void clapOverhead(benchmark::State& state)
{
    overhead(state, false);
}

void clapEventOverhead(benchmark::State& state)
{
    overhead(state, true);
}

} // namespace

BENCHMARK(clapPath)->Unit(benchmark::kMillisecond);
BENCHMARK(clapOverhead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(clapEventOverhead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
