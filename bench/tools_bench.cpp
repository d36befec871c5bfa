// What the zindra command spends on a take, on the demo voice (8.5 s, mono, 44.1 kHz): rate
// conversion through libsoxr (while reading the file), aubio's pitch detection, and the
// note finding and measuring of the intonation report. The counter realtime says how many
// seconds of sound one second of work gets through.
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/Intonation.h"
#include "tools/zindra/PitchTrack.h"
#include "tools/zindra/RateConverter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

const std::string kVoice = std::string(ZINDRA_SOURCE_DIR) + "/examples/demo-voice.wav";

// Keeps only the first channel of the demo file. When the file can't be opened the result is empty
// and rate stays as the caller set it, which is why callers start it at 44100 before they divide
// by it.
std::vector<float> demoVoice(double& rate)
{
    ZindraTool::AudioReader reader;
    std::string error;
    std::vector<float> all;
    if (!reader.open(kVoice, error)) return all;
    rate = reader.sampleRate();
    std::vector<std::vector<float>> block;
    // A count of 0 ends the loop at the end of the file, a negative one on a read error. Only the
    // first got frames of the block are taken, as the last block is usually shorter than 4096.
    for (int64_t got; (got = reader.read(block, 4096)) > 0;)
        all.insert(all.end(), block[0].begin(), block[0].begin() + got);
    return all;
}

void setRealtime(benchmark::State& state, double seconds)
{
    // kIsRate divides by the elapsed time. With 8.5 s of sound, 100 iterations in 2 s give 8.5 *
    // 100 / 2 = 425.
    state.counters["realtime"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RateConversion(benchmark::State& state)
{
    const double outRate = double(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        // Reading uses the stream up, so each iteration opens the file and sets the converter up
        // again; both are part of the measured time.
        ZindraTool::AudioReader reader;
        ZindraTool::RateConverter converter;
        std::string error;
        if (!reader.open(kVoice, error) || !converter.setup(reader, outRate, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<std::vector<float>> block;
        int64_t frames = 0;
        for (int64_t got; (got = converter.read(block, 4096)) > 0;)
            frames += got;
        benchmark::DoNotOptimize(block.data());
        // The frames counted are converted ones, so the output rate turns them into seconds.
        seconds = double(frames) / outRate;
    }
    setRealtime(state, seconds);
}
BENCHMARK(BM_RateConversion)->Arg(48000)->Arg(96000)->Arg(22050)->Unit(benchmark::kMillisecond);

void BM_PitchTrack(benchmark::State& state)
{
    double rate = 44100.0;
    const std::vector<float> voice = demoVoice(rate);
    for (auto _ : state)
    {
        // A fresh track for each iteration keeps frames of the last one from piling up.
        ZindraTool::PitchTrack track(rate);
        track.push(voice.data(), voice.size());
        benchmark::DoNotOptimize(track.size());
    }
    setRealtime(state, double(voice.size()) / rate);
}
BENCHMARK(BM_PitchTrack)->Unit(benchmark::kMillisecond);

void BM_IntonationReport(benchmark::State& state)
{
    double rate = 44100.0;
    const std::vector<float> voice = demoVoice(rate);
    ZindraTool::PitchTrack track(rate);
    track.push(voice.data(), voice.size());
    // Pitch detection is done once, ahead of the loop, so only the analysis is timed.
    const ZindraTool::PitchFrames frames = ZindraTool::PitchFrames::from(track);
    for (auto _ : state)
    {
        const auto report = ZindraTool::analyseIntonation(frames, ZindraTool::NoteSet{});
        benchmark::DoNotOptimize(report.notes.data());
    }
    setRealtime(state, double(voice.size()) / rate);
}
BENCHMARK(BM_IntonationReport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
