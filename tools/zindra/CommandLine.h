// The zindra command line: which command, its files and its options, checked for form
// (values that must be numbers are numbers, options that need a value have one). Whether
// files exist and names are known is checked by the commands themselves.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ZindraTool
{

struct Options
{
    enum class Command
    {
        Help,
        Process,
        Info,
        Snapshot,
        Analyze,
        Install,
        Uninstall,
    };

    Command command = Command::Help;
    // help: the command whose usage to print; Help = every command's.
    Command helpTopic = Command::Help;
    std::string input;     // process: IN; snapshot: --input
    std::string output;    // process: OUT; snapshot: OUT.png
    std::string folder;    // install, uninstall: DIR, or ""
    std::string plugin;    // --plugin; "" = the default search
    std::string format;    // --format as given; "" = CLAP
    std::string detection; // --detection: "Classic", "Precise", "Live"
    std::string preset;    // --preset, a number or a program name
    std::string midi;      // --midi
    std::string plot;      // --plot
    std::vector<std::pair<std::string, std::string>> sets; // --set ID=VALUE, in order
    int block = 512;                                       // --block
    double rate = 0.0;                                     // --rate; 0 = the input file's rate
    int page = 0;                                          // --page; 0 = the editor's first
    bool compensate = false;
    int channel = 0;       // --channel N (1 = the first): that channel alone; 0 = all
    double quality = -1.0; // --quality 0...10 for lossy output; -1 = the encoder's default
    std::string type;      // --type wav|flac|...: the output's type, for "-" and odd names
    // process with --out-dir: every input, each written to DIR under its own name; the
    // options to pass on to each file's run, as given.
    std::string outDir;
    std::vector<std::string> inputs;
    std::vector<std::string> passOn;
    // process, snapshot: the key and scale of the note switches; analyze: the scale the
    // notes are judged against. "" = none (every note).
    std::string scale; // --scale NAME
    // analyze: IN in `input`, and
    std::string csv;     // --csv OUT.csv
    std::string compare; // --compare CORRECTED.wav
    bool json = false;   // --json: the report as JSON on standard output
    bool menu = false;   // snapshot --menu: the scale menu drawn open
};

// False with a one-line reason in `error`.
bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error);

// The help text of every command.
std::string usageText();
// The help text of one command (of every command for Help).
std::string usageText(Options::Command command);

} // namespace ZindraTool
