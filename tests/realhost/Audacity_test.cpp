// Zindra.so in Audacity 3.2, driven through Audacity's scripting pipe on a private X
// server (scripts/audacity-check.sh): a stereo and a mono file with a tone 30 cents flat
// of A4 are imported, corrected with "Snappy C Major" and exported, then Zindra's dialog
// is opened from the Effect menu and its editor's pixels are read. The exported pitch is
// measured by aubio (aubiopitch, YIN), not by anything of ours: the tone must come out on
// A4, at the input's level on both kinds of track; the editor must look exactly like the
// headless snapshot of the same program; Audacity must end cleanly, with nothing but its
// own toolkit chatter on stderr.
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/VstPluginHost.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using ZindraTool::AudioReader;
using ZindraTool::AudioWriter;
using ZindraTool::VstPluginHost;

constexpr int kRate = 44100;
constexpr double kA4 = 440.0;
// The tone on the tracks: A4 thirty cents flat, at a quarter of full scale.
const double kTone = kA4 * std::pow(2.0, -30.0 / 1200.0);
constexpr double kAmplitude = 0.25;
constexpr double kSeconds = 3.0;
constexpr const char* kProgram = "Snappy C Major";
// Measured after the tracker has settled, away from the ends.
constexpr double kFrom = 0.5, kTo = 2.8;

std::string shellWord(const std::string& text)
{
    return "'" + text + "'";
}

// Runs a shell command; its output and exit status (-1 when it did not exit).
int runCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    const int raw = pclose(pipe);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void removeTree(const std::string& path)
{
    nftw(
        path.c_str(), [](const char* name, const struct stat*, int, FTW*) { return remove(name); },
        16, FTW_DEPTH | FTW_PHYS);
}

bool writeWav(const std::string& path, const std::vector<std::vector<float>>& channels)
{
    AudioWriter writer;
    std::string error;
    return writer.open(path, int(channels.size()), kRate, SF_FORMAT_FLOAT, error) &&
           writer.write(channels, 0, int64_t(channels[0].size()), error) && writer.commit(error);
}

std::vector<std::vector<float>> readAll(const std::string& path, double& rate)
{
    AudioReader reader;
    std::string error;
    std::vector<std::vector<float>> all;
    if (!reader.open(path, error)) return all;
    rate = reader.sampleRate();
    all.assign(static_cast<size_t>(reader.channels()), {});
    std::vector<std::vector<float>> block;
    for (int64_t got; (got = reader.read(block, 8192)) > 0;)
        for (size_t c = 0; c < all.size(); ++c)
            all[c].insert(all[c].end(), block[c].begin(), block[c].begin() + got);
    return all;
}

// What one run of the check printed, by kind of line.
struct AudacityRun
{
    int status = -1;
    std::string output;
    std::string work;
    std::string reference;                      // the headless snapshot
    std::map<std::string, std::string> exports; // stereo|mono: file
    std::string editor, editorVerdict;
    std::string stderrLog;
};

class Audacity : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sRun = new AudacityRun();
        char pattern[] = "/tmp/zindra-audacity-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        sRun->work = pattern;
        // Audacity may run under a user id of its own (see the script).
        chmod(pattern, 0755);

        // Audacity opens a modal message box for a preset name it does not know, and the
        // pipe then stays silent: the name must be one of the module's programs.
        VstPluginHost host;
        std::string error;
        if (!host.load(ZINDRA_PLUGIN_MODULE, error))
        {
            sRun->output = "cannot load " + std::string(ZINDRA_PLUGIN_MODULE) + ": " + error;
            return;
        }
        bool known = false;
        for (VstInt32 i = 0; i < host.numPrograms(); ++i)
            known = known || host.programName(i) == kProgram;
        if (!known)
        {
            sRun->output = std::string("the module has no program ") + kProgram;
            return;
        }

        std::vector<float> tone(size_t(kSeconds * kRate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(kAmplitude * std::sin(2.0 * M_PI * kTone * double(i) / kRate));
        const std::string stereo = sRun->work + "/stereo-in.wav";
        const std::string mono = sRun->work + "/mono-in.wav";
        if (!writeWav(stereo, {tone, tone}) || !writeWav(mono, {tone}))
        {
            sRun->output = "cannot write the input files";
            return;
        }

        sRun->reference = sRun->work + "/snapshot.png";
        std::string snapshotOutput;
        if (runCommand(shellWord(ZINDRA_COMMAND) + " snapshot --format vst " +
                           shellWord(sRun->reference) + " --preset " + shellWord(kProgram),
                       snapshotOutput) != 0)
        {
            sRun->output = "zindra snapshot failed: " + snapshotOutput;
            return;
        }

        sRun->status = runCommand(
            shellWord(ZINDRA_SOURCE_DIR "/scripts/audacity-check.sh") + " " +
                shellWord(ZINDRA_PLUGIN_MODULE) + " " + shellWord(sRun->work + "/audacity") + " " +
                shellWord(stereo) + " " + shellWord(mono) + " " + shellWord(kProgram) + " " +
                shellWord(ZINDRA_WINDOW_GRAB) + " " + shellWord(sRun->reference),
            sRun->output);

        std::istringstream lines(sRun->output);
        for (std::string line; std::getline(lines, line);)
        {
            std::istringstream in(line);
            std::string kind, a, b;
            in >> kind >> a >> b;
            if (kind == "export")
                sRun->exports[a] = b;
            else if (kind == "editor")
            {
                sRun->editor = a;
                sRun->editorVerdict = b;
            }
            else if (kind == "stderr")
                sRun->stderrLog = a;
            else if (kind == "note:") // how Audacity was started; always shown
                std::printf("%s\n", line.c_str());
        }
    }

    static void TearDownTestSuite()
    {
        // The work folder stays when something failed, for a look at Audacity's logs.
        if (!sRun->work.empty())
        {
            if (::testing::UnitTest::GetInstance()->Passed())
                removeTree(sRun->work);
            else
                std::fprintf(stderr, "Audacity's files and logs are in %s\n", sRun->work.c_str());
        }
        delete sRun;
        sRun = nullptr;
    }

    void SetUp() override
    {
        if (sRun->status == 77) GTEST_SKIP() << sRun->output;
        ASSERT_EQ(sRun->status, 0) << sRun->output;
    }

    // The median pitch of a channel between kFrom and kTo seconds, by aubiopitch (YIN),
    // Hz; 0 when it found none.
    static double aubioPitch(const std::vector<float>& samples, const std::string& name)
    {
        const std::string path = sRun->work + "/" + name + ".wav";
        EXPECT_TRUE(writeWav(path, {samples})) << path;
        std::string output;
        const int status =
            runCommand("aubiopitch -p yin -u Hz -i " + shellWord(path) + " 2>/dev/null", output);
        EXPECT_EQ(status, 0) << "aubiopitch (Debian aubio-tools) failed: " << output;
        std::vector<double> inside;
        std::istringstream lines(output);
        for (double t, hz; lines >> t >> hz;)
            if (t >= kFrom && t <= kTo && hz > 0.0) inside.push_back(hz);
        if (inside.empty()) return 0.0;
        std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
        return inside[inside.size() / 2];
    }

    static double levelDb(const std::vector<float>& x)
    {
        double sum = 0.0;
        const size_t from = size_t(kFrom * kRate), to = std::min(x.size(), size_t(kTo * kRate));
        for (size_t i = from; i < to; ++i)
            sum += double(x[i]) * x[i];
        return to > from ? 10.0 * std::log10(sum / double(to - from)) : -1000.0;
    }

    // One exported file, whole: three seconds at the project rate.
    static std::vector<std::vector<float>> exported(const std::string& kind, size_t channels)
    {
        const auto found = sRun->exports.find(kind);
        EXPECT_NE(found, sRun->exports.end()) << "no " << kind << " export\n" << sRun->output;
        if (found == sRun->exports.end()) return {};
        double rate = 0;
        auto all = readAll(found->second, rate);
        EXPECT_EQ(rate, kRate) << kind;
        EXPECT_EQ(all.size(), channels) << kind;
        if (all.size() != channels) return {};
        EXPECT_EQ(all[0].size(), size_t(kSeconds * kRate)) << kind;
        return all;
    }

    static void expectCorrectedAtFullLevel(const std::string& kind, size_t channels)
    {
        const auto out = exported(kind, channels);
        ASSERT_EQ(out.size(), channels);
        // The input's level: a sine of amplitude a has a mean square of a^2 / 2.
        const double input = 20.0 * std::log10(kAmplitude / std::sqrt(2.0));
        for (size_t c = 0; c < channels; ++c)
        {
            const double pitch = aubioPitch(out[c], kind + "-" + std::to_string(c));
            ASSERT_GT(pitch, 0.0) << kind << " channel " << c << " has no pitch";
            EXPECT_NEAR(1200.0 * std::log2(pitch / kA4), 0.0, 3.0)
                << kind << " channel " << c << ": " << pitch << " Hz";
            EXPECT_NEAR(levelDb(out[c]), input, 0.1) << kind << " channel " << c;
        }
    }

    static AudacityRun* sRun;
};

AudacityRun* Audacity::sRun = nullptr;

TEST_F(Audacity, TheDetectorHearsTheToneThatGoesIn)
{
    std::vector<float> tone(size_t(kSeconds * kRate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(kAmplitude * std::sin(2.0 * M_PI * kTone * double(i) / kRate));
    EXPECT_NEAR(1200.0 * std::log2(aubioPitch(tone, "tone") / kTone), 0.0, 1.0);
}

TEST_F(Audacity, CorrectsTheFlatToneOnAStereoTrack)
{
    expectCorrectedAtFullLevel("stereo", 2);
}

TEST_F(Audacity, CorrectsTheFlatToneOnAMonoTrackAtFullLevel)
{
    expectCorrectedAtFullLevel("mono", 1);
}

TEST_F(Audacity, EditorOpenedFromTheEffectDialogLooksLikeTheSnapshot)
{
    EXPECT_EQ(sRun->editorVerdict, "matched")
        << "the editor in Audacity's dialog (" << sRun->editor
        << ") differs from the headless snapshot (" << sRun->reference << ")\n"
        << sRun->output;
}

// Audacity's toolkit speaks on stderr (GLib, GDK, GTK messages of its own); the
// plug-in says nothing there, and nothing else may appear: no sanitizer or heap report,
// no message of ours.
TEST_F(Audacity, LeavesNothingButToolkitMessagesOnStderr)
{
    ASSERT_FALSE(sRun->stderrLog.empty()) << sRun->output;
    std::ifstream in(sRun->stderrLog);
    ASSERT_TRUE(in) << sRun->stderrLog;
    const std::regex toolkit(
        R"(^\(process:\d+\): (GLib|GLib-GObject|GLib-GIO|Gdk|Gtk)-[A-Z]+ \*\*: .*)");
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty()) continue;
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        EXPECT_TRUE(std::regex_match(line, toolkit) && lower.find("zindra") == std::string::npos)
            << line;
    }
}

} // namespace
