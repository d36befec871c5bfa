// What a host receives from Zindra.so stays inside the VST 2.4 contract,
// whatever a damaged session or a careless host hands it first: texts end
// inside the host's buffer at the format's limits, values read back are
// finite and inside 0 ... 1, program numbers beyond 32 bits are refused, a
// huge block size reserves no memory, and a loaded Min Freq above Max Freq
// is put in order so that reading every value and writing it back changes
// nothing.

#include "plugin/PluginSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace ZindraTest;

namespace
{

constexpr int kNumParams = 25;
constexpr int kPresetChunk = 225;
constexpr VstInt32 kMinFreq = 0;
constexpr VstInt32 kMaxFreq = 1;
constexpr VstInt32 kGate = 2;
constexpr VstInt32 kCorAmt = 5;
constexpr VstInt32 kBendAmt = 21;
constexpr VstInt32 kVibSpeed = 23;
constexpr VstInt32 kCalib = 24;
constexpr double kInf = std::numeric_limits<double>::infinity();
// The buffer sizes hosts hand over for texts.
constexpr size_t kHostSizes[] = {8, 24, 64, 256};
// Guard bytes before and after each buffer.
constexpr size_t kGuard = 64;
constexpr char kGuardByte = char(0x5A);

struct Started
{
    TestHost host;
    PluginInstance plugin{host};
    Started() { plugin.start(); }
};

std::vector<uint8_t> presetChunk(const PluginInstance& plugin)
{
    void* data = nullptr;
    const VstIntPtr size = plugin.dispatch(effGetChunk, 1, 0, &data);
    EXPECT_EQ(size, kPresetChunk);
    return {static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size};
}

void writeDouble(std::vector<uint8_t>& record, VstInt32 index, double value)
{
    std::memcpy(record.data() + 25 + 8 * index, &value, 8);
}

double readDouble(const std::vector<uint8_t>& record, VstInt32 index)
{
    double value = 0;
    std::memcpy(&value, record.data() + 25 + 8 * index, 8);
    return value;
}

// A text query into a host buffer of `size` bytes with guard bytes on both
// sides: the text, or a note of what went wrong.
std::string guardedText(const PluginInstance& plugin, VstInt32 opcode, VstInt32 index, size_t size)
{
    std::vector<char> memory(kGuard + size + kGuard, kGuardByte);
    char* buffer = memory.data() + kGuard;
    plugin.dispatch(opcode, index, 0, buffer);
    for (size_t i = 0; i < kGuard; ++i)
        if (memory[i] != kGuardByte || memory[kGuard + size + i] != kGuardByte)
            return "<written outside the buffer>";
    if (std::memchr(buffer, 0, size) == nullptr) return "<not terminated inside the buffer>";
    return buffer;
}

// The process's address space in bytes.
int64_t addressSpace()
{
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    statm >> pages;
    return pages * 4096;
}

} // namespace

// Every text query, at every buffer size a host uses that the format's
// limit for that text fits: program names 24 bytes, parameter display texts
// and units 8, parameter names 9 (the identifiers have up to 8 characters),
// each terminator included. The values are the worst a session can hold.
TEST(PluginContract, TextsEndInsideTheHostsBuffer)
{
    Started s;
    std::vector<uint8_t> record = presetChunk(s.plugin);
    std::memcpy(record.data(), "Twenty-four characters!!", 24); // a name of the full 24
    const double hostile[] = {9.7e36, -9.7e36, kInf, -kInf, 2.0, -1.0, 1e30};
    for (int i = 0; i < kNumParams; ++i)
        writeDouble(record, i, hostile[i % 7]);
    ASSERT_EQ(s.plugin.dispatch(effSetChunk, 1, kPresetChunk, record.data()), kPresetChunk);

    const struct
    {
        VstInt32 opcode;
        size_t limit;
        int indices;
    } queries[] = {
        {effGetProgramName, 24, 1},          {effGetProgramNameIndexed, 24, 10},
        {effGetParamDisplay, 8, kNumParams}, {effGetParamLabel, 8, kNumParams},
        {effGetParamName, 9, kNumParams},
    };
    for (const auto& q : queries)
        for (size_t size : kHostSizes)
        {
            if (size < q.limit) continue;
            for (VstInt32 index = 0; index < q.indices; ++index)
            {
                const std::string text = guardedText(s.plugin, q.opcode, index, size);
                EXPECT_EQ(text.find('<'), std::string::npos)
                    << "opcode " << q.opcode << " index " << index << " size " << size << ": "
                    << text;
                EXPECT_LT(text.size(), q.limit) << "opcode " << q.opcode << " index " << index;
            }
        }
    // The stored name keeps all 24 characters: the host sees 23 of them, a
    // chunk round trip all of them.
    EXPECT_EQ(guardedText(s.plugin, effGetProgramName, 0, 24), "Twenty-four characters!");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(presetChunk(s.plugin).data())),
              "Twenty-four characters!!");
}

// What the host reads back (getParameter, the display text) is the value
// the engine uses, finite and inside 0 ... 1; the slot keeps what was
// written, so a chunk round trip is unchanged.
TEST(PluginContract, ValuesReadBackAreTheOnesInForce)
{
    const struct
    {
        const char* what;
        VstInt32 index;
        double stored;
        bool throughChunk;
        float readBack;
        const char* display;
    } cases[] = {
        {"gate written far above", kGate, 1e30, false, 1.0f, "-10"},
        {"bend written above 1", kBendAmt, 2.0, false, 1.0f, "200"},
        {"amount from a chunk, huge", kCorAmt, 9.7e36, true, 1.0f, "100"},
        {"calibration from a chunk, +inf", kCalib, kInf, true, 0.5f, "440"},
        {"vibrato rate from a chunk, -inf", kVibSpeed, -kInf, true, float(0.9 / 9.9), "1.0"},
        {"min freq from a chunk, far below", kMinFreq, -1e9, true, 0.0f, "40"},
        {"amount written below 0", kCorAmt, -0.5, false, 0.0f, "0"},
    };
    for (const auto& c : cases)
    {
        Started s;
        if (c.throughChunk)
        {
            std::vector<uint8_t> record = presetChunk(s.plugin);
            writeDouble(record, c.index, c.stored);
            ASSERT_EQ(s.plugin.dispatch(effSetChunk, 1, kPresetChunk, record.data()), kPresetChunk);
        }
        else
            s.plugin.setParameter(c.index, float(c.stored));
        EXPECT_EQ(s.plugin.parameter(c.index), c.readBack) << c.what;
        EXPECT_EQ(s.plugin.parameterDisplay(c.index), c.display) << c.what;
        const double written = c.throughChunk ? c.stored : double(float(c.stored));
        EXPECT_EQ(readDouble(presetChunk(s.plugin), c.index), written) << c.what;
    }
}

// A program number is a 32-bit value; one with high bits set names no
// program and is refused, like -1, instead of being cut to its low bits.
TEST(PluginContract, ProgramNumbersOutsideTheBankAreRefused)
{
    Started s;
    s.plugin.setProgram(5);
    const VstIntPtr refused[] = {(VstIntPtr(1) << 32) + 3,
                                 std::numeric_limits<VstIntPtr>::min(),
                                 std::numeric_limits<VstIntPtr>::max(),
                                 VstIntPtr(1) << 31,
                                 -(VstIntPtr(1) << 32),
                                 -1,
                                 10};
    for (VstIntPtr value : refused)
    {
        s.plugin.dispatch(effSetProgram, 0, value);
        EXPECT_EQ(s.plugin.dispatch(effGetProgram), 5) << value;
    }
    s.plugin.dispatch(effSetProgram, 0, 9);
    EXPECT_EQ(s.plugin.dispatch(effGetProgram), 9);
}

// No announced or delivered block size makes the plug-in reserve memory
// that grows with it; a long block comes out as the same block in pieces.
TEST(PluginContract, HugeBlocksReserveNothingAndProcessAsInPieces)
{
    Started whole, pieces;
    whole.plugin.setProgram(3);
    pieces.plugin.setProgram(3);
    const int64_t before = addressSpace();
    for (VstIntPtr size : {VstIntPtr(536870911), VstIntPtr(INT32_MAX), VstIntPtr(1) << 40})
    {
        whole.plugin.dispatch(effMainsChanged, 0, 0);
        whole.plugin.dispatch(effSetBlockSize, 0, size);
        whole.plugin.dispatch(effMainsChanged, 0, 1);
    }
    EXPECT_LT(addressSpace() - before, int64_t(64) << 20);

    // 20000 frames in one block (several slices) and in blocks of 300.
    const std::vector<float> input = sine(noteHz(64, 30), 44100, 20000);
    const auto one = runThrough(whole.plugin, input, 20000);
    const auto many = runThrough(pieces.plugin, input, 300);
    EXPECT_EQ(one, many);
}

// A chunk holding Min Freq above Max Freq is put in order as a single write
// of Max Freq would: Min Freq comes down to it. Then reading every value and
// writing it back, in either order, changes nothing; a program of the bank
// loaded so is in order when the host switches to it.
TEST(PluginContract, LoadedLimitsAreOrderedSoWritingBackChangesNothing)
{
    for (bool bank : {false, true})
    {
        Started s;
        if (bank)
        {
            void* data = nullptr;
            const VstIntPtr size = s.plugin.dispatch(effGetChunk, 0, 0, &data);
            ASSERT_EQ(size, 10 * kPresetChunk);
            std::vector<uint8_t> chunk(static_cast<uint8_t*>(data),
                                       static_cast<uint8_t*>(data) + size);
            std::memcpy(chunk.data() + 7 * kPresetChunk + 25, "\0\0\0\0\0\0\xec\x3f", 8); // 0.875
            std::memcpy(chunk.data() + 7 * kPresetChunk + 33, "\0\0\0\0\0\0\xc0\x3f", 8); // 0.125
            ASSERT_EQ(s.plugin.dispatch(effSetChunk, 0, size, chunk.data()), size);
            s.plugin.setProgram(7);
        }
        else
        {
            std::vector<uint8_t> record = presetChunk(s.plugin);
            writeDouble(record, kMinFreq, 0.875);
            writeDouble(record, kMaxFreq, 0.125);
            ASSERT_EQ(s.plugin.dispatch(effSetChunk, 1, kPresetChunk, record.data()), kPresetChunk);
        }
        EXPECT_EQ(s.plugin.parameterDisplay(kMaxFreq), "65") << bank;
        EXPECT_EQ(s.plugin.parameterDisplay(kMinFreq), "65") << bank;

        float values[kNumParams];
        for (int i = 0; i < kNumParams; ++i)
            values[i] = s.plugin.parameter(i);
        for (bool reverse : {false, true})
        {
            for (int k = 0; k < kNumParams; ++k)
            {
                const int i = reverse ? kNumParams - 1 - k : k;
                s.plugin.setParameter(i, values[i]);
            }
            for (int i = 0; i < kNumParams; ++i)
                EXPECT_EQ(s.plugin.parameter(i), values[i]) << bank << reverse << i;
        }
    }
}
