// The correction engine's cost per sample through its block entry, 512
// samples at a time as the plug-in calls it (settings: C major, the
// effect's defaults otherwise, the pitch graph recording), in every
// detection (0 Classic; 1 Precise: its cost is to stay within 1.5 times
// Classic's; 2 Live: within 1.5 times Precise's):
//
//   voice     the voice-like phrase (tracking, correction, splices, fades)
//   silence   the same length of silence
//   noise     the worst case: white noise with narrow limits (80 ... 800 Hz),
//             where the tracker searches at nearly every crossing and every
//             candidate fails
//
// at 44.1, 96 and 192 kHz. Counters: ns_per_sample and realtime_factor
// (seconds of audio per second of processing, one core).
//
// voicePerSample: the voice in Precise with the voice controls (0 at rest;
// 1 Transpose +7 with Keep formants on, the grains; 2 the same with it
// off, the delay line; 3 Formant shift +3; 4 Mix 50 %): the grains are to
// cost at most 2.5 times Precise at rest, the rest at most 1.05 times.
//
// Timings swing with the load of a shared machine; engine_count runs the
// voice once for counting instructions per sample under callgrind, which
// stay steady (see there).

#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h" // tests/engine/VoiceSignal.h

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

using Kovra::CorrectionEngine;
using Kovra::EngineSettings;

enum Signal
{
    kVoice,
    kSilence,
    kNoise
};

std::vector<double> makeInput(Signal kind, double fs)
{
    std::vector<double> input = ZindraTest::VoiceSignal::render(fs);
    if (kind == kSilence) input.assign(input.size(), 0.0);
    if (kind == kNoise)
    {
        std::uint32_t seed = 12345;
        for (double& v : input)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 0.3 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
        }
    }
    return input;
}

void timeEngine(benchmark::State& state, const std::vector<double>& input, double fs,
                const EngineSettings& s);

EngineSettings cMajor()
{
    EngineSettings s;
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    return s;
}

void enginePerSample(benchmark::State& state)
{
    const auto kind = static_cast<Signal>(state.range(0));
    const auto fs = static_cast<double>(state.range(1));
    EngineSettings s = cMajor();
    s.detection = static_cast<Kovra::DetectionMode>(state.range(2));
    if (kind == kNoise)
    {
        s.minFrequency = 80;
        s.maxFrequency = 800;
    }
    timeEngine(state, makeInput(kind, fs), fs, s);
}

void voicePerSample(benchmark::State& state)
{
    const auto fs = static_cast<double>(state.range(0));
    EngineSettings s = cMajor();
    s.detection = Kovra::DetectionMode::Precise;
    switch (state.range(1))
    {
    case 1:
        s.transpose = 7;
        break;
    case 2:
        s.transpose = 7;
        s.keepFormants = false;
        break;
    case 3:
        s.formantShift = 3;
        break;
    case 4:
        s.mix = 50;
        break;
    default:
        break;
    }
    timeEngine(state, makeInput(kVoice, fs), fs, s);
}

void timeEngine(benchmark::State& state, const std::vector<double>& input, double fs,
                const EngineSettings& s)
{
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    engine.postSettings(s);
    engine.setGraphEnabled(true);

    constexpr std::size_t kBlock = 512;
    std::vector<double> output(input.size());
    for (auto _ : state)
    {
        for (std::size_t at = 0; at < input.size(); at += kBlock)
            engine.process(input.data() + at, output.data() + at,
                           static_cast<int>(std::min(kBlock, input.size() - at)));
        benchmark::DoNotOptimize(output.data());
    }
    const auto samples =
        static_cast<double>(state.iterations()) * static_cast<double>(input.size());
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ns_per_sample"] = benchmark::Counter(
        samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / fs, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(enginePerSample)
    ->ArgNames({"signal", "rate", "detection"})
    ->ArgsProduct({{kVoice, kNoise, kSilence}, {44100, 96000, 192000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(voicePerSample)
    ->ArgNames({"rate", "voice"})
    ->ArgsProduct({{44100, 96000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
