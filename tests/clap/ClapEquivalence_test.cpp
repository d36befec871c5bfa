// The CLAP plug-ins sound exactly like the VST module: the same input,
// settings and MIDI through the built Zindra.so (loaded as a VST host loads
// it) and through the built Zindra.clap (loaded through clap_entry) give
// bit-identical output. Parameter changes and notes land on their frames in
// the middle of a block; the VST side is cut there to do the same.

#include "ClapHost.h"
#include "core/ZindraControls.h"
#include "core/ZindraParameters.h"
#include "core/ZindraPrograms.h"
#include "engine/CorrectionEngine.h"
#include "plugin/PluginModule.h"
#include "support/FormatComparison.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZindraTest
{
namespace
{

// Both runs and the input lengths are built from these three, so a step's place in time follows
// from them: block 40, frame 137 is sample 40 * 512 + 137 = 20617, about 0.47 s in.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kBlocks = 120; // 1.4 s

// The index in kZindraParams serves both as the VST parameter index and as the CLAP parameter id,
// so one name addresses the same setting on both sides. An unknown name fails the test but still
// returns 0, so the run goes on and writes to parameter 0.
Id idOf(const std::string& identifier)
{
    for (int i = 0; i < Kovra::ZindraParam::kNumParams; ++i)
        if (identifier == Kovra::kZindraParams[i].mId) return Id(i);
    ADD_FAILURE() << identifier;
    return 0;
}

// Something that happens at a frame of a block.
struct Step
{
    // Steps of one block must be listed in rising frame order: runVst only ever moves forward
    // through a block, and CLAP wants its events sorted by time.
    int block;
    int frame;
    // A map, so the values of one step are applied in the order of their names, not as written:
    // CorAtk, CorThrsh, Gate, then Note00. Both runs walk the same map and so agree on the order.
    // Within a step the values come first, then midi, then notes.
    std::map<std::string, double> values = {};  // display units
    std::vector<std::array<int, 3>> midi = {};  // status, data1, data2
    std::vector<std::array<int, 3>> notes = {}; // on (1) / off (0), key, velocity (0 ... 127)
};

struct Output
{
    std::vector<float> left, right;
};

// The factory programs are 0 to 4, so the default 5 is the first one past them.
Output runVst(const std::vector<float>& input, const std::vector<Step>& steps, int program = 5)
{
    TestHost host;
    PluginInstance plugin(host);
    EXPECT_TRUE(plugin);
    plugin.start(float(kRate), kBlock);
    // By default the parameters' defaults: a spare program.
    plugin.setProgram(program);
    std::vector<std::vector<float>> in(2, input), out(2, std::vector<float>(input.size()));
    for (int b = 0; b < kBlocks; ++b)
    {
        int done = 0;
        // Renders from the last stop up to the given frame. A step at frame 137 gives a call of
        // 137 frames, and the closing cut one of the remaining 375; a step at frame 0, or a second
        // one at the same frame, renders nothing and just applies its changes.
        auto cut = [&](int frame)
        {
            if (frame > done) plugin.process(in, out, b * kBlock + done, frame - done);
            done = std::max(done, frame);
        };
        for (const Step& step : steps)
        {
            if (step.block != b) continue;
            cut(step.frame);
            for (const auto& [id, value] : step.values)
            {
                // The values go in as text because the steps hold display units. The switches take
                // the words On and Off instead of a number, with 0.5 as the threshold.
                char text[64];
                std::snprintf(text, sizeof text, "%.9g", value);
                if (id.rfind("Note", 0) == 0 || id == "MidiMode")
                    std::snprintf(text, sizeof text, "%s", value >= 0.5 ? "On" : "Off");
                EXPECT_TRUE(plugin.setParameterText(VstInt32(idOf(id)), text)) << id;
            }
            // Offset 0 is right for each event here: the block has been cut at the step's frame,
            // so the next process call starts exactly there.
            EventList events;
            for (const auto& m : step.midi)
                events.add(0, uint8_t(m[0]), uint8_t(m[1]), uint8_t(m[2]));
            for (const auto& n : step.notes)
                events.add(0, uint8_t(n[0] ? 0x90 : 0x80), uint8_t(n[1]), uint8_t(n[2]));
            if (events.count() > 0) events.send(plugin);
        }
        // Renders the rest of the block; with no steps in it, that is the whole block in one call.
        cut(kBlock);
    }
    return {out[0], out[1]};
}

Output runClap(const char* id, const std::vector<float>& input, const std::vector<Step>& steps,
               const std::vector<std::pair<Id, double>>& values = {})
{
    ClapTestHost host;
    ClapInstance plugin(host, id);
    EXPECT_TRUE(plugin) << id;
    if (!plugin) return {};
    // Set before activation, so the values hold from the first sample on. Detection is written
    // last and on its own, so it is 0 whatever the caller passed.
    plugin.flushValues(values);
    // The VST module's sound.
    plugin.flushValues({{Id(Kovra::ZindraControl::kDetection), 0.0}});
    EXPECT_TRUE(plugin.activate(kRate, kBlock));
    const int channels = plugin.channels();
    std::vector<std::vector<float>> in(size_t(channels), input),
        out(size_t(channels), std::vector<float>(input.size()));
    for (int b = 0; b < kBlocks; ++b)
    {
        // The block is never cut on this side. The events carry their frame as a time stamp and
        // the plug-in has to split the block itself, which is what the comparison tests.
        EventBuffer events;
        for (const Step& step : steps)
        {
            if (step.block != b) continue;
            const uint32_t t = uint32_t(step.frame);
            for (const auto& [name, value] : step.values)
                events.param(t, idOf(name), value);
            for (const auto& m : step.midi)
                events.midi(t, uint8_t(m[0]), uint8_t(m[1]), uint8_t(m[2]));
            // CLAP velocities run from 0 to 1, so a velocity of 100 becomes 100 / 127 = 0.787,
            // against the plain 100 in the VST's MIDI message.
            for (const auto& n : step.notes)
                events.note(t, n[0] ? kEventNoteOn : kEventNoteOff, int16_t(n[1]), n[2] / 127.0);
        }
        EXPECT_EQ(plugin.process(in, out, b * kBlock, kBlock, &events), kProcessContinue);
    }
    // With one channel the index is 0, so left and right are the same signal for the mono plug-in.
    return {out[0], out[size_t(channels - 1)]};
}

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

std::vector<Case> cases()
{
    // The case without steps must stay first: the stereo test takes it as the reference from which
    // the others have to differ. Frames such as 0, 1 and 511 sit at the block's edges, where a
    // split leaves no samples or a single one.
    return {
        {"DetunedSinePulledToTheNote", {}},
        {"SettingsMidBlock",
         {{0, 0, {{"Note00", 0}, {"CorAtk", 20}, {"CorThrsh", 55}, {"Gate", -60}}},
          {40, 137, {{"CorAmt", 70}, {"Calib", 442}}},
          {41, 1, {{"Speed", 7}}},
          {60, 511, {{"VibSpeed", 3.3}, {"CorRel", 12}}}}},
        {"MidiMessagesAtFrameOffsets",
         {{0, 0, {{"MidiMode", 1}, {"BendAmt", 200}, {"VibAmt", 50}, {"VibSpeed", 4}}},
          {3, 100, {}, {{0x90, 69, 100}}},
          {20, 7, {}, {{0x80, 69, 0}, {0x90, 71, 90}}},
          {20, 511, {}, {{0xE0, 0, 80}}},
          {30, 0, {}, {{0xB0, 1, 127}}},
          {30, 250, {}, {{0xB0, 1, 30}}},
          {50, 13, {}, {{0xB0, 123, 0}}},
          {50, 400, {}, {{0x91, 67, 100}}}}},
        {"ClapNotesAtFrameOffsets",
         {{0, 0, {{"MidiMode", 1}}},
          {3, 100, {}, {}, {{1, 69, 100}}},
          {20, 7, {}, {}, {{0, 69, 0}, {1, 71, 90}}},
          {45, 300, {{"BendAmt", 120}}, {}, {{1, 64, 127}}},
          {60, 0, {}, {}, {{0, 71, 64}, {0, 64, 64}}}}},
        {"MaxFreqWrittenBelowMinFreq",
         {{0, 0, {{"MinFreq", 300}}}, {10, 200, {{"MaxFreq", 150}}}, {60, 3, {{"MaxFreq", 900}}}}},
        {"MinFreqRaisedAboveMaxFreq", {{0, 0, {{"MaxFreq", 500}}}, {15, 77, {{"MinFreq", 700}}}}},
    };
}

TEST(ClapEquivalence, StereoPlugInEqualsTheVstModule)
{
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    std::vector<float> plain;
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        const Output vst = runVst(input, c.steps);
        const Output clap = runClap(kClapStereo, input, c.steps);
        EXPECT_EQ(firstDifference(vst.left, clap.left), -1);
        EXPECT_EQ(firstDifference(vst.right, clap.right), -1);
        // Two silent outputs would also be bit-identical, so the level is checked as well.
        EXPECT_GT(rms(clap.left, 4096), 0.05);
        // Not trivially equal: every case sounds different from the first.
        if (plain.empty())
            plain = clap.left;
        else
            EXPECT_NE(firstDifference(plain, clap.left), -1);
    }
}

TEST(ClapEquivalence, MonoPlugInEqualsTheVstModuleAtFullLevel)
{
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        const Output vst = runVst(input, c.steps);
        const Output clap = runClap(kClapMono, input, c.steps);
        EXPECT_EQ(firstDifference(vst.left, clap.left), -1);
    }
    // Equality with the VST says nothing about level against the input, so that is measured here
    // without steps: 0.5 dB allows a ratio of about 0.944 to 1.059.
    const Output clap = runClap(kClapMono, input, {});
    EXPECT_NEAR(20 * std::log10(rms(clap.left, 8192) / rms(input, 8192)), 0.0, 0.5);
}

// The factory programs have no CLAP presets; their values, set as the
// parameters' values (what the README lists), give the VST program's sound.
TEST(ClapEquivalence, FactoryProgramValuesGiveTheVstProgramsSound)
{
    Kovra::ZindraPrograms programs;
    ASSERT_TRUE(programs.load());
    ASSERT_EQ(programs.factory().size(), 5u);
    std::vector<float> input(size_t(kBlocks * kBlock));
    // The phase is summed sample by sample because the pitch glides. It starts at 180 Hz, peaks
    // near 180 * 2^0.35 = 229 Hz after 0.625 s and ends near 165 Hz, as the run covers little more
    // than half of the 2.5 s cycle.
    double phase = 0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double f = 180.0 * std::pow(2.0, 0.35 * std::sin(2 * M_PI * 0.4 * double(i) / kRate));
        phase += 2 * M_PI * f / kRate;
        input[i] = float(0.4 * std::sin(phase) + 0.1 * std::sin(2 * phase));
    }
    // Key 54 is about 185 Hz and key 57 is 220 Hz, both within the glide. Key 54 is released in
    // block 60, while 57 stays held to the end.
    const std::vector<Step> notes = {{5, 0, {}, {}, {{1, 54, 100}}},
                                     {5, 300, {}, {}, {{1, 57, 100}}},
                                     {60, 10, {}, {}, {{0, 54, 0}}}};
    for (size_t p = 0; p < programs.factory().size(); ++p)
    {
        const Kovra::ZindraProgram& program = programs.factory()[p];
        SCOPED_TRACE(program.name);
        std::vector<std::pair<Id, double>> values;
        for (int i = 0; i < Kovra::ZindraParam::kNumParams; ++i)
            values.push_back({Id(i), program.values[size_t(i)]});
        // The VST side selects the program by number and the CLAP side gets only the values, so a
        // parameter missing from the list would show up as a difference.
        const Output vst = runVst(input, notes, int(p));
        for (const char* id : {kClapStereo, kClapMono})
            EXPECT_EQ(firstDifference(vst.left, runClap(id, input, notes, values).left), -1) << id;
    }
}

// The latency the plug-in reports is the VST module's at every rate, and the
// host hears of a change when the plug-in is activated at a new rate.
TEST(ClapEquivalence, LatencyEqualsTheVstModulesAtEveryRate)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    // The counts start from the state before the first activation, so that activation is judged
    // like the later ones.
    int changes = host.latencyChanges;
    uint32_t previous = plugin.latency->get(plugin.plugin());
    for (double rate :
         {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0, 44100.0})
    {
        SCOPED_TRACE(rate);
        TestHost vstHost;
        PluginInstance vst(vstHost);
        ASSERT_TRUE(vst);
        vst.start(float(rate), kBlock);
        ASSERT_TRUE(plugin.activate(rate, kBlock));
        const uint32_t latency = plugin.latency->get(plugin.plugin());
        EXPECT_EQ(latency, uint32_t(vst.latency()));
        EXPECT_GT(latency, 0u);
        // The host must be told exactly when the latency differs from the one before: a missed
        // call and a needless one both break the equality below.
        if (latency != previous) ++changes;
        EXPECT_EQ(host.latencyChanges, changes);
        previous = latency;
        // It processes at that rate.
        std::vector<std::vector<float>> in(2, detunedSine(kBlock, kRate)),
            out(2, std::vector<float>(kBlock));
        EXPECT_EQ(plugin.process(in, out, 0, kBlock), kProcessContinue);
    }
    // Guards against a latency that hardly moves with the rate, for which the checks in the loop
    // could pass with few or no notifications.
    EXPECT_GE(changes, 7);
}

// A session saved on Classic comes back on Classic and sounds as before; a
// new instance starts on Precise.
TEST(ClapEquivalence, StateSavedOnClassicStaysClassic)
{
    const Id detection = Id(Kovra::ZindraControl::kDetection);
    // The first instance is gone before the second is made, so the settings can only travel in the
    // saved bytes.
    std::vector<unsigned char> saved;
    {
        ClapTestHost host;
        ClapInstance first(host, kClapStereo);
        ASSERT_TRUE(first);
        EXPECT_EQ(first.value(detection), 1.0);
        first.flushValues({{detection, 0.0}, {idOf("CorAtk"), 30.0}});
        saved = first.saveState();
    }
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    const Output vst = runVst(input, {{0, 0, {{"CorAtk", 30}}}});

    ClapTestHost host;
    ClapInstance reloaded(host, kClapStereo);
    ASSERT_TRUE(reloaded);
    ASSERT_TRUE(reloaded.loadState(saved));
    EXPECT_EQ(reloaded.value(detection), 0.0);
    EXPECT_EQ(reloaded.value(idOf("CorAtk")), 30.0);
    // Nothing is flushed after the load: detection and CorAtk come from the state alone, and the
    // VST run matches it by setting CorAtk before its first sample.
    ASSERT_TRUE(reloaded.activate(kRate, kBlock));
    std::vector<std::vector<float>> in(2, input), out(2, std::vector<float>(input.size()));
    for (int b = 0; b < kBlocks; ++b)
        reloaded.process(in, out, b * kBlock, kBlock);
    EXPECT_EQ(firstDifference(vst.left, out[0]), -1);
}

// The voice controls reach the Precise engine: the mono plug-in with
// Transpose, Keep formants, Formant shift and Mix set is, sample for sample,
// the engine run on its own with the same settings. The LV2 plug-in is held
// to the same (Lv2Equivalence), so the two formats sound the same.
TEST(ClapEquivalence, VoiceControlsReachThePreciseEngine)
{
    struct VoiceCase
    {
        double transpose, keep, shift, mix;
    };
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    for (const VoiceCase c : {VoiceCase{-5, 1, 2.5, 70}, VoiceCase{3.21, 0, 0, 100}})
    {
        SCOPED_TRACE(c.transpose);
        ClapTestHost host;
        ClapInstance plugin(host, kClapMono);
        ASSERT_TRUE(plugin);
        plugin.flushValues({{Id(Kovra::ZindraControl::kDetection), 1.0},
                            {Id(Kovra::ZindraControl::kTransp), c.transpose},
                            {Id(Kovra::ZindraControl::kFormant), c.keep},
                            {Id(Kovra::ZindraControl::kFormShft), c.shift},
                            {Id(Kovra::ZindraControl::kMix), c.mix}});
        ASSERT_TRUE(plugin.activate(kRate, kBlock));
        std::vector<std::vector<float>> in(1, input), out(1, std::vector<float>(input.size()));
        for (int b = 0; b < kBlocks; ++b)
            ASSERT_EQ(plugin.process(in, out, b * kBlock, kBlock), kProcessContinue);

        auto engine = std::make_unique<Kovra::CorrectionEngine>();
        engine->setSampleRate(kRate);
        Kovra::EngineSettings settings;
        settings.detection = Kovra::DetectionMode::Precise;
        // The values on the controls' steps, as the plug-in hands them on.
        const Kovra::ZindraParameterSet rules;
        settings.transpose = rules.valueOfDisplay(Kovra::ZindraControl::kTransp, c.transpose);
        settings.keepFormants = c.keep >= 0.5;
        settings.formantShift = rules.valueOfDisplay(Kovra::ZindraControl::kFormShft, c.shift);
        settings.mix = rules.valueOfDisplay(Kovra::ZindraControl::kMix, c.mix);
        ASSERT_TRUE(engine->postSettings(settings));
        std::vector<float> direct(input.size());
        for (size_t i = 0; i < input.size(); ++i)
            direct[i] = float(engine->process(double(input[i])));
        EXPECT_EQ(firstDifference(out[0], direct), -1);
    }
}

} // namespace
} // namespace ZindraTest
