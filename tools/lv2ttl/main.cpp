// zindra-lv2-ttl OUTDIR: writes the Turtle of the Zindra.lv2 bundle
// (manifest.ttl, Zindra.ttl, presets.ttl) from the parameter table and the
// embedded preset text, so that the ports and presets the hosts see can
// never drift from the code. The build runs it for every bundle it makes.

#include "core/ZindraCore.h"
#include "lv2/ZindraLv2Ports.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{

using namespace Kovra;
using namespace Kovra::Lv2;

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

const char* const kNoteNames[12] = {"A",  "A#", "B", "C",  "C#", "D",
                                    "D#", "E",  "F", "F#", "G",  "G#"};

struct Plugin
{
    const char* uri;
    const char* name;
    int channels;
};
const Plugin kPlugins[] = {{kStereoUri, "Zindra", 2}, {kMonoUri, "Zindra Mono", 1}};

// The editor's panels.
struct Group
{
    const char* symbol;
    const char* name;
};
const Group kGroups[] = {{"detection", "Detection"},
                         {"correction", "Correction"},
                         {"notes", "Notes"},
                         {"modulation", "MIDI and Tuning"}};

const char* groupOf(int index)
{
    using namespace ZindraParam;
    if (index <= kSpeed || index == ZindraControl::kDetection) return "detection";
    if (index <= kCorRel) return "correction";
    if (index <= kMidiMode) return "notes";
    return "modulation";
}

// A Turtle number: a decimal whenever the value has no exponent.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string s = text;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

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

const char* unitOf(const char* unit)
{
    if (std::strcmp(unit, "Hz") == 0) return "units:hz";
    if (std::strcmp(unit, "cents") == 0) return "units:cent";
    if (std::strcmp(unit, "dB") == 0) return "units:db";
    if (std::strcmp(unit, "ms") == 0) return "units:ms";
    if (std::strcmp(unit, "%") == 0) return "units:pc";
    return nullptr;
}

std::string portName(const ZindraParamInfo& info, int index)
{
    if (index >= ZindraParam::kNote00 && index <= ZindraParam::kNote11)
        return std::string("Note ") + kNoteNames[index - ZindraParam::kNote00];
    return info.mDisplayName;
}

// Lower case, words joined by '-': the presets' URI fragments.
std::string slug(const std::string& name)
{
    std::string out;
    for (char c : name)
    {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out;
}

void writeParameterPort(std::ostream& out, int index)
{
    const ZindraParamInfo& info = kZindraParams[index];
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted(info.mId) << " ;\n"
        << "        lv2:name " << quoted(portName(info, index)) << " ;\n"
        << "        lv2:default " << number(info.mDefault) << " ;\n"
        << "        lv2:minimum " << number(info.mMin) << " ;\n"
        << "        lv2:maximum " << number(info.mMax) << " ;\n";
    if (const char* unit = unitOf(info.mUnit)) out << "        units:unit " << unit << " ;\n";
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
            const double step = (info.mMax - info.mMin) / info.mSteps;
            const bool whole = std::fabs(step - std::round(step)) < 1e-9 &&
                               std::fabs(info.mMin - std::round(info.mMin)) < 1e-9;
            if (whole) out << "        lv2:portProperty lv2:integer ;\n";
            out << "        pprops:rangeSteps " << info.mSteps + 1 << " ;\n";
        }
        break;
    }
    out << "        pg:group <" << kGroupPrefix << groupOf(index) << ">\n";
}

void writePlugin(std::ostream& out, const Plugin& plugin)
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
    out << "    lv2:port [\n";
    for (int i = 0; i < ZindraParam::kNumParams; ++i)
    {
        writeParameterPort(out, i);
        out << "    ] , [\n";
    }
    const ZindraChoiceInfo& detection = kZindraDetection;
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << kDetectionPort << " ;\n"
        << "        lv2:symbol " << quoted(detection.mId) << " ;\n"
        << "        lv2:name " << quoted(detection.mDisplayName) << " ;\n"
        << "        lv2:default " << detection.mDefault << " ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum " << detection.mCount - 1 << " ;\n"
        << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
    for (int k = 0; k < detection.mCount; ++k)
        out << "        lv2:scalePoint [ rdfs:label " << quoted(detection.mChoices[k])
            << " ; rdf:value " << k << " ] ;\n";
    out << "        pg:group <" << kGroupPrefix << "detection>\n"
        << "    ] , [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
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
    out << "    ] .\n\n";
}

std::string pluginTurtle()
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
    for (const Group& group : kGroups)
        out << "<" << kGroupPrefix << group.symbol << ">\n"
            << "    a pg:Group ;\n"
            << "    lv2:symbol " << quoted(group.symbol) << " ;\n"
            << "    lv2:name " << quoted(group.name) << " .\n\n";
    for (const Plugin& plugin : kPlugins)
        writePlugin(out, plugin);
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << kUiBinary << "> ;\n"
        << "    lv2:requiredFeature ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:parent , ui:resize , ui:touch , "
           "<http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:extensionData ui:idleInterface .\n";
    return out.str();
}

std::string presetUri(const Plugin& plugin, const ZindraProgram& program)
{
    return std::string(plugin.uri) + "#preset-" + slug(program.name);
}

std::string presetTurtle(const ZindraPrograms& programs)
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
            for (int i = 0; i < ZindraParam::kNumParams; ++i)
                out << (i == 0 ? " [\n" : " , [\n") << "        lv2:symbol "
                    << quoted(kZindraParams[i].mId) << " ;\n"
                    << "        pset:value " << number(program.values[size_t(i)]) << "\n    ]";
            out << " .\n\n";
        }
    return out.str();
}

std::string manifestTurtle(const ZindraPrograms& programs)
{
    std::ostringstream out;
    out << kPrefixes;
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

bool writeFile(const std::string& path, const std::string& text)
{
    // Written whole into a temporary file, then renamed, so that a host or
    // a test never reads half a file.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.good()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zindra-lv2-ttl OUTDIR\n";
        return 2;
    }
    ZindraPrograms programs;
    if (!programs.load() || programs.factory().empty())
    {
        std::cerr << "zindra-lv2-ttl: the embedded preset text is missing\n";
        return 1;
    }
    const std::string dir = argv[1];
    if (!writeFile(dir + "/manifest.ttl", manifestTurtle(programs)) ||
        !writeFile(dir + "/Zindra.ttl", pluginTurtle()) ||
        !writeFile(dir + "/presets.ttl", presetTurtle(programs)))
    {
        std::cerr << "zindra-lv2-ttl: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
