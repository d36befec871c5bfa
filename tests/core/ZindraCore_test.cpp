// The format-independent core: the host-value rules every format shares, the
// frequency-limit ordering, the MIDI queue's replay and the factory programs.

#include "core/ZindraCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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
    EXPECT_EQ(set.valueOfDisplay(ZindraControl::kDetection, 1.6), 2);
    EXPECT_EQ(set.valueOfDisplay(ZindraControl::kDetection, 7), 2);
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
    EXPECT_EQ(values[ZindraControl::kVibKeep], 0);   // the vibrato flattened, as before
    EngineSettings s = settingsFromValues(values);
    EXPECT_EQ(s.detection, DetectionMode::Precise);
    EXPECT_EQ(s.vibKeep, 0);
    values[ZindraControl::kDetection] = 0;
    values[ZindraControl::kVibKeep] = 60;
    values[kNote00 + 3] = 0;
    values[kMidiMode] = 1;
    s = settingsFromValues(values);
    EXPECT_EQ(s.detection, DetectionMode::Classic);
    EXPECT_EQ(s.vibKeep, 60);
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

// The processor's block loop is the engine sample by sample: the mix held
// within +-1e30 as std::clamp holds it (NaN passed on, zeros kept), and the
// MIDI events dispatched before their frames. Odd lengths, extreme values
// and events at the ends of the block included.
TEST(ZindraProcessor, BlockLoopIsTheEngineSampleBySample)
{
    constexpr int kFrames = 1203;
    std::vector<double> left(kFrames), right(kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        left[size_t(i)] = 0.4 * std::sin(i * 0.031);
        right[size_t(i)] = 0.3 * std::sin(i * 0.017);
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {
        std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300, 1e30, -0.0, 4e-320};
    for (int k = 0; k < 8; ++k)
    {
        left[size_t(100 + 37 * k)] = specials[k];
        right[size_t(101 + 37 * k)] = specials[7 - k];
    }
    const struct
    {
        int frame;
        uint8_t status, data1, data2;
    } events[] = {{0, 0x90, 60, 100},
                  {1, 0xE0, 0, 90},
                  {1, 0xB0, 1, 70},
                  {700, 0x90, 64, 90},
                  {1202, 0x80, 60, 0}};

    ZindraProcessor processor;
    processor.setSampleRate(44100);
    CorrectionEngine engine;
    engine.setSampleRate(44100);
    EngineSettings s;
    s.midiMode = true;
    s.bendRange = 100;
    s.vibratoDepth = 30;
    processor.engine().applySettings(s);
    engine.applySettings(s);

    processor.midi().clear();
    for (const auto& e : events)
        processor.midi().push(e.frame, e.status, e.data1, e.data2);
    std::vector<double> out(kFrames), out2(kFrames);
    const double* in[] = {left.data(), right.data()};
    double* outs[] = {out.data(), out2.data()};
    processor.process(in, 2, outs, 2, kFrames);

    for (int i = 0; i < kFrames; ++i)
    {
        for (const auto& e : events)
            if (e.frame == i) engine.midiEvent(e.status, e.data1, e.data2);
        const double x = std::clamp((left[size_t(i)] + right[size_t(i)]) * 0.5, -1e30, 1e30);
        const double y = engine.process(x);
        ASSERT_EQ(std::memcmp(&y, &out[size_t(i)], sizeof y), 0) << "frame " << i;
        ASSERT_EQ(std::memcmp(&y, &out2[size_t(i)], sizeof y), 0) << "frame " << i;
    }
    EXPECT_EQ(engine.heldNotes(7), 1); // E held, C released at the last frame
    EXPECT_EQ(engine.heldNotes(3), 0);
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

// Hosts may hand the inputs' buffers back as the outputs, or only the
// second output: every layout gives the signal separate buffers give, in
// floats and doubles, across slices and chunks.
template <typename Sample> void expectOutputLayoutsAlike()
{
    constexpr int kFrames = 9000; // more than one slice
    std::vector<Sample> left(kFrames), right(kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        left[size_t(i)] = Sample(0.4 * std::sin(i * 0.031));
        right[size_t(i)] = i > 5000 ? Sample(0) : Sample(0.3 * std::sin(i * 0.017));
    }
    EngineSettings s;
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    ZindraProcessor separate, inPlace, secondOnly;
    for (ZindraProcessor* p : {&separate, &inPlace, &secondOnly})
    {
        p->setSampleRate(44100);
        p->engine().applySettings(s);
    }
    std::vector<Sample> outLeft(kFrames), outRight(kFrames), ioLeft = left, ioRight = right,
                                                             alone(kFrames);
    for (int at = 0; at < kFrames;)
    {
        const int n = std::min(kFrames - at, at < 4000 ? 700 : 4500);
        const Sample* in[] = {left.data() + at, right.data() + at};
        Sample* out[] = {outLeft.data() + at, outRight.data() + at};
        separate.process(in, 2, out, 2, n);
        Sample* io[] = {ioLeft.data() + at, ioRight.data() + at};
        inPlace.process(io, 2, io, 2, n);
        Sample* second[] = {nullptr, alone.data() + at};
        secondOnly.process(in, 2, second, 2, n);
        at += n;
    }
    EXPECT_EQ(std::memcmp(outLeft.data(), outRight.data(), sizeof(Sample) * kFrames), 0);
    EXPECT_EQ(std::memcmp(outLeft.data(), ioLeft.data(), sizeof(Sample) * kFrames), 0);
    EXPECT_EQ(std::memcmp(outLeft.data(), ioRight.data(), sizeof(Sample) * kFrames), 0);
    EXPECT_EQ(std::memcmp(outLeft.data(), alone.data(), sizeof(Sample) * kFrames), 0);
}

TEST(ZindraProcessor, OutputsInPlaceOrAloneGiveTheSameSignal)
{
    expectOutputLayoutsAlike<float>();
    expectOutputLayoutsAlike<double>();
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
