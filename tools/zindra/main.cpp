// zindra: the command-line host of the Zindra plug-in.
#include "tools/zindra/CommandLine.h"
#include "tools/zindra/Commands.h"
#include "tools/zindra/InterruptCleanup.h"
#include "tools/zindra/PitchPlot.h"

#include <cstdio>

// Turns the arguments into one Options record, runs the single command it names and hands that
// command's result back as the exit status. A command line that fails to parse ends with status 2
// before the interrupt cleanup is installed or a command starts.
int main(int argc, char** argv)
{
    using namespace ZindraTool;
    Options options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error))
    {
        std::fprintf(stderr, "zindra: error: %s\n", error.c_str());
        return 2;
    }
    // Ctrl-C, a terminal that closes and a kill leave no temporary file behind.
    InterruptCleanup::install();
    switch (options.command)
    {
    case Options::Command::Process:
    {
        if (!options.outDir.empty()) return runProcessMany(options);
        // The status is held in a local so that the font caches can be released after the run and
        // before returning.
        const int status = runProcess(options);
        PitchPlot::releaseFontCaches();
        return status;
    }
    case Options::Command::Analyze:
    {
        const int status = runAnalyze(options, stdout);
        PitchPlot::releaseFontCaches();
        return status;
    }
    case Options::Command::Info:
        return runInfo(options, stdout);
    case Options::Command::Snapshot:
    {
        const int status = runSnapshot(options);
        PitchPlot::releaseFontCaches();
        return status;
    }
    case Options::Command::Install:
        return runInstall(options);
    case Options::Command::Uninstall:
        return runUninstall(options);
    case Options::Command::Help:
        break;
    }
    // Help is the case that breaks out of the switch, so requested usage text goes to stdout with
    // status 0, while parse errors go to stderr.
    std::fputs(usageText(options.helpTopic).c_str(), stdout);
    return 0;
}
