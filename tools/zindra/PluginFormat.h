// Which plug-in module a command hosts, and the host that loads it. The CLAP module
// (Zindra.clap) unless --format vst asks for the VST 2.4 one (Zindra.so); a module named by
// --plugin or $ZINDRA_PLUGIN is hosted in the format it is written in (a CLAP module
// exports clap_entry), unless --format says which.
#pragma once

#include "tools/zindra/CommandLine.h"
#include "tools/zindra/PluginHost.h"

#include <memory>
#include <string>

namespace ZindraTool
{

enum class PluginFormat
{
    Clap,
    Vst,
};

// --format: "clap" or "vst", in any case. False with a one-line reason.
bool parsePluginFormat(const std::string& name, PluginFormat& format, std::string& error);

// "Zindra.clap", "Zindra.so".
const char* moduleFileName(PluginFormat format);

// CLAP when the module at `path` exports clap_entry; VST 2.4 otherwise (also when it does
// not load: the VST host then says why).
PluginFormat formatOfModule(const std::string& path);

struct PluginModule
{
    std::string path;
    PluginFormat format = PluginFormat::Clap;
};

// The module to load: --plugin, else $ZINDRA_PLUGIN, else the format's module where
// ModuleSearch looks (beside the executable, the build tree, the hosts' folders). False
// with a reason when none exists.
bool findPluginModule(const Options& options, PluginModule& module, std::string& error);
// The same for the default format's file among `candidates`, the places looked at in turn.
bool findPluginModule(const Options& options, const std::vector<std::string>& candidates,
                      PluginModule& module, std::string& error);
// Only the path; "" with a reason.
std::string findPlugin(const Options& options, std::string& error);

// The module found for `options`, loaded by the host of its format for `sampleRate` and
// blocks of at most `blockSize` frames. Null with a one-line reason; `path` is the module's.
std::unique_ptr<PluginHost> openPlugin(const Options& options, double sampleRate, int blockSize,
                                       std::string& path, std::string& error);

} // namespace ZindraTool
