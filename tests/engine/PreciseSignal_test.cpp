// Signal tests of the Precise detection: synthetic input in, the pitch of
// the output measured, with tighter bounds than the Classic path is held to.

#include "engine/CorrectionEngine.h"
#include "engine/SignalPeriod.h"
#include "engine/VoiceSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

using namespace Kovra;
using ZindraTest::autocorrelationPeriod;
using ZindraTest::cents;
using ZindraTest::periodFrequencies;
using ZindraTest::PeriodHz;
using ZindraTest::VoiceSignal;

namespace
{

constexpr double kC4 = 261.6255653005986;

EngineSettings precise(bool cMajorOnly, double attackMs)
{
    EngineSettings s;
    if (cMajorOnly)
        s.noteEnabled = {true,  false, true, true,  false, true,
                         false, true,  true, false, true,  false};
    s.attack = attackMs;
    s.release = 50;
    s.detection = DetectionMode::Precise;
    return s;
}

struct EngineRun
{
    std::vector<double> output;
    std::vector<double> delay;
};

EngineRun run(const std::vector<double>& input, double fs, const EngineSettings& s)
{
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    engine.applySettings(s);
    EngineRun r;
    for (double x : input)
    {
        r.output.push_back(engine.process(x));
        r.delay.push_back(engine.readDelay());
    }
    return r;
}

// A tone whose frequency follows hz(t), with harmonic 2 at level h2.
std::vector<double> tone(double fs, double seconds, const std::function<double(double)>& hz,
                         double h2 = 0)
{
    std::vector<double> x(static_cast<std::size_t>(seconds * fs));
    double phase = 0;
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        phase += 2 * std::numbers::pi * hz(static_cast<double>(n) / fs) / fs;
        x[n] = 0.4 * (std::sin(phase) + h2 * std::sin(2 * phase));
    }
    return x;
}

// A stretch of input time over which every period of the output (read 10 ms
// later, the latency) lies on one note, in semitones above C4.
struct NoteSpan
{
    double from, to;
    int note;
};

// A pitch curve in cents above C4 and the notes expected of it: all notes
// allowed, hard correction.
struct NoteCase
{
    const char* name;
    double seconds;
    std::function<double(double)> cents;
    std::vector<NoteSpan> spans;
    int changes; // output note changes after 0.2 s; -1: not counted
};

double vibrato(double t, double depth, double hz)
{
    return depth * std::sin(2 * std::numbers::pi * hz * t);
}

} // namespace

// A sine 30 cents sharp of C settles on C, at both common rates, and stays
// within half a cent there.
TEST(PreciseSignal, SharpSineSettlesOnTheNote)
{
    for (double fs : {44100.0, 48000.0})
    {
        const double hz = kC4 * std::exp2(30.0 / 1200);
        const EngineRun r = run(tone(fs, 2.0, [&](double) { return hz; }), fs, precise(true, 150));
        double worst = 0;
        for (const PeriodHz& p : periodFrequencies(r.output, fs))
            if (p.t > 0.8) worst = std::max(worst, std::fabs(cents(p.hz, kC4)));
        EXPECT_LT(worst, 0.5) << fs;
    }
}

// With a fast attack a vibrato around a detuned note is flattened: what is
// left of its depth on the note is under a tenth of the input's.
TEST(PreciseSignal, VibratoIsFlattenedToTheResidual)
{
    const double fs = 44100;
    auto hz = [](double t)
    { return kC4 * std::exp2((20 + 12 * std::sin(2 * std::numbers::pi * 5.5 * t)) / 1200); };
    const EngineRun r = run(tone(fs, 2.0, hz), fs, precise(true, 1));
    double in = 0, out = 0;
    int count = 0;
    for (const PeriodHz& p : periodFrequencies(r.output, fs))
    {
        if (p.t < 0.5) continue;
        const double c = cents(p.hz, kC4);
        out += c * c;
        const double v = 12 * std::sin(2 * std::numbers::pi * 5.5 * p.t);
        in += v * v;
        ++count;
    }
    ASSERT_GT(count, 300);
    EXPECT_LT(std::sqrt(out / in), 0.1);
}

// A glide from C across the boundary to C#, wavering by 8 cents on the way,
// changes the output note exactly once: the hold near the boundary keeps the
// note until the voice has clearly left it, and never warbles.
TEST(PreciseSignal, GlideAcrossABoundaryChangesNoteOnce)
{
    const double fs = 44100;
    auto hz = [](double t)
    {
        const double glide = 20 + 60 * std::clamp((t - 0.4) / 1.2, 0.0, 1.0);
        return kC4 * std::exp2((glide + 8 * std::sin(2 * std::numbers::pi * 5 * t)) / 1200);
    };
    const EngineRun r = run(tone(fs, 2.2, hz), fs, precise(false, 1));
    int changes = 0;
    int note = -100;
    for (const PeriodHz& p : periodFrequencies(r.output, fs))
    {
        if (p.t < 0.2) continue;
        const int n = static_cast<int>(std::lround(cents(p.hz, kC4) / 100));
        if (note != -100 && n != note) ++changes;
        note = n;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(note, 1); // on C# at the end
}

// A tone rich in its second harmonic that jumps an octave up and back down
// comes out in the octave it is sung in, corrected, every time.
TEST(PreciseSignal, OctaveJumpsKeepTheOctave)
{
    const double fs = 44100;
    const double a3 = 220 * std::exp2(20.0 / 1200);
    auto hz = [&](double t) { return (t >= 0.6 && t < 1.2) ? 2 * a3 : a3; };
    const EngineRun r = run(tone(fs, 1.8, hz, 0.9), fs, precise(false, 1));
    struct Part
    {
        double from, to, hz;
    };
    for (const Part part : {Part{0.3, 0.6, 220}, Part{0.9, 1.2, 440}, Part{1.5, 1.8, 220}})
    {
        const auto begin = static_cast<std::size_t>(part.from * fs);
        const auto end = static_cast<std::size_t>(part.to * fs);
        const double p = autocorrelationPeriod(r.output, begin, end, 40, 400);
        ASSERT_GT(p, 0) << part.from;
        EXPECT_NEAR(cents(fs / p, part.hz), 0, 1) << part.from;
    }
}

// Silence stays silence with the read point at rest; a non-finite sample
// counts as a 0 for that one sample, as in the Classic path.
TEST(PreciseSignal, SilenceAndNonFiniteInputAsInClassic)
{
    {
        const EngineRun r = run(std::vector<double>(20000, 0.0), 44100, precise(false, 1));
        for (std::size_t n = 0; n < r.output.size(); ++n)
        {
            ASSERT_EQ(r.output[n], 0.0) << n;
            ASSERT_EQ(r.delay[n], 0.01 * 44100 + 1) << n;
        }
    }
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
    {
        std::vector<double> clean = tone(44100, 0.6, [](double) { return 300; });
        std::vector<double> dirty = clean;
        clean[7000] = 0;
        dirty[7000] = bad;
        const EngineRun a = run(clean, 44100, precise(false, 1));
        const EngineRun b = run(dirty, 44100, precise(false, 1));
        for (std::size_t n = 0; n < a.output.size(); ++n)
            ASSERT_EQ(a.output[n], b.output[n]) << n;
    }
}

// The voice-like phrase: splices between matching waveforms under a fade
// never step further than the voice itself does, and the level stays.
TEST(PreciseSignal, VoiceSplicesWithoutClicks)
{
    const double fs = 44100;
    const std::vector<double> voice = VoiceSignal::render(fs);
    const EngineRun r = run(voice, fs, precise(true, 1));
    const double largestInputStep = VoiceSignal::largestStep(voice);
    int splices = 0;
    double largest = 0, inEnergy = 0, outEnergy = 0;
    for (std::size_t n = 1; n + 1 < r.output.size(); ++n)
    {
        ASSERT_TRUE(std::isfinite(r.output[n]));
        largest = std::max(largest, std::fabs(r.output[n + 1] - r.output[n]));
        splices += std::fabs(r.delay[n] - r.delay[n - 1]) > 2;
        inEnergy += voice[n] * voice[n];
        outEnergy += r.output[n] * r.output[n];
    }
    EXPECT_GT(splices, 10);
    EXPECT_LE(largest, largestInputStep);
    EXPECT_NEAR(10 * std::log10(outEnergy / inEnergy), 0, 0.5);
}

// Switching detection while a note plays hands the read point over: no jump.
TEST(PreciseSignal, SwitchingDetectionKeepsTheReadPoint)
{
    CorrectionEngine engine;
    engine.setSampleRate(44100);
    EngineSettings s = precise(true, 1);
    s.detection = DetectionMode::Classic;
    engine.applySettings(s);
    const std::vector<double> x = tone(44100, 1.0, [](double) { return kC4 * 1.02; });
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        if (n == 20000 || n == 30000)
        {
            const double before = engine.readDelay();
            s.detection = n == 20000 ? DetectionMode::Precise : DetectionMode::Classic;
            engine.applySettings(s);
            EXPECT_EQ(engine.detection(), s.detection);
            EXPECT_EQ(engine.readDelay(), before);
        }
        engine.process(x[n]);
    }
}

// Which note Precise plays, from the voice's centre rather than from where a
// vibrato or a scoop happens to be. C4 to C#4 is the boundary at 50 cents.
TEST(PreciseSignal, NoteFollowsTheCentreOfTheVoice)
{
    const double fs = 44100;
    // A drift from 40 cents below the boundary to 30 above over 2 s (from
    // 0.4 s on) crosses it at 0.4 + 2 * 40 / 70 s.
    const double driftCrossing = 0.4 + 2 * 40.0 / 70;
    auto glide = [](double t, double from, double to, double at, double length)
    { return from + (to - from) * std::clamp((t - at) / length, 0.0, 1.0); };
    const std::vector<NoteCase> cases = {
        // A wide vibrato whose centre stays 20 cents below the boundary
        // crosses it by 40 cents on every cycle: it keeps C4 ...
        {"vibrato below the boundary",
         2.5,
         [](double t) { return 30 + vibrato(t, 60, 5.5); },
         {{0.15, 2.5, 0}},
         0},
        // ... and 20 cents above, C#4.
        {"vibrato above the boundary",
         2.5,
         [](double t) { return 70 + vibrato(t, 60, 5.5); },
         {{0.15, 2.5, 1}},
         0},
        // A slow drift with a little vibrato changes note once, within
        // 150 ms of its centre crossing the boundary.
        {"drift across the boundary",
         3.0,
         [&](double t) { return glide(t, 10, 80, 0.4, 2.0) + vibrato(t, 8, 5.5); },
         {{0.15, driftCrossing - 0.05, 0}, {driftCrossing + 0.15, 3.0, 1}},
         1},
        // A legato step of a semitone changes at once.
        {"legato step",
         1.4,
         [](double t) { return t < 0.7 ? 10.0 : 110.0; },
         {{0.15, 0.695, 0}, {0.715, 1.4, 1}},
         1},
        // A scoop from 80 cents below lands on the note it scoops into.
        {"scoop",
         1.0,
         [](double t) { return 100 - 80 * std::exp(-t / 0.04); },
         {{0.06, 1.0, 1}},
         0},
        // A voice holding F#4 that rises to 30 cents below G4 and stays sounds
        // G4 within 150 ms of arriving (the rise ends at 1.08 s).
        {"rise to just below the next note",
         2.4,
         [&](double t) { return glide(t, 600, 670, 1.0, 0.08) + vibrato(t, 15, 5.5); },
         {{0.15, 1.0, 6}, {1.08 + 0.15, 2.4, 7}},
         1},
    };
    for (const NoteCase& c : cases)
    {
        const EngineRun r =
            run(tone(fs, c.seconds, [&](double t) { return kC4 * std::exp2(c.cents(t) / 1200); }),
                fs, precise(false, 1));
        const std::vector<PeriodHz> periods = periodFrequencies(r.output, fs);
        int changes = 0, last = -100, wrong = 0;
        for (const PeriodHz& p : periods)
        {
            const double t = p.t - 0.01; // the input time the period was played from
            const int note = static_cast<int>(std::lround(cents(p.hz, kC4) / 100));
            for (const NoteSpan& s : c.spans)
                if (t >= s.from && t < s.to && note != s.note)
                {
                    if (wrong++ == 0) ADD_FAILURE() << c.name << ": note " << note << " at " << t;
                }
            if (t >= 0.2)
            {
                if (last != -100 && note != last) ++changes;
                last = note;
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
        if (c.changes >= 0)
        {
            EXPECT_EQ(changes, c.changes) << c.name;
        }
    }
}

// VibKeep: the correction moves the voice's centre, and that share of the
// vibrato passes through at its own depth and rate, the centre on the note.
TEST(PreciseSignal, VibKeepKeepsThatShareOfTheVibrato)
{
    const double fs = 44100;
    auto hz = [](double t) { return kC4 * std::exp2((25 + vibrato(t, 30, 5.5)) / 1200); };
    const std::vector<double> input = tone(fs, 2.5, hz);
    struct Case
    {
        double vibKeep, low, high; // the depth kept, output against input
    };
    for (const Case c : {Case{0, 0, 0.1}, Case{50, 0.4, 0.6}, Case{100, 0.9, 1.1}})
    {
        EngineSettings s = precise(true, 1);
        s.vibKeep = c.vibKeep;
        const EngineRun r = run(input, fs, s);
        std::vector<double> out, in;
        for (const PeriodHz& p : periodFrequencies(r.output, fs))
            if (p.t > 0.6)
            {
                out.push_back(cents(p.hz, kC4));
                // The vibrato at the middle of the period, 10 ms earlier in
                // the input.
                in.push_back(vibrato(p.t - 0.01 - 0.5 / p.hz, 30, 5.5));
            }
        ASSERT_GT(out.size(), 300u);
        double mean = 0;
        for (double v : out)
            mean += v;
        mean /= static_cast<double>(out.size());
        double outPower = 0, inPower = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            outPower += (out[i] - mean) * (out[i] - mean);
            inPower += in[i] * in[i];
        }
        const double kept = std::sqrt(outPower / inPower);
        EXPECT_NEAR(mean, 0, 3) << c.vibKeep;
        EXPECT_GE(kept, c.low) << c.vibKeep;
        EXPECT_LE(kept, c.high) << c.vibKeep;
    }
}

// VibKeep belongs to Precise: the Classic output does not change with it.
TEST(PreciseSignal, VibKeepLeavesClassicAlone)
{
    const double fs = 44100;
    const std::vector<double> input = VoiceSignal::render(fs);
    EngineSettings s = precise(true, 1);
    s.detection = DetectionMode::Classic;
    const EngineRun plain = run(input, fs, s);
    s.vibKeep = 100;
    const EngineRun kept = run(input, fs, s);
    ASSERT_EQ(plain.output.size(), kept.output.size());
    for (std::size_t n = 0; n < plain.output.size(); ++n)
        ASSERT_EQ(plain.output[n], kept.output[n]) << n;
}
