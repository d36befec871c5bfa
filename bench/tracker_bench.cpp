// The pitch tracker's cost per input sample at 44.1 kHz, for a steady tone,
// a sung phrase, noise and silence, with narrow and wide frequency limits.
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

std::vector<double> makeSignal(Signal kind)
{
    const auto n = static_cast<std::size_t>(kRate * 4);
    std::vector<double> x(n);
    switch (kind)
    {
    case kSine:
        for (std::size_t i = 0; i < n; ++i)
            x[i] = 0.5 * std::sin(2 * std::numbers::pi * 220 * i / kRate);
        break;
    case kVoice:
        x = ZindraTest::VoiceSignal::render(kRate);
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

void trackerPerSample(benchmark::State& state)
{
    const auto kind = static_cast<Signal>(state.range(0));
    const bool wide = state.range(1) != 0;
    const std::vector<double> x = makeSignal(kind);

    Kovra::PitchTracker tracker;
    tracker.setSampleRate(kRate);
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

} // namespace

BENCHMARK(trackerPerSample)
    ->ArgNames({"signal", "wide"})
    ->ArgsProduct({{kSine, kVoice, kNoise, kSilence}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
