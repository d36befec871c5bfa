// The zindra command end to end: the built program runs as a subprocess over real files,
// with a plug-in module whose output is known (MarkerPlugin.cpp) and with a Debian gain
// plug-in built by others.
#include "tools/CommandRun.h"
#include "tools/SmfBuilder.h"
#include "tools/SoundFiles.h"
#include "tools/zindra/PitchTrack.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

// The marker plug-in's fixed latency.
constexpr int kLatency = 100;
// The test using this module asks access() first and is skipped where the file cannot be read.
const char* const kDebianGain = "/usr/lib/vst/3BandEQ-vst.so";

// The status stays -1 when the command did not exit by itself, for example when a signal ended it,
// so a crash cannot pass for an expected exit code.
struct CommandRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which the comparisons with expected text then reject.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tests call stereoInput() first: it writes in.wav and keeps the same samples in mInput, which
// expectGainAndDelay() later uses as its reference. The captured output goes to a folder of its
// own, so that listings of mFolder show just the test's files and what the command left beside
// them.
class ZindraCommand : public ::testing::Test
{
protected:
    // Runs `zindra ARGS...` with the marker plug-in unless `plugin` says otherwise.
    CommandRun zindra(std::vector<std::string> args, const std::string& plugin = MARKER_PLUGIN)
    {
        // The single quotes keep the shell from splitting arguments such as "gain=-6.0206 dB" at
        // the space. An argument must therefore not contain a single quote itself.
        std::string command = std::string("'") + ZINDRA_COMMAND + "'";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        // An empty plugin name leaves the option out, for argument lists that already bring their
        // own --plugin.
        if (!plugin.empty()) command += " --plugin '" + plugin + "'";
        // Both streams go to files, so neither is a terminal, and reading standard input meets its
        // end at once instead of waiting for a user.
        command += " >'" + mLogs.path("out") + "' 2>'" + mLogs.path("err") + "' </dev/null";
        CommandRun run;
        const int raw = std::system(command.c_str());
        // std::system returns a wait status and not the exit code: on Linux an exit with 2 comes
        // back as 512, which WEXITSTATUS turns into 2 again.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = slurp(mLogs.path("out"));
        run.err = slurp(mLogs.path("err"));
        return run;
    }

    // A stereo input: a sine on the left, a different one on the right.
    std::string stereoInput(int rate = 44100, size_t frames = 22050)
    {
        // The channels differ in pitch and in level, so swapped or mixed channels fail the
        // comparison. The default length is half a second.
        sound::Sound s{
            rate, {sound::sine(220.0, 0.5, rate, frames), sound::sine(330.0, 0.25, rate, frames)}};
        EXPECT_TRUE(sound::write(mFolder.path("in.wav"), s));
        // The file holds 32-bit floats by default, so the samples on disk equal these and the
        // comparison needs no allowance for rounding the input.
        mInput = s;
        return mFolder.path("in.wav");
    }

    std::string path(const std::string& name) const { return mFolder.path(name); }

    // Output channel c should be gain x input delayed by `delay` samples.
    void expectGainAndDelay(const sound::Sound& out, double gain, int delay)
    {
        // A late output still has the length of the input, so with a delay of 100 the last 100
        // input samples do not appear in it. A failed ASSERT leaves this helper but not the test
        // that called it.
        ASSERT_EQ(out.frames(), mInput.frames());
        for (size_t c = 0; c < out.channels.size(); ++c)
            for (size_t i = 0; i < out.frames(); i += 3)
            {
                // With gain 0.5 and delay 100, output frame 300 must be 0.5 times input frame 200,
                // and the frames before 100 must be silent. The test on i also keeps the unsigned
                // i - delay from wrapping round to a huge index.
                const double expected =
                    i >= size_t(delay) ? gain * mInput.channels[c][i - delay] : 0.0;
                ASSERT_NEAR(out.channels[c][i], expected, 1e-5)
                    << "channel " << c << " frame " << i;
            }
    }

    sound::ScratchFolder mFolder;
    sound::ScratchFolder mLogs;
    sound::Sound mInput;
};

TEST_F(ZindraCommand, ProcessesWithTheLatencyOrWithoutIt)
{
    const std::string in = stereoInput();
    CommandRun run = zindra({"process", in, path("late.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, ""); // no progress bar: standard error is not a terminal
    const sound::Sound late = sound::read(path("late.wav"));
    EXPECT_EQ(late.rate, 44100);
    ASSERT_EQ(late.channels.size(), 2u);
    expectGainAndDelay(late, 1.0, kLatency);

    // A block of 37 divides neither the latency of 100 nor the 22050 frames (595 blocks leave 35
    // over), so neither ends on a block boundary. The result must not depend on that.
    run = zindra({"process", in, path("aligned.wav"), "--compensate", "--block", "37"});
    ASSERT_EQ(run.status, 0) << run.err;
    expectGainAndDelay(sound::read(path("aligned.wav")), 1.0, 0);
}

TEST_F(ZindraCommand, ProcessesSeveralFilesAndReportsTheOneThatFails)
{
    const std::string in = stereoInput();
    sound::ScratchFolder out;
    std::ofstream(path("broken.wav")) << "not a sound";
    // Renaming keeps the samples, so mInput remains the reference for first.wav as well as for
    // third.wav. The broken file stands between them to show that the run goes on after a failure.
    ASSERT_EQ(std::rename(in.c_str(), path("first.wav").c_str()), 0);
    ASSERT_TRUE(sound::write(path("third.wav"), mInput));
    const CommandRun run = zindra({"process", path("first.wav"), path("broken.wav"),
                                   path("third.wav"), "--out-dir", out.path(""), "--compensate"});
    EXPECT_EQ(run.status, 1);
    // A line per file, then the summary; the failure is named with its reason.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
    EXPECT_NE(run.out.find(path("broken.wav") + " failed: cannot read " + path("broken.wav") +
                           " as a sound file"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("2 of 3 files processed"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "zindra: error: 1 of 3 files not processed\n");
    // The other two are complete, and nothing else is in the folder.
    std::vector<std::string> names = out.names();
    // readdir gives the names in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"first.wav", "third.wav"}));
    expectGainAndDelay(sound::read(out.path("first.wav")), 1.0, 0);
    expectGainAndDelay(sound::read(out.path("third.wav")), 1.0, 0);

    // All good: status 0; the options reach every run.
    const CommandRun again = zindra({"process", path("first.wav"), path("third.wav"), "--out-dir",
                                     out.path(""), "--preset", "Half"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    // The folder already held a third.wav at full gain, so finding 0.5 here shows that the second
    // run replaced it. Without --compensate the latency is back.
    expectGainAndDelay(sound::read(out.path("third.wav")), 0.5, kLatency);
}

TEST_F(ZindraCommand, SeveralFilesRefusedBeforeAnyRuns)
{
    const std::string in = stereoInput();
    sound::ScratchFolder other;
    // The same file name in another folder: with --out-dir both inputs would end up as in.wav in
    // the output folder.
    ASSERT_TRUE(sound::write(other.path("in.wav"), mInput));
    sound::ScratchFolder out;
    struct
    {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"process", in, other.path("in.wav"), "--out-dir", out.path("")}, "would both be written"},
        {{"process", in, "--out-dir", mFolder.path("")}, "would replace its input"},
        {{"process", in, "--out-dir", "/nonexistent/folder"}, "does not exist"},
    };
    for (const auto& c : cases)
    {
        const CommandRun run = zindra(c.args);
        EXPECT_EQ(run.status, 1) << c.reason;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // The clash case names this folder, which stays empty only if the clash is found before
        // the first file is written.
        EXPECT_TRUE(out.names().empty());
    }
}

struct SettingCase
{
    const char* name;
    std::vector<std::string> options;
    // A linear factor, not decibels: -20 dB is 10^(-20/20) = 0.1, and -6.0206 dB is 0.5.
    double gain;
};

// Joins the helpers of the fixture with a parameter, so each row of kSettings runs as a test of
// its own with fresh folders.
class ZindraSettings : public ZindraCommand, public ::testing::WithParamInterface<SettingCase>
{
};

TEST_P(ZindraSettings, ReachThePlugin)
{
    const std::string in = stereoInput();
    std::vector<std::string> args = {"process", in, path("out.wav"), "--compensate"};
    // The options keep the order of their row, because some rows depend on it: "Tenth" followed by
    // GAIN=0 must give 1.0, since 0 dB replaces the 0.1 of the preset.
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CommandRun run = zindra(args);
    ASSERT_EQ(run.status, 0) << run.err;
    expectGainAndDelay(sound::read(path("out.wav")), GetParam().gain, 0);
}

// clang-format off
const SettingCase kSettings[] = {
    {"PresetByName", {"--preset", "Half"}, 0.5},
    {"PresetByNameIgnoringCase", {"--preset", "tenth"}, 0.1},
    {"PresetByNumber", {"--preset", "2"}, 0.1},
    {"GainInDecibels", {"--set", "Gain=-20"}, 0.1},
    {"GainWithItsUnit", {"--set", "gain=-6.0206 dB"}, 0.5},
    {"SetAfterPreset", {"--preset", "Tenth", "--set", "GAIN=0"}, 1.0},
    {"LaterSetWins", {"--set", "Gain=-20", "--set", "Gain=-6.0206"}, 0.5},
    {"SwitchOn", {"--set", "Mute=on"}, 0.0},
    {"SwitchOff", {"--preset", "Half", "--set", "mute=Off"}, 0.5},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Options, ZindraSettings, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<SettingCase>& entry)
                         { return std::string(entry.param.name); });

TEST_F(ZindraCommand, DeliversMidiAtTheTempoMapsSamples)
{
    // Silence in; the plug-in marks each note-on on output 1 with velocity / 127.
    sound::Sound silence{48000, {std::vector<float>(48000), std::vector<float>(48000)}};
    ASSERT_TRUE(sound::write(path("silence.wav"), silence));
    // 96 ticks per quarter: 120 bpm, then from tick 96 on 60 bpm.
    smf::Track tempo;
    // A Standard MIDI File runs at 120 bpm until a tempo event, so the first 96 ticks last 0.5 s.
    // From there a quarter takes 1000000 microseconds, and 24 ticks last 0.25 s.
    tempo.tempo(96, 1000000).end();
    smf::Track notes;
    notes.add(0, {0x90, 60, 127})
        .add(48, {0x90, 62, 64}) // 0.25 s
        .add(48, {60, 0})        // velocity 0: a note-off, no mark
        .add(24, {64, 32})       // running status; 0.5 s + 0.25 s at 60 bpm
        .end();
    // In format 1 the tracks play at the same time, so the tempo change in the first track also
    // governs the notes in the second.
    const smf::Bytes bytes = smf::file(1, 96, {tempo, notes});
    std::ofstream(path("tune.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // Samples 12000 and 36000 fall inside a block at each of these sizes (12000 / 64 = 187.5), so
    // an event delivered at the start of its block would put the mark in the wrong place.
    for (const char* block : {"64", "512", "4096"})
    {
        SCOPED_TRACE(block);
        const CommandRun run = zindra({"process", path("silence.wav"), path("marks.wav"), "--midi",
                                       path("tune.mid"), "--block", block});
        ASSERT_EQ(run.status, 0) << run.err;
        const sound::Sound out = sound::read(path("marks.wav"));
        std::vector<std::pair<size_t, float>> marks;
        for (size_t i = 0; i < out.frames(); ++i)
            if (out.channels[1][i] != 0.0f) marks.emplace_back(i, out.channels[1][i]);
        // This must stop the test on failure, as the lines below index three marks. A fourth would
        // mean that the note-on with velocity 0 was marked.
        ASSERT_EQ(marks.size(), 3u);
        EXPECT_EQ(marks[0].first, 0u);
        EXPECT_EQ(marks[1].first, 12000u);
        // The third mark is at tick 120: 24000 samples for the first 96 ticks, then 12000 for the
        // other 24. At 120 bpm throughout it would be at 30000. The marks carry no latency,
        // although --compensate is not given.
        EXPECT_EQ(marks[2].first, 36000u);
        EXPECT_FLOAT_EQ(marks[0].second, 1.0f);
        EXPECT_FLOAT_EQ(marks[1].second, 64.0f / 127.0f);
        EXPECT_FLOAT_EQ(marks[2].second, 32.0f / 127.0f);
        for (float x : out.channels[0])
            ASSERT_EQ(x, 0.0f);
    }
}

TEST_F(ZindraCommand, ConvertsTheRateAndKeepsMonoFilesMono)
{
    sound::Sound mono{44100, {sound::sine(441.0, 0.5, 44100, 44100)}};
    // 16-bit samples are rounded to steps of about 0.00003, far below the tolerance of 0.002 used
    // for the converted tone.
    ASSERT_TRUE(sound::write(path("mono.wav"), mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const CommandRun run =
        zindra({"process", path("mono.wav"), path("out.flac"), "--rate", "48000", "--compensate"});
    ASSERT_EQ(run.status, 0) << run.err;
    const sound::Sound out = sound::read(path("out.flac"));
    EXPECT_EQ(out.rate, 48000);
    // The marker plug-in has two inputs and two outputs, yet a mono input must come back as one
    // channel.
    ASSERT_EQ(out.channels.size(), 1u);
    EXPECT_EQ(out.frames(), 48000u);
    // Same tone, same place: sample 48000 x t of the output is sample 44100 x t of the input.
    for (size_t i = 4800; i < 43200; i += 480)
        ASSERT_NEAR(out.channels[0][i], 0.5 * std::sin(2 * M_PI * 441.0 * double(i) / 48000.0),
                    2e-3)
            << i;
}

TEST_F(ZindraCommand, DrawsThePitchPlot)
{
    const std::string in = stereoInput();
    const CommandRun run = zindra({"process", in, path("out.wav"), "--plot", path("pitch.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string png = slurp(path("pitch.png"));
    // word(20) reads bytes 20 to 23, so a shorter file would be read past its end.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height in the header's first chunk, big-endian.
    const auto word = [&](size_t at)
    {
        // Each char goes through uint8_t first, because char may be signed: 1200 is 0x04B0, and
        // its byte 0xB0 would otherwise widen to 0xFFFFFFB0 and spoil the sum.
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    // The 8-byte signature, the chunk length and the chunk type take 16 bytes, so the width starts
    // at 16 and the height at 20.
    EXPECT_EQ(word(16), 1200u);
    EXPECT_EQ(word(20), 600u);
    const std::vector<std::string> names = mFolder.names();
    EXPECT_EQ(names.size(), 3u); // in, out, plot: no temporary files left
}

TEST_F(ZindraCommand, InfoListsWhatTheHostSees)
{
    const CommandRun run = zindra({"info", "--rate", "48000"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The spaces between label and value are part of the expected text, so a change in the column
    // layout fails here too. The unique id is shown as four characters and as their codes: Z, t,
    // M, k are 5A, 74, 4D, 6B.
    for (const char* expected :
         {"effect      Marker", "vendor      Kovra Tests", "unique id   ZtMk (0x5A744D6B)",
          "channels    2 in, 2 out", "latency     100 samples at 48000 Hz", "Gain       0.00", "dB",
          "Mute       Off", "* 0   Unity", "    1   Half", "    2   Tenth",
          "receiveVstMidiEvent      yes", "bypass                   no"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
}

// --scale sets the twelve note switches of Zindra exactly as twelve --set options do, and
// info names the scale they form.
TEST_F(ZindraCommand, ScaleSetsTheNoteSwitchesOfZindra)
{
    // C#4, which D minor lacks: the switches decide where it goes.
    const int rate = 44100;
    const sound::Sound voice{rate, {sound::sine(277.2, 0.5, rate, 22050)}};
    ASSERT_TRUE(sound::write(path("voice.wav"), voice));
    // The key in lower case, the colon and the capital in "Minor" are deliberate variations in
    // spelling that must still be understood as D minor.
    CommandRun run = zindra({"process", path("voice.wav"), path("scale.wav"), "--scale", "d:Minor"},
                            ZINDRA_PLUGIN_MODULE);
    ASSERT_EQ(run.status, 0) << run.err;
    // D minor from A up: A A# . C . D . E F . G .
    const char* const kDMinor[12] = {"on",  "on", "off", "on",  "off", "on",
                                     "off", "on", "on",  "off", "on",  "off"};
    std::vector<std::string> args = {"process", path("voice.wav"), path("set.wav")};
    for (int k = 0; k < 12; ++k)
    {
        args.push_back("--set");
        // The switch numbers have two digits and count from A, so k = 3 gives "Note03=on", which
        // is C.
        args.push_back("Note" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "=" +
                       kDMinor[k]);
    }
    run = zindra(args, ZINDRA_PLUGIN_MODULE);
    ASSERT_EQ(run.status, 0) << run.err;
    // A run with the switches left alone is the control: without it, the two other files could
    // match simply because the switches had no effect.
    run = zindra({"process", path("voice.wav"), path("plain.wav")}, ZINDRA_PLUGIN_MODULE);
    ASSERT_EQ(run.status, 0) << run.err;
    // The samples, exactly (the files' headers carry the time they were written).
    const sound::Sound scaled = sound::read(path("scale.wav"));
    // read() gives no channels for a file it cannot open, and two such results would compare
    // equal, so the channel count is checked before the comparison.
    ASSERT_EQ(scaled.channels.size(), 1u);
    EXPECT_EQ(scaled.frames(), voice.frames());
    EXPECT_TRUE(scaled.channels == sound::read(path("set.wav")).channels);
    EXPECT_FALSE(scaled.channels == sound::read(path("plain.wav")).channels)
        << "the switches did not change the sound";

    run = zindra({"info"}, ZINDRA_PLUGIN_MODULE);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("scale       Chromatic"), std::string::npos) << run.out;
    // A plug-in without note switches refuses the option.
    run = zindra({"process", path("voice.wav"), path("marker.wav"), "--scale", "D minor"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("needs the note switches"), std::string::npos) << run.err;
}

TEST_F(ZindraCommand, DebianGainPluginThroughItsMainEntry)
{
    if (access(kDebianGain, R_OK) != 0) GTEST_SKIP() << kDebianGain << " is not installed";
    const std::string in = stereoInput();
    // This plug-in takes no text: the value is normalised; 0.25 is a quarter of the gain.
    CommandRun run = zindra({"process", in, path("eq.wav"), "--set", "master=0.25", "--preset",
                             "Default", "--block", "300"},
                            kDebianGain);
    ASSERT_EQ(run.status, 0) << run.err;
    // The delay is 0 without --compensate, so this plug-in passes the sound on without latency.
    expectGainAndDelay(sound::read(path("eq.wav")), 0.25, 0);

    // The value would make sense in decibels but lies outside the normalised range, so it has to
    // be refused and not clamped.
    run = zindra({"process", in, path("eq.wav"), "--set", "Master=-12"}, kDebianGain);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a number from 0 to 1"), std::string::npos) << run.err;

    run = zindra({"info"}, kDebianGain);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("3 Band EQ"), std::string::npos);
    EXPECT_NE(run.out.find("Mid-High Freq"), std::string::npos);
}

// ---- Refused runs ---------------------------------------------------------------------------

struct RefusalCase
{
    const char* name;
    std::vector<std::string> args; // "IN", "OUT", "MIDI", "TEXT" stand for files of the test
    // A part of the message, searched for anywhere in it, so a row need not spell out the whole
    // line.
    const char* reason;
    // Here 2 belongs to the malformed block size, and 1 to the rows where a file, plug-in, preset,
    // scale or setting is refused.
    int status;
};

class ZindraRefuses : public ZindraCommand, public ::testing::WithParamInterface<RefusalCase>
{
};

// Every file in a folder with its bytes (a link as "-> its target").
std::map<std::string, std::string> contents(const sound::ScratchFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : folder.names())
    {
        struct stat info
        {
        };
        const std::string path = folder.path(name);
        if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        {
            char target[4096] = {};
            const ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
            files[name] = "-> " + std::string(target, length > 0 ? size_t(length) : 0);
        }
        else
            files[name] = slurp(path);
    }
    return files;
}

std::string lastPart(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

TEST_P(ZindraRefuses, WithOneLineAndNoOutput)
{
    const std::string in = stereoInput(44100, 4410);
    std::ofstream(path("notes.txt")) << "not a sound, not a tune\n";
    std::ofstream(path("kept.wav")) << "an earlier result";
    // The input under other names: a hard link, symbolic links to it and to the output.
    ASSERT_EQ(link(in.c_str(), path("hard.wav").c_str()), 0);
    ASSERT_EQ(symlink("in.wav", path("soft.wav").c_str()), 0);
    ASSERT_EQ(symlink("kept.wav", path("soft-kept.wav").c_str()), 0);
    // Takes the command cannot use as they are: four channels, 4 kHz, cut short.
    sound::Sound quad{44100, {}};
    for (int c = 0; c < 4; ++c)
        quad.channels.push_back(sound::sine(220.0, c == 2 ? 0.5 : 0.0, 44100, 4410));
    ASSERT_TRUE(sound::write(path("quad.wav"), quad));
    ASSERT_TRUE(sound::write(path("low.wav"), {4000, {sound::sine(220.0, 0.5, 4000, 4000)}}));
    ASSERT_TRUE(sound::write(path("whole.wav"), {44100, {sound::sine(220.0, 0.5, 44100, 132300)}},
                             SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::ofstream(path("cut.wav"), std::ios::binary) << slurp(path("whole.wav")).substr(0, 100);
    ASSERT_EQ(unlink(path("whole.wav").c_str()), 0);
    const std::string folder = path("");
    const std::string here = folder.substr(0, folder.size() - 1);
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "IN"        ? in
                       : arg == "OUT"     ? path("kept.wav")
                       : arg == "TEXT"    ? path("notes.txt")
                       : arg == "NEW"     ? path("new.wav")
                       : arg == "IN./"    ? here + "/./in.wav"
                       : arg == "IN../"   ? here + "/../" + lastPart(here) + "/in.wav"
                       : arg == "HARD"    ? path("hard.wav")
                       : arg == "SOFT"    ? path("soft.wav")
                       : arg == "SOFTOUT" ? path("soft-kept.wav")
                       : arg == "QUAD"    ? path("quad.wav")
                       : arg == "LOW"     ? path("low.wav")
                       : arg == "CUT"     ? path("cut.wav")
                       : arg == "FOLDER"  ? here
                       : arg == "ZINDRA"  ? ZINDRA_PLUGIN_MODULE
                                          : arg);
    const auto before = contents(mFolder);
    const bool ownPlugin =
        std::find(args.begin(), args.end(), "--plugin") != args.end() || args[0] == "snapshot";
    const CommandRun run = ownPlugin ? zindra(args, "") : zindra(args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zindra: error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    // The input and the earlier output are untouched, byte for byte, links stay links, and
    // nothing new or temporary is left.
    EXPECT_TRUE(contents(mFolder) == before);
}

// clang-format off
const RefusalCase kRefusals[] = {
    {"MissingInput", {"process", "/nonexistent/in.wav", "OUT"}, "cannot read /nonexistent/in.wav", 1},
    {"InputNotSound", {"process", "TEXT", "OUT"}, "as a sound file", 1},
    {"UnknownPresetName", {"process", "IN", "OUT", "--preset", "Loud"}, "unknown preset 'Loud' (programs: 'Unity', 'Half', 'Tenth')", 1},
    {"PresetNumberTooLarge", {"process", "IN", "OUT", "--preset", "3"}, "unknown preset 3 (programs 0 to 2)", 1},
    {"UnknownParameter", {"process", "IN", "OUT", "--set", "Volume=3"}, "unknown parameter 'Volume' (parameters: Gain, Mute)", 1},
    {"ValueNotANumber", {"process", "IN", "OUT", "--set", "Gain=loud"}, "bad value 'loud' for Gain (a number from -40.00 to 20.00 dB)", 1},
    {"ValueAboveRange", {"process", "IN", "OUT", "--set", "Gain=20.01"}, "bad value '20.01' for Gain (a number from -40.00 to 20.00 dB)", 1},
    {"OutputIsInputThroughDot", {"process", "IN", "IN./"}, "(the same file)", 1},
    {"OutputIsInputThroughParent", {"process", "IN", "IN../"}, "(the same file)", 1},
    {"OutputIsAHardLinkToInput", {"process", "IN", "HARD"}, "(the same file)", 1},
    {"OutputIsALinkToInput", {"process", "IN", "SOFT"}, "(the same file)", 1},
    {"LinkedInputOntoItsTarget", {"process", "SOFT", "IN"}, "(the same file)", 1},
    {"LinkedOutputRefusedLater", {"process", "IN", "SOFTOUT", "--set", "Gain=99"}, "bad value '99'", 1},
    {"BatchOntoTheInput", {"process", "HARD", "--out-dir", "FOLDER"}, "would replace its input", 1},
    {"ThresholdAboveRange", {"process", "IN", "OUT", "--plugin", "ZINDRA", "--set", "CorThrsh=5000"}, "bad value '5000' for CorThrsh (a number from 5 to 600 cents)", 1},
    {"CalibrationBelowRange", {"process", "IN", "OUT", "--plugin", "ZINDRA", "--set", "Calib=1"}, "bad value '1' for Calib (a number from 430 to 450 Hz)", 1},
    {"GateBelowRange", {"process", "IN", "OUT", "--plugin", "ZINDRA", "--set", "Gate=-100"}, "bad value '-100' for Gate (a number from -80 to -10 dB)", 1},
    {"AmountInfinite", {"process", "IN", "OUT", "--plugin", "ZINDRA", "--set", "CorAmt=inf"}, "bad value 'inf' for CorAmt (a number from 0 to 100 %)", 1},
    {"LimitsCrossed", {"process", "IN", "OUT", "--plugin", "ZINDRA", "--set", "MinFreq=900", "--set", "MaxFreq=100"}, "MinFreq 900 Hz is above MaxFreq 100 Hz", 1},
    {"LimitCrossesTheProgram", {"process", "IN", "OUT", "--plugin", "ZINDRA", "--set", "MinFreq=900"}, "MinFreq 900 Hz is above MaxFreq 800 Hz (the program's)", 1},
    {"RateBelowTheEngine", {"process", "IN", "OUT", "--rate", "4000"}, "bad sample rate '4000' (8000 to 768000 Hz)", 2},
    {"InfoRateBelowTheEngine", {"info", "--rate", "7999"}, "bad sample rate '7999' (8000 to 768000 Hz)", 2},
    {"InputRateBelowTheEngine", {"process", "LOW", "OUT"}, "is at 4000 Hz, and the effect runs at 8000 to 768000 Hz", 1},
    {"FourChannels", {"process", "QUAD", "OUT"}, "has 4 channels, and the effect takes one or two: pick one with --channel N (1 to 4)", 1},
    {"ChannelMissing", {"process", "IN", "OUT", "--channel", "3"}, "--channel 3: " , 1},
    {"CutShort", {"process", "CUT", "OUT"}, "holds 28 frames (0:00:00), but its header says 132300 frames (0:00:03)", 1},
    {"CutShortAnalysed", {"analyze", "CUT"}, "holds 28 frames (0:00:00), but its header says 132300 frames", 1},
    {"InputIsAFolder", {"process", "FOLDER", "OUT"}, "is a folder, not a sound file", 1},
    {"StdoutWithoutType", {"process", "IN", "-"}, "writing to standard output needs --type", 1},
    {"TypeUnknown", {"process", "IN", "OUT", "--type", "wma"}, "unknown --type 'wma'", 1},
    {"QualityOfLosslessOutput", {"process", "IN", "OUT", "--quality", "5"}, "--quality applies to Ogg Vorbis, Opus and MP3 output", 1},
    {"OpusAtItsOddRate", {"process", "IN", "kept.opus"}, "Opus takes 8000, 12000, 16000, 24000 or 48000 Hz, not 44100 Hz", 1},
    {"SnapshotNotPng", {"snapshot", "kept.jpg"}, "snapshot writes PNG only", 1},
    {"OptionWithOneDash", {"process", "IN", "OUT", "-x"}, "unknown option -x", 2},
    {"ValueWithWrongUnit", {"process", "IN", "OUT", "--set", "Gain=3 Hz"}, "bad value '3 Hz'", 1},
    {"SwitchValue", {"process", "IN", "OUT", "--set", "Mute=maybe"}, "bad value 'maybe' for Mute (on or off)", 1},
    {"MidiNotMidi", {"process", "IN", "OUT", "--midi", "TEXT"}, "not a Standard MIDI File", 1},
    {"MidiMissing", {"process", "IN", "OUT", "--midi", "/nonexistent/t.mid"}, "cannot open MIDI file", 1},
    {"OutputKindUnknown", {"process", "IN", "kept.xyz", "--compensate"}, "unknown sound file type for kept.xyz (use .wav, .flac, .aiff, .ogg, .opus or .mp3, or --type)", 1},
    {"OutputFolderMissing", {"process", "IN", "/nonexistent/out.wav"}, "cannot create a file beside /nonexistent/out.wav", 1},
    {"BadBlock", {"process", "IN", "NEW", "--block", "-4"}, "bad block size '-4'", 2},
    {"UnknownScale", {"process", "IN", "NEW", "--scale", "D minr"}, "--scale 'D minr': \"D minr\" names no scale after its key; write a key and a scale", 1},
    {"ScaleWithoutKey", {"process", "IN", "NEW", "--scale", "dorian"}, "Scales: major, natural minor (or minor), harmonic minor", 1},
    {"PluginMissing", {"process", "IN", "NEW", "--plugin", "/nonexistent/Zindra.so"}, "not found", 1},
    {"PluginNotAModule", {"process", "IN", "NEW", "--plugin", "TEXT"}, "cannot load plug-in", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Input, ZindraRefuses, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& entry)
                         { return std::string(entry.param.name); });

} // namespace

namespace
{

// ---- Help -----------------------------------------------------------------------------------

TEST_F(ZindraCommand, EachCommandHasItsOwnHelp)
{
    const struct
    {
        std::vector<std::string> args;
        const char* shows;
        const char* leavesOut;
    } cases[] = {
        {{"process", "--help"}, "zindra process IN.wav OUT.wav", "zindra analyze"},
        {{"analyze", "-h"}, "zindra analyze IN.wav", "zindra process"},
        {{"process", "in.wav", "out.wav", "--set", "Gain=3", "-h"}, "--quality Q", "zindra info"},
        {{"help", "snapshot"}, "PNG (the only type it writes)", "zindra install"},
        {{"help", "install"}, "Zindra.clap into the first folder of $CLAP_PATH", "zindra process"},
    };
    for (const auto& c : cases)
    {
        const CommandRun run = zindra(c.args, "");
        EXPECT_EQ(run.status, 0) << c.args[0];
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(c.leavesOut), std::string::npos) << run.out;
    }
    const CommandRun install = zindra({"install", "--help"}, "");
    for (const char* format : {"Zindra.so", "Zindra.lv2", "Zindra.clap"})
        EXPECT_NE(install.out.find(format), std::string::npos) << install.out;
}

// ---- Interruptions --------------------------------------------------------------------------

// The zindra command started directly (no shell between), so that a signal reaches it alone.
pid_t startZindra(const std::vector<std::string>& args, const std::string& logs)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int quiet = ::open(logs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(quiet, 1);
    dup2(quiet, 2);
    std::vector<char*> argv = {const_cast<char*>(ZINDRA_COMMAND)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(ZINDRA_COMMAND, argv.data());
    _exit(127);
}

bool holdsPartialFile(const sound::ScratchFolder& folder)
{
    for (const std::string& name : folder.names())
        if (name.find(".partial-") != std::string::npos) return true;
    return false;
}

TEST_F(ZindraCommand, ASignalMidRunLeavesNothingNew)
{
    // Two minutes of stereo through the real module: long enough to be caught mid-run.
    const std::string in = stereoInput(44100, 44100 * 120);
    std::ofstream(path("kept.wav")) << "an earlier result";
    sound::ScratchFolder batch;
    const struct
    {
        int signal;
        int status;
        bool many;
    } cases[] = {
        {SIGINT, 130, false}, {SIGTERM, 143, false}, {SIGHUP, 129, false}, {SIGINT, 130, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(strsignal(c.signal));
        const auto before = contents(mFolder);
        const std::vector<std::string> args =
            c.many ? std::vector<std::string>{"process",      in,         "--out-dir",
                                              batch.path(""), "--plugin", ZINDRA_PLUGIN_MODULE}
                   : std::vector<std::string>{"process",
                                              in,
                                              path("kept.wav"),
                                              "--plugin",
                                              ZINDRA_PLUGIN_MODULE,
                                              "--plot",
                                              path("kept.png")};
        const sound::ScratchFolder& written = c.many ? batch : mFolder;
        ASSERT_FALSE(holdsPartialFile(written)) << "a run before left one";
        const pid_t pid = startZindra(args, mLogs.path("log"));
        // Caught while its temporary file exists: the output is being written.
        bool caught = false;
        for (int waited = 0; waited < 20000 && !caught; ++waited)
        {
            caught = holdsPartialFile(written);
            if (!caught) usleep(1000);
        }
        ASSERT_TRUE(caught) << "no temporary file appeared";
        kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << slurp(mLogs.path("log"));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << slurp(mLogs.path("log"));
        const auto after = contents(mFolder);
        EXPECT_TRUE(after == before) << [&]
        {
            std::string names;
            for (const auto& [name, bytes] : after)
                names += name + " (" + std::to_string(bytes.size()) + " bytes) ";
            return names;
        }();
        EXPECT_TRUE(batch.names().empty());
    }
}

// ---- Types and streams ----------------------------------------------------------------------

// The median pitch of a mono or stereo file's first channel, by aubio.
double medianPitch(const sound::Sound& s)
{
    ZindraTool::PitchTrack track(s.rate);
    track.push(s.channels[0].data(), s.channels[0].size());
    std::vector<double> hz;
    for (size_t i = 0; i < track.size(); ++i)
        if (track.hz(i) > 0.0) hz.push_back(track.hz(i));
    if (hz.empty()) return 0.0;
    std::nth_element(hz.begin(), hz.begin() + hz.size() / 2, hz.end());
    return hz[hz.size() / 2];
}

TEST_F(ZindraCommand, EveryOutputTypeKeepsThePitch)
{
    const sound::Sound voice{48000, {sound::sine(330.0, 0.4, 48000, 48000)}};
    ASSERT_TRUE(sound::write(path("voice.wav"), voice, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const struct
    {
        const char* name;
        std::vector<std::string> options;
        int major;
    } cases[] = {
        {"out.wav", {}, SF_FORMAT_WAV},
        {"out.flac", {}, SF_FORMAT_FLAC},
        {"out.aiff", {}, SF_FORMAT_AIFF},
        {"out.ogg", {"--quality", "3"}, SF_FORMAT_OGG},
        {"out.opus", {}, SF_FORMAT_OGG},
        {"out.mp3", {"--quality", "8"}, SF_FORMAT_MPEG},
        {"no-extension", {"--type", "flac"}, SF_FORMAT_FLAC},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"process", path("voice.wav"), path(c.name),
                                         "--compensate"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandRun run = zindra(args);
        ASSERT_EQ(run.status, 0) << run.err;
        SF_INFO info{};
        SNDFILE* file = sf_open(path(c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.major);
        const sound::Sound out = sound::read(path(c.name));
        EXPECT_EQ(out.rate, 48000);
        // Encoders add a little at the ends; the length stays within 60 ms.
        EXPECT_NEAR(double(out.frames()), 48000.0, 2880.0);
        EXPECT_NEAR(1200.0 * std::log2(medianPitch(out) / 330.0), 0.0, 5.0);
    }
}

TEST_F(ZindraCommand, ReadsAndWritesPipes)
{
    const std::string in = stereoInput();
    // Two runs joined by a pipe, each end of the given type.
    for (const char* type : {"wav", "flac"})
    {
        SCOPED_TRACE(type);
        const std::string zindra = command::quoted(ZINDRA_COMMAND) + " process - - --plugin " +
                                   command::quoted(MARKER_PLUGIN);
        const std::string line = "cat " + command::quoted(in) + " | " + zindra + " --type " + type +
                                 " --compensate | " + zindra + " --type " +
                                 (std::string(type) == "wav" ? "flac" : "wav") +
                                 " --compensate | cat >" + command::quoted(path("piped")) + " 2>" +
                                 command::quoted(mLogs.path("err"));
        ASSERT_EQ(std::system(line.c_str()), 0) << slurp(mLogs.path("err"));
        expectGainAndDelay(sound::read(path("piped")), 1.0, 0);
    }
}

TEST_F(ZindraCommand, WritesThroughALinkAndPicksAChannel)
{
    sound::Sound quad{44100, {}};
    for (int c = 0; c < 4; ++c)
        quad.channels.push_back(sound::sine(220.0 + 110.0 * c, 0.5, 44100, 4410));
    ASSERT_TRUE(sound::write(path("quad.wav"), quad));
    std::ofstream(path("target.wav")) << "an earlier result";
    ASSERT_EQ(symlink("target.wav", path("link.wav").c_str()), 0);
    const CommandRun run =
        zindra({"process", path("quad.wav"), path("link.wav"), "--channel", "3", "--compensate"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The link stays a link; its target holds channel 3 alone.
    struct stat info
    {
    };
    ASSERT_EQ(lstat(path("link.wav").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    const sound::Sound out = sound::read(path("target.wav"));
    ASSERT_EQ(out.channels.size(), 1u);
    ASSERT_EQ(out.frames(), quad.frames());
    for (size_t i = 0; i < out.frames(); i += 7)
        ASSERT_NEAR(out.channels[0][i], quad.channels[2][i], 1e-6) << i;
}

} // namespace
