// The LV2 plug-ins sound exactly like the VST module: the same input,
// settings and MIDI events through the built Zindra.so (loaded as a VST host
// loads it) and through the built Zindra.lv2 (loaded by lilv, as LV2 hosts
// load it) give bit-identical output, block by block.

#include "Lv2Host.h"
#include "core/ZindraControls.h"
#include "engine/CorrectionEngine.h"
#include "plugin/PluginModule.h"
#include "support/FormatComparison.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZindraTest
{
namespace
{

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kBlocks = 120; // 1.4 s
constexpr const char* kStereo = "https://zindra.example.org/lv2/zindra";
constexpr const char* kMono = "https://zindra.example.org/lv2/zindra-mono";

// What happens before a block, in each format's terms.
struct Step
{
    int block;
    std::map<std::string, double> values = {}; // display units
    std::vector<std::array<int, 4>> midi = {}; // frame, status, data1, data2
    int bypass = -1;                           // 1 on, 0 off, -1 unchanged
};

struct Output
{
    std::vector<float> left, right;
};

Output runVst(const std::vector<float>& input, const std::vector<Step>& steps, int program)
{
    TestHost host;
    PluginInstance plugin(host);
    EXPECT_TRUE(plugin);
    plugin.start(float(kRate), kBlock);
    // The VST module opens on program 0 ("Subtle"); the LV2 plug-ins open on
    // the parameters' defaults, which the five spare programs hold.
    plugin.setProgram(program >= 0 ? program : 5);
    std::vector<std::vector<float>> in(2, input), out(2, std::vector<float>(input.size()));
    for (int b = 0; b < kBlocks; ++b)
    {
        EventList events;
        for (const Step& step : steps)
        {
            if (step.block != b) continue;
            for (const auto& [id, value] : step.values)
            {
                // Written the way a host's text entry writes it.
                char text[64];
                std::snprintf(text, sizeof text, "%.9g", value);
                if (id.rfind("Note", 0) == 0 || id == "MidiMode")
                    std::snprintf(text, sizeof text, "%s", value >= 0.5 ? "On" : "Off");
                bool found = false;
                for (VstInt32 i = 0; i < 25; ++i)
                    if (plugin.parameterName(i) == id)
                    {
                        EXPECT_TRUE(plugin.setParameterText(i, text)) << id;
                        found = true;
                    }
                EXPECT_TRUE(found) << id;
            }
            for (const auto& m : step.midi)
                events.add(m[0], uint8_t(m[1]), uint8_t(m[2]), uint8_t(m[3]));
            if (step.bypass >= 0) plugin.dispatch(effSetBypass, 0, step.bypass);
        }
        if (events.count() > 0) events.send(plugin);
        plugin.process(in, out, b * kBlock, kBlock);
    }
    return {out[0], out[1]};
}

Output runLv2(const char* uri, const std::vector<float>& input, const std::vector<Step>& steps,
              const char* preset, float detection = 0.0f)
{
    Lv2Instance plugin(uri, kRate, kBlock);
    EXPECT_TRUE(plugin) << uri;
    if (!plugin) return {};
    if (preset != nullptr)
    {
        EXPECT_TRUE(plugin.applyPreset(preset)) << preset;
    }
    // 0: the VST module's sound.
    plugin.control("Detection") = detection;
    Output run;
    run.left.resize(input.size());
    run.right.resize(input.size());
    const bool stereo = plugin.inputs().size() == 2;
    for (int b = 0; b < kBlocks; ++b)
    {
        for (const Step& step : steps)
        {
            if (step.block != b) continue;
            for (const auto& [id, value] : step.values)
                plugin.control(id.c_str()) = float(value);
            for (const auto& m : step.midi)
                plugin.midi().midi(m[0], uint8_t(m[1]), uint8_t(m[2]), uint8_t(m[3]));
            if (step.bypass >= 0) plugin.control("enabled") = step.bypass ? 0.0f : 1.0f;
        }
        for (auto& channel : plugin.inputs())
            std::copy(input.begin() + b * kBlock, input.begin() + (b + 1) * kBlock,
                      channel.begin());
        plugin.run(kBlock);
        std::copy(plugin.outputs()[0].begin(), plugin.outputs()[0].begin() + kBlock,
                  run.left.begin() + b * kBlock);
        std::copy(plugin.outputs()[stereo ? 1 : 0].begin(),
                  plugin.outputs()[stereo ? 1 : 0].begin() + kBlock,
                  run.right.begin() + b * kBlock);
    }
    return run;
}

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

std::vector<Case> cases()
{
    return {
        {"DetunedSinePulledToTheNote", {}},
        {"NoteSwitchesAndCorrectionSettings",
         {{0, {{"Note00", 0}, {"CorAtk", 20}, {"CorThrsh", 55}, {"Gate", -60}}},
          {40, {{"CorAmt", 70}, {"Calib", 442}, {"Speed", 7}}}}},
        {"MidiNotesAtFrameOffsets",
         {{0, {{"MidiMode", 1}, {"BendAmt", 200}, {"VibAmt", 50}, {"VibSpeed", 4}}},
          {3, {}, {{100, 0x90, 69, 100}}},
          {20, {}, {{7, 0x80, 69, 0}, {7, 0x90, 71, 90}, {511, 0xE0, 0, 80}}},
          {30, {}, {{0, 0xB0, 1, 127}, {250, 0xB0, 1, 30}}},
          {50, {}, {{13, 0xB0, 123, 0}, {400, 0x91, 67, 100}}},
          {70, {}, {{1, 0xB0, 121, 0}}}}},
        {"BypassThroughEnabled", {{20, {}, {}, 1}, {60, {}, {}, 0}}},
        {"MaxFreqWrittenBelowMinFreq",
         {{0, {{"MinFreq", 300}}}, {10, {{"MaxFreq", 150}}}, {60, {{"MaxFreq", 900}}}}},
        {"MinFreqRaisedAboveMaxFreq", {{0, {{"MaxFreq", 500}}}, {15, {{"MinFreq", 700}}}}},
    };
}

TEST(Lv2Equivalence, StereoPlugInEqualsTheVstModule)
{
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    std::vector<float> plain;
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        const Output vst = runVst(input, c.steps, -1);
        const Output lv2 = runLv2(kStereo, input, c.steps, nullptr);
        EXPECT_EQ(firstDifference(vst.left, lv2.left), -1);
        EXPECT_EQ(firstDifference(vst.right, lv2.right), -1);
        // Not trivially equal: every case sounds different from the first.
        EXPECT_GT(rms(lv2.left, 4096), 0.05);
        if (plain.empty())
            plain = lv2.left;
        else
            EXPECT_NE(firstDifference(plain, lv2.left), -1);
    }
}

TEST(Lv2Equivalence, MonoPlugInEqualsTheVstModuleAtFullLevel)
{
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        const Output vst = runVst(input, c.steps, -1);
        const Output lv2 = runLv2(kMono, input, c.steps, nullptr);
        EXPECT_EQ(firstDifference(vst.left, lv2.left), -1);
    }
    // The level is the input's: the mono input is never halved.
    const Output lv2 = runLv2(kMono, input, {}, nullptr);
    const double ratio = rms(lv2.left, 8192) / rms(input, 8192);
    EXPECT_NEAR(20 * std::log10(ratio), 0.0, 0.5);
}

TEST(Lv2Equivalence, FactoryPresetsEqualTheVstPrograms)
{
    // A voice-like sweep across the presets' ranges, MIDI notes for "MIDI Fun".
    std::vector<float> input(size_t(kBlocks * kBlock));
    double phase = 0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double f = 180.0 * std::pow(2.0, 0.35 * std::sin(2 * M_PI * 0.4 * double(i) / kRate));
        phase += 2 * M_PI * f / kRate;
        input[i] = float(0.4 * std::sin(phase) + 0.1 * std::sin(2 * phase));
    }
    const std::vector<Step> notes = {{5, {}, {{0, 0x90, 54, 100}, {300, 0x90, 57, 100}}},
                                     {60, {}, {{10, 0x80, 54, 0}, {11, 0xE0, 0, 30}}}};
    const char* const slugs[] = {"subtle", "subtle-c-major", "share-the-pain", "snappy-c-major",
                                 "midi-fun"};
    for (int program = 0; program < 5; ++program)
    {
        SCOPED_TRACE(slugs[program]);
        const Output vst = runVst(input, notes, program);
        for (const char* uri : {kStereo, kMono})
        {
            const std::string preset = std::string(uri) + "#preset-" + slugs[program];
            const Output lv2 = runLv2(uri, input, notes, preset.c_str());
            EXPECT_EQ(firstDifference(vst.left, lv2.left), -1) << uri;
        }
    }
}

// The latency port carries what the VST module reports, at every rate.
TEST(Lv2Equivalence, LatencyPortEqualsTheVstModulesLatency)
{
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        TestHost host;
        PluginInstance vst(host);
        ASSERT_TRUE(vst);
        vst.start(float(rate), kBlock);
        for (const char* uri : {kStereo, kMono})
        {
            Lv2Instance lv2(uri, rate, kBlock);
            ASSERT_TRUE(lv2);
            lv2.run(kBlock);
            EXPECT_EQ(lv2.control("latency"), float(vst.latency())) << uri << " " << rate;
            EXPECT_GT(lv2.control("latency"), 0.0f);
        }
    }
}

// A session saved on Classic comes back on Classic (hosts save the control
// ports; a new instance would start on Precise), and sounds as before.
TEST(Lv2Equivalence, SessionSavedOnClassicStaysClassic)
{
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    std::string saved;
    {
        Lv2Instance first(kStereo, kRate, kBlock);
        ASSERT_TRUE(first);
        EXPECT_EQ(first.control("Detection"), 1.0f);
        first.control("Detection") = 0.0f;
        first.control("CorAtk") = 30.0f;
        saved = first.saveState();
    }
    ASSERT_NE(saved.find("Detection"), std::string::npos) << saved;
    Lv2Instance reloaded(kStereo, kRate, kBlock);
    ASSERT_TRUE(reloaded);
    ASSERT_TRUE(reloaded.restoreState(saved));
    EXPECT_EQ(reloaded.control("Detection"), 0.0f);
    EXPECT_EQ(reloaded.control("CorAtk"), 30.0f);

    const Output vst = runVst(input, {{0, {{"CorAtk", 30}}}}, -1);
    Output lv2;
    lv2.left.resize(input.size());
    for (int b = 0; b < kBlocks; ++b)
    {
        for (auto& channel : reloaded.inputs())
            std::copy(input.begin() + b * kBlock, input.begin() + (b + 1) * kBlock,
                      channel.begin());
        reloaded.run(kBlock);
        std::copy(reloaded.outputs()[0].begin(), reloaded.outputs()[0].begin() + kBlock,
                  lv2.left.begin() + b * kBlock);
    }
    EXPECT_EQ(firstDifference(vst.left, lv2.left), -1);
}

// The Detection control selects the engine's mode: Precise through the mono
// plug-in is, sample for sample, the engine run on its own in Precise mode
// with the parameters' defaults, and it is not the Classic sound.
TEST(Lv2Equivalence, DetectionControlSelectsThePreciseEngine)
{
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    const Output classic = runLv2(kMono, input, {}, nullptr, 0.0f);
    const Output precise = runLv2(kMono, input, {}, nullptr, 1.0f);

    auto engine = std::make_unique<Kovra::CorrectionEngine>();
    engine->setSampleRate(kRate);
    Kovra::EngineSettings settings;
    settings.detection = Kovra::DetectionMode::Precise;
    ASSERT_TRUE(engine->postSettings(settings));
    std::vector<float> direct(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        direct[i] = float(engine->process(double(input[i])));

    EXPECT_EQ(firstDifference(precise.left, direct), -1);
    EXPECT_NE(firstDifference(classic.left, precise.left), -1);
}

// The voice controls reach the Precise engine: the mono plug-in with
// Transpose, Keep formants, Formant shift and Mix set is, sample for sample,
// the engine run on its own with the same settings. The CLAP plug-in is held
// to the same (ClapEquivalence), so the two formats sound the same.
TEST(Lv2Equivalence, VoiceControlsReachThePreciseEngine)
{
    struct VoiceCase
    {
        double transpose, keep, shift, mix;
    };
    const std::vector<float> input = detunedSine(kBlocks * kBlock, kRate);
    for (const VoiceCase c : {VoiceCase{-5, 1, 2.5, 70}, VoiceCase{3.21, 0, 0, 100}})
    {
        SCOPED_TRACE(c.transpose);
        const Step controls{.block = 0,
                            .values = {{"Transp", c.transpose},
                                       {"Formant", c.keep},
                                       {"FormShft", c.shift},
                                       {"Mix", c.mix}}};
        const Output lv2 = runLv2(kMono, input, {controls}, nullptr, 1.0f);

        auto engine = std::make_unique<Kovra::CorrectionEngine>();
        engine->setSampleRate(kRate);
        Kovra::EngineSettings settings;
        settings.detection = Kovra::DetectionMode::Precise;
        // The ports' values (single precision) on the controls' steps, as
        // the plug-in hands them on.
        const Kovra::ZindraParameterSet rules;
        settings.transpose =
            rules.valueOfDisplay(Kovra::ZindraControl::kTransp, double(float(c.transpose)));
        settings.keepFormants = c.keep >= 0.5;
        settings.formantShift =
            rules.valueOfDisplay(Kovra::ZindraControl::kFormShft, double(float(c.shift)));
        settings.mix = rules.valueOfDisplay(Kovra::ZindraControl::kMix, double(float(c.mix)));
        ASSERT_TRUE(engine->postSettings(settings));
        std::vector<float> direct(input.size());
        for (size_t i = 0; i < input.size(); ++i)
            direct[i] = float(engine->process(double(input[i])));
        EXPECT_EQ(firstDifference(lv2.left, direct), -1);
    }
}

} // namespace
} // namespace ZindraTest
