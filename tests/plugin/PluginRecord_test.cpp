// Zindra.so as a host finds it: the entry point and its one export, the
// effect record, identity and capability answers, the parameters' names,
// units and texts, the programs and the state chunks.

#include "plugin/PluginModule.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace ZindraTest;

namespace
{

// The module is looked at in two ways: exportedSymbols parses the ELF file as plain bytes, and the
// other tests create instances through PluginInstance and question them through the effect record
// and its dispatcher. Names, texts, sizes and latencies are expected as literals, so a change in
// the program or parameter tables shows up as a failure. Tests on the PluginRecord fixture get a
// new host and instance each, so a program or value changed in one does not carry over to the
// next. Parameters and programs are addressed by their position, counted from 0.
constexpr VstInt32 kZndr = 0x5A6E6472;

// The names of the symbols a module defines in its dynamic symbol table
// (what dlsym can find), read from the ELF file itself.
std::set<std::string> exportedSymbols(const char* path)
{
    // A file that can't be opened gives no bytes and so an empty set, which fails the comparison
    // in the test instead of passing for a module without exports.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    // Copied out rather than cast, since an offset in the char buffer need not be aligned for the
    // ELF types. The section headers and symbols below are read the same way.
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    // Header i of the section table. One that would reach past the end of the file comes back
    // zeroed, so its type is not SHT_DYNSYM and the loop passes over it.
    auto section = [&](size_t i)
    {
        Elf64_Shdr s{};
        const size_t at = header.e_shoff + i * header.e_shentsize;
        if (at + sizeof(s) <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof(s));
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        const Elf64_Shdr symbols = section(i);
        // The entry size is checked because the loop below steps by sizeof(Elf64_Sym).
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym)) continue;
        // For a symbol table, sh_link is the index of the string section that holds its names.
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (size_t at = symbols.sh_offset + sizeof(Elf64_Sym); // entry 0 is the null symbol
             at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size &&
             at + sizeof(Elf64_Sym) <= bytes.size();
             at += sizeof(Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof(symbol));
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // SHN_UNDEF marks symbols the module imports from libraries. Those and local ones are
            // no exports; weak ones are, since dlsym finds them too.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            // st_name is a byte offset into the string section; the name runs from there to its
            // terminating zero.
            if (strings.sh_offset + symbol.st_name < bytes.size())
                names.insert(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

class PluginRecord : public ::testing::Test
{
protected:
    // Must stay declared before mPlugin, which is constructed from it. Members are destroyed in
    // reverse order, so the host also outlives the instance.
    TestHost mHost;
    PluginInstance mPlugin{mHost};
};

} // namespace

TEST(PluginModule, ExportsOnlyTheEntryPoint)
{
    // Equality works both ways: an extra visible symbol fails as well as a missing entry point.
    EXPECT_EQ(exportedSymbols(ZINDRA_MODULE_PATH), std::set<std::string>{"VSTPluginMain"});
    ASSERT_NE(pluginEntry(), nullptr);
}

TEST(PluginModule, HostWithoutVersionGetsNoEffect)
{
    TestHost oldHost;
    // Set before the instance is constructed, because the refusal happens during creation.
    oldHost.mVersion = 0;
    PluginInstance plugin(oldHost);
    EXPECT_FALSE(plugin);
}

TEST_F(PluginRecord, FieldsAsTheHostReadsThem)
{
    ASSERT_TRUE(mPlugin);
    const AEffect* e = mPlugin.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numPrograms, 10);
    EXPECT_EQ(e->numParams, 25);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->uniqueID, kZndr);
    // Filled in before the entry point returned the record.
    EXPECT_EQ(e->version, 2800);
    EXPECT_NE(e->object, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    // The shipped skin builds, so the editor is installed.
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsHasEditor);
    EXPECT_EQ(e->initialDelay, 442);
}

TEST_F(PluginRecord, EditorRectIsTheSkinSize)
{
    ERect* rect = nullptr;
    // The effect hands out the address of a rectangle it owns, so the test passes a pointer to its
    // pointer and frees nothing.
    EXPECT_EQ(mPlugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 425);
    EXPECT_EQ(rect->right, 550);
}

TEST_F(PluginRecord, IdentityAndCategory)
{
    EXPECT_EQ(mPlugin.text(effGetEffectName), "Zindra");
    EXPECT_EQ(mPlugin.text(effGetVendorString), "Kovra");
    EXPECT_EQ(mPlugin.text(effGetProductString), "Zindra");
    EXPECT_EQ(mPlugin.dispatch(effGetVendorVersion), 2800);
    EXPECT_EQ(mPlugin.dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(mPlugin.dispatch(effGetVstVersion), kVstVersion);
}

TEST_F(PluginRecord, CapabilityAnswers)
{
    // In the answers 1 means yes, -1 means no and 0 means that the text is not known. So "2in4out"
    // is a known layout that is refused, while "Bypass" with a capital counts as unknown.
    const struct
    {
        const char* text;
        VstIntPtr answer;
    } cases[] = {
        {"bypass", 1},
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"mixDryWet", 1},
        {"sendVstEvents", -1},
        {"sendVstMidiEvent", -1},
        {"sendVstTimeInfo", -1},
        {"receiveVstTimeInfo", -1},
        {"offline", -1},
        {"midiProgramNames", -1},
        {"1in1out", 1},
        {"1in2out", 1},
        {"2in1out", 1},
        {"2in2out", 1},
        {"2in4out", -1},
        {"8in8out", -1},
        {"hasCockosViewAsConfig", 0xbeef0000}, // answered because there is an editor
        {"conformsToWindowRules", 0},
        {"Bypass", 0}, // texts are compared exactly
        {"", 0},
    };
    // canDo answers are 32-bit; hosts test the Cockos answer by its low bits.
    for (const auto& c : cases)
        EXPECT_EQ(mPlugin.canDo(c.text) & 0xffffffff, c.answer & 0xffffffff) << c.text;
}

TEST(PluginLatency, FollowsTheSampleRate)
{
    // Latency is in samples and comes to a hundredth of the rate plus one: 44100 gives 441 + 1 =
    // 442, and 96000 gives 960 + 1 = 961. A host that answers 0 gets the latency of 44.1 kHz.
    const struct
    {
        VstIntPtr hostRate; // what the host answers while the effect is created
        VstIntPtr latency;
    } cases[] = {{44100, 442}, {48000, 481}, {96000, 961}, {0, 442}};
    for (const auto& c : cases)
    {
        TestHost host;
        host.mSampleRate = c.hostRate;
        PluginInstance plugin(host);
        EXPECT_EQ(plugin.latency(), c.latency) << c.hostRate;
    }

    TestHost host;
    PluginInstance plugin(host);
    plugin.start(48000.0f);
    EXPECT_EQ(plugin.latency(), 481);
    // The effect is switched off around the rate change and on again after it, the order in which
    // hosts change the rate of a running effect.
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    plugin.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin.latency(), 961);
}

TEST(PluginInstances, StayIndependent)
{
    TestHost hostA, hostB;
    PluginInstance a(hostA), b(hostB);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.effect(), b.effect());
    EXPECT_NE(a.effect()->object, b.effect()->object);

    a.setParameter(5, 0.25f); // CorAmt of program 0 in a only
    b.setProgram(3);
    EXPECT_FLOAT_EQ(a.parameter(5), 0.25f);
    EXPECT_FLOAT_EQ(b.parameter(5), 1.0f); // "Snappy C Major": 100 %
    EXPECT_EQ(a.dispatch(effGetProgram), 0);
    EXPECT_EQ(b.dispatch(effGetProgram), 3);
    // Back on program 0, b must still show the factory 90 %. If the two instances shared one bank,
    // the 0.25 written through a would show here as 25.
    b.setProgram(0);
    EXPECT_EQ(b.parameterDisplay(5), "90");
    EXPECT_EQ(a.parameterDisplay(5), "25");

    a.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ(a.latency(), 961);
    EXPECT_EQ(b.latency(), 442);
}

// Program 4, "MIDI Fun", sets eleven values; the rest are defaults.
TEST_F(PluginRecord, ParameterNamesUnitsAndTextsOfAFactoryProgram)
{
    // The position in the table is the parameter index, so reordering parameters fails here even
    // if no text changes.
    const struct
    {
        const char* name;
        const char* unit;
        const char* display;
    } expected[25] = {
        {"MinFreq", "Hz", "80"},     {"MaxFreq", "Hz", "800"},     {"Gate", "dB", "-50"},
        {"Speed", "", "2"},          {"CorThrsh", "cents", "600"}, {"CorAmt", "%", "100"},
        {"CorAtk", "ms", "1"},       {"CorRel", "ms", "50"},       {"Note00", "", "On"},
        {"Note01", "", "On"},        {"Note02", "", "On"},         {"Note03", "", "On"},
        {"Note04", "", "On"},        {"Note05", "", "On"},         {"Note06", "", "On"},
        {"Note07", "", "On"},        {"Note08", "", "On"},         {"Note09", "", "On"},
        {"Note10", "", "On"},        {"Note11", "", "On"},         {"MidiMode", "", "On"},
        {"BendAmt", "cents", "200"}, {"VibAmt", "cents", "50"},    {"VibSpeed", "Hz", "4.0"},
        {"Calib", "Hz", "440"},
    };
    mPlugin.setProgram(4);
    for (VstInt32 i = 0; i < 25; ++i)
    {
        EXPECT_EQ(mPlugin.parameterName(i), expected[i].name) << i;
        EXPECT_EQ(mPlugin.parameterLabel(i), expected[i].unit) << i;
        EXPECT_EQ(mPlugin.parameterDisplay(i), expected[i].display) << i;
    }
    // Outside the list the host gets empty texts.
    EXPECT_EQ(mPlugin.parameterName(25), "");
    EXPECT_EQ(mPlugin.parameterDisplay(-1), "");
}

TEST_F(PluginRecord, ParameterTextsOfProgramsWithNoteSwitches)
{
    // "Snappy C Major": the switches of C major, counted from A.
    mPlugin.setProgram(3);
    // k = 0 is A, so C is k = 3 and its switch is parameter 8 + 3 = 11. The five entries that are
    // off are the sharps.
    const char* cMajor[12] = {"On",  "Off", "On", "On",  "Off", "On",
                              "Off", "On",  "On", "Off", "On",  "Off"};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(mPlugin.parameterDisplay(8 + k), cMajor[k]) << k;
    EXPECT_EQ(mPlugin.parameterDisplay(3), "2");
    EXPECT_EQ(mPlugin.parameterDisplay(20), "Off");
    // A default program.
    mPlugin.setProgram(7);
    EXPECT_EQ(mPlugin.parameterDisplay(0), "40");
    EXPECT_EQ(mPlugin.parameterDisplay(1), "2000");
    EXPECT_EQ(mPlugin.parameterDisplay(23), "1.0");
}

TEST_F(PluginRecord, ProgramNames)
{
    const char* names[10] = {"Subtle",   "Subtle C Major", "Share the Pain", "Snappy C Major",
                             "MIDI Fun", "Defaults",       "Defaults",       "Defaults",
                             "Defaults", "Defaults"};
    for (VstInt32 p = 0; p < 10; ++p)
    {
        // Asked by index before the switch, so from p = 1 on this reads the name of a program that
        // is not the current one.
        EXPECT_EQ(mPlugin.programName(p), names[p]) << p;
        mPlugin.setProgram(p);
        EXPECT_EQ(mPlugin.programName(), names[p]) << p;
    }
    mPlugin.setProgram(10); // refused: the program stays
    EXPECT_EQ(mPlugin.dispatch(effGetProgram), 9);
    EXPECT_EQ(mPlugin.programName(10), "");
}

TEST_F(PluginRecord, BankAndPresetChunks)
{
    void* data = nullptr;
    // A bank is 10 programs of 225 bytes, each made of a 25-byte name and 25 doubles of 8 bytes:
    // 25 + 200 = 225.
    ASSERT_EQ(mPlugin.dispatch(effGetChunk, 0, 0, &data), 2250);
    ASSERT_NE(data, nullptr);
    // Copied at once, since the memory behind data belongs to the effect and later chunk requests
    // may overwrite it.
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(data),
                                    static_cast<uint8_t*>(data) + 2250);
    // The rest of the array is zero, so the comparison also covers the 19 padding bytes after the
    // six letters.
    const uint8_t subtle[25] = {'S', 'u', 'b', 't', 'l', 'e'};
    EXPECT_EQ(std::memcmp(bank.data(), subtle, 25), 0);
    // Program 4's record starts at 4 x 225 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.data() + 900)), "MIDI Fun");

    // Program 0's CorAmt (index 5) is 90 %: 0.9 as a little-endian double.
    double corAmt = 0;
    // The offset is 25 + 40 = 65, which is not a multiple of 8, so the double has to be copied out
    // bytewise.
    std::memcpy(&corAmt, bank.data() + 25 + 8 * 5, 8);
    EXPECT_DOUBLE_EQ(corAmt, 0.9);

    mPlugin.setProgram(2);
    // Index 1 asks for the current program alone. Its chunk must equal the bank's bytes 450 to
    // 674, so both kinds share one record layout.
    ASSERT_EQ(mPlugin.dispatch(effGetChunk, 1, 0, &data), 225);
    EXPECT_EQ(std::memcmp(data, bank.data() + 2 * 225, 225), 0);

    // Round trip: the bank back after changes restores names, values and texts.
    mPlugin.setParameter(5, 0.1f);
    char name[] = "Changed";
    mPlugin.dispatch(effSetProgramName, 0, 0, name);
    // The bank has no room for a current program number, so program 2 stays selected and the
    // checks below read its restored record.
    EXPECT_EQ(
        mPlugin.dispatch(effSetChunk, 0, VstIntPtr(bank.size()), const_cast<uint8_t*>(bank.data())),
        2250);
    EXPECT_EQ(mPlugin.programName(), "Share the Pain");
    EXPECT_EQ(mPlugin.parameterDisplay(5), "100");
    // Compared byte for byte: values have to survive as full doubles, as a detour through float
    // would change 0.9.
    ASSERT_EQ(mPlugin.dispatch(effGetChunk, 0, 0, &data), 2250);
    EXPECT_EQ(std::memcmp(data, bank.data(), 2250), 0);

    // A chunk shorter than its kind is refused.
    EXPECT_EQ(mPlugin.dispatch(effSetChunk, 0, 100, const_cast<uint8_t*>(bank.data())), 0);
}
