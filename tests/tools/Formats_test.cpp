// zindra on either module, end to end: the built command hosts Zindra.clap by default and
// Zindra.so with --format vst. Through the VST module a run gives the samples it gave before
// the CLAP module became the default (their fingerprints, recorded then); through the CLAP
// module on Classic it gives the same samples bit for bit; on Precise it gives what the
// LV2 plug-in gives through lilv with the same settings.
#include "core/ZindraParameters.h"
#include "lv2/Lv2Host.h"
#include "tools/CommandRun.h"
#include "tools/SmfBuilder.h"
#include "tools/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using command::Folder;

constexpr int kRate = 44100;
constexpr size_t kFrames = 2 * kRate;

// A voice-like sweep across the presets' ranges; the right channel is a fifth above at
// half the level, so that the input rule has two different channels to take.
sound::Sound voice(int channels)
{
    sound::Sound s{kRate, std::vector<std::vector<float>>(size_t(channels))};
    double phase = 0;
    for (size_t i = 0; i < kFrames; ++i)
    {
        const double f = 180.0 * std::pow(2.0, 0.35 * std::sin(2 * M_PI * 0.4 * double(i) / kRate));
        phase += 2 * M_PI * f / kRate;
        s.channels[0].push_back(float(0.4 * std::sin(phase) + 0.1 * std::sin(2 * phase)));
        if (channels > 1) s.channels[1].push_back(float(0.2 * std::sin(1.5 * phase)));
    }
    return s;
}

// FNV-1a over every sample's bits, channel after channel.
uint64_t fingerprint(const sound::Sound& s)
{
    uint64_t hash = 14695981039346656037ull;
    for (const std::vector<float>& channel : s.channels)
        for (float x : channel)
        {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xFF;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

std::string hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

class Formats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sound::write(mFolder.path("stereo.wav"), voice(2)));
        ASSERT_TRUE(sound::write(mFolder.path("mono.wav"), voice(1)));
        // "MIDI Fun" follows the notes held: A3, then C4 half a second later.
        smf::Track notes;
        notes.add(0, {0x90, 57, 100}).add(500, {0x90, 60, 100}).add(300, {0x80, 57, 0}).end();
        const smf::Bytes bytes = smf::file(0, smf::kMillisecondTicks, {notes});
        std::ofstream(mFolder.path("notes.mid"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // `zindra ARGS...`, no plug-in named by the environment; "IN", "MONO", "MIDI" and
    // "OUT:name" stand for the test's files.
    command::Run zindra(const std::vector<std::string>& args)
    {
        std::vector<std::string> line;
        for (const std::string& arg : args)
            line.push_back(arg == "IN"                 ? mFolder.path("stereo.wav")
                           : arg == "MONO"             ? mFolder.path("mono.wav")
                           : arg == "MIDI"             ? mFolder.path("notes.mid")
                           : arg.rfind("OUT:", 0) == 0 ? mFolder.path(arg.substr(4))
                                                       : arg);
        return command::zindra(line, {"-u ZINDRA_PLUGIN"}, mLogs.path());
    }

    sound::Sound result(const std::string& name) const { return sound::read(mFolder.path(name)); }

    Folder mFolder;
    Folder mLogs;
};

struct VstRun
{
    const char* name;
    std::vector<std::string> args; // after "process IN|MONO OUT"
    const char* input;
    const char* vstFingerprint; // of the VST module's output before the CLAP default
};

// clang-format off
const VstRun kRuns[] = {
    {"FirstProgram", {}, "IN", "ee7d0297c7b63145"},
    {"PresetScaleAndSet", {"--preset", "Snappy C Major", "--scale", "D minor", "--set", "CorThrsh=50"}, "IN", "ee20554235dfc581"},
    {"MidiNotesInOddBlocks", {"--preset", "MIDI Fun", "--midi", "MIDI", "--block", "300"}, "IN", "6ba282c9c8e7a139"},
    {"MonoAtAnotherRateCompensated", {"--preset", "2", "--rate", "48000", "--compensate", "--block", "37"}, "MONO", "9d0baf825582760d"},
    {"LimitsGateAndAttack", {"--set", "MinFreq=100", "--set", "MaxFreq=400 Hz", "--set", "Gate=-80", "--set", "CorAtk=1"}, "IN", "bad38c14f3ace29d"},
};
// clang-format on

TEST_F(Formats, VstAsBeforeAndClapOnClassicTheSame)
{
    for (const VstRun& run : kRuns)
    {
        SCOPED_TRACE(run.name);
        std::vector<std::string> vst = {"process", run.input, "OUT:vst.wav", "--format", "vst"};
        vst.insert(vst.end(), run.args.begin(), run.args.end());
        command::Run done = zindra(vst);
        ASSERT_EQ(done.status, 0) << done.err;
        const sound::Sound before = result("vst.wav");
        ASSERT_GT(before.frames(), 0u);
        EXPECT_EQ(hex(fingerprint(before)), run.vstFingerprint);

        std::vector<std::string> clap = {"process", run.input, "OUT:clap.wav", "--detection",
                                         "classic"};
        clap.insert(clap.end(), run.args.begin(), run.args.end());
        done = zindra(clap);
        ASSERT_EQ(done.status, 0) << done.err;
        const sound::Sound classic = result("clap.wav");
        EXPECT_EQ(classic.rate, before.rate);
        ASSERT_EQ(classic.channels.size(), before.channels.size());
        EXPECT_TRUE(classic.channels == before.channels) << "the CLAP module on Classic differs";
    }
}

// Each input in a run of its own: the options, the default module included, reach every
// run; --set Detection=Classic is --detection classic.
TEST_F(Formats, SeveralFilesOnTheClapModule)
{
    Folder out;
    const command::Run many = zindra({"process", "IN", "MONO", "--out-dir", out.path(), "--set",
                                      "detection=classic", "--preset", "Snappy C Major"});
    ASSERT_EQ(many.status, 0) << many.err;
    for (const char* input : {"IN", "MONO"})
    {
        SCOPED_TRACE(input);
        const command::Run one = zindra(
            {"process", input, "OUT:one.wav", "--format", "vst", "--preset", "Snappy C Major"});
        ASSERT_EQ(one.status, 0) << one.err;
        const std::string name = std::string(input) == "IN" ? "stereo.wav" : "mono.wav";
        EXPECT_TRUE(sound::read(out.path(name)).channels == result("one.wav").channels);
    }
}

// The LV2 plug-in through lilv, block by block as lilv hosts run it, with a preset applied
// through lilv's state and then control values in display units.
sound::Sound throughLilv(const sound::Sound& in, const char* preset,
                         const std::vector<std::pair<const char*, float>>& values, int block)
{
    const char* uri = "https://zindra.example.org/lv2/zindra";
    ZindraTest::Lv2Instance plugin(uri, kRate, block);
    EXPECT_TRUE(plugin);
    sound::Sound out{kRate, std::vector<std::vector<float>>(in.channels.size())};
    if (!plugin) return out;
    EXPECT_TRUE(plugin.applyPreset((std::string(uri) + "#preset-" + preset).c_str())) << preset;
    EXPECT_EQ(plugin.control("Detection"), 1.0f); // new instances detect Precise
    for (const auto& [symbol, value] : values)
        plugin.control(symbol) = value;
    for (size_t at = 0; at < in.frames(); at += size_t(block))
    {
        const size_t frames = std::min(size_t(block), in.frames() - at);
        for (size_t c = 0; c < plugin.inputs().size(); ++c)
        {
            const std::vector<float>& source = in.channels[c % in.channels.size()];
            std::copy(source.begin() + long(at), source.begin() + long(at + frames),
                      plugin.inputs()[c].begin());
        }
        plugin.run(uint32_t(frames));
        for (size_t c = 0; c < out.channels.size(); ++c)
            out.channels[c].insert(out.channels[c].end(), plugin.outputs()[c].begin(),
                                   plugin.outputs()[c].begin() + long(frames));
    }
    return out;
}

TEST_F(Formats, PreciseAsLilvRunsIt)
{
    const sound::Sound in = sound::read(mFolder.path("stereo.wav"));
    struct
    {
        std::vector<std::string> args;
        const char* preset;
        std::vector<std::pair<const char*, float>> values;
        int block;
    } cases[] = {
        // Without --preset the command starts on the first program.
        {{}, "subtle", {}, 512},
        {{"--preset", "Snappy C Major", "--set", "CorThrsh=50", "--set", "Note04=on", "--block",
          "1000"},
         "snappy-c-major",
         {{"CorThrsh", 50.0f}, {"Note04", 1.0f}},
         1000},
        {{"--preset", "Share the Pain", "--detection", "precise", "--block", "64"},
         "share-the-pain",
         {},
         64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        std::vector<std::string> args = {"process", "IN", "OUT:precise.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const command::Run run = zindra(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const sound::Sound command = result("precise.wav");
        const sound::Sound lilv = throughLilv(in, c.preset, c.values, c.block);
        ASSERT_EQ(command.channels.size(), lilv.channels.size());
        EXPECT_TRUE(command.channels == lilv.channels) << "the command's Precise differs";
    }
    // And Precise is not Classic here: the comparison can tell them apart.
    const command::Run classic =
        zindra({"process", "IN", "OUT:classic.wav", "--detection", "classic"});
    ASSERT_EQ(classic.status, 0) << classic.err;
    EXPECT_FALSE(result("classic.wav").channels == throughLilv(in, "subtle", {}, 512).channels);
}

TEST_F(Formats, InfoOnEitherModule)
{
    command::Run run = zindra({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Every control the CLAP plug-in carries (the table says how many).
    const std::string count =
        "parameters (" +
        std::to_string(Kovra::countCarried(Kovra::kZindraParams, Kovra::ZindraFormat::kClap)) +
        "), values of program 0 \"Subtle\"";
    for (const std::string& expected :
         {std::string("format      CLAP"), std::string("plug-in id  org.example.zindra"),
          std::string("channels    2 in, 2 out"), count, std::string("25    Detection  Precise"),
          std::string("26    VibKeep    0              %"),
          std::string("27    Transp     0.00           semitones"),
          std::string("30    Mix        100            %"),
          std::string("  0     MinFreq    80             Hz"), std::string("* 0   Subtle"),
          std::string("clap.params              yes")})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    EXPECT_NE(run.out.find("Zindra.clap"), std::string::npos) << run.out;

    run = zindra({"info", "--format", "VST"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* expected : {"format      VST 2.4", "unique id   Zndr", "parameters (25)",
                                 "  0     MinFreq    80             Hz", "receiveVstMidiEvent"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    EXPECT_EQ(run.out.find("Detection"), std::string::npos) << run.out;
}

// Every control the CLAP plug-in carries beyond the VST module's 25 is named by its table
// identifier: info lists it, and --set takes it; set to its default it leaves the sound as
// it is (a run starts with it there, and programs leave it alone).
TEST_F(Formats, EveryNewControlByItsIdentifier)
{
    command::Run run = zindra({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(zindra({"process", "IN", "OUT:plain.wav"}).status, 0);
    int carried = 0;
    for (int c = Kovra::ZindraParam::kNumParams; c < Kovra::ZindraControl::kNumControls; ++c)
    {
        const Kovra::ZindraParamInfo& row = Kovra::kZindraParams[c];
        if (!row.carriedBy(Kovra::ZindraFormat::kClap)) continue;
        SCOPED_TRACE(row.mId);
        ++carried;
        char listed[64];
        std::snprintf(listed, sizeof listed, "  %-5d %-10s ", c, row.mId); // by its CLAP id
        EXPECT_NE(run.out.find(listed), std::string::npos) << run.out;
        char value[64];
        if (row.mKind == Kovra::ZindraParamKind::kChoice)
            std::snprintf(value, sizeof value, "%s", row.mChoices[int(row.mDefault - row.mMin)]);
        else if (row.mKind == Kovra::ZindraParamKind::kSwitch)
            std::snprintf(value, sizeof value, "%s", row.mDefault >= 0.5 ? "on" : "off");
        else
            std::snprintf(value, sizeof value, "%g", row.mDefault);
        const command::Run set =
            zindra({"process", "IN", "OUT:set.wav", "--set", std::string(row.mId) + "=" + value});
        ASSERT_EQ(set.status, 0) << set.err;
        EXPECT_TRUE(result("set.wav").channels == result("plain.wav").channels);
    }
    EXPECT_GE(carried, 1); // Detection at least
}

struct Refusal
{
    const char* name;
    std::vector<std::string> args;
    const char* reason;
};

// clang-format off
const Refusal kRefusals[] = {
    {"UnknownFormat", {"process", "IN", "OUT:new.wav", "--format", "au"}, "unknown plug-in format 'au' (clap or vst)"},
    {"FormatNotHosted", {"info", "--format", "lv2"}, "unknown plug-in format 'lv2' (clap or vst)"},
    {"SnapshotUnknownFormat", {"snapshot", "OUT:new.png", "--format", "vst3"}, "unknown plug-in format 'vst3'"},
    {"VstModuleAsClap", {"process", "IN", "OUT:new.wav", "--format", "clap", "--plugin", ZINDRA_PLUGIN_MODULE}, "is not a CLAP module (no clap_entry)"},
    {"ClapModuleAsVst", {"process", "IN", "OUT:new.wav", "--format", "vst", "--plugin", ZINDRA_CLAP_MODULE}, "is not a VST 2.4 plug-in"},
    {"ModuleMissing", {"process", "IN", "OUT:new.wav", "--plugin", "/nonexistent/Zindra.clap"}, "plug-in /nonexistent/Zindra.clap not found"},
    {"DetectionOnTheVstModule", {"process", "IN", "OUT:new.wav", "--format", "vst", "--detection", "precise"}, "has no Detection control"},
    {"DetectionChoice", {"process", "IN", "OUT:new.wav", "--set", "Detection=fast"}, "bad value 'fast' for Detection (Classic, Precise or Live)"},
    {"PresetOfTheSparePrograms", {"process", "IN", "OUT:new.wav", "--preset", "7"}, "unknown preset 7 (programs 0 to 4)"},
};
// clang-format on

TEST_F(Formats, RefusedWithOneLine)
{
    for (const Refusal& refusal : kRefusals)
    {
        SCOPED_TRACE(refusal.name);
        const command::Run run = zindra(refusal.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("zindra: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(refusal.reason), std::string::npos) << run.err;
        EXPECT_EQ(access(mFolder.path("new.wav").c_str(), F_OK), -1);
        EXPECT_EQ(access(mFolder.path("new.png").c_str(), F_OK), -1);
    }
}

} // namespace
