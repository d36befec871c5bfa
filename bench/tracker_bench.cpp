// The pitch tracker's cost per input sample at 44.1 kHz, for a steady tone,
// a sung phrase, noise and silence, with narrow and wide frequency limits;
// and the worst case (noise, narrow limits) at 44.1, 96 and 192 kHz.
// The counter per_sample (seconds per sample) is the figure to compare with the engine's
// budget of 25 ns per sample.

#include "engine/PitchTracker.h"
#include "engine/VoiceSignal.h" // tests/engine/VoiceSignal.h

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace
{

constexpr double kRate = 44100;

enum Signal
{
    kSine,
    kVoice,
    kNoise,
    kSilence
};

std::vector<double> makeSignal(Signal kind, double rate = kRate)
{
    const auto n = static_cast<std::size_t>(rate * 4);
    std::vector<double> x(n);
    switch (kind)
    {
    case kSine:
        for (std::size_t i = 0; i < n; ++i)
            x[i] = 0.5 * std::sin(2 * std::numbers::pi * 220 * i / rate);
        break;
    case kVoice:
        x = ZindraTest::VoiceSignal::render(rate);
        break;
    case kNoise:
    {
        std::uint32_t seed = 12345;
        for (double& v : x)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 0.3 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
        }
        break;
    }
    case kSilence:
        break;
    }
    return x;
}

void run(benchmark::State& state, Signal kind, bool wide, double rate)
{
    const std::vector<double> x = makeSignal(kind, rate);

    Kovra::PitchTracker tracker;
    tracker.setSampleRate(rate);
    tracker.setMinFrequency(wide ? 40 : 80);
    tracker.setMaxFrequency(wide ? 2000 : 800);
    tracker.setGate(-50);
    tracker.setSpeed(4);

    double sum = 0;
    for (auto _ : state)
    {
        for (double v : x)
        {
            tracker.process(v);
            sum += tracker.period();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
    // Seconds per sample, shown with an SI prefix ("12.3n" is 12.3 ns).
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(x.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void trackerPerSample(benchmark::State& state)
{
    run(state, static_cast<Signal>(state.range(0)), state.range(1) != 0, kRate);
}

void trackerWorstCase(benchmark::State& state)
{
    run(state, kNoise, false, static_cast<double>(state.range(0)));
}

} // namespace

BENCHMARK(trackerPerSample)
    ->ArgNames({"signal", "wide"})
    ->ArgsProduct({{kSine, kVoice, kNoise, kSilence}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(trackerWorstCase)
    ->ArgName("rate")
    ->Args({44100})
    ->Args({96000})
    ->Args({192000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
