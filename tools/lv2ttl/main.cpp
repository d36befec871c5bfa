// zindra-lv2-ttl OUTDIR: writes the Turtle of the Zindra.lv2 bundle
// (manifest.ttl, Zindra.ttl, presets.ttl) from the control table and the
// embedded preset text (Lv2Turtle.h), so that the ports and presets the
// hosts see can never drift from the code. The build runs it for every
// bundle it makes.

#include "tools/lv2ttl/Lv2Turtle.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace
{

using namespace Kovra;
using namespace Kovra::Lv2;

bool writeFile(const std::string& path, const std::string& text)
{
    // Written whole into a temporary file, then renamed, so that a host or
    // a test never reads half a file.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // Leaving before the rename keeps an earlier file of that name in place.
        if (!file.good()) return false;
    }
    // The inner block has ended, so the stream is flushed and closed by now. The temporary file
    // sits beside its target, which keeps the rename within one file system.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

// Exit code 2 means wrong arguments and 1 a failure to load or write, so a build step stops on
// either.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zindra-lv2-ttl OUTDIR\n";
        return 2;
    }
    ZindraPrograms programs;
    // An empty factory list counts as a failure too, since the bundle would otherwise be written
    // without any presets.
    if (!programs.load() || programs.factory().empty())
    {
        std::cerr << "zindra-lv2-ttl: the embedded preset text is missing\n";
        return 1;
    }
    const std::string dir = argv[1];
    // The first failure skips the remaining files, though those already renamed stay in the
    // directory. The directory itself must exist, as nothing here creates it.
    if (!writeFile(dir + "/manifest.ttl", manifestTurtle(programs)) ||
        !writeFile(dir + "/Zindra.ttl", pluginTurtle()) ||
        !writeFile(dir + "/presets.ttl", presetTurtle(programs)))
    {
        std::cerr << "zindra-lv2-ttl: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
