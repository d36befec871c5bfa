/*
 * Turns the argument vector into a filled Options and builds the usage text, both driven by tables
 * of commands, help blocks and option rules. Parsing settles the command first, then looks for a
 * help request, then walks the remaining arguments: plain names are collected as files, and an
 * option is checked against its rule before its value is stored. The files are interpreted last,
 * because their meaning depends on the command and on options that may follow them. A failure is a
 * false return with a message in the error string, and the options may then be partly filled.
 */
#include "tools/zindra/CommandLine.h"

#include "core/ZindraParameters.h"
#include "engine/SupportedRates.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace ZindraTool
{

namespace
{

// Block sizes hosts use run from a handful of samples to a few thousand.
constexpr long kMaxBlock = 65536;
// Both limits are themselves accepted. The help for --rate and the error text in takeOption write
// the numbers out, so a change of the limits has to be carried into those strings by hand.
constexpr double kMinRate = Kovra::SupportedRates::kMin;
constexpr double kMaxRate = Kovra::SupportedRates::kMax;
// More pages than any editor has; the editor itself tells how many it has.
constexpr long kMaxPage = 1000;

// Accepts a whole decimal number with nothing after it: "12" passes, "12x" fails because end stops
// at the x. Leading blanks and a sign are accepted, as strtol does, so callers check the range
// themselves. out may be written even when the result is false.
bool parseInt(const std::string& text, long& out)
{
    // On an empty string strtol converts nothing and leaves end on the terminator, which the test
    // below would take for a valid 0.
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

// The same contract as parseInt for a floating-point number. The decimal point strtod expects is
// that of the current C locale.
bool parseDouble(const std::string& text, double& out)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan". The finite test matters to the callers' range checks: a
    // NaN compares false with both limits and would slip through them.
    return errno == 0 && *end == 0 && std::isfinite(out);
}

} // namespace

namespace
{

using Command = Options::Command;

struct CommandName
{
    const char* name;
    Command command;
};

// Command words are matched exactly and by value, so the order of rows is free. Help has no row;
// parseCommandLine handles its spellings itself. The command lists in the two error messages there
// are written by hand and need the name of any row added here.
constexpr CommandName kCommands[] = {
    {"process", Command::Process},     {"info", Command::Info},
    {"snapshot", Command::Snapshot},   {"install", Command::Install},
    {"uninstall", Command::Uninstall}, {"analyze", Command::Analyze},
};

// Each command's part of the help, in the order the full help shows them.
struct Usage
{
    Command command;
    const char* text;
};

const Usage kUsage[] = {
    {Command::Process,
     "  zindra process IN.wav OUT.wav [options]\n"
     "      --preset N|NAME   start from program N (0-based) or the program so named\n"
     "      --set ID=VALUE    set a parameter by its name; VALUE in display units\n"
     "                        (\"CorThrsh=50\", \"Note03=off\"), or 0...1 when the\n"
     "                        plug-in takes no text; may be repeated; a value outside\n"
     "                        the parameter's range is an error\n"
     "      --scale SCALE     set the twelve note switches to a key and scale, such\n"
     "                        as \"D minor\" or D:dorian (before any --set)\n"
     "      --midi FILE.mid   play a Standard MIDI File (format 0 or 1) along\n"
     "      --block N         frames per processing block (default 512)\n"
     "      --rate HZ         process at this sample rate, 8000 to 768000 Hz (the input\n"
     "                        is converted)\n"
     "      --channel N       take channel N (1 = the first) of an input with more\n"
     "                        channels; the output is mono\n"
     "      --detection MODE  the tracker: classic (the VST module's), precise or live\n"
     "      --compensate      remove the plug-in's latency from the output\n"
     "      --plot OUT.png    draw detected and corrected pitch over time\n"
     "      --type TYPE       the output's type when its name has no known extension\n"
     "                        (wav, flac, aiff, ogg, opus, mp3); needed for OUT \"-\"\n"
     "      --quality Q       0 (smallest) to 10 (best) for ogg, opus and mp3 output\n"
     "      IN or OUT \"-\" reads standard input or writes standard output (OUT with --type)\n"
     "  zindra process IN.wav... --out-dir DIR [options]\n"
     "      each input into DIR under its own name, on all cores; the same options\n"
     "      except --plot\n"},
    {Command::Analyze,
     "  zindra analyze IN.wav [--scale NAME] [--csv OUT.csv] [--plot OUT.png] [--json]\n"
     "                 [--compare CORRECTED.wav] [--channel N] [--format clap|vst]\n"
     "      an intonation report, no correction: the notes sung, how far each is from\n"
     "      the nearest note (of the scale NAME, e.g. \"D minor\"; default every note),\n"
     "      drift, vibrato and tendencies; --compare measures the same notes in the\n"
     "      corrected take, aligned by the plug-in's latency\n"},
    {Command::Info, "  zindra info [--format clap|vst] [--rate HZ]\n"
                    "      parameters, programs, latency and capabilities of the plug-in, and the\n"
                    "      scale the note switches form\n"},
    {Command::Snapshot,
     "  zindra snapshot OUT.png [--page N] [--preset N|NAME] [--scale SCALE]\n"
     "                  [--set ID=VALUE]... [--detection MODE] [--input IN.wav]\n"
     "                  [--block N] [--menu]\n"
     "      the editor drawn into a PNG (the only type it writes), without a window;\n"
     "      with --input after the file went through the effect, so the pitch graph\n"
     "      shows it; with --menu with the key and scale menu open\n"},
    {Command::Install,
     "  zindra install [DIR]\n"
     "      install all three formats, each reported on its own line:\n"
     "        VST 2.4  Zindra.so into DIR, else the first folder of $LXVST_PATH, else ~/.vst\n"
     "        LV2      Zindra.lv2 into the first folder of $LV2_PATH, else ~/.lv2\n"
     "        CLAP     Zindra.clap into the first folder of $CLAP_PATH, else ~/.clap\n"
     "      a file of the same name that is not Zindra's is never replaced\n"},
    {Command::Uninstall,
     "  zindra uninstall [DIR]\n"
     "      remove Zindra.so from that folder, and Zindra.lv2 and Zindra.clap from\n"
     "      theirs\n"},
};

constexpr const char* kCommon =
    "  common: --format clap|vst hosts Zindra.clap (the default) or Zindra.so for\n"
    "          process, info, snapshot and analyze --compare: the module beside\n"
    "          zindra, in $CLAP_PATH (or $LXVST_PATH, $VST_PATH), ~/.clap (~/.vst), or\n"
    "          <prefix>/lib/clap (lib/vst); --plugin PATH (or $ZINDRA_PLUGIN) picks the\n"
    "          module itself, hosted in its own format, for those and install\n"
    "  zindra COMMAND --help (or -h, or zindra help COMMAND): that command's usage\n";

} // namespace

std::string usageText()
{
    return usageText(Options::Command::Help);
}

std::string usageText(Options::Command command)
{
    std::string text = "usage:\n";
    // Help stands for all the blocks rather than one of its own, so the first test lets every
    // block through. With Install only the install block is added, and the common part follows in
    // either case.
    for (const Usage& usage : kUsage)
        if (command == Options::Command::Help || usage.command == command) text += usage.text;
    return text + kCommon;
}

namespace
{

const char* nameOf(Command command)
{
    for (const CommandName& entry : kCommands)
        if (entry.command == command) return entry.name;
    // Reached only for a command without a row in kCommands, which is Help.
    return "help";
}

// Each option, whether it takes a value, and the commands it applies to.
struct OptionRule
{
    const char* name;
    bool takesValue;
    std::vector<Command> commands;
};

// A new option needs a row here and a branch in takeOption. With the row alone its value would
// fall through to the file names at the end of takeOption and land in options.input.
const std::vector<OptionRule>& optionRules()
{
    // Built on the first call and kept until the program ends, so the pointer parseCommandLine
    // takes to a rule stays valid. Names are compared whole, so the order of rows does not matter.
    static const std::vector<OptionRule> kRules = {
        {"--compensate", false, {Command::Process}},
        {"--channel", true, {Command::Process, Command::Analyze, Command::Snapshot}},
        {"--quality", true, {Command::Process}},
        {"--type", true, {Command::Process}},
        {"--plugin", true, {Command::Process, Command::Info, Command::Install, Command::Analyze}},
        {"--format", true, {Command::Process, Command::Info, Command::Snapshot, Command::Analyze}},
        {"--detection", true, {Command::Process, Command::Snapshot}},
        {"--rate", true, {Command::Process, Command::Info}},
        {"--block", true, {Command::Process, Command::Snapshot}},
        {"--preset", true, {Command::Process, Command::Snapshot}},
        {"--set", true, {Command::Process, Command::Snapshot}},
        {"--scale", true, {Command::Process, Command::Snapshot, Command::Analyze}},
        {"--menu", false, {Command::Snapshot}},
        {"--midi", true, {Command::Process}},
        {"--plot", true, {Command::Process, Command::Analyze}},
        {"--out-dir", true, {Command::Process}},
        {"--csv", true, {Command::Analyze}},
        {"--compare", true, {Command::Analyze}},
        {"--json", false, {Command::Analyze}},
        {"--input", true, {Command::Snapshot}},
        {"--page", true, {Command::Snapshot}},
    };
    return kRules;
}

// "process", "process and snapshot", "process, info and install".
std::string commandList(const std::vector<Command>& commands)
{
    std::string list;
    for (size_t i = 0; i < commands.size(); ++i)
    {
        // The separator goes before each name but the first, and the last one gets "and": the
        // three commands of --channel read "process, analyze and snapshot".
        if (i > 0) list += i + 1 == commands.size() ? " and " : ", ";
        list += nameOf(commands[i]);
    }
    return list;
}

// Stores one option's value; false with a reason.
bool takeOption(const std::string& name, const std::string& value, Options& options,
                std::string& error)
{
    // The caller has already checked that the option exists, fits the command and has a value if
    // it takes one; for a flag the value is empty and ignored. A repeated option replaces the
    // earlier value, except --set, which accumulates.
    if (name == "--compensate")
        options.compensate = true;
    else if (name == "--json")
        options.json = true;
    else if (name == "--menu")
        options.menu = true;
    else if (name == "--scale")
    {
        if (value.empty())
        {
            error = "option --scale needs a scale name (\"D minor\")";
            return false;
        }
        options.scale = value;
    }
    else if (name == "--plugin")
        options.plugin = value;
    else if (name == "--format")
        options.format = value; // the command says whether it names a format it has
    else if (name == "--detection")
    {
        // The choices are Detection's own names, in any case.
        const Kovra::ZindraParamInfo& row = Kovra::kZindraParams[Kovra::ZindraControl::kDetection];
        std::string names, chosen;
        // mMax is the index of the last choice, not their number, hence the inclusive end. One
        // pass both looks for the match and gathers the names for the error message.
        for (int c = 0; c <= int(row.mMax); ++c)
        {
            if (strcasecmp(value.c_str(), row.mChoices[c]) == 0) chosen = row.mChoices[c];
            std::string lower = row.mChoices[c];
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // Three choices A, B and C come out as "a, b or c": nothing before the first, "or"
            // before the last, a comma otherwise.
            names += (c == 0 ? "" : c == int(row.mMax) ? " or " : ", ") + lower;
        }
        // chosen is filled only by a match, so still being empty means the value names no choice.
        if (chosen.empty())
        {
            error = "bad detection '" + value + "' (" + names + ")";
            return false;
        }
        // Stores the table's own spelling rather than what was typed, so later code can compare it
        // without regard to case.
        options.detection = chosen;
    }
    else if (name == "--rate")
    {
        // The number is parsed straight into the options, so a rejected rate stays there; the
        // false return tells the caller not to use them.
        if (!parseDouble(value, options.rate) || options.rate < kMinRate || options.rate > kMaxRate)
        {
            error = "bad sample rate '" + value + "' (8000 to 768000 Hz)";
            return false;
        }
    }
    else if (name == "--channel")
    {
        // Parsed as a long and narrowed only after the range check, so the cast to int below
        // cannot change the value. --block and --page work the same way.
        long channel = 0;
        if (!parseInt(value, channel) || channel < 1 || channel > 1024)
        {
            error = "bad channel '" + value + "' (a channel number from 1)";
            return false;
        }
        options.channel = static_cast<int>(channel);
    }
    else if (name == "--quality")
    {
        if (!parseDouble(value, options.quality) || options.quality < 0 || options.quality > 10)
        {
            error = "bad quality '" + value + "' (0 to 10)";
            return false;
        }
    }
    else if (name == "--type")
    {
        if (value.empty())
        {
            error = "option --type needs a type (wav, flac, aiff, ogg, opus, mp3)";
            return false;
        }
        options.type = value;
    }
    else if (name == "--block")
    {
        long block = 0;
        if (!parseInt(value, block) || block < 1 || block > kMaxBlock)
        {
            error = "bad block size '" + value + "' (1 to 65536 frames)";
            return false;
        }
        options.block = static_cast<int>(block);
    }
    else if (name == "--page")
    {
        long page = 0;
        if (!parseInt(value, page) || page < 1 || page > kMaxPage)
        {
            error = "bad page '" + value + "' (a page number from 1)";
            return false;
        }
        options.page = static_cast<int>(page);
    }
    else if (name == "--preset")
    {
        if (value.empty())
        {
            error = "option --preset needs a program number or name";
            return false;
        }
        options.preset = value;
    }
    else if (name == "--set")
    {
        // The first equals sign separates name from value, so the value may contain more of them:
        // "A=b=c" gives "A" and "b=c". An empty name ("=50"), an empty value ("A=") and a missing
        // sign are all refused.
        const size_t split = value.find('=');
        if (split == 0 || split == std::string::npos || split + 1 == value.size())
        {
            error = "bad --set '" + value + "' (use ID=VALUE)";
            return false;
        }
        // Pairs are kept in the order given, duplicates included. Whether the name and value mean
        // anything to the plug-in is not checked here.
        options.sets.emplace_back(value.substr(0, split), value.substr(split + 1));
    }
    else // the options that name a file
    {
        // An empty name has to be refused here because "--plot=" passes the caller's check for a
        // value, and takeFiles reads an empty outDir as the option not being given.
        if (value.empty())
        {
            error = "option " + name + " needs a file name";
            return false;
        }
        (name == "--midi"      ? options.midi
         : name == "--plot"    ? options.plot
         : name == "--csv"     ? options.csv
         : name == "--compare" ? options.compare
         : name == "--out-dir" ? options.outDir
                               : options.input) = value;
    }
    return true;
}

// The files and folders after the command, by what the command takes.
bool takeFiles(const std::vector<std::string>& files, Options& options, std::string& error)
{
    switch (options.command)
    {
    case Command::Process:
        // With --out-dir every file is an input, so "a.wav b.wav" means two inputs here, whereas
        // without it the second would be the output.
        if (!options.outDir.empty())
        {
            if (files.empty())
            {
                error = "process --out-dir needs at least one input file";
                return false;
            }
            // One plot name cannot serve a list of inputs, so the pair is refused even when only
            // one input is given.
            if (!options.plot.empty())
            {
                error = "option --plot takes one input: use it without --out-dir";
                return false;
            }
            options.inputs = files;
            return true;
        }
        // Exactly two names, input first. With three or more the message quotes the third, the
        // first one that has no place.
        if (files.size() != 2)
        {
            error = files.size() < 2 ? "process needs an input and an output file"
                                     : "too many files for process: " + files[2];
            return false;
        }
        options.input = files[0];
        options.output = files[1];
        break;
    case Command::Snapshot:
        if (files.size() != 1)
        {
            error = files.empty() ? "snapshot needs the output file (OUT.png)"
                                  : "too many files for snapshot: " + files[1];
            return false;
        }
        options.output = files[0];
        // Goes on to the comparison after the switch, since --input may have set options.input to
        // the very file the picture would be written to.
        break;
    case Command::Analyze:
        if (files.size() != 1)
        {
            error = files.empty() ? "analyze needs the file to analyse (IN.wav)"
                                  : "too many files for analyze: " + files[1];
            return false;
        }
        options.input = files[0];
        // Comparing a take with itself would show no correction at all. When --compare is absent,
        // compare is empty and does not equal a real file name.
        if (options.input == options.compare)
        {
            error = "--compare needs another file than the one analysed";
            return false;
        }
        return true;
    case Command::Install:
    case Command::Uninstall:
        if (files.size() > 1)
        {
            error = std::string(nameOf(options.command)) + " takes one folder at most: " + files[1];
            return false;
        }
        // Without an argument the folder keeps its default, which leaves the choice of folder to
        // the command.
        if (!files.empty()) options.folder = files[0];
        return true;
    case Command::Info:
    case Command::Help:
        if (!files.empty())
        {
            error = "info takes no file: " + files[0];
            return false;
        }
        return true;
    }
    // Only process with two files and snapshot get here; the other cases have returned. The names
    // are compared as typed. "-" is exempt because it means standard input on one side and
    // standard output on the other, so "process - -" is valid.
    if (options.input == options.output && options.input != "-")
    {
        error = "the output file must differ from the input file";
        return false;
    }
    return true;
}

} // namespace

bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error)
{
    // Starts from the defaults, so nothing from an earlier parse into the same object survives.
    options = Options{};
    if (argc < 2)
    {
        error = "no command given (try: zindra help)";
        return false;
    }
    const std::string command = argv[1];
    // Help is settled before the command table is searched. A word after it must be a command name
    // and becomes the topic; anything further is ignored.
    if (command == "help" || command == "--help" || command == "-h")
    {
        options.command = Command::Help;
        if (argc > 2)
        {
            bool known = false;
            for (const CommandName& entry : kCommands)
                if (argv[2] == std::string(entry.name))
                {
                    options.helpTopic = entry.command;
                    known = true;
                }
            if (!known)
            {
                error = "no help on '" + std::string(argv[2]) +
                        "' (commands: process, analyze, info, snapshot, install, uninstall)";
                return false;
            }
        }
        return true;
    }
    bool known = false;
    for (const CommandName& entry : kCommands)
        if (command == entry.name)
        {
            options.command = entry.command;
            known = true;
        }
    if (!known)
    {
        error = "unknown command '" + command +
                "' (commands: process, analyze, info, snapshot, install, uninstall, help)";
        return false;
    }

    // COMMAND --help or -h anywhere: that command's usage, whatever else is given.
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h")
        {
            // The command asked about moves to helpTopic before command is overwritten; in the
            // other order the topic would be lost. This scan runs before any option is checked, so
            // help is given even when other arguments are wrong, and also when "-h" stands where
            // an option's value would.
            options.helpTopic = options.command;
            options.command = Command::Help;
            return true;
        }

    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i)
    {
        std::string arg = argv[i];
        // A lone "-" is too short for this test and goes on to be a file, meaning standard input
        // or output. A single dash with anything after it is refused, so a file named "-x.wav" has
        // to be written "./-x.wav".
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-')
        {
            error = "unknown option " + arg + " (options begin with --; try zindra " + command +
                    " --help)";
            return false;
        }
        // Whatever does not begin with two dashes is a file, the lone "-" and an empty argument
        // included. Files and options may be mixed freely, since the files are only looked at
        // after the loop.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0)
        {
            files.push_back(arg);
            continue;
        }
        // "--name value" or "--name=value".
        std::string value;
        // Remembers that an equals sign was there, because "--plot=" has an empty value and could
        // not otherwise be told from "--plot" with its value in the next argument.
        bool inlineValue = false;
        const size_t equals = arg.find('=');
        // Splits at the first equals sign only, so "--set=CorThrsh=50" becomes the option "--set"
        // with the value "CorThrsh=50".
        if (equals != std::string::npos)
        {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            inlineValue = true;
        }
        const OptionRule* rule = nullptr;
        for (const OptionRule& candidate : optionRules())
            if (arg == candidate.name) rule = &candidate;
        if (rule == nullptr)
        {
            error = "unknown option " + arg;
            return false;
        }
        // Done before the value is looked at, so a misplaced option is reported as such and not as
        // having a bad or missing value.
        if (std::find(rule->commands.begin(), rule->commands.end(), options.command) ==
            rule->commands.end())
        {
            error = "option " + arg + " applies only to " + commandList(rule->commands);
            return false;
        }
        if (!rule->takesValue && inlineValue)
        {
            error = "option " + arg + " takes no value";
            return false;
        }
        if (rule->takesValue && !inlineValue)
        {
            if (i + 1 >= argc)
            {
                error = "option " + arg + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, which lets "--input -" work.
            // Advancing i keeps the loop from reading the value again as a file or an option.
            value = argv[++i];
        }
        if (!takeOption(arg, value, options, error)) return false;
        // passOn rebuilds the accepted options in their order, with name and value as separate
        // arguments: "--block=256" becomes "--block", "256". --out-dir is left out, so the list
        // describes the processing of an input without the folder it goes to.
        if (arg != "--out-dir")
        {
            options.passOn.push_back(arg);
            if (rule->takesValue) options.passOn.push_back(value);
        }
    }
    // Has to follow the loop: takeFiles reads outDir, plot, compare and input, which an option
    // after the last file may still set.
    return takeFiles(files, options, error);
}

} // namespace ZindraTool
