// The cost of the whole plug-in path against the engine alone, on the demo
// voice (examples/demo-voice.wav; the synthetic phrase of
// tests/engine/VoiceSignal.h when the file cannot be read), both with the
// factory program "Snappy C Major" at 44.1 kHz (the runs: PluginRuns.h):
//
//   enginePath      CorrectionEngine's block entry, 512-sample blocks
//   pluginPath      Zindra.so through the record's processReplacing, stereo
//                   in and out, 512-sample blocks: float conversion, mono
//                   mix, MIDI queue, engine, output writer
//   pluginOverhead  both in turn on every iteration; overhead_percent is the
//                   frame's cost over the engine's block path (the goal: at
//                   most 5); argument 0 processReplacing, 1
//                   processDoubleReplacing
//   pluginStartup   VSTPluginMain to the first processed block, in ms
//   lv2Path         ZindraLv2.so ("Zindra", stereo, and "Zindra Mono")
//                   through its descriptor's run, 512-sample blocks
//   lv2Overhead     the LV2 run and the engine alone in turn; overhead_percent
//                   as for pluginOverhead
//
// Counters: realtime_factor (seconds of audio per second of processing, one
// core) and ns_per_sample.

#include "PathTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using namespace ZindraBench;

void enginePath(benchmark::State& state)
{
    EngineRun engine;
    for (auto _ : state)
        engine.run();
    setRateCounters(state, double(state.iterations()) * double(voice().size()));
}

void pluginPath(benchmark::State& state)
{
    VstRun<float> plugin;
    if (plugin.mEffect == nullptr)
    {
        state.SkipWithError("Zindra.so could not be loaded");
        return;
    }
    for (auto _ : state)
        plugin.run();
    setRateCounters(state, double(state.iterations()) * double(voice().size()));
}

template <typename Sample> void vstOverhead(benchmark::State& state)
{
    VstRun<Sample> plugin;
    if (plugin.mEffect == nullptr)
    {
        state.SkipWithError("Zindra.so could not be loaded");
        return;
    }
    timeAgainstEngine(state, plugin, "plugin");
}

void pluginOverhead(benchmark::State& state)
{
    if (state.range(0) == 0)
        vstOverhead<float>(state);
    else
        vstOverhead<double>(state);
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
    if (plugin.mHandle == nullptr)
    {
        state.SkipWithError("ZindraLv2.so could not be loaded");
        return;
    }
    timeAgainstEngine(state, plugin, "plugin");
}

// From the entry point to the first processed block: creation (parameters,
// presets, engine sized for 44.1 kHz), set-up, resume and one block.
void pluginStartup(benchmark::State& state)
{
    if (vstEntryPoint() == nullptr)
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
        AEffect* e = startVst();
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        e->processReplacing(e, in, out, kBlock);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        stopVst(e);
    }
}

} // namespace

BENCHMARK(enginePath)->Unit(benchmark::kMillisecond);
BENCHMARK(pluginPath)->Unit(benchmark::kMillisecond);
// The argument: 0 processReplacing, 1 processDoubleReplacing.
BENCHMARK(pluginOverhead)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pluginStartup)->UseManualTime()->Unit(benchmark::kMillisecond);
// The argument is the channel count: 2 "Zindra", 1 "Zindra Mono".
BENCHMARK(lv2Path)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(lv2Overhead)->Arg(2)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
