// Signal tests of the Live detection: Precise's estimates and splices on a
// delay line that rests 2 ms behind the input.

#include "engine/CorrectionEngine.h"
#include "engine/SignalPeriod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

using namespace Kovra;
using ZindraTest::cents;
using ZindraTest::periodFrequencies;
using ZindraTest::PeriodHz;

namespace
{

constexpr double kC4 = 261.6255653005986;

// "Share the Pain": every note, a fast attack.
EngineSettings live(double attackMs = 1)
{
    EngineSettings s;
    s.minFrequency = 80;
    s.maxFrequency = 800;
    s.speed = 2;
    s.attack = attackMs;
    s.release = 50;
    s.detection = DetectionMode::Live;
    return s;
}

std::vector<double> run(const std::vector<double>& input, double fs, const EngineSettings& s,
                        std::vector<double>* delays = nullptr)
{
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    engine.applySettings(s);
    std::vector<double> out;
    out.reserve(input.size());
    for (double x : input)
    {
        out.push_back(engine.process(x));
        if (delays != nullptr) delays->push_back(engine.readDelay());
    }
    return out;
}

// A tone whose frequency follows hz(t), after `silence` seconds of silence.
std::vector<double> tone(double fs, double seconds, const std::function<double(double)>& hz,
                         double silence = 0)
{
    const auto quiet = static_cast<std::size_t>(silence * fs);
    std::vector<double> x(quiet + static_cast<std::size_t>(seconds * fs));
    double phase = 0;
    for (std::size_t n = quiet; n < x.size(); ++n)
    {
        phase += 2 * std::numbers::pi * hz(static_cast<double>(n - quiet) / fs) / fs;
        x[n] = 0.4 * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
    return x;
}

} // namespace

// The latency a host is told: trunc(0.01 fs + 1) for Classic and Precise,
// at most 2.5 ms at the common rates for Live, and what an impulse through
// an in-tune engine shows, at five rates.
TEST(LiveSignal, ReportedLatencyIsDelivered)
{
    for (double fs : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (DetectionMode mode :
             {DetectionMode::Classic, DetectionMode::Precise, DetectionMode::Live})
        {
            const int32_t latency = CorrectionEngine::latencyOf(mode, fs);
            if (mode == DetectionMode::Live)
            {
                if (fs == 44100.0 || fs == 48000.0)
                {
                    EXPECT_LE(latency, 0.0025 * fs) << fs;
                }
            }
            else
                EXPECT_EQ(latency, static_cast<int32_t>(0.01 * fs + 1)) << fs;

            EngineSettings s = live();
            s.detection = mode;
            std::vector<double> x(static_cast<std::size_t>(0.05 * fs));
            x[static_cast<std::size_t>(0.02 * fs)] = 1;
            const std::vector<double> y = run(x, fs, s);
            const auto peak = std::max_element(
                y.begin(), y.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            EXPECT_EQ(peak - y.begin(), static_cast<std::ptrdiff_t>(0.02 * fs) + latency)
                << fs << " " << static_cast<int>(mode);
            EXPECT_NEAR(*peak, 1.0, 1e-9);
        }
}

// A sine 30 cents sharp of C settles on C within 30 ms of the estimate's
// first chance (two periods), and stays there; the delay stays within
// about a period above the rest delay.
TEST(LiveSignal, SharpSineSettlesOnItsNote)
{
    for (double fs : {44100.0, 48000.0})
    {
        const double hz = kC4 * std::exp2(30.0 / 1200);
        std::vector<double> delays;
        const std::vector<double> y = run(tone(
                                              fs, 1.0, [&](double) { return hz; }, 0.1),
                                          fs, live(), &delays);
        const double settled = 0.1 + 2 / hz + 0.03;
        double worst = 0;
        for (const PeriodHz& p : periodFrequencies(y, fs))
            if (p.t > settled) worst = std::max(worst, std::fabs(cents(p.hz, kC4)));
        EXPECT_LT(worst, 3.0) << fs;
        const double rest = CorrectionEngine::latencyOf(DetectionMode::Live, fs);
        const double most = *std::max_element(delays.begin(), delays.end());
        EXPECT_LE(most, rest + fs / hz + 2) << fs;
    }
}

// Each onset after a gap is corrected within two periods (the tracker's
// span) plus one more for a second estimate to agree, plus the latency.
TEST(LiveSignal, OnsetsAreCorrectedAtOnce)
{
    const double fs = 44100;
    for (double detune : {-35.0, 25.0, 40.0})
    {
        const double hz = kC4 * std::exp2(detune / 1200);
        const std::vector<double> y = run(tone(
                                              fs, 0.3, [&](double) { return hz; }, 0.1),
                                          fs, live());
        const double byThen =
            0.1 + 3.5 / hz + CorrectionEngine::latencyOf(DetectionMode::Live, fs) / fs;
        int wrong = 0;
        for (const PeriodHz& p : periodFrequencies(y, fs))
            if (p.t > byThen + 1 / hz && p.t < 0.38 && std::fabs(cents(p.hz, kC4)) > 5) ++wrong;
        EXPECT_EQ(wrong, 0) << detune;
    }
}

// A slow glide across the boundary between C and C# changes the output's
// note once.
TEST(LiveSignal, GlideChangesNoteOnce)
{
    const double fs = 44100;
    const std::vector<double> y =
        run(tone(fs, 2.0, [](double t) { return kC4 * std::exp2((10 + 90 * t / 2.0) / 1200); }), fs,
            live());
    int changes = 0;
    int note = -1;
    for (const PeriodHz& p : periodFrequencies(y, fs))
    {
        if (p.t < 0.1) continue;
        const int n = static_cast<int>(std::lround(cents(p.hz, kC4) / 100));
        if (note >= 0 && n != note) ++changes;
        note = n;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(note, 1);
}

// A note whose centre lies just past a boundary but whose scoop starts
// below it sounds the centre's note once the centre is known, where holding
// the onset's note would sound a neighbour for the whole note; a vibrato
// centred just below the boundary keeps its note.
TEST(LiveSignal, NoteComesBackToTheCentre)
{
    struct Case
    {
        const char* name;
        double centreCents; // above C4; the boundary to C#4 lies at 50
        double depthCents;
        int note; // expected from 0.4 s on
    };
    const Case cases[] = {
        {"centre 10 cents past, scooped into", 60, 20, 1},
        {"centre 15 cents past, wider vibrato", 65, 15, 1},
        {"centre 15 cents below, vibrato across", 35, 30, 0},
    };
    const double fs = 44100;
    for (const Case& c : cases)
    {
        const auto hz = [&](double t)
        {
            const double scoop = -60 * std::exp(-t / 0.04);
            const double vibrato = c.depthCents * std::sin(2 * std::numbers::pi * 5.5 * t);
            return kC4 * std::exp2((c.centreCents + scoop + vibrato) / 1200);
        };
        const std::vector<double> y = run(tone(fs, 1.5, hz), fs, live());
        int wrong = 0, counted = 0;
        for (const PeriodHz& p : periodFrequencies(y, fs))
            if (p.t > 0.4)
            {
                ++counted;
                if (std::lround(cents(p.hz, kC4) / 100) != c.note) ++wrong;
            }
        ASSERT_GT(counted, 100) << c.name;
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// Silence stays silent and a non-finite sample costs one sample of
// silence, as in the other detections; switching in and out of Live on a
// running voice keeps the output finite and lands on each rest delay.
TEST(LiveSignal, SilenceNonFiniteInputAndSwitches)
{
    const double fs = 44100;
    std::vector<double> x = tone(
        fs, 1.0, [](double) { return 220.0; }, 0.2);
    x[static_cast<std::size_t>(0.5 * fs)] = std::numeric_limits<double>::quiet_NaN();
    x[static_cast<std::size_t>(0.6 * fs)] = std::numeric_limits<double>::infinity();
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    EngineSettings s = live();
    engine.applySettings(s);
    std::size_t n = 0;
    for (; n < static_cast<std::size_t>(0.2 * fs); ++n)
        EXPECT_EQ(engine.process(x[n]), 0.0);
    const DetectionMode order[] = {DetectionMode::Precise, DetectionMode::Live,
                                   DetectionMode::Classic, DetectionMode::Live};
    std::size_t next = 0;
    double peak = 0;
    for (; n < x.size(); ++n)
    {
        if (n % static_cast<std::size_t>(0.2 * fs) == 0 && next < std::size(order))
        {
            EXPECT_NEAR(engine.readDelay(),
                        engine.detection() == DetectionMode::Live
                            ? CorrectionEngine::latencyOf(DetectionMode::Live, fs)
                            : engine.nominalDelay(),
                        fs / 220.0 + 1);
            s.detection = order[next++];
            engine.applySettings(s);
        }
        const double y = engine.process(x[n]);
        ASSERT_TRUE(std::isfinite(y)) << n;
        peak = std::max(peak, std::fabs(y));
    }
    EXPECT_LT(peak, 0.7);
}

// A vibrato is followed where it is now, not where the newest estimate saw
// it, a period and more before the read point: hard-corrected, a wide
// vibrato on a held note is flattened to a few cents at low voices and to
// about a cent above. (Read from the held estimate alone, the same cases
// leave 9.2, 4.6, 2.8 and 0.7 cents.)
TEST(LiveSignal, VibratoIsFollowedWhereItIsNow)
{
    struct Case
    {
        double fs, note, depthCents, rateHz, mostRmsCents;
    };
    const Case cases[] = {
        {44100, 48, 50, 5.5, 4.0},
        {44100, 57, 50, 5.5, 1.5},
        {48000, 64, 50, 6.5, 1.2},
        {48000, 69, 30, 5.0, 0.4},
    };
    for (const Case& c : cases)
    {
        const double centre = 440 * std::exp2((c.note - 69) / 12);
        const auto hz = [&](double t) {
            return centre *
                   std::exp2(c.depthCents / 1200 * std::sin(2 * std::numbers::pi * c.rateHz * t));
        };
        const std::vector<double> y = run(tone(c.fs, 1.5, hz), c.fs, live());
        double sum = 0;
        int n = 0;
        for (const PeriodHz& p : periodFrequencies(y, c.fs))
            if (p.t > 0.3)
            {
                const double e = cents(p.hz, centre);
                sum += e * e;
                ++n;
            }
        ASSERT_GT(n, 100);
        EXPECT_LT(std::sqrt(sum / n), c.mostRmsCents) << c.note;
    }
}
