// The zindra command line: what each form of argument list means, and the errors of
// malformed ones.
#include "tools/zindra/CommandLine.h"
#include "tools/zindra/PluginFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using ZindraTool::Options;
using ZindraTool::parseCommandLine;

namespace
{

// Feeds argument lists to parseCommandLine and checks either the Options it fills or the error
// text it leaves. The parsing tests go through parse(), which adds the program name and turns a
// braced list into argc and argv. Malformed lists sit in a table that drives one parameterized
// test, a case per row. The last two tests call findPlugin and findPluginModule directly; both
// depend on the process-wide ZINDRA_PLUGIN variable, so they set or clear it themselves.
bool parse(std::vector<const char*> args, Options& options, std::string& error)
{
    // The list is taken by value, so the insert changes only this copy. An empty list still
    // arrives as argc 1, which is how the NoCommand row reaches the parser. No null pointer
    // follows the last word, unlike in main's argv, so argc alone marks the end.
    args.insert(args.begin(), "zindra");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, ProcessWithEveryOption)
{
    Options o;
    std::string error;
    // Files and options are interleaved on purpose: the first bare word is the input and the
    // second the output, wherever they stand. Both "--block=64" and "--rate 48000" spellings are
    // accepted. In "--set=Note03=off" the first equals sign ends the option name and the second
    // splits identifier from value.
    ASSERT_TRUE(parse({"process", "in.wav", "--preset", "Subtle", "--set", "CorAmt=50",
                       "--set=Note03=off", "out.wav", "--midi", "tune.mid", "--block=64", "--rate",
                       "48000", "--compensate", "--plot", "p.png", "--plugin", "/x/Zindra.so"},
                      o, error))
        << error;
    EXPECT_EQ(o.command, Options::Command::Process);
    EXPECT_EQ(o.input, "in.wav");
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_EQ(o.preset, "Subtle");
    // An ASSERT, because the next lines index the vector; with fewer than two entries they would
    // read past its end.
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[0], (std::pair<std::string, std::string>{"CorAmt", "50"}));
    EXPECT_EQ(o.sets[1], (std::pair<std::string, std::string>{"Note03", "off"}));
    EXPECT_EQ(o.midi, "tune.mid");
    EXPECT_EQ(o.block, 64);
    EXPECT_EQ(o.rate, 48000.0);
    EXPECT_TRUE(o.compensate);
    EXPECT_EQ(o.plot, "p.png");
    EXPECT_EQ(o.plugin, "/x/Zindra.so");
}

TEST(CommandLine, DefaultsAndOtherCommands)
{
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"process", "a.wav", "b.flac"}, o, error));
    EXPECT_EQ(o.block, 512);
    // 0.0 is what remains when no --rate was given.
    EXPECT_EQ(o.rate, 0.0);
    EXPECT_FALSE(o.compensate);
    EXPECT_TRUE(o.sets.empty());
    ASSERT_TRUE(parse({"info", "--rate", "96000"}, o, error));
    EXPECT_EQ(o.command, Options::Command::Info);
    ASSERT_TRUE(parse({"help"}, o, error));
    EXPECT_EQ(o.command, Options::Command::Help);
    ASSERT_TRUE(parse({"--help"}, o, error));
    EXPECT_EQ(o.command, Options::Command::Help);
    // The module's format is checked by the command; --detection here, in any case.
    ASSERT_TRUE(
        parse({"process", "a.wav", "b.wav", "--format", "Vst", "--detection=PRECISE"}, o, error))
        << error;
    EXPECT_EQ(o.format, "Vst");
    // Detection comes back in one fixed spelling, "PRECISE" as "Precise" and "classic" as
    // "Classic", while the format above keeps the letters the user typed.
    EXPECT_EQ(o.detection, "Precise");
    ASSERT_TRUE(parse({"snapshot", "a.png", "--detection", "classic", "--format=clap"}, o, error));
    EXPECT_EQ(o.detection, "Classic");
}

TEST(CommandLine, AnalyzeAndSeveralInputs)
{
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"analyze", "take.wav", "--scale", "D minor", "--csv", "t.csv", "--plot",
                       "t.png", "--json", "--compare=fixed.wav"},
                      o, error))
        << error;
    EXPECT_EQ(o.command, Options::Command::Analyze);
    EXPECT_EQ(o.input, "take.wav");
    EXPECT_EQ(o.scale, "D minor");
    EXPECT_EQ(o.csv, "t.csv");
    EXPECT_EQ(o.plot, "t.png");
    EXPECT_EQ(o.compare, "fixed.wav");
    // A flag without a value: the word after --json in the list is parsed as the next option, not
    // swallowed.
    EXPECT_TRUE(o.json);

    // Every file is an input; the options go on to each file's run, --out-dir does not.
    ASSERT_TRUE(parse({"process", "a.wav", "--preset", "3", "b.wav", "--out-dir", "out",
                       "--compensate", "c.flac"},
                      o, error))
        << error;
    EXPECT_EQ(o.outDir, "out");
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.wav", "b.wav", "c.flac"}));
    // The words are kept in the order typed, with an option and its separate value as two entries,
    // so they can be handed to another command line as they are. The file names are left out too.
    EXPECT_EQ(o.passOn, (std::vector<std::string>{"--preset", "3", "--compensate"}));
    // With --out-dir a single file is enough, whereas the OneFile row shows the same line without
    // it being refused for lack of an output.
    ASSERT_TRUE(parse({"process", "a.wav", "--out-dir=out"}, o, error)) << error;
    // The same Options held three inputs from the parse before, so this also checks that a parse
    // starts from fresh values instead of appending.
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.wav"}));
}

TEST(CommandLine, SnapshotAndInstallForms)
{
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"snapshot", "ed.png", "--page", "2", "--input=voice.wav", "--preset", "3",
                       "--set", "CorThrsh=50", "--block", "128"},
                      o, error))
        << error;
    EXPECT_EQ(o.command, Options::Command::Snapshot);
    // For snapshot the bare word is the picture to write; the sound to read comes only through
    // --input, the reverse of the first bare word in process.
    EXPECT_EQ(o.output, "ed.png");
    EXPECT_EQ(o.input, "voice.wav");
    EXPECT_EQ(o.page, 2);
    EXPECT_EQ(o.preset, "3");
    ASSERT_EQ(o.sets.size(), 1u);
    EXPECT_EQ(o.block, 128);
    // Page 2 and voice.wav are still in the Options from the parse above; neither may survive into
    // this one.
    ASSERT_TRUE(parse({"snapshot", "ed.png"}, o, error));
    EXPECT_EQ(o.page, 0); // the editor's start page
    EXPECT_EQ(o.input, "");

    ASSERT_TRUE(parse({"install", "--plugin", "/x/Zindra.so"}, o, error));
    EXPECT_EQ(o.command, Options::Command::Install);
    EXPECT_EQ(o.folder, "");
    EXPECT_EQ(o.plugin, "/x/Zindra.so");
    // The folder is optional for both commands: install above leaves it empty, and here the bare
    // word fills it.
    ASSERT_TRUE(parse({"uninstall", "/opt/vst"}, o, error));
    EXPECT_EQ(o.command, Options::Command::Uninstall);
    EXPECT_EQ(o.folder, "/opt/vst");
}

// One row of the table of refused lists. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores. The reason is a fragment of the message,
// not the whole: "bad block size" also matches "bad block size '0'".
struct BadArguments
{
    const char* name;
    std::vector<const char*> args;
    const char* reason;
};

// Empty, since it only ties the row type to the test; each row then runs and fails on its own.
class CommandLineRefuses : public ::testing::TestWithParam<BadArguments>
{
};

TEST_P(CommandLineRefuses, WithAReason)
{
    Options o;
    std::string error;
    EXPECT_FALSE(parse(GetParam().args, o, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    // The message must stay on one line, as the command's own tests count exactly one newline in
    // what it prints on an error.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// clang-format off
const BadArguments kBad[] = {
    {"NoCommand", {}, "no command"},
    {"UnknownCommand", {"correct", "a.wav"}, "unknown command 'correct'"},
    {"NoFiles", {"process"}, "needs an input and an output"},
    {"OneFile", {"process", "a.wav"}, "needs an input and an output"},
    {"ThreeFiles", {"process", "a.wav", "b.wav", "c.wav"}, "too many files for process: c.wav"},
    {"SameFile", {"process", "a.wav", "a.wav"}, "must differ"},
    {"UnknownOption", {"process", "a.wav", "b.wav", "--gain", "3"}, "unknown option --gain"},
    {"MissingValue", {"process", "a.wav", "b.wav", "--block"}, "option --block needs a value"},
    {"BlockZero", {"process", "a.wav", "b.wav", "--block", "0"}, "bad block size '0'"},
    {"BlockText", {"process", "a.wav", "b.wav", "--block", "big"}, "bad block size"},
    {"BlockTooLarge", {"process", "a.wav", "b.wav", "--block", "1000000"}, "bad block size"},
    {"BlockFraction", {"process", "a.wav", "b.wav", "--block=12.5"}, "bad block size"},
    {"RateLow", {"process", "a.wav", "b.wav", "--rate", "10"}, "bad sample rate"},
    {"RateText", {"process", "a.wav", "b.wav", "--rate", "fast"}, "bad sample rate"},
    {"RateInfinite", {"info", "--rate", "inf"}, "bad sample rate"},
    {"SetWithoutEquals", {"process", "a.wav", "b.wav", "--set", "CorAmt"}, "bad --set 'CorAmt'"},
    {"SetWithoutValue", {"process", "a.wav", "b.wav", "--set", "CorAmt="}, "use ID=VALUE"},
    {"SetWithoutName", {"process", "a.wav", "b.wav", "--set", "=5"}, "use ID=VALUE"},
    {"EmptyPreset", {"process", "a.wav", "b.wav", "--preset="}, "needs a program number or name"},
    {"EmptyMidi", {"process", "a.wav", "b.wav", "--midi="}, "needs a file name"},
    {"CompensateWithValue", {"process", "a.wav", "b.wav", "--compensate=yes"}, "takes no value"},
    {"InfoWithFile", {"info", "a.wav"}, "info takes no file"},
    {"InfoWithMidi", {"info", "--midi", "x.mid"}, "applies only to process"},
    {"SnapshotSameFile", {"snapshot", "a.png", "--input", "a.png"}, "must differ"},
    {"SnapshotPageText", {"snapshot", "a.png", "--page", "main"}, "bad page 'main'"},
    {"SnapshotEmptyInput", {"snapshot", "a.png", "--input="}, "option --input needs a file name"},
    {"SnapshotWithMidi", {"snapshot", "a.png", "--midi", "x.mid"}, "applies only to process"},
    {"InstallWithBlock", {"install", "--block", "64"}, "applies only to process and snapshot"},
    {"BadDetection", {"process", "a.wav", "b.wav", "--detection", "fast"}, "bad detection 'fast' (classic, precise or live)"},
    {"InfoWithDetection", {"info", "--detection", "classic"}, "applies only to process and snapshot"},
    {"InstallWithFormat", {"install", "--format", "vst"}, "applies only to process, info, snapshot and analyze"},
    {"UninstallTwoFolders", {"uninstall", "a", "b"}, "uninstall takes one folder at most: b"},
    {"AnalyzeNoFile", {"analyze"}, "analyze needs the file"},
    {"AnalyzeTwoFiles", {"analyze", "a.wav", "b.wav"}, "too many files for analyze: b.wav"},
    {"AnalyzeCompareItself", {"analyze", "a.wav", "--compare", "a.wav"}, "needs another file"},
    {"AnalyzeEmptyScale", {"analyze", "a.wav", "--scale="}, "needs a scale name"},
    {"AnalyzeWithPreset", {"analyze", "a.wav", "--preset", "1"}, "applies only to process and snapshot"},
    {"ProcessWithJson", {"process", "a.wav", "b.wav", "--json"}, "applies only to analyze"},
    {"OutDirWithoutInputs", {"process", "--out-dir", "out"}, "needs at least one input"},
    {"OutDirWithPlot", {"process", "a.wav", "--out-dir", "out", "--plot", "p.png"}, "--plot takes one input"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineRefuses, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadArguments>& entry)
                         { return std::string(entry.param.name); });

TEST(CommandLine, PluginSearchOrder)
{
    Options o;
    std::string error;
    o.plugin = "/nonexistent/Zindra.so";
    EXPECT_EQ(ZindraTool::findPlugin(o, error), "");
    EXPECT_NE(error.find("/nonexistent/Zindra.so not found"), std::string::npos);

    // An empty plugin counts as no --plugin at all, so the search moves on to the environment.
    o.plugin = "";
    setenv("ZINDRA_PLUGIN", "/nonexistent/env.so", 1);
    EXPECT_EQ(ZindraTool::findPlugin(o, error), "");
    // The message names the variable, so a user can tell a stale setting from a mistyped option.
    EXPECT_NE(error.find("from ZINDRA_PLUGIN"), std::string::npos);

    setenv("ZINDRA_PLUGIN", "/etc/hostname", 1); // any readable file stands in
    EXPECT_EQ(ZindraTool::findPlugin(o, error), "/etc/hostname");
    o.plugin = "/etc/passwd"; // the option wins over the environment
    EXPECT_EQ(ZindraTool::findPlugin(o, error), "/etc/passwd");
    // Later tests in this process would otherwise inherit the path. The EXPECT checks above do not
    // return early, so this is reached even when one fails.
    unsetenv("ZINDRA_PLUGIN");
}

// Without --plugin: the format's module at the first place that has it, or one line that
// says where the command looked and how else to run.
TEST(CommandLine, ModuleOfEachFormat)
{
    // The shell that starts the tests may have the variable set, and that would change which
    // module is found.
    unsetenv("ZINDRA_PLUGIN");
    Options o;
    std::string error;
    ZindraTool::PluginModule module;
    const std::vector<std::string> none = {"/nonexistent/a/Zindra.clap",
                                           "/nonexistent/b/Zindra.clap"};
    EXPECT_FALSE(ZindraTool::findPluginModule(o, none, module, error));
    // Compared in full: the places appear in the order they were passed, and with an empty format
    // the message is about the CLAP module.
    EXPECT_EQ(error, "Zindra.clap not found (looked for /nonexistent/a/Zindra.clap, "
                     "/nonexistent/b/Zindra.clap); build it (target ZindraClap), use --format vst "
                     "for Zindra.so, or --plugin PATH or ZINDRA_PLUGIN");
    o.format = "VST";
    EXPECT_FALSE(ZindraTool::findPluginModule(o, {"/nonexistent/Zindra.so"}, module, error));
    EXPECT_EQ(error, "Zindra.so not found (looked for /nonexistent/Zindra.so); use --plugin PATH "
                     "or set ZINDRA_PLUGIN");
    o.format = "vst2";
    // The listed file exists, so only the format name can cause this refusal.
    EXPECT_FALSE(ZindraTool::findPluginModule(o, {"/etc/hostname"}, module, error));
    EXPECT_EQ(error, "unknown plug-in format 'vst2' (clap or vst)");

    o.format = "";
    ASSERT_TRUE(ZindraTool::findPluginModule(o, {"/nonexistent/Zindra.clap", "/etc/hostname"},
                                             module, error));
    EXPECT_EQ(module.path, "/etc/hostname");
    // The file is no CLAP module, yet Clap is reported: at a searched place the format comes from
    // the request, not from the file's contents.
    EXPECT_EQ(module.format, ZindraTool::PluginFormat::Clap);
    o.format = "vst";
    ASSERT_TRUE(ZindraTool::findPluginModule(o, {"/etc/hostname"}, module, error));
    EXPECT_EQ(module.format, ZindraTool::PluginFormat::Vst);
    // A file named by the user that is no CLAP module is hosted as VST 2.4 (whose host then
    // says what is wrong with it), unless --format says otherwise.
    o.plugin = "/etc/hostname";
    o.format = "";
    // No path in the list exists, so success shows that the named file is taken without searching.
    ASSERT_TRUE(ZindraTool::findPluginModule(o, none, module, error));
    EXPECT_EQ(module.format, ZindraTool::PluginFormat::Vst);
    o.format = "clap";
    ASSERT_TRUE(ZindraTool::findPluginModule(o, none, module, error));
    EXPECT_EQ(module.format, ZindraTool::PluginFormat::Clap);
}

} // namespace
