/*
 * Applies the command line's choices to a plug-in host and words each refusal so that it names
 * what would have been accepted. applyOptions() sets the order: preset, scale, detection, then
 * single settings, so a later step can override an earlier one. The last three go through
 * applySetting(), which treats a parameter as a list of choices, a switch, a number with a unit or
 * a normalised value. Work stops at the first failure, with the reason in `error`; values already
 * set are not rolled back.
 */
#include "tools/zindra/Settings.h"

#include "core/ZindraParameters.h"
#include "core/ZindraScales.h"

#include <algorithm>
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
    // strtod sets errno but does not clear it. An overflowing number such as 1e999 is refused
    // through ERANGE, while a typed "inf" leaves errno alone and passes.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || std::isnan(value)) return false;
    const std::string rest = trimmed(end);
    // The unit may be left out, but nothing else may follow the number: with the unit "dB", "-6",
    // "-6 dB" and "-6db" pass and "-6 Hz" fails. A parameter without a unit accepts no trailing
    // text.
    if (!rest.empty() && (unit.empty() || strcasecmp(rest.c_str(), trimmed(unit).c_str()) != 0))
        return false;
    number = text.substr(0, static_cast<size_t>(end - text.c_str()));
    return true;
}

// "Note00" ... "Note11": the identifiers of the note switches' rows.
std::string noteSwitchId(int k)
{
    // Counts on from the kNote00 row, so the twelve note rows must stay together and in order in
    // the table, and k must be 0 to 11.
    return Kovra::kZindraParams[Kovra::ZindraParam::kNote00 + k].mId;
}

// Decimal places of a display text's number ("80" 0, "1.0" 1).
int decimalsOf(const std::string& text)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return 0;
    size_t digits = 0;
    while (dot + 1 + digits < text.size() && text[dot + 1 + digits] >= '0' &&
           text[dot + 1 + digits] <= '9')
        ++digits;
    return static_cast<int>(digits);
}

// What a parameter shows at its two ends, as the plug-in tells. False when either end shows
// no number.
struct DisplayRange
{
    double low, high;
    std::string lowText, highText;
    double slack; // half a step of the last digit shown
};

// When this returns false, `range` may be partly filled and must not be used.
bool displayRange(PluginHost& host, int index, DisplayRange& range)
{
    if (!host.parameterEnds(index, range.lowText, range.highText)) return false;
    range.lowText = trimmed(range.lowText);
    range.highText = trimmed(range.highText);
    char* end = nullptr;
    range.low = std::strtod(range.lowText.c_str(), &end);
    if (end == range.lowText.c_str()) return false;
    range.high = std::strtod(range.highText.c_str(), &end);
    if (end == range.highText.c_str()) return false;
    // A parameter may show its larger number at its first end. The texts are swapped along with
    // the values so that messages still read from low to high.
    if (range.low > range.high)
    {
        std::swap(range.low, range.high);
        std::swap(range.lowText, range.highText);
    }
    // The end with more decimals decides: "0.5" and "20" give one decimal and a slack of 0.05.
    range.slack =
        0.5 * std::pow(10.0, -std::max(decimalsOf(range.lowText), decimalsOf(range.highText)));
    return true;
}

std::string parameterList(const PluginHost& host)
{
    std::string list;
    for (int i = 0; i < host.numParams(); ++i)
        list += (i == 0 ? "" : ", ") + host.parameterId(i);
    return list;
}

} // namespace

bool applyPreset(PluginHost& host, const std::string& preset, std::string& error)
{
    // Text made only of digits is a program number, so a program whose name is all digits cannot
    // be chosen by that name.
    const bool numeric = preset.find_first_not_of("0123456789") == std::string::npos;
    int index = -1;
    if (numeric)
    {
        // Nine digits at most keep the number within an int for the cast below; longer text
        // becomes -1 and is reported as unknown.
        const long number = preset.size() <= 9 ? std::strtol(preset.c_str(), nullptr, 10) : -1;
        if (number >= 0 && number < host.numPrograms())
            index = static_cast<int>(number);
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
            for (int i = 0; i < host.numPrograms(); ++i)
                error += (i == 0 ? " '" : ", '") + host.programName(i) + "'";
            error += ")";
            return false;
        }
    }
    host.setProgram(index);
    return true;
}

bool applySetting(PluginHost& host, const std::string& id, const std::string& value,
                  std::string& error)
{
    const int index = host.findParameter(id);
    if (index < 0)
    {
        error = "unknown parameter '" + id + "' (parameters: " + parameterList(host) + ")";
        return false;
    }
    const std::string text = trimmed(value);
    const std::string name = host.parameterId(index);
    // Returns false so that one expression can both fill `error` and fail, as in "set it ||
    // bad(why)".
    const auto bad = [&](const std::string& expected)
    {
        error = "bad value '" + value + "' for " + name + " (" + expected + ")";
        return false;
    };

    const std::vector<std::string> choices = host.parameterChoices(index);
    if (!choices.empty())
    {
        std::string names;
        for (size_t c = 0; c < choices.size(); ++c)
        {
            // The plug-in receives its own spelling of the choice, whatever case the user typed.
            if (strcasecmp(text.c_str(), choices[c].c_str()) == 0)
                return host.setParameterText(index, choices[c]) || bad("the plug-in refused it");
            // The list grows during the search and is complete only when nothing matched. Three
            // choices read "A, B or C".
            names += (c == 0 ? "" : c + 1 == choices.size() ? " or " : ", ") + choices[c];
        }
        return bad(names);
    }
    const int onOff = switchWord(text);
    if (host.takesParameterText(index))
    {
        // Switches show "On" and "Off"; they take "on" and anything else as off.
        const std::string display = host.parameterDisplay(index);
        // A switch is recognised by the text it shows at the moment, not by its identifier.
        if (isWord(display, {"on", "off"}))
        {
            // An unknown word has to be refused here, since the plug-in would quietly take a
            // misspelt "onn" as off.
            if (onOff < 0 && text != "0" && text != "1") return bad("on or off");
            const bool on = onOff == 1 || text == "1";
            return host.setParameterText(index, on ? "on" : "off") || bad("the plug-in refused it");
        }
        const std::string unit = trimmed(host.parameterLabel(index));
        DisplayRange range{};
        const bool ranged = displayRange(host, index, range);
        const std::string expected = ranged ? "a number from " + range.lowText + " to " +
                                                  range.highText + (unit.empty() ? "" : " " + unit)
                                            : (unit.empty() ? "a number" : "a number in " + unit);
        std::string number;
        if (!parseDisplayNumber(text, host.parameterLabel(index), number)) return bad(expected);
        const double wanted = std::strtod(number.c_str(), nullptr);
        // The ends are known only as rounded text, so half a step of the last digit is allowed
        // beyond them: with "0.5" to "20.0" shown, 20.04 passes and 20.1 does not. Without a
        // readable range, the plug-in alone decides.
        if (ranged && !(wanted >= range.low - range.slack && wanted <= range.high + range.slack))
        {
            // An end that shows infinity ("-inf" dB) takes it.
            const bool atInfiniteEnd =
                std::isinf(wanted) && (wanted == range.low || wanted == range.high);
            if (!atInfiniteEnd) return bad(expected);
        }
        // Passes on the digits as typed, without the unit, instead of a number formatted again
        // from the double.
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
        // The whole text must be a number here, with no unit after it. The negated comparison also
        // refuses NaN, which would slip past a plain "less than 0" test.
        if (end == text.c_str() || *end != 0 || errno == ERANGE || !(normalised >= 0.0) ||
            normalised > 1.0)
            return bad("the plug-in takes no text: a number from 0 to 1");
    }
    host.setParameterNormalised(index, normalised);
    return true;
}

bool applySettings(PluginHost& host, const std::vector<std::pair<std::string, std::string>>& sets,
                   std::string& error)
{
    // Each pair of partners (the tracker's limits, MinFreq at or below MaxFreq) as they
    // will be: the last --set of each, else the program's.
    for (const Kovra::ZindraParamInfo& lowerRow : Kovra::kZindraParams)
    {
        const int upperRow = lowerRow.mPartner.mOther;
        // Only the lower row of a pair goes on, so each pair is checked once.
        if (upperRow < 0 || !lowerRow.mPartner.mLower) continue;
        const std::string lowerId = lowerRow.mId;
        const std::string upperId = Kovra::kZindraParams[upperRow].mId;
        const int minIndex = host.findParameter(lowerId);
        const int maxIndex = host.findParameter(upperId);
        if (minIndex < 0 || maxIndex < 0) continue;
        std::string minText = host.parameterDisplay(minIndex);
        std::string maxText = host.parameterDisplay(maxIndex);
        bool minGiven = false, maxGiven = false;
        for (const auto& [id, value] : sets)
        {
            // An unknown identifier gives a negative index and matches neither partner;
            // applySetting() reports it later.
            const int index = host.findParameter(id);
            if (index == minIndex) minText = value, minGiven = true;
            if (index == maxIndex) maxText = value, maxGiven = true;
        }
        // Only the leading number is read, so "50 Hz" counts as 50. The full check of the text is
        // left to applySetting().
        const double low = std::strtod(minText.c_str(), nullptr);
        const double high = std::strtod(maxText.c_str(), nullptr);
        // Equal limits pass, and a pair that no setting touches is not checked. If the program has
        // 50 and 500, setting the lower limit alone to 600 is refused, but 600 together with 900
        // passes in either order. This runs before the first value is set, so a refused pair
        // changes nothing.
        if ((minGiven || maxGiven) && low > high)
        {
            const std::string unit = trimmed(host.parameterLabel(minIndex));
            const auto shown = [&](const std::string& text, bool given) {
                return trimmed(text) + (unit.empty() ? "" : " " + unit) +
                       (given ? "" : " (the program's)");
            };
            error = lowerId + " " + shown(minText, minGiven) + " is above " + upperId + " " +
                    shown(maxText, maxGiven) +
                    ": the lowest pitch tracked must not exceed the highest";
            return false;
        }
    }
    // Values are set in the order given, so the last one for a repeated identifier stands.
    for (const auto& [id, value] : sets)
        if (!applySetting(host, id, value, error)) return false;
    return true;
}

bool applyScale(PluginHost& host, const std::string& scale, std::string& error)
{
    using namespace Kovra::ZindraScales;
    Choice choice;
    std::string why;
    // The scale is parsed before the first switch is touched, so a scale that cannot be read
    // leaves the notes as they were.
    if (!parse(scale.c_str(), choice, &why))
    {
        error = "--scale '" + scale + "': " + why;
        return false;
    }
    const Switches switches = switchesOf(choice);
    for (int k = 0; k < kNumKeys; ++k)
    {
        // Asked ahead of applySetting() so that the message speaks of --scale instead of an
        // unknown parameter.
        if (host.findParameter(noteSwitchId(k)) < 0)
        {
            error = "--scale needs the note switches Note00 to Note11, and the plug-in has no " +
                    noteSwitchId(k);
            return false;
        }
        // Both states are written, so notes outside the scale are switched off even if the preset
        // had them on.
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
        const int index = host.findParameter(noteSwitchId(k));
        // One missing note switch is enough to give no name, because the scale is worked out from
        // the full set.
        if (index < 0) return "";
        // Switches are on from 0.5, as the effect reads them.
        switches[size_t(k)] = host.parameterNormalised(index) >= 0.5;
    }
    char name[kNameSize];
    nameOf(switches, name, sizeof(name));
    return name;
}

bool applyOptions(PluginHost& host, const Options& options, std::string& error)
{
    if (!options.preset.empty() && !applyPreset(host, options.preset, error)) return false;
    if (!options.scale.empty() && !applyScale(host, options.scale, error)) return false;
    if (!options.detection.empty())
    {
        // Tested first so that the user learns the plug-in format lacks this control, not just
        // that a parameter is unknown.
        if (host.findParameter("Detection") < 0)
        {
            error = std::string("--detection: this ") + host.formatName() +
                    " plug-in has no Detection control (Zindra's VST 2.4 module always "
                    "detects Classic)";
            return false;
        }
        if (!applySetting(host, "Detection", options.detection, error)) return false;
    }
    // Comes last so that explicit settings win over the preset, scale and detection, and so that
    // the check of paired limits compares against the values the chosen preset left.
    return applySettings(host, options.sets, error);
}

} // namespace ZindraTool
