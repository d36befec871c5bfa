// How the two inputs become the voice the effect corrects, through
// Zindra.so: two channels with signal are averaged, a channel in digital
// silence beside one with signal leaves that signal at full level, a mono
// arrangement's one input is used at full level, and the switch between the
// rules is smooth.
//
// With no correction (Amount 0) the output is the engine's input delayed by
// the latency, so each case compares the output with what the engine should
// get (the reference): its level in windows, sample for sample where a rule
// rests, and its largest sample step over the whole run.

#include "plugin/PluginSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ZindraTest;

namespace
{

constexpr double kRate = 44100;
constexpr size_t kLatency = 442;
constexpr int kBlock = 1024;
constexpr VstInt32 kCorAmt = 5;
// 441 Hz has a period of exactly 100 samples at 44.1 kHz: a channel cut at
// a multiple of 50 samples stops at a zero crossing, without a step of its
// own.
constexpr double kHz = 441;
constexpr size_t kFrames = 88200;
// Where the switch has settled: a 10 ms hold and a 10 ms ramp, with room.
constexpr size_t kSettled = 2000;

struct Window
{
    size_t begin, end; // input samples
    bool exact;        // the output equals the reference sample for sample
};

struct Case
{
    const char* what;
    std::vector<float> left;
    std::vector<float> right; // empty: a mono arrangement, one input
    std::vector<float> reference;
    std::vector<Window> windows;
};

double levelDb(const std::vector<float>& x, size_t begin, size_t end, size_t shift)
{
    double sum = 0;
    for (size_t n = begin; n < end; ++n)
        sum += double(x[n + shift]) * double(x[n + shift]);
    return 10 * std::log10(sum / double(end - begin));
}

double largestStep(const std::vector<float>& x)
{
    double step = 0;
    for (size_t n = 1; n < x.size(); ++n)
        step = std::max(step, std::fabs(double(x[n]) - double(x[n - 1])));
    return step;
}

std::vector<float> silence()
{
    return std::vector<float>(kFrames, 0.0f);
}

std::vector<float> averageOf(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> out(a.size());
    for (size_t n = 0; n < a.size(); ++n)
        out[n] = float((double(a[n]) + double(b[n])) * 0.5);
    return out;
}

std::vector<Case> cases()
{
    const std::vector<float> voice = sine(kHz, kRate, kFrames, 0.5);
    std::vector<float> other = sine(kHz * 1.5, kRate, kFrames, 0.3);
    // The second input stops in the middle of a block (30050 = 29 x 1024 +
    // 354) and comes back in the middle of another (52050 = 50 x 1024 +
    // 850), at zero crossings.
    std::vector<float> gap = voice;
    std::fill(gap.begin() + 30050, gap.begin() + 52050, 0.0f);
    const size_t end = kFrames - kLatency;
    return {
        {"second input silent", voice, silence(), voice, {{kSettled, end, true}}},
        {"first input silent", silence(), voice, voice, {{kSettled, end, true}}},
        {"both inputs equal", voice, voice, voice, {{0, end, true}}},
        {"both inputs different", voice, other, averageOf(voice, other), {{0, end, true}}},
        {"second input silent for half a second",
         voice,
         gap,
         voice,
         {{0, 30050, true}, {30050 + kSettled, 52050, true}, {52050 + kSettled, end, true}}},
        {"mono arrangement", voice, {}, voice, {{0, end, true}}},
    };
}

} // namespace

TEST(PluginInputLevel, EachRuleKeepsTheLevelAndNoSwitchIsHeard)
{
    for (const Case& c : cases())
    {
        TestHost host;
        PluginInstance plugin(host);
        plugin.start(float(kRate), kBlock);
        plugin.setParameter(kCorAmt, 0.0f);
        std::vector<std::vector<float>> in = {c.left};
        if (c.right.empty())
        {
            VstSpeakerArrangement mono{}, stereo{};
            mono.type = kSpeakerArrMono;
            mono.numChannels = 1;
            stereo.type = kSpeakerArrStereo;
            stereo.numChannels = 2;
            ASSERT_EQ(plugin.dispatch(effSetSpeakerArrangement, 0,
                                      reinterpret_cast<VstIntPtr>(&mono), &stereo),
                      1)
                << c.what;
        }
        else
            in.push_back(c.right);
        std::vector<std::vector<float>> out(2, std::vector<float>(kFrames));
        for (size_t at = 0; at < kFrames; at += kBlock)
            plugin.process(in, out, int(at), int(std::min<size_t>(kBlock, kFrames - at)));

        for (const Window& w : c.windows)
        {
            EXPECT_NEAR(levelDb(out[0], w.begin, w.end, kLatency),
                        levelDb(c.reference, w.begin, w.end, 0), 0.1)
                << c.what << " in [" << w.begin << ", " << w.end << ")";
            if (!w.exact) continue;
            size_t mismatches = 0;
            for (size_t n = w.begin; n < w.end; ++n)
                mismatches += out[0][n + kLatency] != c.reference[n];
            EXPECT_EQ(mismatches, 0u) << c.what << " in [" << w.begin << ", " << w.end << ")";
        }
        // The ramps add at most 1/882 of the level to a step.
        EXPECT_LE(largestStep(out[0]), largestStep(c.reference) * 1.002) << c.what;
        EXPECT_EQ(out[0], out[1]) << c.what;
    }
}
