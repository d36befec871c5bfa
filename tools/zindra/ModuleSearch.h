// Where the zindra command finds Zindra's modules when none is named, for each format:
//
//   1. beside the zindra program (a copy of the build's output folder, a tarball);
//   2. the build tree the program was built in, when the program runs from there;
//   3. the folders of the format's path variable ($LXVST_PATH then $VST_PATH, $LV2_PATH,
//      $CLAP_PATH), where hosts look first;
//   4. the user's folder, where `zindra install` puts them (~/.vst, ~/.lv2, ~/.clap);
//   5. <prefix>/lib/vst, lib/lv2, lib/clap of the prefix the program is installed under
//      (<prefix>/bin/zindra), where `cmake --install` and the Debian package put them.
#pragma once

#include <string>
#include <vector>

namespace ZindraTool
{

class ModuleSearch
{
public:
    enum class Format
    {
        Vst,  // Zindra.so
        Lv2,  // the bundle Zindra.lv2
        Clap, // Zindra.clap
    };

    // The module's file (or bundle folder) name.
    static const char* fileName(Format format);
    // Every place looked at, in order.
    static std::vector<std::string> candidates(Format format);
    // The first candidate that exists; "" with the reason (what was looked for and where).
    static std::string find(Format format, std::string& error);
    // The folder holding the running program, with its trailing '/'; "" when unknown.
    static std::string programFolder();
};

} // namespace ZindraTool
