// Choosing a program and setting parameters of a loaded effect from command-line texts.
#pragma once

#include "tools/zindra/CommandLine.h"
#include "tools/zindra/PluginHost.h"

#include <string>
#include <utility>
#include <vector>

namespace ZindraTool
{

// --preset: a program number (0-based) or a program name. False with a reason.
bool applyPreset(PluginHost& host, const std::string& preset, std::string& error);

// --set ID=VALUE: the parameter whose identifier is `id` (ignoring case). VALUE is one of
// its choices' names for a control with named choices (Detection: Classic, Precise), else
// in display units (a number, optionally followed by the parameter's unit, or on/off for
// switches) when the plug-in takes text, else a normalised number from 0 to 1. A number
// outside the parameter's range (what it shows at its two ends) is refused, never clamped.
// False with a reason that names the value and the range.
bool applySetting(PluginHost& host, const std::string& id, const std::string& value,
                  std::string& error);

// Every --set in order, after checking that they leave the tracker's limits in order:
// MinFreq above MaxFreq (as given, or as the program has them) is refused, not moved.
bool applySettings(PluginHost& host, const std::vector<std::pair<std::string, std::string>>& sets,
                   std::string& error);

// What the options set, in this order: --preset, --scale, --detection, each --set.
bool applyOptions(PluginHost& host, const Options& options, std::string& error);

// --scale: the twelve note switches Note00 (A) ... Note11 (G#) set to the notes of a key
// and scale ("D minor", "d:minor"), each exactly as --set NoteNN=on or off sets it. False
// with a reason (a text that names no scale, a plug-in without those switches).
bool applyScale(PluginHost& host, const std::string& scale, std::string& error);

// The name of the scale the note switches of the current program form ("F major",
// "Custom"); "" when the plug-in has no such switches.
std::string currentScaleName(const PluginHost& host);

} // namespace ZindraTool
