#pragma once
// The Turtle of the Zindra.lv2 bundle, made from a control table and the
// factory programs: the plug-ins with their ports (every row LV2 carries,
// at the port ZindraLv2Ports.h gives it, in its group), the UI, and the
// presets (the programs' values of the controls the VST module carries;
// the others are left alone).

#include "core/ZindraCore.h"

#include <string>

namespace Kovra::Lv2
{

// Zindra.ttl: the project, the port groups in use, both plug-ins, the UI.
std::string pluginTurtle(ZindraControlTable table = kZindraParams);
// presets.ttl.
std::string presetTurtle(const ZindraPrograms& programs, ZindraControlTable table = kZindraParams);
// manifest.ttl.
std::string manifestTurtle(const ZindraPrograms& programs);

} // namespace Kovra::Lv2
