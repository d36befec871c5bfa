/*
 * Loads the preset text into a temporary bank and turns each named program's normalised values
 * into engine values. The list is emptied first, so a failed load leaves none and a repeated one
 * adds no duplicates. Bank and parameter set live only during the call.
 */
#include "core/ZindraPrograms.h"

namespace Kovra
{

bool ZindraPrograms::load(const char* resourceName)
{
    mFactory.clear();
    ZindraParameterSet parameters;
    ProgramBank bank;
    if (!bank.initialise(kNumPrograms, &parameters.list())) return false;
    if (!bank.loadPresets(resourceName)) return false;
    // A program the text does not name keeps the bank's placeholder name.
    char placeholder[ProgramBank::kNameSize] = {};
    {
        ProgramBank empty;
        empty.initialise(1, &parameters.list());
        empty.getProgramName(0, placeholder, sizeof placeholder);
    }
    for (int program = 0; program < kNumPrograms; ++program)
    {
        char name[ProgramBank::kNameSize] = {};
        bank.getProgramName(program, name, sizeof name);
        // Skipped programs leave no gap: if only bank programs 0 and 2 are named, program 2
        // becomes entry 1 of the list.
        if (std::string(name) == placeholder) continue;
        ZindraProgram entry;
        entry.name = name;
        entry.values = parameters.defaults();
        for (int i = 0; i < ZindraParam::kNumParams; ++i)
            entry.values[size_t(i)] =
                valueOfNormalised(i, *parameters.get(i), bank.getNormalised(program, i));
        // Comes after the loop so that no bank value can replace it.
        entry.values[ZindraControl::kDetection] = double(DetectionMode::Classic);
        mFactory.push_back(entry);
    }
    return true;
}

} // namespace Kovra
