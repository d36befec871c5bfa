#include "tools/zindra/Settings.h"

#include "core/ZindraParameters.h"
#include "plugin/ZindraScales.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace ZindraTool
{

namespace
{

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool isWord(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (strcasecmp(text.c_str(), word) == 0) return true;
    return false;
}

// 1 for on-words, 0 for off-words, -1 for anything else.
int switchWord(const std::string& text)
{
    if (isWord(text, {"on", "yes", "true"})) return 1;
    if (isWord(text, {"off", "no", "false"})) return 0;
    return -1;
}

// A number, "inf" or "-inf", optionally followed by `unit`. The number's text goes to
// `number`.
bool parseDisplayNumber(const std::string& text, const std::string& unit, std::string& number)
{
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || std::isnan(value)) return false;
    const std::string rest = trimmed(end);
    if (!rest.empty() && (unit.empty() || strcasecmp(rest.c_str(), trimmed(unit).c_str()) != 0))
        return false;
    number = text.substr(0, static_cast<size_t>(end - text.c_str()));
    return true;
}

// "Note00" ... "Note11": the identifiers of the note switches' rows.
std::string noteSwitchId(int k)
{
    return Kovra::kZindraParams[Kovra::ZindraParam::kNote00 + k].mId;
}

std::string parameterList(const PluginHost& host)
{
    std::string list;
    for (VstInt32 i = 0; i < host.numParams(); ++i)
        list += (i == 0 ? "" : ", ") + host.parameterName(i);
    return list;
}

} // namespace

bool applyPreset(const PluginHost& host, const std::string& preset, std::string& error)
{
    const bool numeric = preset.find_first_not_of("0123456789") == std::string::npos;
    VstInt32 index = -1;
    if (numeric)
    {
        const long number = preset.size() <= 9 ? std::strtol(preset.c_str(), nullptr, 10) : -1;
        if (number >= 0 && number < host.numPrograms())
            index = static_cast<VstInt32>(number);
        else
        {
            error = "unknown preset " + preset + " (programs 0 to " +
                    std::to_string(host.numPrograms() - 1) + ")";
            return false;
        }
    }
    else
    {
        index = host.findProgram(preset);
        if (index < 0)
        {
            error = "unknown preset '" + preset + "' (programs:";
            for (VstInt32 i = 0; i < host.numPrograms(); ++i)
                error += (i == 0 ? " '" : ", '") + host.programName(i) + "'";
            error += ")";
            return false;
        }
    }
    host.setProgram(index);
    return true;
}

bool applySetting(const PluginHost& host, const std::string& id, const std::string& value,
                  std::string& error)
{
    const VstInt32 index = host.findParameter(id);
    if (index < 0)
    {
        error = "unknown parameter '" + id + "' (parameters: " + parameterList(host) + ")";
        return false;
    }
    const std::string text = trimmed(value);
    const std::string name = host.parameterName(index);
    const auto bad = [&](const std::string& expected)
    {
        error = "bad value '" + value + "' for " + name + " (" + expected + ")";
        return false;
    };

    const int onOff = switchWord(text);
    if (host.takesParameterText(index))
    {
        // Switches show "On" and "Off"; they take "on" and anything else as off.
        const std::string display = host.parameterDisplay(index);
        if (isWord(display, {"on", "off"}))
        {
            if (onOff < 0 && text != "0" && text != "1") return bad("on or off");
            const bool on = onOff == 1 || text == "1";
            return host.setParameterText(index, on ? "on" : "off") || bad("the plug-in refused it");
        }
        std::string number;
        if (!parseDisplayNumber(text, host.parameterLabel(index), number))
        {
            const std::string unit = trimmed(host.parameterLabel(index));
            return bad(unit.empty() ? "a number" : "a number in " + unit);
        }
        return host.setParameterText(index, number) || bad("the plug-in refused it");
    }

    // No text entry: the host's normalised value.
    double normalised = 0.0;
    if (onOff >= 0)
        normalised = onOff;
    else
    {
        errno = 0;
        char* end = nullptr;
        normalised = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != 0 || errno == ERANGE || !(normalised >= 0.0) ||
            normalised > 1.0)
            return bad("the plug-in takes no text: a number from 0 to 1");
    }
    host.setParameter(index, static_cast<float>(normalised));
    return true;
}

bool applyScale(const PluginHost& host, const std::string& scale, std::string& error)
{
    using namespace Kovra::ZindraScales;
    Choice choice;
    std::string why;
    if (!parse(scale.c_str(), choice, &why))
    {
        error = "--scale '" + scale + "': " + why;
        return false;
    }
    const Switches switches = switchesOf(choice);
    for (int k = 0; k < kNumKeys; ++k)
    {
        if (host.findParameter(noteSwitchId(k)) < 0)
        {
            error = "--scale needs the note switches Note00 to Note11, and the plug-in has no " +
                    noteSwitchId(k);
            return false;
        }
        if (!applySetting(host, noteSwitchId(k), switches[size_t(k)] ? "on" : "off", error))
            return false;
    }
    return true;
}

std::string currentScaleName(const PluginHost& host)
{
    using namespace Kovra::ZindraScales;
    Switches switches{};
    for (int k = 0; k < kNumKeys; ++k)
    {
        const VstInt32 index = host.findParameter(noteSwitchId(k));
        if (index < 0) return "";
        // Switches are on from 0.5, as the effect reads them.
        switches[size_t(k)] = host.parameter(index) >= 0.5f;
    }
    char name[kNameSize];
    nameOf(switches, name, sizeof(name));
    return name;
}

} // namespace ZindraTool
