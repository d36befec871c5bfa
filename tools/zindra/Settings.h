// Choosing a program and setting parameters of a loaded effect from command-line texts.
#pragma once

#include "tools/zindra/PluginHost.h"

#include <string>

namespace ZindraTool
{

// --preset: a program number (0-based) or a program name. False with a reason.
bool applyPreset(const PluginHost& host, const std::string& preset, std::string& error);

// --set ID=VALUE: the parameter whose name is `id` (ignoring case). VALUE is in display
// units (a number, optionally followed by the parameter's unit, or on/off for switches)
// when the effect takes text, else a normalised number from 0 to 1. False with a reason.
bool applySetting(const PluginHost& host, const std::string& id, const std::string& value,
                  std::string& error);

} // namespace ZindraTool
