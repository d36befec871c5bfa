/*
 * Builds an ordered list of paths from the running program's folder, the build paths set at
 * compile time and the environment, and returns the first that exists. What differs between the
 * formats sits in placesOf(), so the search itself is the same code for all of them. candidates()
 * doesn't check that its paths exist; find() does, and names them in its error when none does.
 */
#include "tools/zindra/ModuleSearch.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace ZindraTool
{

namespace
{

struct FormatPlaces
{
    const char* fileName;
    std::vector<const char*> variables; // path variables, in the order hosts read them
    const char* userFolder;             // under $HOME
    const char* libFolder;              // under <prefix>/lib
    const char* buildPath;              // in the build tree; "" when not built here
};

#ifndef ZINDRA_BUILD_PLUGIN
#define ZINDRA_BUILD_PLUGIN ""
#endif
#ifndef ZINDRA_BUILD_LV2_BUNDLE
#define ZINDRA_BUILD_LV2_BUNDLE ""
#endif
#ifndef ZINDRA_BUILD_CLAP_MODULE
#define ZINDRA_BUILD_CLAP_MODULE ""
#endif
#ifndef ZINDRA_BUILD_DIR
#define ZINDRA_BUILD_DIR ""
#endif

FormatPlaces placesOf(ModuleSearch::Format format)
{
    switch (format)
    {
    case ModuleSearch::Format::Lv2:
        return {"Zindra.lv2", {"LV2_PATH"}, ".lv2", "lv2", ZINDRA_BUILD_LV2_BUNDLE};
    case ModuleSearch::Format::Clap:
        return {"Zindra.clap", {"CLAP_PATH"}, ".clap", "clap", ZINDRA_BUILD_CLAP_MODULE};
    case ModuleSearch::Format::Vst:
        break;
    }
    // Vst leaves the switch by its break, so that the function ends in a return whatever the
    // value.
    return {"Zindra.so", {"LXVST_PATH", "VST_PATH"}, ".vst", "vst", ZINDRA_BUILD_PLUGIN};
}

// stat accepts a folder as well as a file, which the LV2 bundle needs, and follows links, so a
// link to nothing doesn't count.
bool exists(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

} // namespace

const char* ModuleSearch::fileName(Format format)
{
    return placesOf(format).fileName;
}

std::string ModuleSearch::programFolder()
{
    char self[PATH_MAX] = {};
    // readlink adds no terminating zero, so the string is built from the length it returns; a
    // failure gives -1 and an empty folder.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return "";
    const std::string program(self, static_cast<size_t>(length));
    // The + 1 keeps the slash: /usr/bin/zindra gives /usr/bin/, to which a file name can be added
    // directly.
    return program.substr(0, program.find_last_of('/') + 1);
}

std::vector<std::string> ModuleSearch::candidates(Format format)
{
    const FormatPlaces places = placesOf(format);
    const std::string name = places.fileName;
    std::vector<std::string> out;
    const std::string folder = programFolder();
    if (!folder.empty()) out.push_back(folder + name);
    // The build tree only for the program built there: an installed copy must not pick up
    // a stale build on the same machine.
    const std::string buildDir = ZINDRA_BUILD_DIR;
    // The slash added to buildDir keeps sibling folders out: with /src/build, a program in
    // /src/build2/ doesn't match.
    if (*places.buildPath != 0 && !buildDir.empty() && folder.rfind(buildDir + "/", 0) == 0)
        out.push_back(places.buildPath);
    for (const char* variable : places.variables)
        if (const char* list = std::getenv(variable))
        {
            const std::string text = list;
            for (size_t from = 0; from <= text.size();)
            {
                // Without a further colon the entry ends at the end of the text, and from then
                // passes the size, which stops the loop. Empty entries are skipped: "/a::/b" gives
                // only /a and /b.
                const size_t colon = std::min(text.find(':', from), text.size());
                if (colon > from) out.push_back(text.substr(from, colon - from) + "/" + name);
                from = colon + 1;
            }
        }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
        out.push_back(std::string(home) + "/" + places.userFolder + "/" + name);
    // <prefix>/bin/zindra: <prefix>/lib/FORMAT.
    if (folder.size() > 5 && folder.compare(folder.size() - 5, 5, "/bin/") == 0)
        out.push_back(folder.substr(0, folder.size() - 4) + "lib/" + places.libFolder + "/" + name);
    return out;
}

std::string ModuleSearch::find(Format format, std::string& error)
{
    const std::vector<std::string> tried = candidates(format);
    for (const std::string& path : tried)
        if (exists(path)) return path;
    error = std::string(fileName(format)) + " not found";
    for (size_t i = 0; i < tried.size(); ++i)
        error += (i == 0 ? " (looked for " : ", ") + tried[i];
    // The bracket was opened with the first path, so an empty list has none to close.
    error += tried.empty() ? "" : ")";
    return "";
}

} // namespace ZindraTool
