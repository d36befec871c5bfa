// One pass of the demo voice through one plug-in path (or the engine alone),
// for counting instructions per sample under callgrind:
//
//   valgrind --tool=callgrind --toggle-collect='*countedRun*'
//            --callgrind-out-file=vst.out bench/plugin_count vst
//
// (one command line; the paths: engine, vst, vst-double, lv2, lv2-mono,
// clap, clap-events; see PluginRuns.h). The instructions collected divided by
// the sample count this prints are the path's instructions per sample; the
// path's figure less the engine's is its cost over the engine's block path.
// scripts/count-plugin-paths.sh runs every path and prints that table.
//
// Every path is set up, then runs the voice once before the counted pass, so
// the count holds neither the set-up nor the first touch of the buffers.

#include "PluginRuns.h"

#include <cstdio>
#include <cstring>

namespace
{

using namespace ZindraBench;

// The counted pass, out of line so that callgrind can collect it alone.
template <typename Run> [[gnu::noinline]] void countedRun(Run& run)
{
    run.run();
}

template <typename Run> int count(Run& run, bool ready, const char* what)
{
    if (!ready)
    {
        std::fprintf(stderr, "%s could not be loaded\n", what);
        return 1;
    }
    run.run();
    countedRun(run);
    std::printf("%zu samples\n", voice().size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "";
    if (std::strcmp(path, "engine") == 0)
    {
        EngineRun run;
        return count(run, true, "the engine");
    }
    if (std::strcmp(path, "vst") == 0)
    {
        VstRun<float> run;
        return count(run, run.mEffect != nullptr, "Zindra.so");
    }
    if (std::strcmp(path, "vst-double") == 0)
    {
        VstRun<double> run;
        return count(run, run.mEffect != nullptr, "Zindra.so");
    }
    if (std::strcmp(path, "lv2") == 0 || std::strcmp(path, "lv2-mono") == 0)
    {
        Lv2Run run(std::strcmp(path, "lv2") == 0 ? 2 : 1);
        return count(run, run.mHandle != nullptr, "ZindraLv2.so");
    }
    if (std::strcmp(path, "clap") == 0 || std::strcmp(path, "clap-events") == 0)
    {
        ClapRun run(std::strcmp(path, "clap-events") == 0);
        return count(run, run.mPlugin != nullptr, "Zindra.clap");
    }
    std::fprintf(stderr,
                 "usage: plugin_count engine|vst|vst-double|lv2|lv2-mono|clap|clap-events\n");
    return 2;
}
