#pragma once
// The timing shared by plugin_bench and clap_bench: the rate counters of a
// run over the demo voice, and a plug-in path timed against the engine's
// block path in turn.

#include "PluginRuns.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace ZindraBench
{

// realtime_factor (seconds of audio per second of processing, one core) and
// ns_per_sample for a run over `samples` samples in all.
inline void setRateCounters(benchmark::State& state, double samples)
{
    state.SetItemsProcessed(int64_t(samples));
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] = benchmark::Counter(
        samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The path and the engine alone in turn, so that clock changes and cache
// effects fall on both: overhead_percent is the path's cost over the
// engine's; <name>_realtime_factor and engine_realtime_factor their speeds.
template <typename Run> void timeAgainstEngine(benchmark::State& state, Run& path, const char* name)
{
    EngineRun engine;
    using Clock = std::chrono::steady_clock;
    double pathSeconds = 0, engineSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        engine.run();
        const auto t1 = Clock::now();
        path.run();
        const auto t2 = Clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        pathSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double audio = double(state.iterations()) * double(voice().size()) / kRate;
    state.counters[std::string(name) + "_realtime_factor"] = audio / pathSeconds;
    state.counters["engine_realtime_factor"] = audio / engineSeconds;
    state.counters["overhead_percent"] = (pathSeconds / engineSeconds - 1) * 100;
}

} // namespace ZindraBench
