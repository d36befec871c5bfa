#include "tools/zindra/CommandLine.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ZindraTool
{

namespace
{

// Block sizes hosts use run from a handful of samples to a few thousand.
constexpr long kMaxBlock = 65536;
constexpr double kMinRate = 1000.0;
constexpr double kMaxRate = 768000.0;

bool parseInt(const std::string& text, long& out)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

bool parseDouble(const std::string& text, double& out)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == 0 && std::isfinite(out);
}

bool fileExists(const std::string& path)
{
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

} // namespace

const char* usageText()
{
    return "usage:\n"
           "  zindra process IN.wav OUT.wav [options]\n"
           "      --preset N|NAME   start from program N (0-based) or the program so named\n"
           "      --set ID=VALUE    set a parameter by its name; VALUE in display units\n"
           "                        (\"CorThrsh=50\", \"Note03=off\"), or 0...1 when the\n"
           "                        plug-in takes no text; may be repeated\n"
           "      --midi FILE.mid   play a Standard MIDI File (format 0 or 1) along\n"
           "      --block N         frames per processing block (default 512)\n"
           "      --rate HZ         process at this sample rate (the input is converted)\n"
           "      --compensate      remove the plug-in's latency from the output\n"
           "      --plot OUT.png    draw detected and corrected pitch over time\n"
           "  zindra info [--rate HZ]\n"
           "      parameters, programs, latency and capabilities of the plug-in\n"
           "  common: --plugin PATH (or $ZINDRA_PLUGIN) picks the plug-in module\n";
}

bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error)
{
    options = Options{};
    if (argc < 2)
    {
        error = "no command given (try: zindra help)";
        return false;
    }
    const std::string command = argv[1];
    if (command == "help" || command == "--help" || command == "-h")
    {
        options.command = Options::Command::Help;
        return true;
    }
    if (command == "process")
        options.command = Options::Command::Process;
    else if (command == "info")
        options.command = Options::Command::Info;
    else
    {
        error = "unknown command '" + command + "' (commands: process, info, help)";
        return false;
    }
    const bool processing = options.command == Options::Command::Process;

    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0)
        {
            files.push_back(arg);
            continue;
        }
        // "--name value" or "--name=value".
        std::string value;
        bool inlineValue = false;
        const size_t equals = arg.find('=');
        if (equals != std::string::npos)
        {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            inlineValue = true;
        }
        const auto takeValue = [&]() -> bool
        {
            if (inlineValue) return true;
            if (i + 1 >= argc)
            {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        const auto processOnly = [&]() -> bool
        {
            if (!processing) error = "option " + arg + " applies only to process";
            return processing;
        };

        if (arg == "--compensate")
        {
            if (!processOnly()) return false;
            if (inlineValue)
            {
                error = "option --compensate takes no value";
                return false;
            }
            options.compensate = true;
        }
        else if (arg == "--plugin")
        {
            if (!takeValue()) return false;
            options.plugin = value;
        }
        else if (arg == "--rate")
        {
            if (!takeValue()) return false;
            if (!parseDouble(value, options.rate) || options.rate < kMinRate ||
                options.rate > kMaxRate)
            {
                error = "bad sample rate '" + value + "' (1000 to 768000 Hz)";
                return false;
            }
        }
        else if (arg == "--block" || arg == "--preset" || arg == "--set" || arg == "--midi" ||
                 arg == "--plot")
        {
            if (!processOnly() || !takeValue()) return false;
            if (arg == "--block")
            {
                long block = 0;
                if (!parseInt(value, block) || block < 1 || block > kMaxBlock)
                {
                    error = "bad block size '" + value + "' (1 to 65536 frames)";
                    return false;
                }
                options.block = static_cast<int>(block);
            }
            else if (arg == "--preset")
            {
                if (value.empty())
                {
                    error = "option --preset needs a program number or name";
                    return false;
                }
                options.preset = value;
            }
            else if (arg == "--set")
            {
                const size_t split = value.find('=');
                if (split == 0 || split == std::string::npos || split + 1 == value.size())
                {
                    error = "bad --set '" + value + "' (use ID=VALUE)";
                    return false;
                }
                options.sets.emplace_back(value.substr(0, split), value.substr(split + 1));
            }
            else if (arg == "--midi")
                options.midi = value;
            else
                options.plot = value;
            if (value.empty())
            {
                error = "option " + arg + " needs a file name";
                return false;
            }
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }

    if (processing)
    {
        if (files.size() != 2)
        {
            error = files.size() < 2 ? "process needs an input and an output file"
                                     : "too many files for process: " + files[2];
            return false;
        }
        options.input = files[0];
        options.output = files[1];
        if (options.input == options.output)
        {
            error = "the output file must differ from the input file";
            return false;
        }
    }
    else if (!files.empty())
    {
        error = "info takes no file: " + files[0];
        return false;
    }
    return true;
}

std::string findPlugin(const Options& options, std::string& error)
{
    if (!options.plugin.empty())
    {
        if (fileExists(options.plugin)) return options.plugin;
        error = "plug-in " + options.plugin + " not found";
        return "";
    }
    if (const char* fromEnvironment = std::getenv("ZINDRA_PLUGIN"))
    {
        if (fileExists(fromEnvironment)) return fromEnvironment;
        error = std::string("plug-in ") + fromEnvironment + " (from ZINDRA_PLUGIN) not found";
        return "";
    }
    std::vector<std::string> tried;
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0)
    {
        std::string folder(self, static_cast<size_t>(length));
        folder = folder.substr(0, folder.find_last_of('/') + 1);
        tried.push_back(folder + "Zindra.so");
    }
#ifdef ZINDRA_BUILD_PLUGIN
    tried.push_back(ZINDRA_BUILD_PLUGIN);
#endif
    for (const std::string& path : tried)
        if (fileExists(path)) return path;
    error = "Zindra.so not found";
    for (size_t i = 0; i < tried.size(); ++i)
        error += (i == 0 ? " (looked for " : ", ") + tried[i];
    error += tried.empty() ? "" : ")";
    error += "; use --plugin PATH or set ZINDRA_PLUGIN";
    return "";
}

} // namespace ZindraTool
