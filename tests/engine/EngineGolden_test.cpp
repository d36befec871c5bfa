// Golden runs of the whole correction engine over the voice-like phrase: a
// fingerprint of every output sample and of the state that decides the next
// ones (read delay, correction, modulation, pitch class, zone), and of the
// pitch graph at the end. Any change to tracking, smoothing, the note map,
// the shifter or the order of their steps changes a fingerprint; faster code
// must leave every one of them as it is. On a mismatch the trace beside the
// fingerprints says where the run first diverged (see GoldenTrace.h);
// ZINDRA_UPDATE_GOLDEN=1 rewrites both on purpose.

#include "engine/CorrectionEngine.h"
#include "engine/GoldenTrace.h"
#include "engine/VoiceSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Kovra;
using ZindraTest::expectGolden;
using ZindraTest::GoldenTrace;
using ZindraTest::updatingGolden;
using ZindraTest::VoiceSignal;
using ZindraTest::writeTrace;

namespace
{

// Pitch classes of C major: A, B, C, D, E, F, G.
constexpr std::array<bool, 12> kCMajor = {true,  false, true, true,  false, true,
                                          false, true,  true, false, true,  false};

// A run's trace, with the values mixed for every sample.
GoldenTrace traceOf(const char* name)
{
    return GoldenTrace(name,
                       {"output", "readDelay", "correction", "modulation", "pitchClass", "zone"});
}

void mixState(GoldenTrace& f, const CorrectionEngine& engine, double y)
{
    f.sample({y, engine.readDelay(), engine.correction(), engine.modulation(), engine.pitchClass(),
              static_cast<double>(engine.zoneIndex())});
}

void mixGraph(GoldenTrace& f, const CorrectionEngine& engine)
{
    const PitchHistory& graph = engine.pitchHistory();
    for (int32_t i = 0; i < graph.capacity(); ++i)
    {
        f.mix(graph.detected(i));
        f.mix(graph.corrected(i));
    }
    f.mix(static_cast<double>(graph.columnCount()));
}

// The benchmark's run: C major with the effect's defaults, graph recording.
GoldenTrace plainRun(const char* name, double fs, bool silent)
{
    std::vector<double> input = VoiceSignal::render(fs);
    if (silent) input.assign(input.size(), 0.0);
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    EngineSettings s;
    s.noteEnabled = kCMajor;
    engine.postSettings(s);
    engine.setGraphEnabled(true);
    GoldenTrace f = traceOf(name);
    for (double x : input)
        mixState(f, engine, engine.process(x));
    mixGraph(f, engine);
    return f;
}

// Large shifts: only A and C allowed, a threshold of six semitones, an
// instant attack and a full bend of an octave up, so the read delay splices
// hundreds of times and now and then runs into a limit and fades.
GoldenTrace wideRun(int& splices, int& fades)
{
    const double fs = 44100;
    const std::vector<double> input = VoiceSignal::render(fs);
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    EngineSettings s;
    s.noteEnabled = {true,  false, false, true,  false, false,
                     false, false, false, false, false, false};
    s.threshold = 600;
    s.attack = 0;
    s.release = 20;
    s.bendRange = 1200;
    engine.postSettings(s);
    engine.midiEvent(0xE0, 0x7F, 0x7F);
    GoldenTrace f = traceOf("wide44");
    splices = fades = 0;
    double delay = engine.readDelay();
    for (double x : input)
    {
        mixState(f, engine, engine.process(x));
        if (std::fabs(engine.readDelay() - delay) > 1.5)
        {
            // Splices fade as well: a hard jump is the one made at a limit,
            // within this sample's move (under two samples) of it.
            const PitchShifter& p = engine.shifter();
            const bool hard = delay <= p.minDelay() + 4 || delay >= p.maxDelay() - p.minDelay() - 2;
            ++(hard ? fades : splices);
        }
        delay = engine.readDelay();
    }
    f.close();
    return f;
}

// MIDI mode with notes, pitch bend and vibrato arriving between samples,
// settings changing mid-phrase, a stretch of host bypass, the editor closing
// and reopening, and a few non-finite input samples.
GoldenTrace eventRun()
{
    const double fs = 48000;
    std::vector<double> input = VoiceSignal::render(fs);
    input[30000] = std::numeric_limits<double>::quiet_NaN();
    input[30001] = std::numeric_limits<double>::infinity();
    input[90000] = -std::numeric_limits<double>::infinity();
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    EngineSettings s;
    s.midiMode = true;
    s.bendRange = 200;
    s.vibratoDepth = 50;
    s.vibratoRate = 5.5;
    s.speed = 6;
    s.amount = 80;
    engine.postSettings(s);
    engine.setGraphEnabled(true);
    GoldenTrace f = traceOf("events48");
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        switch (n)
        {
        case 5000:
            engine.midiEvent(0x90, 60, 100); // C
            engine.midiEvent(0x91, 64, 90);  // E, another channel
            engine.midiEvent(0xB0, 1, 90);   // mod wheel
            break;
        case 40000:
            engine.midiEvent(0x90, 67, 100); // G
            engine.midiEvent(0x80, 60, 0);
            break;
        case 60000:
        {
            EngineSettings t = s;
            t.threshold = 40;
            t.attack = 30;
            t.release = 400;
            t.calibration = 442;
            t.minFrequency = 80;
            t.maxFrequency = 900;
            t.gate = -40;
            engine.postSettings(t);
            break;
        }
        case 80000:
            engine.setBypass(true);
            break;
        case 95000:
            engine.setBypass(false);
            break;
        case 110000:
            engine.setGraphEnabled(false);
            break;
        case 130000:
            engine.setGraphEnabled(true);
            break;
        case 150000:
            engine.midiEvent(0xB0, 123, 0);
            break; // all notes off
        case 160000:
            engine.midiEvent(0x90, 57, 100);
            break; // A
        default:
            break;
        }
        if (n % 3000 == 0)
        {
            // A slow bend up and down over the whole phrase.
            const int bend = 8192 + static_cast<int>(4000 * std::sin(n * 1e-5));
            engine.midiEvent(0xE0, static_cast<uint8_t>(bend & 0x7F),
                             static_cast<uint8_t>(bend >> 7 & 0x7F));
        }
        mixState(f, engine, engine.process(input[n]));
    }
    mixGraph(f, engine);
    return f;
}

std::map<std::string, std::string> readGolden(const std::string& path)
{
    std::map<std::string, std::string> golden;
    std::ifstream in(path);
    std::string name, hash;
    while (in >> name >> hash)
        golden[name] = hash;
    return golden;
}

} // namespace

TEST(EngineGolden, RunsKeepTheirFingerprints)
{
    int splices = 0, fades = 0;
    const std::vector<GoldenTrace> runs = {
        plainRun("voice44", 44100, false),
        plainRun("voice96", 96000, false),
        plainRun("silence44", 44100, true),
        wideRun(splices, fades),
        eventRun(),
    };
    const std::string folder = std::string(ZINDRA_SOURCE_DIR) + "/tests/engine/golden/";
    const std::string path = folder + "CorrectionEngine.txt";
    const std::string tracePath = folder + "CorrectionEngine.trace";
    if (updatingGolden())
    {
        std::ofstream out(path);
        for (const GoldenTrace& run : runs)
            out << run.name() << ' ' << run.fingerprint() << '\n';
        writeTrace(tracePath, runs);
        FAIL() << "ZINDRA_UPDATE_GOLDEN=1: rewrote " << path << " and " << tracePath
               << " from this run; run again without it to check against them";
    }
    expectGolden(readGolden(path), path, tracePath, runs);
    EXPECT_GT(splices, 500) << "the wide run should splice often";
    EXPECT_GT(fades, 0) << "the wide run should reach a delay limit";
}

// The block entry is the sample-by-sample path: any split of the input into
// blocks, with MIDI and settings arriving between them, gives the very same
// output samples.
TEST(EngineGolden, BlocksGiveTheSampleBySampleOutput)
{
    const double fs = 44100;
    const std::vector<double> input = VoiceSignal::render(fs);
    auto run = [&](bool blocks)
    {
        CorrectionEngine engine;
        engine.setSampleRate(fs);
        EngineSettings s;
        s.noteEnabled = kCMajor;
        s.bendRange = 200;
        s.vibratoDepth = 40;
        engine.postSettings(s);
        engine.setGraphEnabled(true);
        std::vector<double> out(input.size());
        // Block lengths from 1 to 700, by a fixed recurrence.
        std::uint32_t seed = 99;
        std::size_t at = 0;
        int events = 0;
        while (at < input.size())
        {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t n = std::min<std::size_t>(1 + seed % 700, input.size() - at);
            // The events fall at the first sample of a block; the
            // sample-by-sample run sends them before the same sample.
            auto eventsAt = [&](std::size_t sample)
            {
                if (sample / 20000 != static_cast<std::size_t>(events)) return;
                ++events;
                engine.midiEvent(0xB0, 1, static_cast<uint8_t>(events * 13 % 128));
                engine.midiEvent(0xE0, 0, static_cast<uint8_t>(events * 29 % 128));
            };
            if (blocks)
            {
                eventsAt(at);
                engine.process(input.data() + at, out.data() + at, static_cast<int>(n));
            }
            else
                for (std::size_t i = at; i < at + n; ++i)
                {
                    if (i == at) eventsAt(i);
                    out[i] = engine.process(input[i]);
                }
            at += n;
        }
        return out;
    };
    const std::vector<double> bySample = run(false);
    const std::vector<double> byBlock = run(true);
    ASSERT_EQ(byBlock.size(), bySample.size());
    for (std::size_t i = 0; i < bySample.size(); ++i)
        ASSERT_EQ(std::memcmp(&byBlock[i], &bySample[i], sizeof(double)), 0)
            << "sample " << i << ": " << byBlock[i] << " against " << bySample[i];
}
