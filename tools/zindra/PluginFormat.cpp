/*
 * Turns the command's options into a loaded plug-in host. The format is settled first, since it
 * decides which file names are searched for; then a module named by the user wins over the
 * candidate list, and the path and format found choose the host class. No state is kept between
 * calls, so each one reads the options and the environment afresh. Failures come back as a false,
 * empty or null result with the reason in `error`.
 */
#include "tools/zindra/PluginFormat.h"

#include "tools/zindra/ClapPluginHost.h"
#include "tools/zindra/ModuleSearch.h"
#include "tools/zindra/VstPluginHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <strings.h>

namespace ZindraTool
{

namespace
{

bool fileExists(const std::string& path)
{
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

ModuleSearch::Format searchFormat(PluginFormat format)
{
    return format == PluginFormat::Clap ? ModuleSearch::Format::Clap : ModuleSearch::Format::Vst;
}

} // namespace

bool parsePluginFormat(const std::string& name, PluginFormat& format, std::string& error)
{
    // `format` is written only on a match, so a caller's default survives an unknown name.
    if (strcasecmp(name.c_str(), "clap") == 0)
        format = PluginFormat::Clap;
    else if (strcasecmp(name.c_str(), "vst") == 0)
        format = PluginFormat::Vst;
    else
    {
        error = "unknown plug-in format '" + name + "' (clap or vst)";
        return false;
    }
    return true;
}

const char* moduleFileName(PluginFormat format)
{
    return ModuleSearch::fileName(searchFormat(format));
}

PluginFormat formatOfModule(const std::string& path)
{
    // Loading runs the module's initialisers; RTLD_LOCAL keeps its symbols from resolving those of
    // modules loaded later.
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) return PluginFormat::Vst;
    // Reduced to a bool before dlclose, because the symbol's address may be invalid afterwards.
    const bool clap = dlsym(module, "clap_entry") != nullptr;
    dlclose(module);
    return clap ? PluginFormat::Clap : PluginFormat::Vst;
}

bool findPluginModule(const Options& options, PluginModule& module, std::string& error)
{
    PluginFormat format = PluginFormat::Clap;
    // Parsed here to pick the candidates; the overload parses the same option again for the
    // module's format.
    if (!options.format.empty() && !parsePluginFormat(options.format, format, error)) return false;
    return findPluginModule(options, ModuleSearch::candidates(searchFormat(format)), module, error);
}

bool findPluginModule(const Options& options, const std::vector<std::string>& candidates,
                      PluginModule& module, std::string& error)
{
    PluginFormat format = PluginFormat::Clap;
    const bool formatGiven = !options.format.empty();
    if (formatGiven && !parsePluginFormat(options.format, format, error)) return false;
    // A module named by the user: in the format asked for, else in its own.
    std::string named = options.plugin;
    std::string from;
    // An empty ZINDRA_PLUGIN counts as unset: `named` stays empty and the candidates are tried.
    if (named.empty())
        if (const char* fromEnvironment = std::getenv("ZINDRA_PLUGIN"))
        {
            named = fromEnvironment;
            from = " (from ZINDRA_PLUGIN)";
        }
    if (!named.empty())
    {
        // A named module that can't be read ends the search, so a mistyped path never falls back
        // to another plug-in.
        if (!fileExists(named))
        {
            error = "plug-in " + named + from + " not found";
            return false;
        }
        module.path = named;
        // With --format given, the module is not opened here to probe it.
        module.format = formatGiven ? format : formatOfModule(named);
        return true;
    }
    for (const std::string& path : candidates)
        if (fileExists(path))
        {
            module.path = path;
            module.format = format;
            return true;
        }
    error = std::string(moduleFileName(format)) + " not found";
    // Candidates a and b give " (looked for a, b)"; an empty list gets no parentheses at all.
    for (size_t i = 0; i < candidates.size(); ++i)
        error += (i == 0 ? " (looked for " : ", ") + candidates[i];
    error += candidates.empty() ? "" : ")";
    error += format == PluginFormat::Clap
                 ? "; build it (target ZindraClap), use --format vst for Zindra.so, or "
                   "--plugin PATH or ZINDRA_PLUGIN"
                 : "; use --plugin PATH or set ZINDRA_PLUGIN";
    return false;
}

std::string findPlugin(const Options& options, std::string& error)
{
    PluginModule module;
    return findPluginModule(options, module, error) ? module.path : "";
}

std::unique_ptr<PluginHost> openPlugin(const Options& options, double sampleRate, int blockSize,
                                       std::string& path, std::string& error)
{
    PluginModule module;
    if (!findPluginModule(options, module, error)) return nullptr;
    // Set before loading, so the caller has the path even when load() fails and the host is
    // destroyed.
    path = module.path;
    std::unique_ptr<PluginHost> host;
    if (module.format == PluginFormat::Clap)
        host = std::make_unique<ClapPluginHost>();
    else
        host = std::make_unique<VstPluginHost>();
    if (!host->load(module.path, sampleRate, blockSize, error)) return nullptr;
    return host;
}

} // namespace ZindraTool
