// Zindra.so in Ardour 7: Ardour's VST scanner indexes it, Ardour's Lua session runner puts
// it on a stereo track after a tone 30 cents flat of A4, lists its parameters and
// programs, loads "Snappy C Major" from its preset list and exports the track before and
// after Zindra, then with the note A switched off through Ardour's control, and again after
// saving and reloading the session (scripts/ardour-check.sh and scripts/ardour-session.lua).
// What Ardour saw is compared with what our own host sees in the same module, and the
// exported sound is measured: the tone must come out on A4, and stay flat once A is off.
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/PitchTrack.h"
#include "tools/zindra/VstPluginHost.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using ZindraTool::AudioReader;
using ZindraTool::PitchTrack;
using ZindraTool::VstPluginHost;

constexpr double kSessionRate = 48000.0;
constexpr double kA4 = 440.0;
// The tone on the track: A4 thirty cents flat.
const double kTone = kA4 * std::pow(2.0, -30.0 / 1200.0);
constexpr const char* kProgram = "Snappy C Major";
constexpr int kProgramIndex = 3;

// What one run of the check printed, by kind of line.
struct ArdourRun
{
    int status = -1;
    std::string output;
    std::string work;
    std::vector<std::string> scan;                        // name, id, inputs, outputs, MIDI inputs
    std::vector<std::string> plugin;                      // name, parameter count
    std::map<int, std::pair<std::string, double>> params; // index: name, normalised value
    std::map<int, std::string> programs;
    std::string loaded;
    long latency = -1;
    std::map<std::string, std::string> exports; // dry|wet|off|reloaded: file
    std::map<int, double> restored;             // index: value after reloading
};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// The rest of a line after its first `skip` words.
std::string restAfter(const std::string& line, int skip)
{
    size_t at = 0;
    for (int i = 0; i < skip; ++i)
    {
        at = line.find(' ', at);
        if (at == std::string::npos) return "";
        ++at;
    }
    return line.substr(at);
}

ArdourRun runArdour()
{
    ArdourRun run;
    char pattern[] = "/tmp/zindra-ardour-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return run;
    run.work = pattern;
    char tone[32];
    std::snprintf(tone, sizeof(tone), "%.4f", kTone);
    const std::string command = std::string("'") + ZINDRA_SOURCE_DIR +
                                "/scripts/ardour-check.sh' '" + ZINDRA_PLUGIN_MODULE + "' '" +
                                run.work + "' " + tone + " '" + kProgram + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        run.output += buffer;
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;

    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "scan")
            run.scan.assign(w.begin() + 1, w.end());
        else if (w[0] == "plugin")
            run.plugin.assign(w.begin() + 1, w.end());
        else if (w[0] == "param" && w.size() == 4)
            run.params[std::atoi(w[1].c_str())] = {w[2], std::atof(w[3].c_str())};
        else if (w[0] == "program" && w.size() >= 2)
            run.programs[std::atoi(w[1].c_str())] = restAfter(line, 2);
        else if (w[0] == "loaded")
            run.loaded = restAfter(line, 1);
        else if (w[0] == "latency" && w.size() == 2)
            run.latency = std::atol(w[1].c_str());
        else if (w[0] == "export" && w.size() == 3)
            run.exports[w[1]] = w[2];
        else if (w[0] == "restored" && w.size() == 3)
            run.restored[std::atoi(w[1].c_str())] = std::atof(w[2].c_str());
        else if (w[0] == "note:") // how Ardour was started (its FPU flags); always shown
            std::printf("%s\n", line.c_str());
    }
    return run;
}

void removeTree(const std::string& path)
{
    nftw(
        path.c_str(), [](const char* name, const struct stat*, int, FTW*) { return remove(name); },
        16, FTW_DEPTH | FTW_PHYS);
}

// A sound file's channels, whole.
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

// The median pitch of a channel between two times, Hz (0 when it has none).
double medianPitch(const std::vector<float>& samples, double rate, double from, double to)
{
    PitchTrack track(rate);
    track.push(samples.data(), samples.size());
    std::vector<double> inside;
    for (size_t i = 0; i < track.size(); ++i)
    {
        const double t = track.timeOf(i);
        if (t >= from && t <= to && track.hz(i) > 0.0) inside.push_back(track.hz(i));
    }
    if (inside.empty()) return 0.0;
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    return inside[inside.size() / 2];
}

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

class Ardour : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sRun = new ArdourRun(runArdour());
        // Our own host over the same module: what Ardour should have seen.
        sHost = new VstPluginHost();
        std::string error;
        sHost->setHostRate(kSessionRate, 1024);
        if (!sHost->load(ZINDRA_PLUGIN_MODULE, error))
        {
            std::fprintf(stderr, "cannot load %s: %s\n", ZINDRA_PLUGIN_MODULE, error.c_str());
            return;
        }
        sHost->configure(kSessionRate, 1024);
    }

    static void TearDownTestSuite()
    {
        // The work folder stays when something failed, for a look at Ardour's logs.
        if (sRun != nullptr && !sRun->work.empty())
        {
            if (::testing::UnitTest::GetInstance()->Passed())
                removeTree(sRun->work);
            else
                std::fprintf(stderr, "Ardour's files and logs are in %s\n", sRun->work.c_str());
        }
        delete sHost;
        delete sRun;
        sHost = nullptr;
        sRun = nullptr;
    }

    void SetUp() override
    {
        if (sRun->status == 77) GTEST_SKIP() << sRun->output;
        ASSERT_EQ(sRun->status, 0) << sRun->output;
        ASSERT_TRUE(sHost->isLoaded());
    }

    struct Export
    {
        double rate = 0;
        std::vector<std::vector<float>> channels;
    };

    // One of the exported files, whole; checks that it is three seconds at the session rate.
    static Export exported(const std::string& kind)
    {
        Export out;
        const auto found = sRun->exports.find(kind);
        EXPECT_NE(found, sRun->exports.end()) << "no " << kind << " export\n" << sRun->output;
        if (found == sRun->exports.end()) return out;
        out.channels = readAll(found->second, out.rate);
        EXPECT_EQ(out.rate, kSessionRate) << kind;
        EXPECT_FALSE(out.channels.empty()) << kind;
        if (!out.channels.empty())
        {
            EXPECT_EQ(out.channels[0].size(), size_t(3 * kSessionRate)) << kind;
        }
        return out;
    }

    static ArdourRun* sRun;
    static VstPluginHost* sHost;
};

ArdourRun* Ardour::sRun = nullptr;
VstPluginHost* Ardour::sHost = nullptr;

TEST_F(Ardour, ScannerIndexesTheModule)
{
    // Name, unique id, two audio inputs and outputs and a MIDI input.
    const std::vector<std::string> expected = {"Zindra", std::to_string(sHost->uniqueId()), "2",
                                               "2", "1"};
    EXPECT_EQ(sRun->scan, expected) << sRun->output;
}

TEST_F(Ardour, ListsTheParametersAndPrograms)
{
    ASSERT_EQ(sRun->plugin.size(), 2u) << sRun->output;
    EXPECT_EQ(sRun->plugin[0], "Zindra");
    EXPECT_EQ(sRun->plugin[1], "25");
    ASSERT_EQ(sRun->params.size(), 25u) << sRun->output;
    for (const auto& [index, param] : sRun->params)
        EXPECT_EQ(param.first, sHost->parameterName(index)) << "parameter " << index;

    ASSERT_EQ(sRun->programs.size(), 10u) << sRun->output;
    for (const auto& [index, name] : sRun->programs)
        EXPECT_EQ(name, sHost->programName(index)) << "program " << index;
}

TEST_F(Ardour, LoadsAProgramFromItsPresetList)
{
    EXPECT_EQ(sRun->loaded, kProgram);
    // Ardour's controls follow the program change: the values our host reads after
    // choosing the same program.
    sHost->setProgram(kProgramIndex);
    ASSERT_EQ(sRun->params.size(), 25u) << sRun->output;
    for (const auto& [index, param] : sRun->params)
        EXPECT_NEAR(param.second, sHost->parameter(index), 1e-5) << param.first;
}

TEST_F(Ardour, ReportsTheLatency)
{
    sHost->resume();
    EXPECT_EQ(sRun->latency, sHost->latency());
    EXPECT_EQ(sRun->latency, static_cast<long>(0.01 * kSessionRate + 1));
    sHost->suspend();
}

// Measured after the tracker has settled, away from the ends of the three seconds.
constexpr double kFrom = 0.5, kTo = 2.8;

TEST_F(Ardour, CorrectsTheFlatToneOnAStereoTrack)
{
    const Export dry = exported("dry");
    const Export wet = exported("wet");
    ASSERT_EQ(dry.channels.size(), 2u);
    ASSERT_EQ(wet.channels.size(), 2u);
    EXPECT_NEAR(cents(medianPitch(dry.channels[0], dry.rate, kFrom, kTo), kTone), 0.0, 2.0)
        << "the tone Ardour played";
    for (int c = 0; c < 2; ++c)
    {
        const double pitch = medianPitch(wet.channels[c], wet.rate, kFrom, kTo);
        ASSERT_GT(pitch, 0.0) << "channel " << c << " has no pitch";
        EXPECT_NEAR(cents(pitch, kA4), 0.0, 3.0) << "channel " << c << ": " << pitch << " Hz";
    }
    // Both outputs carry the corrected signal, about as loud as the tone.
    const size_t start = size_t(kFrom * kSessionRate), end = size_t(kTo * kSessionRate);
    const double level = rms(dry.channels[0], start, end);
    ASSERT_GT(level, 0.01);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(20.0 * std::log10(rms(wet.channels[c], start, end) / level), 0.0, 3.0)
            << "channel " << c;
}

TEST_F(Ardour, NoteSwitchedOffThroughItsControlLeavesTheToneAlone)
{
    // Without A, the nearest notes of C major are a semitone and more away, beyond the
    // threshold of 100 cents: the tone passes at its own pitch.
    const Export off = exported("off");
    ASSERT_EQ(off.channels.size(), 2u);
    EXPECT_NEAR(cents(medianPitch(off.channels[0], off.rate, kFrom, kTo), kTone), 0.0, 3.0);
}

TEST_F(Ardour, KeepsItsSettingsThroughSaveAndReload)
{
    // The program's values with Note00 switched off, as our host sees them.
    sHost->setProgram(kProgramIndex);
    sHost->setParameter(8, 0.0f);
    ASSERT_EQ(sRun->restored.size(), 25u) << sRun->output;
    for (const auto& [index, value] : sRun->restored)
        EXPECT_NEAR(value, sHost->parameter(index), 1e-5) << sHost->parameterName(index);
    // And the reloaded effect processes with them.
    const Export reloaded = exported("reloaded");
    ASSERT_EQ(reloaded.channels.size(), 2u);
    EXPECT_NEAR(cents(medianPitch(reloaded.channels[0], reloaded.rate, kFrom, kTo), kTone), 0.0,
                3.0);
}

} // namespace
