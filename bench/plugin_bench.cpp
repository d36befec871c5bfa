// The cost of the whole plug-in path against the engine alone, on the demo
// voice (examples/demo-voice.wav; the synthetic phrase of
// tests/engine/VoiceSignal.h when the file cannot be read), both with the
// factory program "Snappy C Major" at 44.1 kHz:
//
//   enginePath      CorrectionEngine's block entry, 512-sample blocks
//   pluginPath      Zindra.so through the record's processReplacing, stereo
//                   in and out, 512-sample blocks: float conversion, mono
//                   mix, MIDI queue, engine, output writer
//   pluginOverhead  both in turn on every iteration; overhead_percent is the
//                   frame's cost over the engine's block path (the goal: at
//                   most 5)
//   pluginStartup   VSTPluginMain to the first processed block, in ms
//   lv2Path         ZindraLv2.so ("Zindra", stereo, and "Zindra Mono")
//                   through its descriptor's run, 512-sample blocks, with
//                   the control ports on "Snappy C Major" and Detection
//                   Classic, an empty MIDI sequence each block
//   lv2Overhead     the LV2 run and the engine alone in turn; overhead_percent
//                   as for pluginOverhead
//
// Counters: realtime_factor (seconds of audio per second of processing, one
// core) and ns_per_sample.

#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h" // tests/engine/VoiceSignal.h
#include "support/QuietHost.h"
#include "vst/VstRecords.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sndfile.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Kovra::CorrectionEngine;
using Kovra::EngineSettings;

constexpr double kRate = 44100;
constexpr int kBlock = 512;
constexpr VstIntPtr kSnappyCMajor = 3;

// The demo voice at 44.1 kHz, mono, whole blocks only.
const std::vector<float>& voice()
{
    static const std::vector<float> samples = []
    {
        std::vector<float> out;
        SF_INFO info{};
        const std::string path = std::string(ZINDRA_SOURCE_DIR) + "/examples/demo-voice.wav";
        if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info))
        {
            if (info.samplerate == int(kRate) && info.channels == 1)
            {
                out.resize(size_t(info.frames));
                out.resize(size_t(sf_readf_float(file, out.data(), info.frames)));
            }
            sf_close(file);
        }
        if (out.empty())
            for (double x : ZindraTest::VoiceSignal::render(kRate))
                out.push_back(float(x));
        out.resize(out.size() / kBlock * kBlock);
        return out;
    }();
    return samples;
}

VstPluginMainProc entryPoint()
{
    static VstPluginMainProc entry = []
    {
        void* module = dlopen(ZINDRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        return module != nullptr
                   ? reinterpret_cast<VstPluginMainProc>(dlsym(module, "VSTPluginMain"))
                   : nullptr;
    }();
    return entry;
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// One started instance of the module with the benchmark's program.
AEffect* startPlugin()
{
    VstPluginMainProc entry = entryPoint();
    AEffect* e = entry != nullptr ? entry(&ZindraTest::quietHost<int(kRate), kBlock>) : nullptr;
    if (e == nullptr) return nullptr;
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, float(kRate));
    dispatch(e, effSetBlockSize, 0, kBlock);
    dispatch(e, effMainsChanged, 0, 1);
    dispatch(e, effSetProgram, 0, kSnappyCMajor);
    return e;
}

void stopPlugin(AEffect* e)
{
    dispatch(e, effMainsChanged, 0, 0);
    dispatch(e, effClose);
}

// "Snappy C Major" as engine settings.
EngineSettings snappyCMajor()
{
    EngineSettings s;
    s.speed = 2;
    s.minFrequency = 80;
    s.maxFrequency = 800;
    s.amount = 100;
    s.attack = 1;
    s.release = 50;
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    return s;
}

// The voice through the plug-in, block by block.
struct PluginRun
{
    AEffect* mEffect = startPlugin();
    std::vector<float> mLeft = voice(), mRight = voice();
    std::vector<float> mOutLeft = std::vector<float>(voice().size());
    std::vector<float> mOutRight = std::vector<float>(voice().size());

    ~PluginRun()
    {
        if (mEffect != nullptr) stopPlugin(mEffect);
    }
    void run()
    {
        for (size_t at = 0; at < mLeft.size(); at += kBlock)
        {
            float* in[2] = {mLeft.data() + at, mRight.data() + at};
            float* out[2] = {mOutLeft.data() + at, mOutRight.data() + at};
            mEffect->processReplacing(mEffect, in, out, kBlock);
        }
        benchmark::DoNotOptimize(mOutLeft.data());
    }
};

// The voice through the engine alone, block by block.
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
            mEngine.process(mInput.data() + at, mOutput.data() + at, kBlock);
        benchmark::DoNotOptimize(mOutput.data());
    }
};

// The LV2 module's descriptors: 0 "Zindra", 1 "Zindra Mono".
const LV2_Descriptor* lv2Descriptor(uint32_t index)
{
    static LV2_Descriptor_Function entry = []
    {
        void* module = dlopen(ZINDRA_LV2_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        return module != nullptr
                   ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"))
                   : nullptr;
    }();
    return entry != nullptr ? entry(index) : nullptr;
}

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto* uris = static_cast<std::vector<std::string>*>(handle);
    for (size_t i = 0; i < uris->size(); ++i)
        if ((*uris)[i] == uri) return LV2_URID(i + 1);
    uris->emplace_back(uri);
    return LV2_URID(uris->size());
}

// The voice through one LV2 instance, block by block.
struct Lv2Run
{
    std::vector<std::string> mUris;
    LV2_URID_Map mMap{&mUris, &mapUri};
    LV2_Feature mMapFeature{LV2_URID__map, &mMap};
    const LV2_Feature* mFeatures[2] = {&mMapFeature, nullptr};
    const LV2_Descriptor* mDescriptor;
    LV2_Handle mHandle = nullptr;
    int mChannels;
    float mControls[26] = {};
    float mEnabled = 1, mLatency = 0;
    uint64_t mSequence[4] = {};
    std::vector<float> mLeft = voice(), mRight = voice();
    std::vector<float> mOutLeft = std::vector<float>(voice().size());
    std::vector<float> mOutRight = std::vector<float>(voice().size());

    explicit Lv2Run(int channels)
        : mDescriptor(lv2Descriptor(channels == 2 ? 0 : 1)), mChannels(channels)
    {
        if (mDescriptor == nullptr) return;
        mHandle = mDescriptor->instantiate(mDescriptor, kRate, "", mFeatures);
        if (mHandle == nullptr) return;
        // "Snappy C Major" in display units, then Detection Classic.
        const float snappy[25] = {80, 800, -50, 2, 100, 100, 1, 50, 1, 0, 1, 1,  0,
                                  1,  0,   1,   1, 0,   1,   0, 0,  0, 0, 1, 440};
        std::memcpy(mControls, snappy, sizeof snappy);
        mControls[25] = 0;
        for (uint32_t i = 0; i < 26; ++i)
            mDescriptor->connect_port(mHandle, i, &mControls[i]);
        mDescriptor->connect_port(mHandle, 26, &mEnabled);
        mDescriptor->connect_port(mHandle, 27, &mLatency);
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(mSequence);
        sequence->atom.type = mapUri(&mUris, LV2_ATOM__Sequence);
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        mDescriptor->connect_port(mHandle, 28, sequence);
        mDescriptor->activate(mHandle);
    }
    ~Lv2Run()
    {
        if (mHandle != nullptr) mDescriptor->cleanup(mHandle);
    }
    void run()
    {
        for (size_t at = 0; at < mLeft.size(); at += kBlock)
        {
            mDescriptor->connect_port(mHandle, 29, mLeft.data() + at);
            if (mChannels == 2)
            {
                mDescriptor->connect_port(mHandle, 30, mRight.data() + at);
                mDescriptor->connect_port(mHandle, 31, mOutLeft.data() + at);
                mDescriptor->connect_port(mHandle, 32, mOutRight.data() + at);
            }
            else
                mDescriptor->connect_port(mHandle, 30, mOutLeft.data() + at);
            mDescriptor->run(mHandle, kBlock);
        }
        benchmark::DoNotOptimize(mOutLeft.data());
    }
};

void setRateCounters(benchmark::State& state, double samples)
{
    state.SetItemsProcessed(int64_t(samples));
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] = benchmark::Counter(
        samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void enginePath(benchmark::State& state)
{
    EngineRun engine;
    for (auto _ : state)
        engine.run();
    setRateCounters(state, double(state.iterations()) * double(voice().size()));
}

void pluginPath(benchmark::State& state)
{
    PluginRun plugin;
    if (plugin.mEffect == nullptr)
    {
        state.SkipWithError("Zindra.so could not be loaded");
        return;
    }
    for (auto _ : state)
        plugin.run();
    setRateCounters(state, double(state.iterations()) * double(voice().size()));
}

// Both paths in turn, so that clock changes and cache effects fall on both.
void pluginOverhead(benchmark::State& state)
{
    PluginRun plugin;
    EngineRun engine;
    if (plugin.mEffect == nullptr)
    {
        state.SkipWithError("Zindra.so could not be loaded");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double pluginSeconds = 0, engineSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        engine.run();
        const auto t1 = Clock::now();
        plugin.run();
        const auto t2 = Clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        pluginSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double audio = double(state.iterations()) * double(voice().size()) / kRate;
    state.counters["plugin_realtime_factor"] = audio / pluginSeconds;
    state.counters["engine_realtime_factor"] = audio / engineSeconds;
    state.counters["overhead_percent"] = (pluginSeconds / engineSeconds - 1) * 100;
}

void lv2Path(benchmark::State& state)
{
    Lv2Run plugin(int(state.range(0)));
    if (plugin.mHandle == nullptr)
    {
        state.SkipWithError("ZindraLv2.so could not be loaded");
        return;
    }
    for (auto _ : state)
        plugin.run();
    setRateCounters(state, double(state.iterations()) * double(voice().size()));
}

void lv2Overhead(benchmark::State& state)
{
    Lv2Run plugin(int(state.range(0)));
    EngineRun engine;
    if (plugin.mHandle == nullptr)
    {
        state.SkipWithError("ZindraLv2.so could not be loaded");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double pluginSeconds = 0, engineSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        engine.run();
        const auto t1 = Clock::now();
        plugin.run();
        const auto t2 = Clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        pluginSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double audio = double(state.iterations()) * double(voice().size()) / kRate;
    state.counters["plugin_realtime_factor"] = audio / pluginSeconds;
    state.counters["engine_realtime_factor"] = audio / engineSeconds;
    state.counters["overhead_percent"] = (pluginSeconds / engineSeconds - 1) * 100;
}

// From the entry point to the first processed block: creation (parameters,
// presets, engine sized for 44.1 kHz), set-up, resume and one block.
void pluginStartup(benchmark::State& state)
{
    if (entryPoint() == nullptr)
    {
        state.SkipWithError("Zindra.so could not be loaded");
        return;
    }
    std::vector<float> left(voice().begin(), voice().begin() + kBlock), right = left;
    std::vector<float> outLeft(kBlock), outRight(kBlock);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        AEffect* e = startPlugin();
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        e->processReplacing(e, in, out, kBlock);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        stopPlugin(e);
    }
}

} // namespace

BENCHMARK(enginePath)->Unit(benchmark::kMillisecond);
BENCHMARK(pluginPath)->Unit(benchmark::kMillisecond);
BENCHMARK(pluginOverhead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pluginStartup)->UseManualTime()->Unit(benchmark::kMillisecond);
// The argument is the channel count: 2 "Zindra", 1 "Zindra Mono".
BENCHMARK(lv2Path)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(lv2Overhead)->Arg(2)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
