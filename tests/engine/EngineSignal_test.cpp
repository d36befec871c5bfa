// End-to-end signal tests of the correction engine: synthetic input in,
// the pitch of the output measured.

#include "engine/CorrectionEngine.h"
#include "engine/SignalPeriod.h"
#include "engine/VoiceSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

using namespace Kovra;
using ZindraTest::autocorrelationPeriod;
using ZindraTest::VoiceNote;
using ZindraTest::VoiceSignal;

namespace
{

// Pitch classes of C major: A, B, C, D, E, F, G.
EngineSettings cMajor()
{
    EngineSettings s;
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    return s;
}

struct EngineRun
{
    std::vector<double> output;
    std::vector<double> delay; // read delay after each sample
};

EngineRun runEngine(const std::vector<double>& input, double fs, const EngineSettings& settings)
{
    CorrectionEngine engine;
    engine.setSampleRate(fs);
    engine.postSettings(settings);
    EngineRun run;
    run.output.reserve(input.size());
    run.delay.reserve(input.size());
    for (double x : input)
    {
        run.output.push_back(engine.process(x));
        run.delay.push_back(engine.readDelay());
    }
    return run;
}

// Frequency of a steady sine from its rising zero crossings in [begin, end),
// placed between samples by linear interpolation.
double sineFrequency(const std::vector<double>& y, std::size_t begin, std::size_t end, double fs)
{
    double first = -1, last = -1;
    int periods = -1;
    for (std::size_t n = begin + 1; n < end; ++n)
        if (y[n - 1] < 0 && y[n] >= 0)
        {
            last = static_cast<double>(n - 1) + y[n - 1] / (y[n - 1] - y[n]);
            if (first < 0) first = last;
            ++periods;
        }
    return periods > 0 ? periods * fs / (last - first) : 0;
}

double centsBetween(double hz, double reference)
{
    return 1200 * std::log2(hz / reference);
}

// Cents from hz to the nearest note of the equal-tempered scale on A 440.
double centsFromNearestNote(double hz, double& noteHz)
{
    const double semitones = 12 * std::log2(hz / 440);
    noteHz = 440 * std::exp2(std::round(semitones) / 12);
    return centsBetween(hz, noteHz);
}

} // namespace

// Without correction and modulation the read point stays on whole samples:
// the output is the input delayed by exactly the nominal delay.
TEST(EngineSignal, UnshiftedOutputIsTheInputDelayedByTheNominalDelay)
{
    struct Case
    {
        double fs;
        std::size_t delay;
    };
    for (const Case c : {Case{44100, 442}, Case{48000, 481}})
    {
        const std::vector<double> voice = VoiceSignal::render(c.fs);
        EngineSettings amountZero = cMajor();
        amountZero.amount = 0;
        EngineSettings noNotes;
        noNotes.noteEnabled.fill(false);
        EngineSettings midiNoNotes;
        midiNoNotes.midiMode = true;
        for (const EngineSettings& s : {amountZero, noNotes, midiNoNotes})
        {
            const EngineRun run = runEngine(voice, c.fs, s);
            std::size_t mismatches = 0;
            for (std::size_t n = c.delay; n < voice.size(); ++n)
                mismatches += run.output[n] != voice[n - c.delay];
            EXPECT_EQ(mismatches, 0u) << c.fs;
        }
    }
}

// A sine 30 cents sharp of C with C major allowed comes out at C.
TEST(EngineSignal, SharpSineIsCorrectedToC)
{
    const double fs = 44100;
    const double c4 = 440 * std::exp2(-9.0 / 12);
    const double hz = c4 * std::exp2(30.0 / 1200);
    std::vector<double> input(static_cast<std::size_t>(2.5 * fs));
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = 0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / fs);
    const EngineRun run = runEngine(input, fs, cMajor());
    const double out =
        sineFrequency(run.output, static_cast<std::size_t>(1.5 * fs), input.size(), fs);
    EXPECT_NEAR(centsBetween(out, c4), 0, 2) << out << " Hz";
}

// The voice-like phrase: finite output whose steady notes sit on scale
// notes, and splices that never step further than the voice itself does.
TEST(EngineSignal, VoiceIsCorrectedToTheScaleWithoutClicks)
{
    const double fs = 44100;
    const std::vector<VoiceNote> phrase = VoiceSignal::defaultPhrase();
    const std::vector<double> voice = VoiceSignal::render(fs, phrase);
    const std::vector<std::size_t> starts = VoiceSignal::noteStarts(fs, phrase);
    const EngineRun run = runEngine(voice, fs, cMajor());

    for (double y : run.output)
        ASSERT_TRUE(std::isfinite(y));

    // The output lags the input by about the nominal delay.
    const auto lag = static_cast<std::size_t>(0.01 * fs + 1);
    for (std::size_t i = 0; i < phrase.size(); ++i)
    {
        const VoiceNote& note = phrase[i];
        if (note.isGap()) continue;
        // The second half of the note, when the correction has settled.
        const std::size_t begin = starts[i] + lag + static_cast<std::size_t>(0.45 * fs);
        const std::size_t end = starts[i + 1] + lag - static_cast<std::size_t>(0.03 * fs);
        const double p =
            autocorrelationPeriod(run.output, begin, end, static_cast<std::size_t>(fs / 800),
                                  static_cast<std::size_t>(fs / 100));
        ASSERT_GT(p, 0) << "note " << i;
        double noteHz = 0;
        const double cents = centsFromNearestNote(fs / p, noteHz);
        const double expectedHz = 440 * std::exp2((note.midiNote - 69) / 12);
        EXPECT_NEAR(noteHz, expectedHz, 0.01) << "note " << i;
        EXPECT_NEAR(cents, 0, note.vibratoCents > 0 ? 6 : 3) << "note " << i;
    }

    // A splice moves the read delay by a period between two samples.
    const double largestInputStep = VoiceSignal::largestStep(voice);
    int splices = 0;
    double largestSpliceStep = 0;
    for (std::size_t n = 1; n + 1 < run.output.size(); ++n)
        if (std::fabs(run.delay[n] - run.delay[n - 1]) > 2)
        {
            ++splices;
            largestSpliceStep =
                std::fmax(largestSpliceStep, std::fabs(run.output[n + 1] - run.output[n]));
        }
    EXPECT_GT(splices, 10);
    EXPECT_LE(largestSpliceStep, largestInputStep) << splices << " splices";
}
