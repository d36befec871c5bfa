/*
 * Builds the Turtle texts that describe the LV2 plug-ins to a host: the full description, the
 * factory presets and the manifest that points to both. Each public function returns one text as a
 * string and starts it with the same prefix block. All of them loop over kPlugins, so the stereo
 * and mono variants stay in step. Ports and preset values come from the control table passed in,
 * and preset URIs come from a single helper so that the manifest and the preset text name the same
 * subjects.
 */
#include "tools/lv2ttl/Lv2Turtle.h"

#include "lv2/ZindraLv2Ports.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace Kovra::Lv2
{

namespace
{

// Shared by all three texts, whether or not each uses every prefix. A term with a new prefix in
// any writer below needs its declaration here, or the text no longer parses. The blank line at the
// end separates the block from the first subject.
const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                              "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                              "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// One plug-in variant. channels is the count per direction and has to be 1 or 2, because the
// stereo port names in writePlugin() are tables of two entries.
struct Plugin
{
    const char* uri;
    const char* name;
    int channels;
};
// A row added here gets a description, its own set of presets and manifest entries, since every
// text loops over this table.
const Plugin kPlugins[] = {{kStereoUri, "Zindra", 2}, {kMonoUri, "Zindra Mono", 1}};

// A Turtle number: a decimal whenever the value has no exponent.
std::string number(double value)
{
    char text[64];
    // Nine significant digits are enough to bring a 32-bit float back unchanged.
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string s = text;
    // Turtle reads bare digits as an integer, so 440 becomes "440.0". Text such as "0.5" or
    // "1e-05" already has a point or exponent and stays as it is; the 'n' in the set keeps "inf"
    // and "nan" from getting a suffix.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Makes a Turtle string literal, putting a backslash before each quote and backslash so that
// neither can end the literal early or start an escape.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Maps a table unit to its term in the units vocabulary. The match is exact, including case; an
// unknown unit gives null, and the caller then leaves the unit line out.
const char* unitOf(const char* unit)
{
    if (std::strcmp(unit, "Hz") == 0) return "units:hz";
    if (std::strcmp(unit, "cents") == 0) return "units:cent";
    if (std::strcmp(unit, "dB") == 0) return "units:db";
    if (std::strcmp(unit, "ms") == 0) return "units:ms";
    if (std::strcmp(unit, "%") == 0) return "units:pc";
    if (std::strcmp(unit, "semitones") == 0) return "units:semitone12TET";
    return nullptr;
}

// Lower case, words joined by '-': the presets' URI fragments.
std::string slug(const std::string& name)
{
    std::string out;
    for (char c : name)
    {
        // The cast matters: passing a negative char to isalnum or tolower is undefined behaviour.
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    // A run of other characters becomes one '-', and none is kept at either end: "Hard Tune
    // (Fast)" gives "hard-tune-fast". Names that differ only in case or punctuation give the same
    // slug, so program names must differ in more than that.
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out;
}

// Writes the inside of one port block; the caller supplies the brackets. Each property ends in "
// ;" except the group at the very end, which is why that line has to stay last.
void writeControlPort(std::ostream& out, const ZindraParamInfo& info, uint32_t port)
{
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(info.mId) << " ;\n"
        << "        lv2:name " << quoted(info.mDisplayName) << " ;\n";
    if (info.mKind == ZindraParamKind::kChoice)
    {
        // Whole numbers, each with its name.
        const int first = int(info.mMin);
        const int last = int(info.mMax);
        out << "        lv2:default " << int(info.mDefault) << " ;\n"
            << "        lv2:minimum " << first << " ;\n"
            << "        lv2:maximum " << last << " ;\n"
            << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
        // Labels are indexed from the minimum, so mChoices needs last - first + 1 entries. With a
        // range of 1 to 3, value 1 takes label 0 and value 3 takes label 2.
        for (int k = first; k <= last; ++k)
            out << "        lv2:scalePoint [ rdfs:label " << quoted(info.mChoices[k - first])
                << " ; rdf:value " << k << " ] ;\n";
    }
    else
    {
        out << "        lv2:default " << number(info.mDefault) << " ;\n"
            << "        lv2:minimum " << number(info.mMin) << " ;\n"
            << "        lv2:maximum " << number(info.mMax) << " ;\n";
        if (const char* unit = unitOf(info.mUnit)) out << "        units:unit " << unit << " ;\n";
    }
    switch (info.mKind)
    {
    case ZindraParamKind::kSwitch:
        out << "        lv2:portProperty lv2:toggled ;\n";
        break;
    case ZindraParamKind::kLogarithmic:
        out << "        lv2:portProperty pprops:logarithmic ;\n";
        break;
    case ZindraParamKind::kLinear:
        if (info.mSteps > 0)
        {
            // mSteps counts the intervals, while rangeSteps counts the positions, hence the + 1
            // below. A range of 0 to 100 in 100 steps has step 1 and 101 positions; 0 to 1 in 10
            // steps has step 0.1 and 11 positions.
            const double step = (info.mMax - info.mMin) / info.mSteps;
            // The values are the minimum plus multiples of the step, so both must be whole before
            // the port may be called integer. The tolerance absorbs rounding in the division.
            const bool whole = std::fabs(step - std::round(step)) < 1e-9 &&
                               std::fabs(info.mMin - std::round(info.mMin)) < 1e-9;
            if (whole) out << "        lv2:portProperty lv2:integer ;\n";
            out << "        pprops:rangeSteps " << info.mSteps + 1 << " ;\n";
        }
        break;
    // Its port properties were already written with the scale points above.
    case ZindraParamKind::kChoice:
        break;
    }
    out << "        pg:group <" << kGroupPrefix << groupInfo(info.mGroup).mSymbol << ">\n";
}

// Writes one plug-in with all its ports as a single bracketed list. Every port states its own
// index, and the blocks appear in the order leading controls, enabled, latency, MIDI, audio,
// remaining controls.
void writePlugin(std::ostream& out, const Plugin& plugin, ZindraControlTable table)
{
    out << "<" << plugin.uri << ">\n"
        << "    a lv2:Plugin , lv2:PitchPlugin ;\n"
        << "    doap:name " << quoted(plugin.name) << " ;\n"
        << "    lv2:project <" << kProjectUri << "> ;\n"
        << "    doap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
        << "    lv2:minorVersion 8 ;\n"
        << "    lv2:microVersion 0 ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    ui:ui <" << kUiUri << "> ;\n";
    // Opens the first block before it is known which port fills it. Each control in the loop below
    // closes its block and opens the next, so the enabled port finds an open bracket even if every
    // control is skipped.
    out << "    lv2:port [\n";
    // The controls before the enabled port.
    for (size_t i = 0; i < kNumControlInputs && i < table.size(); ++i)
    {
        const uint32_t port = portOfControl(int(i), plugin.channels, table);
        // A control without a port in this variant writes nothing, not even a separator.
        if (port == kNoPort) continue;
        writeControlPort(out, table[i], port);
        out << "    ] , [\n";
    }
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << kEnabledPort << " ;\n"
        << "        lv2:symbol \"enabled\" ;\n"
        << "        lv2:name \"Enabled\" ;\n"
        << "        lv2:default 1 ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 1 ;\n"
        << "        lv2:designation lv2:enabled ;\n"
        << "        lv2:portProperty lv2:toggled\n"
        << "    ] , [\n"
        << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << kLatencyPort << " ;\n"
        << "        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latency\" ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 8192 ;\n"
        << "        units:unit units:frame ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency , lv2:integer\n"
        << "    ] , [\n"
        << "        a lv2:InputPort , atom:AtomPort ;\n"
        << "        lv2:index " << kMidiPort << " ;\n"
        << "        lv2:symbol \"midi_in\" ;\n"
        << "        lv2:name \"MIDI In\" ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent ;\n"
        << "        lv2:designation lv2:control\n";
    static const char* const kStereoNames[2][2] = {{"in_l", "In Left"}, {"in_r", "In Right"}};
    static const char* const kStereoOut[2][2] = {{"out_l", "Out Left"}, {"out_r", "Out Right"}};
    // Inputs come first, then outputs, numbered without gaps. Stereo puts in_l, in_r, out_l and
    // out_r at offsets 0 to 3 from kFirstAudioPort; mono puts in and out at offsets 0 and 1.
    uint32_t index = kFirstAudioPort;
    for (int direction = 0; direction < 2; ++direction)
        for (int c = 0; c < plugin.channels; ++c)
        {
            const char* symbol = plugin.channels == 1
                                     ? (direction == 0 ? "in" : "out")
                                     : (direction == 0 ? kStereoNames[c][0] : kStereoOut[c][0]);
            const char* name = plugin.channels == 1
                                   ? (direction == 0 ? "In" : "Out")
                                   : (direction == 0 ? kStereoNames[c][1] : kStereoOut[c][1]);
            out << "    ] , [\n"
                << "        a " << (direction == 0 ? "lv2:InputPort" : "lv2:OutputPort")
                << " , lv2:AudioPort ;\n"
                << "        lv2:index " << index++ << " ;\n"
                << "        lv2:symbol " << quoted(symbol) << " ;\n"
                << "        lv2:name " << quoted(name) << "\n";
        }
    // The controls after the audio ports, in index order.
    for (size_t i = kNumControlInputs; i < table.size(); ++i)
    {
        const uint32_t port = portOfControl(int(i), plugin.channels, table);
        if (port == kNoPort) continue;
        // Here the separator comes before the port, the reverse of the first loop, because the
        // last audio block is still open. The closing bracket after the loop ends whichever block
        // came last.
        out << "    ] , [\n";
        writeControlPort(out, table[i], port);
    }
    out << "    ] .\n\n";
}

// The fragment hangs on the plug-in's own URI, so one program yields a separate preset for each
// variant.
std::string presetUri(const Plugin& plugin, const ZindraProgram& program)
{
    return std::string(plugin.uri) + "#preset-" + slug(program.name);
}

} // namespace

std::string pluginTurtle(ZindraControlTable table)
{
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << kProjectUri << ">\n"
        << "    a doap:Project ;\n"
        << "    doap:name \"Zindra\" ;\n"
        << "    doap:shortdesc \"Real-time pitch correction\" ;\n"
        << "    doap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
        << "    doap:maintainer [ a foaf:Person ; foaf:name \"Kovra\" ; foaf:homepage "
           "<https://zindra.example.org/> ] .\n\n";
    // The groups that hold a port.
    for (int g = 0; g < int(ZindraGroup::kCount); ++g)
    {
        // A group is declared only if some row in it is carried by LV2, which avoids declaring
        // empty groups. kZindraGroups is indexed by the enum value, so its order must match
        // ZindraGroup.
        bool used = false;
        for (const ZindraParamInfo& row : table)
            used = used || (int(row.mGroup) == g && row.carriedBy(ZindraFormat::kLv2));
        if (!used) continue;
        const ZindraGroupInfo& group = kZindraGroups[g];
        out << "<" << kGroupPrefix << group.mSymbol << ">\n"
            << "    a pg:Group ;\n"
            << "    lv2:symbol " << quoted(group.mSymbol) << " ;\n"
            << "    lv2:name " << quoted(group.mName) << " .\n\n";
    }
    for (const Plugin& plugin : kPlugins)
        writePlugin(out, plugin, table);
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << kUiBinary << "> ;\n"
        << "    lv2:requiredFeature ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:parent , ui:resize , ui:touch , "
           "<http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:extensionData ui:idleInterface .\n";
    return out.str();
}

std::string presetTurtle(const ZindraPrograms& programs, ZindraControlTable table)
{
    std::ostringstream out;
    out << kPrefixes;
    for (const Plugin& plugin : kPlugins)
        for (const ZindraProgram& program : programs.factory())
        {
            out << "<" << presetUri(plugin, program) << ">\n"
                << "    a pset:Preset ;\n"
                << "    lv2:appliesTo <" << plugin.uri << "> ;\n"
                << "    rdfs:label " << quoted(program.name) << " ;\n"
                << "    lv2:port";
            bool first = true;
            for (size_t i = 0; i < table.size(); ++i)
            {
                // A preset holds just the controls carried by both formats; the rest are left out
                // of it.
                if (!table[i].carriedBy(ZindraFormat::kVst) ||
                    !table[i].carriedBy(ZindraFormat::kLv2))
                    continue;
                // Values are looked up by table position, so program.values must follow the row
                // order of the table, skipped rows included. The port is named by symbol, which
                // keeps presets independent of the port indices that differ between variants.
                out << (first ? " [\n" : " , [\n") << "        lv2:symbol " << quoted(table[i].mId)
                    << " ;\n"
                    << "        pset:value " << number(program.values[i]) << "\n    ]";
                first = false;
            }
            out << " .\n\n";
        }
    return out.str();
}

std::string manifestTurtle(const ZindraPrograms& programs)
{
    std::ostringstream out;
    out << kPrefixes;
    // The manifest holds only short entries and sends the reader to Zindra.ttl and presets.ttl for
    // the rest, so the other two texts have to be stored under those names beside it.
    for (const Plugin& plugin : kPlugins)
        out << "<" << plugin.uri << ">\n"
            << "    a lv2:Plugin ;\n"
            << "    lv2:binary <" << kDspBinary << "> ;\n"
            << "    rdfs:seeAlso <Zindra.ttl> .\n\n";
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << kUiBinary << "> ;\n"
        << "    rdfs:seeAlso <Zindra.ttl> .\n\n";
    for (const Plugin& plugin : kPlugins)
        for (const ZindraProgram& program : programs.factory())
            out << "<" << presetUri(plugin, program) << ">\n"
                << "    a pset:Preset ;\n"
                << "    lv2:appliesTo <" << plugin.uri << "> ;\n"
                << "    rdfs:seeAlso <presets.ttl> .\n\n";
    return out.str();
}

} // namespace Kovra::Lv2
