// The voice controls of the Precise detection: Transpose, Keep formants,
// Formant shift and Mix. A pulse train through formant resonators has a
// known envelope; the output's formant peak is read from its harmonics, its
// pitch from its autocorrelation, both independent of the engine.

#include "engine/CorrectionEngine.h"
#include "engine/GrainShifter.h"
#include "engine/SampleHistory.h"
#include "engine/SignalPeriod.h"
#include "engine/VoiceSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

using namespace Kovra;
using ZindraTest::autocorrelationPeriod;
using ZindraTest::VoiceSignal;

namespace
{

constexpr double kFs = 44100;

// A pulse train at f0 Hz through two resonators (a first formant at f1 and
// a second at f2, 150 Hz wide): a harmonic tone with a known envelope.
std::vector<double> formantPulses(double f0, double seconds, double f1, double f2)
{
    std::vector<double> x(static_cast<std::size_t>(seconds * kFs));
    double phase = 0;
    struct Resonator
    {
        double a1, a2, y1 = 0, y2 = 0;
        double step(double in)
        {
            const double y = in + a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    auto resonator = [](double hz, double width)
    {
        const double r = std::exp(-std::numbers::pi * width / kFs);
        return Resonator{2 * r * std::cos(2 * std::numbers::pi * hz / kFs), r * r};
    };
    Resonator a = resonator(f1, 150), b = resonator(f2, 150);
    for (double& v : x)
    {
        phase += f0 / kFs;
        double pulse = 0;
        if (phase >= 1)
        {
            phase -= 1;
            pulse = 1;
        }
        v = 0.004 * b.step(a.step(pulse));
    }
    return x;
}

EngineSettings voiceSettings(double transpose, bool keep, double formantShift, double mix = 100)
{
    EngineSettings s;
    s.detection = DetectionMode::Precise;
    s.amount = 0; // the voice controls alone
    s.transpose = transpose;
    s.keepFormants = keep;
    s.formantShift = formantShift;
    s.mix = mix;
    return s;
}

std::vector<double> run(const std::vector<double>& input, const EngineSettings& s)
{
    CorrectionEngine engine;
    engine.setSampleRate(kFs);
    engine.applySettings(s);
    std::vector<double> out(input.size());
    engine.process(input.data(), out.data(), static_cast<int>(input.size()));
    return out;
}

// The magnitude at hz of y[begin, end) under a Hann window.
double magnitudeAt(const std::vector<double>& y, std::size_t begin, std::size_t end, double hz)
{
    double re = 0, im = 0;
    const double n = static_cast<double>(end - begin);
    for (std::size_t i = begin; i < end; ++i)
    {
        const double k = static_cast<double>(i - begin);
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / n);
        const double a = 2 * std::numbers::pi * hz * k / kFs;
        re += w * y[i] * std::cos(a);
        im += w * y[i] * std::sin(a);
    }
    return std::hypot(re, im);
}

// The pitch (Hz) of y over [begin, end).
double pitchOf(const std::vector<double>& y, std::size_t begin, std::size_t end)
{
    const double p = autocorrelationPeriod(y, begin, end, 40, 700);
    return p > 0 ? kFs / p : 0;
}

// The envelope's peak (Hz) between lo and hi Hz for a tone at f0: the
// harmonics' levels in dB, and a parabola through the loudest and its
// neighbours.
double formantPeak(const std::vector<double>& y, std::size_t begin, std::size_t end, double f0,
                   double lo, double hi)
{
    std::vector<double> db;
    const int first = static_cast<int>(std::ceil(lo / f0)) - 1;
    const int last = static_cast<int>(hi / f0) + 1;
    for (int k = first; k <= last; ++k)
        db.push_back(20 * std::log10(magnitudeAt(y, begin, end, k * f0) + 1e-12));
    std::size_t best = 1;
    for (std::size_t i = 1; i + 1 < db.size(); ++i)
        if (db[i] > db[best]) best = i;
    const double curve = db[best - 1] - 2 * db[best] + db[best + 1];
    const double offset = curve < 0 ? 0.5 * (db[best - 1] - db[best + 1]) / curve : 0;
    return (first + static_cast<double>(best) + offset) * f0;
}

constexpr double kF1 = 700, kF2 = 1900;
// The steady stretch the tone is read over.
constexpr auto kBegin = static_cast<std::size_t>(0.5 * kFs);
constexpr auto kEnd = static_cast<std::size_t>(1.5 * kFs);

struct Formants
{
    double f1, f2;
};
// The two formant peaks of a tone at f0 whose formants lie near kF1 and kF2
// moved by `move`.
Formants formantsOf(const std::vector<double>& y, double f0, double move)
{
    const double f1 = kF1 * move, f2 = kF2 * move;
    return {formantPeak(y, kBegin, kEnd, f0, 0.65 * f1, 1.4 * f1),
            formantPeak(y, kBegin, kEnd, f0, 0.8 * f2, 1.25 * f2)};
}

} // namespace

// Transposed by a fifth either way, the tone's pitch moves by the fifth;
// with Keep formants on its first and second formants stay where they were
// within 3 %, with it off they move by the fifth too. Where they should be
// is read the same way from the tone made at the output's pitch with its
// formants where they should be, so the reading's own bias cancels.
TEST(PreciseVoice, TransposeKeepsOrMovesTheFormants)
{
    const double f0 = 130;
    const std::vector<double> x = formantPulses(f0, 1.6, kF1, kF2);
    struct Case
    {
        double transpose;
        bool keep;
    };
    for (const Case c : {Case{7, true}, Case{-7, true}, Case{7, false}, Case{-7, false}})
    {
        const std::vector<double> y = run(x, voiceSettings(c.transpose, c.keep, 0));
        const double ratio = std::exp2(c.transpose / 12);
        const double move = c.keep ? 1 : ratio;
        EXPECT_NEAR(1200 * std::log2(pitchOf(y, kBegin, kEnd) / (f0 * ratio)), 0, 3)
            << c.transpose << c.keep;
        const Formants want =
            formantsOf(formantPulses(f0 * ratio, 1.6, kF1 * move, kF2 * move), f0 * ratio, move);
        const Formants got = formantsOf(y, f0 * ratio, move);
        EXPECT_NEAR(got.f1 / want.f1, 1, 0.03) << c.transpose << c.keep << " F1 " << got.f1;
        EXPECT_NEAR(got.f2 / want.f2, 1, 0.03) << c.transpose << c.keep << " F2 " << got.f2;
    }
}

// Formant shift moves the envelope by its own amount while the pitch stays,
// with Keep formants on or off (at Transpose 0 both hold the envelope).
TEST(PreciseVoice, FormantShiftMovesTheEnvelopeAtThePitch)
{
    const double f0 = 110;
    const std::vector<double> x = formantPulses(f0, 1.6, kF1, kF2);
    struct Case
    {
        double shift;
        bool keep;
    };
    for (const Case c : {Case{4, true}, Case{-4, true}, Case{4, false}})
    {
        const std::vector<double> y = run(x, voiceSettings(0, c.keep, c.shift));
        EXPECT_NEAR(1200 * std::log2(pitchOf(y, kBegin, kEnd) / f0), 0, 2) << c.shift;
        const double move = std::exp2(c.shift / 12);
        const Formants want = formantsOf(formantPulses(f0, 1.6, kF1 * move, kF2 * move), f0, move);
        const Formants got = formantsOf(y, f0, move);
        EXPECT_NEAR(got.f1 / want.f1, 1, 0.03) << c.shift << " F1 " << got.f1;
        EXPECT_NEAR(got.f2 / want.f2, 1, 0.03) << c.shift << " F2 " << got.f2;
    }
}

// Hard correction and Transpose together: a tone 30 cents sharp of C
// comes out on C moved by the transpose, the formants where they were.
TEST(PreciseVoice, TransposeAddsToTheCorrectedNote)
{
    const double c3 = 440 * std::exp2(-21.0 / 12);
    const std::vector<double> x = formantPulses(c3 * std::exp2(0.3 / 12), 1.6, kF1, kF2);
    const auto begin = static_cast<std::size_t>(0.6 * kFs);
    const auto end = static_cast<std::size_t>(1.5 * kFs);
    for (double transpose : {7.0, -5.0, 0.5})
    {
        EngineSettings s = voiceSettings(transpose, true, 0);
        s.amount = 100;
        s.attack = 1;
        const std::vector<double> y = run(x, s);
        EXPECT_NEAR(1200 * std::log2(pitchOf(y, begin, end) / c3), 100 * transpose, 3) << transpose;
    }
}

// Mix 50 % without correction is the input delayed by the latency, bit for
// bit, at both common rates and in both layouts of the delay line (Live's
// rests 2 ms behind the input); so is any other mix.
TEST(PreciseVoice, MixWithoutCorrectionIsTheDelayedInput)
{
    for (DetectionMode mode : {DetectionMode::Precise, DetectionMode::Live})
        for (double fs : {44100.0, 48000.0})
        {
            const std::vector<double> x = VoiceSignal::render(fs);
            const auto latency = static_cast<std::size_t>(
                mode == DetectionMode::Live ? std::floor(0.002 * fs) + 1 : 0.01 * fs + 1);
            for (double mix : {50.0, 0.0, 73.0})
            {
                CorrectionEngine engine;
                engine.setSampleRate(fs);
                EngineSettings s = voiceSettings(0, true, 0, mix);
                s.detection = mode;
                engine.applySettings(s);
                std::vector<double> y(x.size());
                engine.process(x.data(), y.data(), static_cast<int>(x.size()));
                for (std::size_t n = 0; n < x.size(); ++n)
                    ASSERT_EQ(y[n], n >= latency ? x[n - latency] : 0.0)
                        << fs << " " << mix << " " << n;
            }
        }
}

// At rest the voice stage does nothing: the output is the correction's
// alone, with Keep formants on or off, and again after the controls have
// been away from rest and come back.
TEST(PreciseVoice, AtRestTheOutputIsTheCorrectionsAlone)
{
    const std::vector<double> x = VoiceSignal::render(kFs);
    EngineSettings rest;
    rest.detection = DetectionMode::Precise;
    rest.attack = 1;
    const std::vector<double> reference = run(x, rest);
    EngineSettings off = rest;
    off.keepFormants = false;
    EXPECT_EQ(run(x, off), reference);

    CorrectionEngine engine;
    engine.setSampleRate(kFs);
    engine.applySettings(rest);
    EXPECT_TRUE(engine.preciseVoice().idle());
    // The controls moved and brought back during silence before the
    // phrase's first note (at 0.2 s): the output is the reference's again.
    EngineSettings away = rest;
    away.transpose = 3;
    away.formantShift = -2;
    away.mix = 40;
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        if (n == 100) engine.applySettings(away);
        if (n == 2000) engine.applySettings(rest);
        y[n] = engine.process(x[n]);
    }
    EXPECT_TRUE(engine.preciseVoice().idle());
    EXPECT_EQ(y, reference);
}

// Moving the controls while the voice sings (a switch between the delay
// line and the grains, a jump of the mix) steps the output no further than
// the same settings do where they hold still, and every sample stays finite.
TEST(PreciseVoice, ControlChangesWhileSingingDoNotClick)
{
    const std::vector<double> x = VoiceSignal::render(kFs);
    CorrectionEngine engine;
    engine.setSampleRate(kFs);
    EngineSettings s = voiceSettings(0, true, 0);
    s.amount = 100;
    engine.applySettings(s);
    constexpr std::size_t kEvery = 9000, kAfter = 441; // 10 ms after a change
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        if (n % kEvery == 0)
        {
            const auto phase = (n / kEvery) % 6;
            s.transpose = std::array{0.0, 7.0, 7.0, -12.0, 0.0, 3.0}[phase];
            s.keepFormants = phase != 2;
            s.formantShift = phase == 5 ? 5 : 0;
            s.mix = phase == 4 ? 30 : 100;
            engine.applySettings(s);
        }
        y[n] = engine.process(x[n]);
        ASSERT_TRUE(std::isfinite(y[n])) << n;
    }
    double nearChange = 0, elsewhere = 0;
    for (std::size_t n = 1; n < y.size(); ++n)
    {
        const double step = std::fabs(y[n] - y[n - 1]);
        double& largest = n % kEvery < kAfter ? nearChange : elsewhere;
        largest = std::max(largest, step);
    }
    EXPECT_LE(nearChange, elsewhere);
}

// Bypass brings every control to rest: the voice stage goes idle and the
// delay line plays alone.
TEST(PreciseVoice, BypassBringsTheControlsToRest)
{
    const std::vector<double> x = formantPulses(150, 0.5, kF1, kF2);
    CorrectionEngine engine;
    engine.setSampleRate(kFs);
    engine.applySettings(voiceSettings(5, true, 2, 60));
    engine.setBypass(true);
    std::vector<double> y(x.size());
    engine.process(x.data(), y.data(), static_cast<int>(x.size()));
    EXPECT_TRUE(engine.preciseVoice().idle());
    engine.setBypass(false);
    engine.process(x.data(), y.data(), 1);
    EXPECT_FALSE(engine.preciseVoice().idle());
}

// When the period grows from one grain to the next (a voice starting after
// breath, the tracker's reading jumping), the next grain is due before the
// current time: it must still start at the foot of its window, not part-way
// up it, which would be a step in the output. A 100 Hz sine, its period
// switching between none (the 5 ms pseudo-period), 2 ms and 10 ms, shifted
// up and down with the envelope moved and not: the output's largest step
// between samples stays within a few times the sine's own.
TEST(GrainShifter, APeriodThatGrowsStartsTheNextGrainAtItsFoot)
{
    SampleHistory history;
    history.resize(static_cast<std::int64_t>(0.1 * kFs + 1) + 1);
    history.clear();
    GrainShifter grains(history);
    grains.setSampleRate(kFs);
    constexpr double kAmp = 0.5, kHz = 100;
    const double sineStep = kAmp * 2 * std::numbers::pi * kHz / kFs;
    for (const auto& [ratio, formant] : {std::pair{1.5, 1.0}, {0.7, 1.0}, {1.0, 1.3}, {1.0, 0.8}})
    {
        history.clear();
        grains.reset();
        double largest = 0, last = 0;
        for (int n = 0; n < static_cast<int>(kFs); ++n)
        {
            history.push(kAmp * std::sin(2 * std::numbers::pi * kHz * n / kFs));
            const double period = std::array{0.0, 441.0, 88.2, 441.0}[(n / 2205) % 4];
            const double y = grains.render(period, ratio, formant);
            if (n > 0.1 * kFs) largest = std::max(largest, std::fabs(y - last));
            last = y;
        }
        EXPECT_LT(largest, 4 * sineStep) << ratio << " " << formant;
    }
}

// The output's pitch is the grains' spacing, and that follows the input's
// pulses, not the tracker's reading of them: a 200 Hz pulse train handed to
// the grains with a period 20 cents off still comes out at 200 Hz times the
// ratio, within 2 cents, up and down.
TEST(GrainShifter, TheSpacingFollowsThePulsesNotTheTrackersPeriod)
{
    SampleHistory history;
    history.resize(static_cast<std::int64_t>(0.1 * kFs + 1) + 1);
    GrainShifter grains(history);
    grains.setSampleRate(kFs);
    const std::vector<double> x = formantPulses(200, 1.5, kF1, kF2);
    const double offPeriod = kFs / 200 * std::exp2(20.0 / 1200);
    for (const double semitones : {3.0, 7.0, -7.0})
    {
        history.clear();
        grains.reset();
        const double ratio = std::exp2(semitones / 12);
        std::vector<double> y(x.size());
        for (std::size_t n = 0; n < x.size(); ++n)
        {
            history.push(x[n]);
            y[n] = grains.render(offPeriod, ratio, 1);
        }
        const double cents = 1200 * std::log2(pitchOf(y, kBegin, kEnd) / (200 * ratio));
        EXPECT_NEAR(cents, 0, 2) << semitones;
    }
}
