#pragma once
// The factory programs as every format sees them: read from the embedded
// preset text ("ZindraPreset.txt") into a program bank of the 25 parameters,
// exactly as the VST module's bank reads it, and handed out as names and
// engine values. The LV2 presets are generated from these at build time.
//
// Threads: load() allocates and reads the embedded resource; call it while
// setting up. The getters are plain reads afterwards.

#include "core/ZindraControls.h"
#include "framework/ProgramBank.h"

#include <string>
#include <vector>

namespace Kovra
{

// The embedded preset text with the factory programs.
inline constexpr const char* kZindraPresetResource = "ZindraPreset.txt";

struct ZindraProgram
{
    std::string name;
    // The 25 parameters as the engine gets them; Detection on Classic, the
    // sound the programs were made with.
    ZindraValues values;
};

class ZindraPrograms
{
public:
    // The programs of the VST module's bank.
    static constexpr int kNumPrograms = 10;

    // Reads the preset text; false when the resource is missing. Only the
    // programs the text names are kept (the rest of the bank are defaults).
    bool load(const char* resourceName = kZindraPresetResource);
    const std::vector<ZindraProgram>& factory() const { return mFactory; }

private:
    std::vector<ZindraProgram> mFactory;
};

} // namespace Kovra
