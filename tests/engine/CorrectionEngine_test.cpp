#include "engine/CorrectionEngine.h"
#include "engine/DspMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <vector>

using namespace Kovra;

namespace
{

constexpr int kA = 0, kB = 2, kC = 3, kD = 5, kE = 7, kG = 10;

// Settings that allow only `notes`, with the given threshold in cents.
EngineSettings allowing(std::initializer_list<int> notes, double thresholdCents = 100)
{
    EngineSettings s;
    s.noteEnabled.fill(false);
    for (int k : notes)
        s.noteEnabled[k] = true;
    s.threshold = thresholdCents;
    return s;
}

// Frequency of pitch class pc (semitones above A 440, in the octave of C4).
double hzOf(double pc)
{
    return 440.0 * std::exp2((pc - 12) / 12);
}

double circularDistance(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 12.0);
    return std::fmin(d, 12.0 - d);
}

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override { start(44100, EngineSettings{}); }
    void start(double fs, const EngineSettings& settings)
    {
        mFs = fs;
        mEngine.setSampleRate(fs);
        mEngine.applySettings(settings);
    }
    // n samples of a sine at hz, continuing its phase.
    void sine(double hz, int n, double amplitude = 0.5)
    {
        for (int i = 0; i < n; ++i)
        {
            mEngine.process(amplitude * std::sin(mPhase));
            mPhase += 2 * std::numbers::pi * hz / mFs;
        }
    }
    void silence(int n)
    {
        for (int i = 0; i < n; ++i)
            mEngine.process(0);
    }
    int ms(double milliseconds) const { return static_cast<int>(milliseconds * 0.001 * mFs); }

    CorrectionEngine mEngine;
    double mFs = 44100;
    double mPhase = 0;
};

} // namespace

// A rate change starts at rest: delay at its nominal value, no pitch, no
// zone. (The settings it loads are checked against the parameter table in
// the effect's tests.)
TEST_F(EngineTest, SampleRateStartsAtRest)
{
    mEngine.setSampleRate(44100);
    EXPECT_DOUBLE_EQ(mEngine.nominalDelay(), 442);
    EXPECT_EQ(mEngine.readDelay(), 442);
    EXPECT_EQ(mEngine.pitchClass(), -1);
    EXPECT_EQ(mEngine.zoneIndex(), -1);
    EXPECT_EQ(mEngine.correction(), 0);
}

TEST(EnginePitchClass, CalibrationMovesTheReferenceA)
{
    const double fs = 44100;
    EXPECT_LT(circularDistance(CorrectionEngine::pitchClassOfPeriod(fs / 440, fs, 440), 0), 1e-12);
    EXPECT_NEAR(CorrectionEngine::pitchClassOfPeriod(fs / 440, fs, 444), 11.843, 0.001);
    EXPECT_NEAR(CorrectionEngine::pitchClassOfPeriod(fs / hzOf(3.3), fs, 440), 3.3, 1e-12);
}

TEST_F(EngineTest, TrackedPitchClassFollowsTheCalibration)
{
    EngineSettings s;
    s.calibration = 444;
    start(44100, s);
    sine(440, ms(300));
    EXPECT_NEAR(mEngine.pitchClass(), 12 + 12 * std::log2(440.0 / 444.0), 0.01);
}

// A steady pitch 30 cents above C with C allowed is pulled towards C: the
// correction heads for -0.3 x amount and covers 90 % of it in the attack time.
TEST_F(EngineTest, AttackReaches90PercentInItsTime)
{
    for (double amount : {100.0, 50.0})
    {
        EngineSettings s = allowing({kC});
        s.attack = 150;
        s.amount = amount;
        start(44100, s);
        int n = 0;
        while (mEngine.zoneIndex() < 0 && n < 44100)
        {
            sine(hzOf(3.3), 1);
            ++n;
        }
        ASSERT_LT(n, 44100) << "no pitch reached the read point";
        sine(hzOf(3.3), ms(150) - 1);
        const double target = -0.3 * amount * 0.01;
        EXPECT_NEAR(mEngine.correction() / target, 0.9, 0.01) << amount;
        sine(hzOf(3.3), ms(600));
        EXPECT_NEAR(mEngine.correction(), target, 0.003) << amount;
    }
}

// With amount 0 the correction decays with the attack time (it is still in a
// zone), not the release time, and then stays at 0.
TEST_F(EngineTest, AmountZeroDecaysWithTheAttackTime)
{
    EngineSettings s = allowing({kC});
    s.attack = 20;
    s.release = 300;
    start(44100, s);
    sine(hzOf(3.3), ms(500));
    ASSERT_NEAR(mEngine.correction(), -0.3, 0.01);
    s.amount = 0;
    mEngine.postSettings(s);
    sine(hzOf(3.3), 1);
    const double start = mEngine.correction();
    sine(hzOf(3.3), ms(20) - 1);
    EXPECT_NEAR(mEngine.correction() / start, 0.1, 0.01);
    sine(hzOf(3.3), ms(500));
    EXPECT_LT(std::fabs(mEngine.correction()), 1e-9);
}

// 10 cents below A is pitch class 11.9: it is pulled up to the A above (12),
// a correction of +0.1, not -11.9.
TEST_F(EngineTest, PitchJustBelowAWrapsToTheAAbove)
{
    EngineSettings s = allowing({kA});
    s.attack = 10;
    start(44100, s);
    sine(440 * std::exp2(-0.1 / 12), ms(500));
    EXPECT_NEAR(mEngine.pitchClass(), 11.9, 0.01);
    EXPECT_NEAR(mEngine.correction(), 0.1, 0.005);
}

// The zone a pitch is kept in, and the octave step of its target, decide
// what the listener hears. Each case holds a pitch until its zone is chosen,
// then moves it a little (inside that zone's hysteresis, or from no zone at
// all) and checks the settled correction: target minus pitch, with the
// target of a kept zone moved by an octave when that brings it within 6
// semitones of the pitch.
TEST_F(EngineTest, KeptZonesAndOctaveSteps)
{
    struct Case
    {
        const char* what;
        std::initializer_list<int> notes;
        double thresholdCents;
        double first;      // pitch class held first (< 0: none, silence)
        double then;       // pitch class it moves to
        double correction; // settled, semitones
    };
    const Case cases[] = {
        {"A only, kept in zone 0 above 6: its A moves up an octave", {kA}, 600, 5.9, 6.1, 5.9},
        {"A only, kept in the octave copy below 6: its A moves down", {kA}, 600, 6.1, 5.9, -5.9},
        {"A only, first seen at 6.1: the A above", {kA}, 600, -1, 6.1, 5.9},
        {"A only, first seen at 5.9: the A below", {kA}, 600, -1, 5.9, -5.9},
        {"G# only, kept in zone 0 above 5: G# moves up", {11}, 600, 4.9, 5.1, 5.9},
        {"C and D meet at 4: 4.1 kept on C", {kC, kD}, 100, 3.9, 4.1, -1.1},
        {"C and D meet at 4: 4.1 first seen goes to D", {kC, kD}, 100, -1, 4.1, 0.9},
        {"C and D: 4.3 leaves C's hysteresis for D", {kC, kD}, 100, 3.9, 4.3, 0.7},
        {"C only: 4.1 kept on C past its 100 cents", {kC}, 100, 3.9, 4.1, -1.1},
        {"C only: 4.3 leaves it uncorrected", {kC}, 100, 3.9, 4.3, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EngineSettings s = allowing(c.notes, c.thresholdCents);
        s.attack = 1;
        s.release = 1;
        start(44100, s);
        mPhase = 0;
        if (c.first >= 0)
            sine(hzOf(c.first), ms(300));
        else
            silence(ms(100));
        sine(hzOf(c.then), ms(300));
        ASSERT_NEAR(mEngine.pitchClass(), c.then, 0.01);
        EXPECT_NEAR(mEngine.correction(), c.correction, 0.02);
    }
}

TEST_F(EngineTest, MidiModeWithNoNoteHeldCorrectsNothing)
{
    EngineSettings s;
    s.midiMode = true;
    s.attack = 10;
    start(44100, s);
    ASSERT_EQ(mEngine.noteMap().count(), 1);
    EXPECT_EQ(mEngine.noteMap().entry(0).mTarget, kNoTarget);
    sine(hzOf(3.3), ms(300));
    EXPECT_LT(std::fabs(mEngine.correction()), 1e-9);

    // Holding C pulls the pitch to C.
    mEngine.midiEvent(0x90, 60, 100);
    sine(hzOf(3.3), ms(300));
    EXPECT_NEAR(mEngine.correction(), -0.3, 0.01);
}

TEST_F(EngineTest, NoteOnAndOffCountHeldNotes)
{
    EngineSettings s;
    s.midiMode = true;
    start(44100, s);
    struct Step
    {
        uint8_t status, data1, data2;
        int32_t heldC;
    };
    const Step steps[] = {
        {0x90, 60, 100, 1},
        {0x90, 60, 100, 2},
        {0x80, 60, 0, 1},
        {0x80, 60, 0, 0},
        {0x80, 60, 0, 0},
        {0x9F, 72, 1, 1},
        {0x95, 48, 0, 0}, // velocity 0 is a note off
        {0x90, 0, 127, 1},
        {0x83, 0, 64, 0},
        {0xA0, 60, 50, 0},            // aftertouch is ignored
        {0x90, 0x3C + 0x80, 0x80, 0}, // data bytes are read as 7 bits: velocity 0
    };
    for (const Step& step : steps)
    {
        mEngine.midiEvent(step.status, step.data1, step.data2);
        EXPECT_EQ(mEngine.heldNotes(kC), step.heldC)
            << std::hex << int(step.status) << " " << std::dec << int(step.data1);
        EXPECT_EQ(mEngine.isPitchClassActive(kC), step.heldC > 0);
    }
    // MIDI note 69 is A, 127 is G.
    mEngine.midiEvent(0x90, 69, 1);
    mEngine.midiEvent(0x90, 127, 1);
    EXPECT_EQ(mEngine.heldNotes(kA), 1);
    EXPECT_EQ(mEngine.heldNotes(kG), 1);
    EXPECT_FALSE(mEngine.isPitchClassActive(kB));
    EXPECT_EQ(mEngine.heldNotes(12), 0);
    EXPECT_FALSE(mEngine.isPitchClassActive(-1));
}

TEST_F(EngineTest, ControllersAllNotesOffAndResetEmptyTheHeldNotes)
{
    EngineSettings s;
    s.midiMode = true;
    start(44100, s);
    for (uint8_t controller : {uint8_t(123), uint8_t(121)})
    {
        for (uint8_t note : {60, 62, 64, 64})
            mEngine.midiEvent(0x90, note, 90);
        ASSERT_EQ(mEngine.heldNotes(kE), 2);
        ASSERT_GT(mEngine.noteMap().count(), 1);
        mEngine.midiEvent(0xB3, 7, 0); // volume: ignored
        ASSERT_EQ(mEngine.heldNotes(kE), 2);
        mEngine.midiEvent(0xB3, controller, 0);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(mEngine.heldNotes(k), 0) << int(controller);
        EXPECT_EQ(mEngine.noteMap().count(), 1);
    }
    // Controller 1 is the modulation wheel.
    mEngine.midiEvent(0xB0, 1, 127);
    EXPECT_EQ(mEngine.modWheel(), 1);
    mEngine.midiEvent(0xB0, 1, 0xC0);
    EXPECT_DOUBLE_EQ(mEngine.modWheel(), 64 / 127.0);
}

TEST_F(EngineTest, PitchBendValues)
{
    struct Case
    {
        uint8_t data1, data2;
        double bend;
    };
    const Case cases[] = {
        {0, 64, 0},          {0x7F, 0x7F, 8191.0 / 8192}, {0, 0, -1}, {0xFF, 0xFF, 8191.0 / 8192},
        {1, 64, 1.0 / 8192},
    };
    for (const Case& c : cases)
    {
        mEngine.midiEvent(0xE5, c.data1, c.data2);
        EXPECT_EQ(mEngine.pitchBend(), c.bend) << int(c.data1) << " " << int(c.data2);
    }
}

// A full bend with a range of 200 cents raises the pitch by almost two
// semitones on top of the correction; the mod wheel brings in the vibrato.
TEST_F(EngineTest, BendAndVibratoModulateInEitherMode)
{
    EngineSettings s = allowing({}); // nothing corrected
    s.bendRange = 200;
    s.vibratoDepth = 100;
    s.vibratoRate = 5;
    start(44100, s);
    sine(hzOf(3.3), ms(300));
    EXPECT_LT(std::fabs(mEngine.modulation()), 1e-9);

    mEngine.midiEvent(0xE0, 0x7F, 0x7F);
    sine(hzOf(3.3), ms(50));
    EXPECT_NEAR(mEngine.modulation(), 2 * 8191.0 / 8192, 1e-6);

    mEngine.midiEvent(0xE0, 0, 64);
    mEngine.midiEvent(0xB0, 1, 127);
    sine(hzOf(3.3), ms(20));
    double low = 0, high = 0;
    for (int i = 0; i < ms(400); ++i)
    {
        sine(hzOf(3.3), 1);
        low = std::fmin(low, mEngine.modulation());
        high = std::fmax(high, mEngine.modulation());
    }
    EXPECT_NEAR(high, 1, 0.02);
    EXPECT_NEAR(low, -1, 0.02);
}

// Bypass releases the correction and the modulation, records no pitch, and
// keeps the signal flowing through the delay line at its current delay.
TEST_F(EngineTest, BypassReleasesTheCorrection)
{
    EngineSettings s = allowing({kC});
    s.attack = 10;
    s.release = 50;
    start(44100, s);
    mEngine.setGraphEnabled(true);
    sine(hzOf(3.3), ms(500));
    ASSERT_NEAR(mEngine.correction(), -0.3, 0.01);

    mEngine.setBypass(true);
    sine(hzOf(3.3), ms(300));
    EXPECT_TRUE(mEngine.bypass());
    EXPECT_LT(std::fabs(mEngine.correction()), 1e-4);
    EXPECT_EQ(mEngine.zoneIndex(), -1);
    EXPECT_EQ(mEngine.pitchHistory().detected(0), -1);
    EXPECT_EQ(mEngine.pitchHistory().corrected(0), -1);
    const double delay = mEngine.readDelay();
    sine(hzOf(3.3), ms(300));
    EXPECT_NE(delay, mEngine.nominalDelay());
    EXPECT_NEAR(mEngine.readDelay(), delay, 1e-3);

    mEngine.setBypass(false);
    sine(hzOf(3.3), ms(200));
    EXPECT_NEAR(mEngine.correction(), -0.3, 0.01);
}

// Once the whole delay line holds silence and no pitch is at the read point,
// the read delay snaps back to rest without a fade.
TEST_F(EngineTest, SilenceSnapsTheDelayBackToRest)
{
    EngineSettings s = allowing({kC});
    s.attack = 10;
    start(44100, s);
    sine(hzOf(3.3), ms(400));
    ASSERT_NE(mEngine.readDelay(), mEngine.nominalDelay());

    int silent = 0;
    double before = 0;
    while (mEngine.readDelay() != mEngine.nominalDelay() && silent < 44100)
    {
        before = mEngine.readDelay();
        mEngine.process(0);
        ++silent;
    }
    ASSERT_LT(silent, 44100);
    EXPECT_GE(silent, std::max(mEngine.nominalDelay(), before) - 1);
    EXPECT_EQ(mEngine.correction(), 0);
    EXPECT_EQ(mEngine.modulation(), 0);
    // The splices' fades have ended long ago; the snap starts none.
    EXPECT_FALSE(mEngine.shifter().fading());
    silence(1000);
    EXPECT_EQ(mEngine.readDelay(), mEngine.nominalDelay());
}

// The snap to rest is unheard only once neither the read point nor the rest
// point reaches the last sound with its interpolation: else the output
// steps from the sound to silence, or plays the sound again, a click. Under
// bypass no pitch holds the delay, so the snap comes as soon as the delay
// line is silent; a tone ending on a loud sample, with the delay left above
// and below rest, shows where.
TEST_F(EngineTest, SilenceSnapWaitsForTheReadPointToPassTheLastSound)
{
    struct Case
    {
        double fs;
        double toneMs; // leaves the delay above rest (320) or below (400)
    };
    for (const Case c : {Case{44100, 320}, Case{44100, 400}, Case{48000, 320}})
    {
        EngineSettings s = allowing({kC});
        s.attack = 10;
        start(c.fs, s);
        mEngine.setBypass(false);
        mPhase = 0;
        sine(hzOf(3.3), ms(c.toneMs));
        ASSERT_GT(std::fabs(mEngine.readDelay() - mEngine.nominalDelay()), 30) << c.toneMs;
        mEngine.setBypass(true);
        sine(hzOf(3.3), ms(20));
        mEngine.process(0.5); // the last sound
        double previous = 0, played = 0;
        int n = 0;
        for (; n < ms(300) && mEngine.readDelay() != mEngine.nominalDelay(); ++n)
        {
            previous = played;
            played = mEngine.process(0);
        }
        ASSERT_LT(n, ms(300)) << c.fs << " " << c.toneMs;
        EXPECT_EQ(previous, 0) << c.fs << " " << c.toneMs << ": the sample before the snap";
        EXPECT_EQ(played, 0) << c.fs << " " << c.toneMs << ": the snap's sample";
    }
}

// A quiet signal that still has a pitch does not snap.
TEST_F(EngineTest, QuietButPitchedSignalDoesNotSnap)
{
    EngineSettings s = allowing({kC});
    s.attack = 10;
    s.gate = -80;
    start(44100, s);
    sine(hzOf(3.3), ms(400));
    sine(hzOf(3.3), ms(500), 0.0009);
    EXPECT_LT(mEngine.correction(), -0.2);
    EXPECT_GT(mEngine.zoneIndex(), -1);
}

TEST_F(EngineTest, GraphRecordsOnlyWhileTheEditorIsOpen)
{
    EngineSettings s = allowing({kC});
    s.attack = 10;
    start(44100, s);
    const PitchHistory& graph = mEngine.pitchHistory();
    EXPECT_EQ(graph.samplesPerColumn(), 1470);
    sine(hzOf(3.3), 3000);
    EXPECT_EQ(graph.columnCount(), 0);

    mEngine.setGraphEnabled(true);
    sine(hzOf(3.3), 1470 * 20);
    EXPECT_EQ(graph.columnCount(), 20);
    EXPECT_NEAR(graph.detected(0), 3.3, 0.01);
    EXPECT_NEAR(graph.corrected(0), 3.0, 0.01);

    // Closing blanks the graph at once, before the audio thread runs again.
    mEngine.setGraphEnabled(false);
    EXPECT_EQ(graph.detected(0), -1);
    sine(hzOf(3.3), 1470 * 2);
    EXPECT_EQ(graph.columnCount(), 0);
    EXPECT_EQ(graph.detected(0), -1);

    // Reopening starts a fresh ring, even when closed and reopened between
    // two samples.
    mEngine.setGraphEnabled(true);
    sine(hzOf(3.3), 1470 * 3);
    ASSERT_EQ(graph.columnCount(), 3);
    mEngine.setGraphEnabled(false);
    mEngine.setGraphEnabled(true);
    sine(hzOf(3.3), 1470);
    EXPECT_EQ(graph.columnCount(), 1);
    EXPECT_EQ(graph.detected(1), -1);
}

TEST_F(EngineTest, RateChangeKeepsBypassAndGraphRecording)
{
    mEngine.setGraphEnabled(true);
    mEngine.setBypass(true);
    silence(10);
    mEngine.setSampleRate(48000);
    EXPECT_TRUE(mEngine.graphEnabled());
    EXPECT_TRUE(mEngine.bypass());
    EXPECT_EQ(mEngine.pitchHistory().samplesPerColumn(), 1600);
    silence(1600);
    EXPECT_EQ(mEngine.pitchHistory().columnCount(), 1);
}

// A non-finite sample counts as silence for that one sample: the result is
// the same, sample for sample, as with a 0 there.
TEST_F(EngineTest, NonFiniteInputCostsOneSample)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double b : bad)
    {
        CorrectionEngine clean, dirty;
        for (CorrectionEngine* e : {&clean, &dirty})
        {
            e->setSampleRate(44100);
            e->applySettings(allowing({kC, kD, kE}));
        }
        for (int n = 0; n < 20000; ++n)
        {
            const double x = 0.5 * std::sin(2 * std::numbers::pi * hzOf(3.3) * n / 44100);
            const double a = clean.process(n == 5000 ? 0.0 : x);
            const double y = dirty.process(n == 5000 ? b : x);
            ASSERT_EQ(a, y) << n;
        }
    }
}

// Posted settings are adopted whole before the next sample: display units in,
// one note map out; non-finite values fall back to the defaults.
TEST_F(EngineTest, PostedSettingsArriveBeforeTheNextSample)
{
    EngineSettings s = allowing({kC, kE, kG}, 50);
    s.amount = 40;
    s.attack = 20;
    s.speed = 2.5;
    s.calibration = 442;
    s.minFrequency = 100;
    mEngine.postSettings(s);
    EXPECT_EQ(mEngine.threshold(), 1.0); // untouched until the audio thread runs
    silence(1);
    EXPECT_EQ(mEngine.threshold(), 0.5);
    EXPECT_EQ(mEngine.amount(), 0.4);
    EXPECT_EQ(mEngine.calibration(), 442);
    EXPECT_EQ(mEngine.attackCoefficient(), timeCoefficient(0.02 * 44100));
    EXPECT_EQ(mEngine.tracker().settleCycles(), 3); // 2.5 rounds away from zero
    EXPECT_EQ(mEngine.tracker().maxLag(), 882);
    NoteMap expected;
    std::array<bool, 12> allowed = s.noteEnabled;
    expected.build(allowed, 0.5);
    ASSERT_EQ(mEngine.noteMap().count(), expected.count());
    for (int i = 0; i < expected.count(); ++i)
    {
        EXPECT_EQ(mEngine.noteMap().entry(i).mBound, expected.entry(i).mBound);
        EXPECT_EQ(mEngine.noteMap().entry(i).mTarget, expected.entry(i).mTarget);
    }

    s.attack = std::numeric_limits<double>::quiet_NaN();
    s.calibration = 0;
    s.threshold = std::numeric_limits<double>::infinity();
    mEngine.postSettings(s);
    silence(1);
    EXPECT_EQ(mEngine.attackCoefficient(), timeCoefficient(0.15 * 44100));
    EXPECT_EQ(mEngine.calibration(), 440);
    EXPECT_EQ(mEngine.threshold(), 1.0);
}

// The editor's view: note buttons and note map from settings the audio
// thread has not seen yet, combined with the held notes it published.
TEST_F(EngineTest, EditorDerivesTheNoteMapFromSettings)
{
    EngineSettings s = allowing({kC, kG}, 100);
    NoteMap map;
    mEngine.buildNoteMap(s, map);
    EXPECT_EQ(map.count(), 5); // gap, C, gap, G, and the gap an octave up
    std::int32_t zone = -1;
    EXPECT_EQ(map.lookup(3.3, zone), 3);
    EXPECT_TRUE(mEngine.isPitchClassActive(kC, s));
    EXPECT_FALSE(mEngine.isPitchClassActive(kD, s));

    s.midiMode = true;
    mEngine.buildNoteMap(s, map);
    EXPECT_EQ(map.count(), 1);
    mEngine.midiEvent(0x90, 62, 100); // D held
    mEngine.buildNoteMap(s, map);
    zone = -1;
    EXPECT_EQ(map.lookup(5.3, zone), 5);
    EXPECT_TRUE(mEngine.isPitchClassActive(kD, s));
    EXPECT_FALSE(mEngine.isPitchClassActive(kC, s));
    EXPECT_FALSE(mEngine.isPitchClassActive(12, s));
}

TEST_F(EngineTest, ResetKeepsTheSettings)
{
    EngineSettings s = allowing({kC});
    s.attack = 10;
    start(44100, s);
    mEngine.midiEvent(0x90, 60, 100);
    mEngine.midiEvent(0xE0, 0x7F, 0x7F);
    sine(hzOf(3.3), ms(300));
    mEngine.reset();
    EXPECT_EQ(mEngine.readDelay(), mEngine.nominalDelay());
    EXPECT_EQ(mEngine.correction(), 0);
    EXPECT_EQ(mEngine.pitchClass(), -1);
    EXPECT_EQ(mEngine.pitchBend(), 0);
    EXPECT_EQ(mEngine.heldNotes(kC), 0);
    EXPECT_EQ(mEngine.threshold(), 1.0);
    EXPECT_EQ(mEngine.attackCoefficient(), timeCoefficient(0.01 * 44100));
    EXPECT_EQ(mEngine.tracker().period(), 0);
}
