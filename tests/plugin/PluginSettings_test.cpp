// Settings through Zindra.so: the MinFreq/MaxFreq coupling, values outside
// their ranges or without a number (from setParameter, chunks and programs)
// that must never reach the engine as such, and refused sample rates.
//
// What the engine gets is seen in what it does: an instance holding a bad
// value must produce, sample for sample, the output of an instance holding
// the value the bad one stands for.

#include "plugin/PluginSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace ZindraTest;

namespace
{

constexpr double kRate = 44100;
constexpr int kBlock = 512;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum : VstInt32
{
    kMinFreq = 0,
    kMaxFreq = 1,
    kGate = 2,
    kSpeed = 3,
    kCorThrsh = 4,
    kCorAmt = 5,
    kCorAtk = 6,
    kCorRel = 7,
    kNote03 = 11,
    kMidiMode = 20,
    kBendAmt = 21,
    kCalib = 24,
};

struct Started
{
    TestHost host;
    PluginInstance plugin{host};
    Started()
    {
        plugin.start(float(kRate), kBlock);
        plugin.setProgram(3); // "Snappy C Major": full, fast correction
    }
};

// Writes a normalised double into the current program through a preset
// chunk, the way a saved project can hold it.
void storeThroughChunk(const PluginInstance& plugin, VstInt32 index, double value)
{
    void* data = nullptr;
    const VstIntPtr size = plugin.dispatch(effGetChunk, 1, 0, &data);
    ASSERT_EQ(size, 225);
    std::vector<uint8_t> record(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::memcpy(record.data() + 25 + 8 * index, &value, 8);
    ASSERT_EQ(plugin.dispatch(effSetChunk, 1, size, record.data()), 225);
}

double storedThroughChunk(const PluginInstance& plugin, VstInt32 index)
{
    void* data = nullptr;
    plugin.dispatch(effGetChunk, 1, 0, &data);
    double value = 0;
    std::memcpy(&value, static_cast<uint8_t*>(data) + 25 + 8 * index, 8);
    return value;
}

// A detuned sine, a little voice-like with a second harmonic, that every
// setting under test changes the output of.
const std::vector<float>& testInput()
{
    static const std::vector<float> input = []
    {
        std::vector<float> a = sine(noteHz(60, 35), kRate, size_t(0.8 * kRate), 0.4);
        const std::vector<float> b = sine(2 * noteHz(60, 35), kRate, a.size(), 0.1);
        for (size_t n = 0; n < a.size(); ++n)
            a[n] += b[n];
        return a;
    }();
    return input;
}

} // namespace

TEST(PluginCoupling, MinFreqAboveMaxFreqMovesTheOtherLimit)
{
    Started s;
    EXPECT_TRUE(s.plugin.setParameterText(kMaxFreq, "800"));
    EXPECT_TRUE(s.plugin.setParameterText(kMinFreq, "1000"));
    EXPECT_EQ(s.plugin.parameterDisplay(kMinFreq), "1000");
    EXPECT_EQ(s.plugin.parameterDisplay(kMaxFreq), "1000");

    EXPECT_TRUE(s.plugin.setParameterText(kMinFreq, "300"));
    EXPECT_EQ(s.plugin.parameterDisplay(kMaxFreq), "1000"); // in order: nothing moves
    EXPECT_TRUE(s.plugin.setParameterText(kMaxFreq, "100"));
    EXPECT_EQ(s.plugin.parameterDisplay(kMaxFreq), "100");
    EXPECT_EQ(s.plugin.parameterDisplay(kMinFreq), "100");

    // Through the normalised entry as well; the host is told nothing.
    s.plugin.setParameter(kMinFreq, 1.0f);
    EXPECT_EQ(s.plugin.parameterDisplay(kMaxFreq), "2000");
    EXPECT_FLOAT_EQ(s.plugin.parameter(kMaxFreq), 1.0f);
    EXPECT_TRUE(s.host.mAutomation.empty());
}

// A value far outside the normalised range drives its limit to the range's
// end, and drags the other limit along like an ordinary one.
TEST(PluginCoupling, OutOfRangeLimitCouplesAtTheRangeEnd)
{
    Started s;
    s.plugin.setParameter(kMinFreq, 1e9f);
    EXPECT_EQ(storedThroughChunk(s.plugin, kMinFreq), double(1e9f)); // stored as written
    EXPECT_EQ(s.plugin.parameter(kMinFreq), 1.0f); // the host reads the range's end
    EXPECT_EQ(s.plugin.parameterDisplay(kMaxFreq), "2000");
}

// Each case: a value that a host or a file can store, and the value (already
// inside the range) that the engine must get in its place.
TEST(PluginHardening, BadValuesReachTheEngineClamped)
{
    struct Case
    {
        const char* what;
        VstInt32 index;
        double bad;        // normalised, as stored
        bool throughChunk; // else setParameter (float)
        double standsFor;  // normalised value of the same effect
    };
    const Case cases[] = {
        {"amount far above", kCorAmt, 1e9, false, 1.0},
        {"amount below", kCorAmt, -5, false, 0.0},
        {"threshold below", kCorThrsh, -5, true, 0.0},
        {"attack above", kCorAtk, 7.5, true, 1.0},
        {"speed above", kSpeed, 1e300, true, 1.0},
        {"gate below", kGate, -1e9, false, 0.0},
        {"calibration above", kCalib, 40, true, 1.0},
        {"calibration infinite", kCalib, kInf, true, 0.5},        // default 440 Hz
        {"min freq infinite", kMinFreq, -kInf, true, 0.0},        // default 40 Hz
        {"max freq far below", kMaxFreq, -1e9, false, 0.0},       // 40 Hz, and MinFreq with it
        {"attack infinite", kCorAtk, kInf, false, 149.0 / 299.0}, // default 150 ms
        {"note switch above", kNote03, 1e9, false, 1.0},
        {"note switch below", kNote03, -5, true, 0.0},
        {"midi mode below", kMidiMode, -1e9, true, 0.0},
        {"amount without a number", kCorAmt, -kInf, true, 1.0}, // default 100 %
    };
    for (const Case& c : cases)
    {
        Started bad, good;
        if (c.throughChunk)
        {
            storeThroughChunk(bad.plugin, c.index, c.bad);
            EXPECT_EQ(storedThroughChunk(bad.plugin, c.index), c.bad) << c.what;
        }
        else
        {
            bad.plugin.setParameter(c.index, float(c.bad));
            EXPECT_EQ(storedThroughChunk(bad.plugin, c.index), double(float(c.bad))) << c.what;
        }
        // What the host reads back is the value the engine gets.
        EXPECT_EQ(bad.plugin.parameter(c.index), float(c.standsFor)) << c.what;
        good.plugin.setParameter(c.index, float(c.standsFor));
        const auto badOut = runThrough(bad.plugin, testInput(), kBlock);
        const auto goodOut = runThrough(good.plugin, testInput(), kBlock);
        size_t nonFinite = 0, mismatches = 0;
        for (size_t n = 0; n < badOut[0].size(); ++n)
        {
            nonFinite += !std::isfinite(badOut[0][n]);
            mismatches += badOut[0][n] != goodOut[0][n];
        }
        EXPECT_EQ(nonFinite, 0u) << c.what;
        EXPECT_EQ(mismatches, 0u) << c.what;
    }
}

// NaN has no place in a slot: from setParameter and from a chunk it leaves
// the value as it was.
TEST(PluginHardening, NotANumberLeavesTheValue)
{
    Started s;
    const float before = s.plugin.parameter(kCalib);
    s.plugin.setParameter(kCalib, float(kNaN));
    EXPECT_EQ(s.plugin.parameter(kCalib), before);
    storeThroughChunk(s.plugin, kBendAmt, kNaN);
    EXPECT_EQ(storedThroughChunk(s.plugin, kBendAmt), 0.0);
    EXPECT_EQ(s.plugin.parameterDisplay(kBendAmt), "0");
}

// A bank whose programs hold nonsense everywhere still processes finitely.
TEST(PluginHardening, BankOfNonsenseProcessesFinitely)
{
    Started s;
    void* data = nullptr;
    ASSERT_EQ(s.plugin.dispatch(effGetChunk, 0, 0, &data), 2250);
    std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 2250);
    const double values[] = {kInf, -kInf, 1e308, -1e308, -5, 5, kNaN, 1e-310};
    for (int p = 0; p < 10; ++p)
        for (int i = 0; i < 25; ++i)
            std::memcpy(bank.data() + 225 * p + 25 + 8 * i, &values[(p + i) % 8], 8);
    ASSERT_EQ(s.plugin.dispatch(effSetChunk, 0, 2250, bank.data()), 2250);
    for (VstInt32 program : {0, 3, 7})
    {
        s.plugin.setProgram(program);
        const auto out = runThrough(s.plugin, testInput(), kBlock);
        size_t nonFinite = 0;
        for (float v : out[0])
            nonFinite += !std::isfinite(v);
        EXPECT_EQ(nonFinite, 0u) << program;
    }
}

// Rates outside 8 ... 768 kHz, or without a number, are refused: the last
// good rate, and its latency, stay.
TEST(PluginSampleRate, RefusedRatesKeepTheLastGoodOne)
{
    TestHost host;
    PluginInstance plugin(host);
    plugin.start(48000.0f);
    ASSERT_EQ(plugin.latency(), 481);
    for (float rate : {0.0f, -48000.0f, 7999.0f, 768001.0f, 1e9f, float(kNaN), float(kInf)})
    {
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(plugin.latency(), 481) << rate;
    }
    // The edges are good rates.
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 8000.0f);
    EXPECT_EQ(plugin.latency(), 81);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 768000.0f);
    EXPECT_EQ(plugin.latency(), 7681);

    // A host that answers a nonsense rate while the effect is created gets
    // the default of 44.1 kHz.
    for (VstIntPtr answer : {VstIntPtr(1000000000), VstIntPtr(4000), VstIntPtr(-1)})
    {
        TestHost odd;
        odd.mSampleRate = answer;
        PluginInstance created(odd);
        EXPECT_EQ(created.latency(), 442) << answer;
    }
}

// After a refused rate the instance still corrects as it did at its rate.
TEST(PluginSampleRate, ProcessingContinuesAtTheKeptRate)
{
    Started refused, plain;
    refused.plugin.dispatch(effSetSampleRate, 0, 0, nullptr, float(kNaN));
    const auto a = runThrough(refused.plugin, testInput(), kBlock);
    const auto b = runThrough(plain.plugin, testInput(), kBlock);
    EXPECT_EQ(a[0], b[0]);
}
