// One pass of the correction engine over the voice-like phrase (or silence),
// for counting instructions per sample under callgrind, whose counts stay
// steady on a loaded machine where timings do not:
//
//   valgrind --tool=callgrind --toggle-collect='*countedRun*'
//            --callgrind-out-file=engine.out bench/engine_count voice 44100
//
// (one command line; voice, silence or noise, the worst case: white noise
// with narrow limits, 80 ... 800 Hz; any rate; a third argument "precise"
// or "live" counts that detection)
//
// The instructions collected divided by the sample count this prints are the
// engine's instructions per sample. Same set-up as engine_bench.

#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h" // tests/engine/VoiceSignal.h

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The plug-in's block length in the count.
constexpr int kBlock = 512;

// The counted loop, through the engine's block entry as the plug-in calls
// it; kept out of line so that callgrind can collect it alone.
[[gnu::noinline]] void countedRun(Kovra::CorrectionEngine& engine, const std::vector<double>& input,
                                  std::vector<double>& output)
{
    for (std::size_t at = 0; at < input.size(); at += kBlock)
    {
        const auto n = static_cast<int>(std::min<std::size_t>(kBlock, input.size() - at));
        engine.process(input.data() + at, output.data() + at, n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool silent = argc > 1 && std::strcmp(argv[1], "silence") == 0;
    const bool noise = argc > 1 && std::strcmp(argv[1], "noise") == 0;
    const double fs = argc > 2 ? std::atof(argv[2]) : 44100;
    std::vector<double> input = ZindraTest::VoiceSignal::render(fs);
    if (silent) input.assign(input.size(), 0.0);
    std::uint32_t seed = 12345;
    if (noise)
        for (double& v : input)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 0.3 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
        }

    Kovra::CorrectionEngine engine;
    engine.setSampleRate(fs);
    Kovra::EngineSettings s;
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    if (noise)
    {
        // The worst case: narrow limits.
        s.minFrequency = 80;
        s.maxFrequency = 800;
    }
    if (argc > 3 && std::strcmp(argv[3], "precise") == 0)
        s.detection = Kovra::DetectionMode::Precise;
    if (argc > 3 && std::strcmp(argv[3], "live") == 0) s.detection = Kovra::DetectionMode::Live;
    engine.postSettings(s);
    engine.setGraphEnabled(true);

    std::vector<double> output(input.size());
    countedRun(engine, input, output);
    double sum = 0;
    for (double y : output)
        sum += y;
    std::printf("%zu samples (checksum %.17g)\n", input.size(), sum);
    return 0;
}
