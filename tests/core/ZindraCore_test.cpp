// The format-independent core: the host-value rules every format shares, the
// frequency-limit ordering, the MIDI queue's replay and the factory programs.

#include "core/ZindraCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Kovra
{
namespace
{

using namespace ZindraParam;

// A display value a host writes lands where the VST module's normalised
// value for it lands: the two formats hand the engine the same doubles.
TEST(ZindraControls, DisplayValuesLandOnTheStepsOfTheNormalisedPath)
{
    ZindraParameterSet set;
    const struct
    {
        int index;
        double written;
        double expected;
    } cases[] = {
        {kMinFreq, 80.4, 80},
        {kMaxFreq, 799.6, 800},
        {kGate, -50.3, -50},
        {kCorThrsh, 52, 50},
        {kCorThrsh, 53, 55},
        {kSpeed, 2.4, 2},
        {kVibSpeed, 4.04, 4},
        {kNote00, 0.7, 1},
        {kNote00, 0.2, 0},
        {kCalib, 1000, 450},
        {kMinFreq, -5, 40},
        {kCorAmt, 90, 90},
        {kCorThrsh, std::nan(""), 100},
    };
    for (const auto& c : cases)
    {
        const double got = set.valueOfDisplay(c.index, c.written);
        EXPECT_NEAR(got, c.expected, 1e-9) << kZindraParams[c.index].mId << " " << c.written;
        const KEffectParameter* p = set.get(c.index);
        if (!std::isnan(c.written))
        {
            EXPECT_EQ(got, valueOfNormalised(c.index, *p, p->toNormalised(c.written)));
        }
    }
    EXPECT_EQ(set.valueOfDisplay(ZindraControl::kDetection, 0.2), 0);
    EXPECT_EQ(set.valueOfDisplay(ZindraControl::kDetection, 7), 1);
    EXPECT_EQ(set.valueOfDisplay(ZindraControl::kDetection, std::nan("")), 1);
    EXPECT_EQ(set.valueOfDisplay(99, 1), 0);
}

TEST(ZindraControls, DefaultsAndSettings)
{
    ZindraParameterSet set;
    ZindraValues values = set.defaults();
    // The defaults as the VST module's parameters give them (through their
    // steps, so within rounding of the table's).
    for (int i = 0; i < kNumParams; ++i)
    {
        EXPECT_NEAR(values[size_t(i)], kZindraParams[i].mDefault, 1e-9) << kZindraParams[i].mId;
        EXPECT_EQ(values[size_t(i)],
                  valueOfNormalised(i, *set.get(i), set.get(i)->getDefaultNormalised()));
    }
    EXPECT_EQ(values[ZindraControl::kDetection], 1); // new instances: Precise
    EngineSettings s = settingsFromValues(values);
    EXPECT_EQ(s.detection, DetectionMode::Precise);
    values[ZindraControl::kDetection] = 0;
    values[kNote00 + 3] = 0;
    values[kMidiMode] = 1;
    s = settingsFromValues(values);
    EXPECT_EQ(s.detection, DetectionMode::Classic);
    EXPECT_FALSE(s.noteEnabled[3]);
    EXPECT_TRUE(s.noteEnabled[4]);
    EXPECT_TRUE(s.midiMode);
}

TEST(ZindraControls, FrequencyLimitsOrderedForTheEngine)
{
    const struct
    {
        double low, high;
        bool minWritten, maxWritten;
        double expectLow, expectHigh;
    } cases[] = {
        {100, 500, true, false, 100, 500}, // in order: untouched
        {600, 500, true, false, 600, 600}, // MinFreq raised past MaxFreq
        {600, 500, false, true, 500, 500}, // MaxFreq lowered past MinFreq
        {600, 500, true, true, 600, 600},  // both at once: MaxFreq follows
        {600, 500, false, false, 600, 600},
    };
    for (const auto& c : cases)
    {
        ZindraValues v{};
        v[kMinFreq] = c.low;
        v[kMaxFreq] = c.high;
        orderFrequencyLimits(v, c.minWritten, c.maxWritten);
        EXPECT_EQ(v[kMinFreq], c.expectLow);
        EXPECT_EQ(v[kMaxFreq], c.expectHigh);
    }
}

// Notes reach the engine at their frames; an event behind a later one, one
// beyond the block and everything after them are never dispatched.
TEST(MidiQueue, ReplaysAtFramesAndDropsWhatIsNeverMet)
{
    CorrectionEngine engine;
    engine.setSampleRate(44100);
    MidiQueue queue;
    queue.setup(&engine, 4);
    queue.clear();
    EXPECT_TRUE(queue.push(2, 0x90, 69, 100)); // A
    EXPECT_TRUE(queue.push(5, 0x90, 72, 100)); // C
    EXPECT_TRUE(queue.push(3, 0x90, 74, 100)); // D: behind frame 5, never met
    EXPECT_TRUE(queue.push(9, 0x90, 76, 100));
    EXPECT_FALSE(queue.push(9, 0x90, 77, 100)); // capacity
    for (int i = 0; i < 2; ++i)
        queue.dispatch();
    EXPECT_EQ(engine.heldNotes(0), 0);
    queue.dispatch();
    EXPECT_EQ(engine.heldNotes(0), 1);
    for (int i = 3; i < 8; ++i)
        queue.dispatch();
    EXPECT_EQ(engine.heldNotes(3), 1);
    EXPECT_EQ(engine.heldNotes(5), 0);
    EXPECT_EQ(queue.pending(), 2);
    queue.clear();
    EXPECT_EQ(queue.pending(), 0);

    MidiQueue never;
    EXPECT_FALSE(never.push(0, 0x90, 60, 1));
    never.dispatch();
}

TEST(ZindraProcessor, MonoKeepsItsLevelAndNullChannelsAreSafe)
{
    ZindraProcessor a, b;
    a.setSampleRate(48000);
    b.setSampleRate(48000);
    EngineSettings bypassed;
    a.engine().applySettings(bypassed);
    b.engine().applySettings(bypassed);
    float in[256], outMono[256], outStereo[2][256];
    for (int i = 0; i < 256; ++i)
        in[i] = float(0.5 * std::sin(i * 0.05));
    const float* monoIn[] = {in};
    float* monoOut[] = {outMono};
    a.process(monoIn, 1, monoOut, 1, 256);
    const float* stereoIn[] = {in, in};
    float* stereoOut[] = {outStereo[0], outStereo[1]};
    b.process(stereoIn, 2, stereoOut, 2, 256);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(outMono[i], outStereo[0][i]);
        ASSERT_EQ(outMono[i], outStereo[1][i]);
    }
    a.process<float>(nullptr, 1, monoOut, 1, 16);
    const float* nullChannel[] = {nullptr};
    a.process(nullChannel, 1, monoOut, 1, 16); // no input: silence in
    EXPECT_TRUE(ZindraProcessor::isSupportedRate(8000));
    EXPECT_FALSE(ZindraProcessor::isSupportedRate(7999));
    EXPECT_FALSE(ZindraProcessor::isSupportedRate(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(a.latency(), int32_t(std::trunc(a.engine().nominalDelay())));
}

TEST(ZindraPrograms, FactoryProgramsFromThePresetText)
{
    ZindraPrograms programs;
    ASSERT_TRUE(programs.load());
    ASSERT_EQ(programs.factory().size(), 5u);
    EXPECT_EQ(programs.factory()[0].name, "Subtle");
    EXPECT_EQ(programs.factory()[0].values[kMinFreq], 80);
    EXPECT_EQ(programs.factory()[0].values[kCorAmt], 90);
    EXPECT_EQ(programs.factory()[1].values[kNote00 + 1], 0);
    EXPECT_EQ(programs.factory()[4].name, "MIDI Fun");
    EXPECT_EQ(programs.factory()[4].values[kMidiMode], 1);
    for (const ZindraProgram& p : programs.factory())
        EXPECT_EQ(p.values[ZindraControl::kDetection], 0) << p.name;
    EXPECT_FALSE(programs.load("NoSuchResource.txt"));
}

} // namespace
} // namespace Kovra
