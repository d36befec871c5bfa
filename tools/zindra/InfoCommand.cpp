// zindra info: what the plug-in tells a host about itself.
#include "tools/zindra/Commands.h"
#include "tools/zindra/PluginFormat.h"
#include "tools/zindra/Settings.h"

#include <string>
#include <vector>

namespace ZindraTool
{

int runInfo(const Options& options, std::FILE* out)
{
    std::string error;
    std::string path;
    const double rate = options.rate > 0 ? options.rate : 44100.0;
    const std::unique_ptr<PluginHost> plugin =
        openPlugin(options, rate, options.block, path, error);
    if (!plugin) return fail(error);
    PluginHost& host = *plugin;

    std::fprintf(out, "plug-in     %s\n", path.c_str());
    std::fprintf(out, "format      %s\n", host.formatName());
    for (const PluginHost::Fact& fact : host.facts())
        std::fprintf(out, "%-11s %s\n", fact.label.c_str(), fact.value.c_str());
    if (!host.resume(error)) return fail(error);
    std::fprintf(out, "latency     %d samples at %.0f Hz\n", host.latency(), rate);
    host.suspend();

    // Parameters with their values as the current program of a freshly
    // loaded effect has them (a factory program, not the parameters' own
    // defaults).
    const int count = host.numParams();
    const int programs = host.numPrograms();
    const int current = host.program();
    if (programs > 0)
        std::fprintf(out, "\nparameters (%d), values of program %d \"%s\"\n", count, current,
                     host.programName(current).c_str());
    else
        std::fprintf(out, "\nparameters (%d), values of a new instance\n", count);
    // The number hosts know a parameter by: the VST index, the CLAP parameter id.
    std::fprintf(out, "  %-5s %-10s %-14s %-8s %s\n", "num", "id", "value", "unit", "normalised");
    for (int i = 0; i < count; ++i)
        std::fprintf(out, "  %-5u %-10s %-14s %-8s %.4f%s\n", host.parameterNumber(i),
                     host.parameterId(i).c_str(), host.parameterDisplay(i).c_str(),
                     host.parameterLabel(i).c_str(), host.parameterNormalised(i),
                     host.takesParameterText(i) ? "" : "  (no text entry)");
    const std::string scale = currentScaleName(host);
    if (!scale.empty())
        std::fprintf(out, "\nscale       %s (what the note switches form)\n", scale.c_str());

    std::fprintf(out, "\nprograms (%d)\n", programs);
    for (int i = 0; i < programs; ++i)
        std::fprintf(out, "  %c %-3d %s\n", i == current ? '*' : ' ', i,
                     host.programName(i).c_str());

    std::fprintf(out, "\ncapabilities\n");
    for (const PluginHost::Fact& answer : host.capabilities())
        std::fprintf(out, "  %-24s %s\n", answer.label.c_str(), answer.value.c_str());
    return 0;
}

} // namespace ZindraTool
