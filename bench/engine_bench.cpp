// The correction engine's cost per sample: the voice-like phrase at 44.1 and
// 96 kHz (tracking, correction towards C major, splices and fades), and
// silence at 44.1 kHz, each in both detections (0 Classic, 1 Precise: its
// cost is to stay within 1.5 times Classic's). Counters: ns_per_sample (the budget is 25 ns at
// 44.1 kHz on one core) and realtime_factor (seconds of audio per second of
// processing, one core).
//
// Timings swing with the load of a shared machine; engine_count runs the same
// set-up once for counting instructions per sample under callgrind, which
// stay steady (see there).

#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h" // tests/engine/VoiceSignal.h

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{

using Kovra::CorrectionEngine;
using Kovra::EngineSettings;

enum Signal
{
    kVoice,
    kSilence
};

void enginePerSample(benchmark::State& state)
{
    const auto kind = static_cast<Signal>(state.range(0));
    const auto fs = static_cast<double>(state.range(1));
    const auto detection = static_cast<Kovra::DetectionMode>(state.range(2));
    std::vector<double> input = ZindraTest::VoiceSignal::render(fs);
    if (kind == kSilence) input.assign(input.size(), 0.0);

    CorrectionEngine engine;
    engine.setSampleRate(fs);
    EngineSettings s;
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    s.detection = detection;
    engine.postSettings(s);
    engine.setGraphEnabled(true);

    // The plug-in's path: the block entry, 512 samples at a time.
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
    ->Args({kVoice, 44100, 0})
    ->Args({kVoice, 44100, 1})
    ->Args({kVoice, 96000, 0})
    ->Args({kVoice, 96000, 1})
    ->Args({kSilence, 44100, 0})
    ->Args({kSilence, 44100, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
