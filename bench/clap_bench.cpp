// The cost of the CLAP process path against the engine's block entry alone,
// on the demo voice at 44.1 kHz, both with the settings of the factory
// program "Snappy C Major" (the runs: PluginRuns.h):
//
//   clapPath          Zindra.clap through clap_entry and the plug-in's
//                     process, stereo in and out, 512-sample blocks, no
//                     events
//   clapOverhead      the engine and the plug-in in turn on every iteration;
//                     overhead_percent is the plug-in's cost over the
//                     engine's (the goal: at most 5)
//   clapEventOverhead the same with a parameter value and a MIDI message in
//                     the middle of every block (the block is cut there)
//
// Counters: realtime_factor and ns_per_sample, as in plugin_bench.

#include "PathTiming.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace ZindraBench;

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

void overhead(benchmark::State& state, bool events)
{
    ClapRun clap(events);
    if (clap.mPlugin == nullptr)
    {
        state.SkipWithError("Zindra.clap could not be loaded");
        return;
    }
    timeAgainstEngine(state, clap, "clap");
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
