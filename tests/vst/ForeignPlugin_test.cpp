// Our record and opcode numbers checked against plug-ins built by others with their own
// definitions (the Debian packages dpf-plugins-vst and zam-plugins). A host built on vst/
// loads each module, reads its record and names, sets and reads parameters and processes
// audio through it; a wrong field offset or opcode number shows up as garbage here.
#include "vst/VstRecords.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Reported by the callback, sent by start() and used to compute the test tone, so the three agree
// as long as they all take it from here.
constexpr float kHostRate = 48000.0f;
constexpr VstInt32 kBlock = 512;

// Plays the host's side. It ignores the effect argument, so it can also be called from inside a
// plug-in's entry function, before any record has been returned.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    // Plug-ins commonly ask this first in their entry function and return no effect when the
    // answer is 0.
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(kHostRate);
    case audioMasterGetBlockSize:
        return kBlock;
    case audioMasterGetProductString:
        // Needs 18 bytes in the plug-in's buffer, terminator included.
        std::strcpy(static_cast<char*>(ptr), "ForeignPluginTest");
        return 1;
    default:
        return 0;
    }
}

// One loaded module with one effect, closed and unloaded at the end.
class ForeignPlugin
{
public:
    // Each step may fail and leaves mEffect null; no exception is thrown. Callers have to check
    // effect() before using anything else.
    explicit ForeignPlugin(const std::string& path)
    {
        // RTLD_NOW makes a missing symbol fail here and not in the middle of a later call.
        // RTLD_LOCAL keeps the module's symbols from being used to resolve those of modules loaded
        // later.
        mModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mModule == nullptr) return;
        auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(mModule, "VSTPluginMain"));
        if (entry == nullptr) // modules of older build systems export only "main"
            entry = reinterpret_cast<VstPluginMainProc>(dlsym(mModule, "main"));
        if (entry != nullptr) mEffect = entry(hostCallback);
    }
    ~ForeignPlugin()
    {
        // Must come before dlclose, because closing runs code that lives in the module. The null
        // checks cover a module that failed to load or gave no effect.
        if (mEffect != nullptr) dispatch(effClose);
        if (mModule != nullptr) dlclose(mModule);
    }
    // A copy would close the same effect and release the same module a second time.
    ForeignPlugin(const ForeignPlugin&) = delete;
    ForeignPlugin& operator=(const ForeignPlugin&) = delete;

    AEffect* effect() const { return mEffect; }

    // Follows mEffect without a check, so it may be called only when effect() is not null.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }

    // Ignores the returned number. The buffer starts zeroed, so a plug-in that writes nothing
    // yields an empty string.
    std::string text(VstInt32 opcode, VstInt32 index = 0)
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }

    // Open, set rate and block size and resume, the order hosts use.
    void start()
    {
        dispatch(effOpen);
        // The rate travels in the float argument, the block size below in value.
        dispatch(effSetSampleRate, 0, 0, nullptr, kHostRate);
        dispatch(effSetBlockSize, 0, kBlock);
        // Value 1 switches processing on; it comes last so that the plug-in already knows rate and
        // block size.
        dispatch(effMainsChanged, 0, 1);
    }

private:
    void* mModule = nullptr;
    AEffect* mEffect = nullptr;
};

// Loads `file` from the plug-in folder, or tells the caller to skip.
#define LOAD_OR_SKIP(plugin, file)                                                                 \
    const std::string path_##plugin = std::string("/usr/lib/vst/") + (file);                       \
    if (access(path_##plugin.c_str(), R_OK) != 0)                                                  \
        GTEST_SKIP() << path_##plugin << " is not installed";                                      \
    ForeignPlugin plugin(path_##plugin);                                                           \
    ASSERT_NE(plugin.effect(), nullptr) << dlerror()

struct RecordCase
{
    // Relative to the folder that LOAD_OR_SKIP puts in front.
    const char* file;
    const char* effectName;
    const char* vendor;
    // Also names the test, so it must keep to letters, digits and underscores.
    const char* product;
    VstInt32 uniqueID;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    bool hasEditor;
    VstInt32 category;
};

// Only carries the row. The module is loaded in the test body, where the macro can skip or end the
// test and declare the plugin variable.
class ForeignRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(ForeignRecord, ReadsRecordNamesAndNumbers)
{
    const RecordCase& c = GetParam();
    LOAD_OR_SKIP(plugin, c.file);
    const AEffect* e = plugin.effect();
    // If this differs, the pointer is not a record as we define it, and the other fields mean
    // nothing.
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, c.uniqueID);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, c.numParams);
    EXPECT_EQ(e->numInputs, c.numInputs);
    EXPECT_EQ(e->numOutputs, c.numOutputs);
    EXPECT_EQ(e->initialDelay, 0);
    // The mask yields the flag's bit or 0, so it is turned into a bool before it is compared.
    EXPECT_EQ((e->flags & effFlagsHasEditor) != 0, c.hasEditor);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_EQ(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->processReplacing, nullptr);

    plugin.start();
    EXPECT_EQ(plugin.text(effGetEffectName), c.effectName);
    EXPECT_EQ(plugin.text(effGetVendorString), c.vendor);
    EXPECT_EQ(plugin.text(effGetProductString), c.product);
    EXPECT_EQ(plugin.dispatch(effGetVstVersion), kVstVersion);
    EXPECT_EQ(plugin.dispatch(effGetPlugCategory), c.category);
    // Compares the record's field with the plug-in's own answer instead of a fixed number, so a
    // newer package does not break the test.
    EXPECT_EQ(plugin.dispatch(effGetVendorVersion), e->version);
    EXPECT_EQ(plugin.text(effGetProgramNameIndexed, 0), "Default");
    EXPECT_EQ(plugin.dispatch(effGetProgram), 0);
}

// clang-format off
const RecordCase kRecords[] = {
    {"3BandEQ-vst.so", "3 Band EQ", "DISTRHO", "3BandEQ", vstFourCC('D', '3', 'E', 'Q'), 6, 2, 2, true, kPlugCategEffect},
    {"PingPongPan-vst.so", "Ping Pong Pan", "DISTRHO", "PingPongPan", vstFourCC('D', 'P', 'P', 'P'), 2, 2, 2, true, kPlugCategEffect},
    {"ZamGEQ31-vst.so", "ZamGEQ31", "Damien Zammit", "ZamGEQ31", vstFourCC('Z', 'G', '3', '1'), 30, 1, 1, true, kPlugCategEffect},
    {"ZamDelay-vst.so", "ZamDelay", "Damien Zammit", "ZamDelay", vstFourCC('Z', 'M', 'D', 'L'), 8, 1, 1, true, kPlugCategEffect},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Debian, ForeignRecord, ::testing::ValuesIn(kRecords),
                         [](const ::testing::TestParamInfo<RecordCase>& entry)
                         { return std::string(entry.param.product); });

TEST(ForeignParameters, NamesUnitsValuesAndDisplays)
{
    LOAD_OR_SKIP(plugin, "3BandEQ-vst.so");
    plugin.start();
    struct Expected
    {
        const char* name;
        const char* unit;
        // On the record's scale from 0 to 1, while display is in the unit. For Master 0.5 shows 0
        // dB and 0.25 shows -12.
        float value;
        const char* display;
    };
    const Expected expected[] = {
        {"Low", "dB", 0.5f, "0.000000"},
        {"Mid", "dB", 0.5f, "0.000000"},
        {"High", "dB", 0.5f, "0.000000"},
        {"Master", "dB", 0.5f, "0.000000"},
        {"Low-Mid Freq", "Hz", 0.22f, "220.000000"},
        {"Mid-High Freq", "Hz", 0.052632f, "2000.000000"},
    };
    // An assertion because the loop reads six rows and asks for six indices.
    ASSERT_EQ(plugin.effect()->numParams, 6);
    for (VstInt32 i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(plugin.text(effGetParamName, i), expected[i].name);
        EXPECT_EQ(plugin.text(effGetParamLabel, i), expected[i].unit);
        EXPECT_EQ(plugin.text(effGetParamDisplay, i), expected[i].display);
        // The table has rounded values such as 0.052632, hence a tolerance and no exact
        // comparison.
        EXPECT_NEAR(plugin.effect()->getParameter(plugin.effect(), i), expected[i].value, 1e-6);
        EXPECT_EQ(plugin.dispatch(effCanBeAutomated, i), 1);
    }

    // A value set through the record's entry comes back through both paths.
    plugin.effect()->setParameter(plugin.effect(), 3, 0.25f);
    EXPECT_FLOAT_EQ(plugin.effect()->getParameter(plugin.effect(), 3), 0.25f);
    EXPECT_EQ(plugin.text(effGetParamDisplay, 3), "-12.000000");
}

struct GainCase
{
    const char* file;
    // Depends on the plug-in: 3 in the equaliser with three bands, 0 in ZamGEQ31.
    VstInt32 masterIndex;
    float normalised;
    const char* display;
    // What each input sample is expected to be multiplied by. For -12 at 6 per doubling that is
    // 2^-2 = 0.25; the usual formula would give 0.2512, which at an amplitude of 0.5 is off by
    // 0.0006, more than the tolerance below.
    double gain; // linear
};

class ForeignGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P(ForeignGain, ProcessesABlockWithTheSetGain)
{
    const GainCase& c = GetParam();
    LOAD_OR_SKIP(plugin, c.file);
    AEffect* e = plugin.effect();
    plugin.start();
    e->setParameter(e, c.masterIndex, c.normalised);
    // Checked first, because a parameter that was not set as intended would make the comparison of
    // samples pointless.
    ASSERT_EQ(plugin.text(effGetParamDisplay, c.masterIndex), c.display);

    const VstInt32 channels = e->numInputs;
    // Output and input are compared channel by channel, so there must be as many of one as of the
    // other.
    ASSERT_EQ(e->numOutputs, channels);
    std::vector<std::vector<float>> in(channels, std::vector<float>(kBlock));
    std::vector<std::vector<float>> out(channels, std::vector<float>(kBlock));
    std::vector<float*> inPtr, outPtr;
    for (VstInt32 ch = 0; ch < channels; ++ch)
    {
        // The sample vectors are not resized after this, so the stored addresses stay valid
        // through the loop.
        inPtr.push_back(in[ch].data());
        outPtr.push_back(out[ch].data());
    }
    const double gain = c.gain;
    // A 440 Hz tone, different per channel; the first blocks let any smoothing settle.
    for (int block = 0; block < 16; ++block)
    {
        // Counting samples across blocks keeps the tone free of jumps at block borders. Channel 0
        // peaks at 0.5 and channel 1 at 0.25, so swapped channels are noticed. The 16 blocks make
        // 8192 samples, about 0.17 seconds.
        for (VstInt32 ch = 0; ch < channels; ++ch)
            for (VstInt32 i = 0; i < kBlock; ++i)
                in[ch][i] = 0.5f / static_cast<float>(ch + 1) *
                            std::sin(2.0f * 3.14159265f * 440.0f *
                                     static_cast<float>(block * kBlock + i) / kHostRate);
        e->processReplacing(e, inPtr.data(), outPtr.data(), kBlock);
    }
    // Both buffers are overwritten in each round, so only the last block is compared, at every
    // seventh sample from 0 to 511. Input and output line up directly, which requires a plug-in
    // without delay.
    for (VstInt32 ch = 0; ch < channels; ++ch)
        for (VstInt32 i = 0; i < kBlock; i += 7)
            ASSERT_NEAR(out[ch][i], gain * in[ch][i], 1e-4) << "channel " << ch << " sample " << i;
}

// The tests are named after the first seven characters of the file, here 3BandEQ and ZamGEQ3. A
// new row needs a different beginning with no dash or dot in it.
INSTANTIATE_TEST_SUITE_P(Debian, ForeignGain,
                         ::testing::Values(
                             // This plug-in's decibels are 6 per doubling: -12 is a quarter.
                             GainCase{"3BandEQ-vst.so", 3, 0.25f, "-12.000000", 0.25},
                             GainCase{"ZamGEQ31-vst.so", 0, 0.25f, "-15.000000",
                                      0.17782794100389229}), // 10^(-15/20)
                         [](const ::testing::TestParamInfo<GainCase>& entry)
                         { return std::string(entry.param.file).substr(0, 7); });

} // namespace
