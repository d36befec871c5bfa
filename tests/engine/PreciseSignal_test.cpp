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

// The frequency of each period of a sine-like signal, from its rising zero
// crossings placed between samples; {time of the crossing (s), Hz}.
struct PeriodHz
{
    double t;
    double hz;
};
std::vector<PeriodHz> periodFrequencies(const std::vector<double>& y, double fs)
{
    std::vector<PeriodHz> out;
    double last = -1;
    for (std::size_t n = 1; n < y.size(); ++n)
        if (y[n - 1] < 0 && y[n] >= 0)
        {
            const double at = static_cast<double>(n - 1) + y[n - 1] / (y[n - 1] - y[n]);
            if (last >= 0) out.push_back({at / fs, fs / (at - last)});
            last = at;
        }
    return out;
}

double cents(double hz, double reference)
{
    return 1200 * std::log2(hz / reference);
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
