// zindra info: what the plug-in tells a host about itself.
#include "tools/zindra/Commands.h"
#include "tools/zindra/PluginHost.h"
#include "tools/zindra/Settings.h"

#include <string>
#include <vector>

namespace ZindraTool
{

namespace
{

// Capability questions hosts ask, in the interface's spelling.
const char* const kCapabilities[] = {"1in1out",
                                     "1in2out",
                                     "2in1out",
                                     "2in2out",
                                     "2in4out",
                                     "4in2out",
                                     "4in4out",
                                     "4in8out",
                                     "8in4out",
                                     "8in8out",
                                     "receiveVstEvents",
                                     "receiveVstMidiEvent",
                                     "receiveVstTimeInfo",
                                     "sendVstEvents",
                                     "sendVstMidiEvent",
                                     "sendVstTimeInfo",
                                     "offline",
                                     "midiProgramNames",
                                     "bypass",
                                     "plugAsChannelInsert",
                                     "plugAsSend",
                                     "mixDryWet",
                                     "noRealTime",
                                     "multipass",
                                     "metapass",
                                     "conformsToWindowRules",
                                     "hasCockosViewAsConfig"};

// The position in the table is the category number, so 1 gives "effect". The bound 12 must match
// the number of names, because it keeps a negative or larger number from reading outside the
// array.
const char* categoryName(VstInt32 category)
{
    static const char* const kNames[] = {"unknown",     "effect",      "synth", "analysis",
                                         "mastering",   "spatialiser", "room",  "surround",
                                         "restoration", "offline",     "shell", "generator"};
    return category >= 0 && category < 12 ? kNames[category] : "unknown";
}

// Reads the id as four characters, highest byte first: 0x41424344 gives 0x41 at shift 24, then
// 0x42, 0x43 and 0x44, so "ABCD".
std::string fourCharacters(VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // Shifting as unsigned keeps the sign of a negative id out of the result.
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        // Bytes outside printable ASCII become '?', so no control character reaches the terminal.
        // A byte of 0x80 or more fails one of the two tests whether char is signed or not.
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

} // namespace

// The failures it reports all come before the first line of output, so `out` receives either
// nothing or the report.
int runInfo(const Options& options, std::FILE* out)
{
    std::string error;
    const std::string path = findPlugin(options, error);
    if (path.empty()) return fail(error);
    // There is no input file here whose rate could be used, so 44100 stands in when --rate is
    // absent.
    const double rate = options.rate > 0 ? options.rate : 44100.0;
    PluginHost host;
    // The rate and block size are given to the host before loading and applied again by configure
    // afterwards. The command line allows no --block for info, so the block is the default from
    // Options.
    host.setHostRate(rate, options.block);
    if (!host.load(path, error)) return fail(error);
    host.configure(rate, options.block);

    // The strings returned by the host calls below are temporaries that live until the end of
    // their statement, so their c_str() pointers stay valid while fprintf runs.
    std::fprintf(out, "plug-in     %s\n", path.c_str());
    std::fprintf(out, "effect      %s\n", host.effectName().c_str());
    std::fprintf(out, "vendor      %s\n", host.vendorString().c_str());
    std::fprintf(out, "product     %s\n", host.productString().c_str());
    std::fprintf(out, "version     %d\n", host.vendorVersion());
    // The unsigned cast suits %X and prints a negative id as its plain 32-bit pattern, padded to
    // eight digits.
    std::fprintf(out, "unique id   %s (0x%08X)\n", fourCharacters(host.uniqueId()).c_str(),
                 static_cast<unsigned>(host.uniqueId()));
    std::fprintf(out, "category    %s\n", categoryName(host.category()));
    std::fprintf(out, "channels    %d in, %d out\n", host.numInputs(), host.numOutputs());
    const VstInt32 flags = host.flags();
    std::fprintf(out, "processing  %s%s\n", (flags & effFlagsCanReplacing) ? "32-bit" : "",
                 (flags & effFlagsCanDoubleReplacing) ? ", 64-bit" : "");
    std::fprintf(out, "editor      %s\n", (flags & effFlagsHasEditor) ? "yes" : "no");
    std::fprintf(out, "state       %s\n",
                 (flags & effFlagsProgramChunks) ? "chunks" : "parameter values");
    // The latency is read between resume and suspend, with the effect switched on at the rate
    // configured above. That rate is printed beside it, because a count of samples means a length
    // of time only together with its rate.
    host.resume();
    std::fprintf(out, "latency     %d samples at %.0f Hz\n", host.latency(), rate);
    host.suspend();

    // Parameters with their values as the current program of a freshly
    // loaded effect has them (a factory program, not the parameters' own
    // defaults).
    const VstInt32 count = host.numParams();
    std::fprintf(out, "\nparameters (%d), values of program %d \"%s\"\n", count, host.program(),
                 host.programName(host.program()).c_str());
    // The column widths repeat those of the rows below and must change with them. They are minimum
    // widths, so a longer name pushes its row to the right and is not cut.
    std::fprintf(out, "  %-5s %-10s %-14s %-8s %s\n", "index", "id", "value", "unit", "normalised");
    for (VstInt32 i = 0; i < count; ++i)
        std::fprintf(out, "  %-5d %-10s %-14s %-8s %.4f%s\n", i, host.parameterName(i).c_str(),
                     host.parameterDisplay(i).c_str(), host.parameterLabel(i).c_str(),
                     host.parameter(i), host.takesParameterText(i) ? "" : "  (no text entry)");
    // An empty name means there is no scale to report, and the whole line is left out.
    const std::string scale = currentScaleName(host);
    if (!scale.empty())
        std::fprintf(out, "\nscale       %s (what the note switches form)\n", scale.c_str());

    const VstInt32 programs = host.numPrograms();
    // Read once before the loop, which marks this program with a star. The numbers count from 0,
    // as --preset expects them.
    const VstInt32 current = host.program();
    std::fprintf(out, "\nprograms (%d)\n", programs);
    for (VstInt32 i = 0; i < programs; ++i)
        std::fprintf(out, "  %c %-3d %s\n", i == current ? '*' : ' ', i,
                     host.programName(i).c_str());

    std::fprintf(out, "\ncapabilities\n");
    for (const char* capability : kCapabilities)
    {
        // The answer has more than two outcomes: 1 is a plain yes, another positive value a
        // special yes, and a negative value a no. Zero prints a dash, since the plug-in has then
        // committed itself to neither.
        const VstInt32 answer = host.canDo(capability);
        std::fprintf(out, "  %-24s %s\n", capability,
                     answer > 0   ? (answer == 1 ? "yes" : "yes (special)")
                     : answer < 0 ? "no"
                                  : "-");
    }
    return 0;
}

} // namespace ZindraTool
