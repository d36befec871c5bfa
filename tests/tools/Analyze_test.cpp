// zindra analyze end to end: the demo voice before and after "Snappy C Major" through the
// built Zindra.so, the report's forms (table, CSV, JSON, plot), and bad input, each run
// under a time limit so that nothing can hang.
#include "tools/CommandRun.h"
#include "tools/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using command::Folder;

using command::slurp;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const std::string kVoice = std::string(ZINDRA_SOURCE_DIR) + "/examples/demo-voice.wav";

class Analyze : public ::testing::Test
{
protected:
    // `zindra ARGS...` with the built module, killed after a minute; with `memoryKb`, under
    // that limit of address space (not under AddressSanitizer, which reserves far more).
    command::Run zindra(const std::vector<std::string>& args, long memoryKb = 0)
    {
        std::string line = "timeout -k 5 60 " + command::quoted(ZINDRA_COMMAND);
        for (const std::string& arg : args)
            line += " " + command::quoted(arg);
        line += " --plugin " + command::quoted(mModule);
        if (memoryKb > 0 && !kSanitized)
            line = "ulimit -v " + std::to_string(memoryKb) + "; exec " + line;
        line = "sh -c " + command::quoted(line) + " >" + command::quoted(mLogs.path("out")) +
               " 2>" + command::quoted(mLogs.path("err")) + " </dev/null";
        command::Run run;
        const int raw = std::system(line.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = slurp(mLogs.path("out"));
        run.err = slurp(mLogs.path("err"));
        return run;
    }

    std::string path(const std::string& name) const { return mFolder.path(name); }

    sound::ScratchFolder mFolder;
    Folder mLogs;
    std::string mModule = ZINDRA_PLUGIN_MODULE;
};

// The rows of a CSV file without quoting, the header first.
std::vector<std::vector<std::string>> readCsv(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(slurp(path));
    for (std::string line; std::getline(in, line);)
    {
        rows.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            rows.back().push_back(field);
    }
    return rows;
}

size_t column(const std::vector<std::string>& header, const std::string& name)
{
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// Progress on a terminal (script(1) gives the run one) once a step has taken a second,
// never for a quick step, and never when standard error is not a terminal.
TEST_F(Analyze, ShowsProgressOnATerminalForSlowStepsOnly)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    // Six minutes of a sung-like tone: pitch detection takes a few seconds.
    const int rate = 44100;
    std::vector<float> tone(size_t(rate) * 360);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.4 * std::sin(2 * M_PI * 220.0 * double(i) / rate));
    ASSERT_TRUE(sound::write(path("long.wav"), {rate, {tone}}, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(sound::write(path("short.wav"), {rate, {sound::sine(220.0, 0.4, rate, rate)}}));
    const auto onTerminal = [&](const std::string& file)
    {
        const std::string inner =
            command::quoted(ZINDRA_COMMAND) + " analyze " + command::quoted(file) + " >/dev/null";
        const std::string line = "script -qec " + command::quoted(inner) + " /dev/null >" +
                                 command::quoted(mLogs.path("tty")) + " 2>&1 </dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << slurp(mLogs.path("tty"));
        return slurp(mLogs.path("tty"));
    };
    const std::string slow = onTerminal(path("long.wav"));
    EXPECT_NE(slow.find("detecting pitch ["), std::string::npos) << slow;
    EXPECT_NE(slow.find("] 100%"), std::string::npos) << slow;
    EXPECT_EQ(onTerminal(path("short.wav")), "");
    const command::Run piped = zindra({"analyze", path("long.wav")});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

TEST_F(Analyze, TheDemoVoiceBeforeAndAfterSnappyCMajor)
{
    // Written as a host would (late by the latency) and with the latency removed, through the
    // CLAP module (Precise) and the VST one (Classic): the report lines each up with the take.
    for (const char* module : {ZINDRA_CLAP_MODULE, ZINDRA_PLUGIN_MODULE})
        for (const bool compensated : {false, true})
        {
            SCOPED_TRACE(module);
            SCOPED_TRACE(compensated ? "compensated" : "as a host writes it");
            mModule = module;
            std::vector<std::string> process = {"process", kVoice, path("fixed.wav"), "--preset",
                                                "Snappy C Major"};
            if (compensated) process.push_back("--compensate");
            command::Run run = zindra(process);
            ASSERT_EQ(run.status, 0) << run.err;

            run = zindra({"analyze", kVoice, "--scale", "C major", "--compare", path("fixed.wav"),
                          "--csv", path("notes.csv"), "--plot", path("notes.png")});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find(compensated ? "in time" : "later by the plug-in's latency (442"),
                      std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find("14 notes; median offset"), std::string::npos) << run.out;

            const auto rows = readCsv(path("notes.csv"));
            ASSERT_EQ(rows.size(), 15u) << slurp(path("notes.csv")); // the header and 14 notes
            const size_t before = column(rows[0], "offset_cents");
            const size_t after = column(rows[0], "after_offset_cents");
            const size_t note = column(rows[0], "note"), afterNote = column(rows[0], "after_note");
            ASSERT_LT(after, rows[0].size());
            // The voice's melody, every note 18 to 32 cents out, and each pulled in.
            const char* const melody[] = {"C4", "D4", "E4", "F4", "G4", "A4", "G4",
                                          "E4", "D4", "C4", "E4", "G4", "B4", "C5"};
            for (size_t i = 1; i < rows.size(); ++i)
            {
                SCOPED_TRACE("note " + std::to_string(i));
                ASSERT_EQ(rows[i].size(), rows[0].size());
                EXPECT_EQ(rows[i][note], melody[i - 1]);
                EXPECT_GE(std::fabs(std::atof(rows[i][before].c_str())), 15.0);
                EXPECT_EQ(rows[i][afterNote], melody[i - 1]);
                EXPECT_LE(std::fabs(std::atof(rows[i][after].c_str())), 5.0);
            }
            EXPECT_EQ(slurp(path("notes.png")).substr(1, 3), "PNG");
        }
    // The outputs and nothing else: no temporary files left.
    std::vector<std::string> names = mFolder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fixed.wav", "notes.csv", "notes.png"}));
}

TEST_F(Analyze, ReportsAsJson)
{
    const command::Run run = zindra({"analyze", kVoice, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.front(), '{');
    for (const char* expected : {"\"detector\": \"aubio YIN\"", "\"scale\": \"every note\"",
                                 "\"note\": \"C5\"", "\"offset_cents\": ", "\"vibrato_hz\": ",
                                 "\"median_abs_offset_cents\": ", "\"tendencies\": ["})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '{'),
              std::count(run.out.begin(), run.out.end(), '}'));
}

// A WAV header that promises ten hours of 16-bit mono at 44.1 kHz, and no data.
void writeTenHourHeader(const std::string& path)
{
    const uint32_t bytes = 10u * 3600u * 44100u * 2u;
    std::ofstream out(path, std::ios::binary);
    const auto word = [&](uint32_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    out << "RIFF";
    word(36 + bytes, 4);
    out << "WAVEfmt ";
    word(16, 4);
    word(1, 2);         // PCM
    word(1, 2);         // mono
    word(44100, 4);     // frames per second
    word(44100 * 2, 4); // bytes per second
    word(2, 2);         // bytes per frame
    word(16, 2);        // bits
    out << "data";
    word(bytes, 4);
}

// A FLAC stream whose STREAMINFO promises ten hours of 16-bit mono at 44.1 kHz, and no
// frames: libsndfile believes the header, so a reader that sized anything by it would
// need gigabytes.
void writeTenHourFlacHeader(const std::string& path)
{
    const uint64_t total = 10ull * 3600ull * 44100ull;
    // Sample rate (20 bits), channels - 1 (3), bits per sample - 1 (5), total samples (36).
    const uint64_t packed = (uint64_t(44100) << 44) | (uint64_t(15) << 36) | total;
    std::string info;
    info += std::string("\x10\x00\x10\x00", 4); // smallest and largest block: 4096
    info += std::string(6, '\0');               // frame sizes unknown
    for (int i = 7; i >= 0; --i)
        info += static_cast<char>((packed >> (8 * i)) & 0xFF);
    info += std::string(16, '\0'); // no MD5
    std::ofstream out(path, std::ios::binary);
    out << "fLaC" << std::string("\x80\x00\x00\x22", 4) << info; // last block, 34 bytes
}

struct BadInput
{
    const char* name;
    // "TEXT", "SILENT", "NOISE", "LONG", "LONGFLAC", "FOLDER", "VOICE", "CSV" stand for the
    // test's files
    std::vector<std::string> args;
    int status;
    const char* says; // in the error line, or on standard output for an empty report
};

class AnalyzeRefuses : public Analyze, public ::testing::WithParamInterface<BadInput>
{
};

TEST_P(AnalyzeRefuses, WithOneLineOrAnEmptyReport)
{
    std::ofstream(path("notes.txt")) << "not a sound\n";
    ASSERT_TRUE(sound::write(path("silent.wav"), {44100, {std::vector<float>(44100, 0.0f)}}));
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> hiss(3 * 44100);
    for (float& x : hiss)
        x = noise(random);
    ASSERT_TRUE(sound::write(path("noise.wav"), {44100, {hiss}}));
    writeTenHourHeader(path("long.wav"));
    writeTenHourFlacHeader(path("long.flac"));

    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "TEXT"       ? path("notes.txt")
                       : arg == "SILENT"   ? path("silent.wav")
                       : arg == "NOISE"    ? path("noise.wav")
                       : arg == "LONG"     ? path("long.wav")
                       : arg == "LONGFLAC" ? path("long.flac")
                       : arg == "FOLDER"   ? path("")
                       : arg == "VOICE"    ? kVoice
                       : arg == "CSV"      ? path("report.csv")
                                           : arg);
    // Streaming keeps memory to the pitch track, whatever the header says.
    const command::Run run = zindra(args, 600 * 1024);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    if (GetParam().status != 0)
    {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("zindra: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(slurp(path("report.csv")).empty()); // no output file
    }
    else
    {
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(GetParam().says), std::string::npos) << run.out;
        // The CSV of an empty report is its header alone.
        const auto rows = readCsv(path("report.csv"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], "note_index");
    }
}

// clang-format off
const BadInput kBadInputs[] = {
    {"Missing", {"analyze", "/nonexistent/take.wav", "--csv", "CSV"}, 1, "cannot read /nonexistent/take.wav"},
    {"NotSound", {"analyze", "TEXT", "--csv", "CSV"}, 1, "as a sound file"},
    {"Folder", {"analyze", "FOLDER", "--csv", "CSV"}, 1, "is a folder, not a sound file"},
    {"TenHourWavHeaderNoData", {"analyze", "LONG", "--csv", "CSV"}, 1, "holds 0 frames (0:00:00), but its header says 1587600000 frames (10:00:00)"},
    {"TenHourFlacHeaderNoData", {"analyze", "LONGFLAC", "--csv", "CSV"}, 1, "holds 0 frames (0:00:00), but its header says 1587600000 frames (10:00:00)"},
    {"TenHourHeaderCompared", {"analyze", "VOICE", "--compare", "LONGFLAC", "--csv", "CSV"}, 1, "long.flac holds 0 frames (0:00:00), but its header says 1587600000 frames (10:00:00)"},
    {"WrongScale", {"analyze", "VOICE", "--scale", "H minor", "--csv", "CSV"}, 1, "--scale 'H minor': \"H minor\" does not start with a key"},
    {"CompareMissing", {"analyze", "VOICE", "--compare", "/nonexistent/fixed.wav", "--csv", "CSV"}, 1, "cannot read /nonexistent/fixed.wav"},
    {"CompareNotSound", {"analyze", "VOICE", "--compare", "TEXT", "--csv", "CSV"}, 1, "as a sound file"},
    {"Silence", {"analyze", "SILENT", "--csv", "CSV"}, 0, "no notes found"},
    {"Noise", {"analyze", "NOISE", "--scale", "D:minor", "--csv", "CSV"}, 0, "no notes found"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Input, AnalyzeRefuses, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& entry)
                         { return std::string(entry.param.name); });

} // namespace
