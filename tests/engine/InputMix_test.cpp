// The input rule on its own: mixing a run of frames at once gives exactly
// what mixing them one by one gives, through every kind of run (both
// channels with signal, both silent, one silent, ramps under way), and the
// weights rest on the rule the channels call for.

#include "engine/InputMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using Kovra::InputMix;

namespace
{

// A channel of runs: signal, then exact zeros, lengths from a fixed seed.
std::vector<float> runs(uint32_t seed, size_t frames, int silentOneIn)
{
    std::vector<float> out(frames);
    size_t n = 0;
    while (n < frames)
    {
        seed = seed * 1664525u + 1013904223u;
        const size_t length = 1 + (seed >> 8) % 2000;
        const bool silent = (seed >> 4) % uint32_t(silentOneIn) == 0;
        for (size_t k = 0; k < length && n < frames; ++k, ++n)
            out[n] = silent ? 0.0f : float(std::sin(0.05 * double(n)) * 0.5 + 0.6);
    }
    return out;
}

// A channel that strays out of range now and then: samples over full scale,
// beyond the bound, infinite, NaN, subnormal and zero between ordinary ones.
template <typename Sample> std::vector<Sample> hot(uint32_t seed, size_t frames)
{
    constexpr Sample inf = std::numeric_limits<Sample>::infinity();
    const Sample odd[] = {Sample(2.5),
                          Sample(-3),
                          Sample(1e31),
                          Sample(-1e38),
                          inf,
                          -inf,
                          std::numeric_limits<Sample>::quiet_NaN(),
                          Sample(1e-40f),
                          Sample(0),
                          std::numeric_limits<Sample>::max(),
                          std::numeric_limits<Sample>::lowest()};
    std::vector<Sample> out(frames);
    for (size_t n = 0; n < frames; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        out[n] = (seed >> 8) % 5 == 0 ? odd[(seed >> 16) % std::size(odd)]
                                      : Sample(std::sin(0.05 * double(n)) * 0.5);
    }
    return out;
}

// Frames where mixBounded over runs of `run` differs from the rule frame by
// frame, each result clamped to the bound (NaN matching NaN), and whether
// the weights end alike.
template <typename Sample>
size_t boundedMismatches(const std::vector<Sample>& left, const std::vector<Sample>& right,
                         bool sameChannel, int run, bool& weightsAlike)
{
    const size_t frames = left.size();
    const Sample* r = sameChannel ? left.data() : right.data();
    InputMix whole, single;
    whole.setSampleRate(44100);
    single.setSampleRate(44100);
    std::vector<double> a(frames);
    for (size_t at = 0; at < frames; at += size_t(run))
    {
        const int n = int(std::min(frames - at, size_t(run)));
        whole.mixBounded(left.data() + at, r + at, a.data() + at, n);
    }
    size_t mismatches = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        const double b = std::clamp(single.mix(double(left[i]), double(r[i])), -InputMix::kBound,
                                    InputMix::kBound);
        mismatches += !(a[i] == b || (std::isnan(a[i]) && std::isnan(b)));
        // The same zero, too.
        mismatches += a[i] == 0 && std::signbit(a[i]) != std::signbit(b);
    }
    weightsAlike = whole.leftWeight() == single.leftWeight();
    return mismatches;
}

template <typename Sample> std::vector<Sample> widened(const std::vector<float>& x)
{
    return std::vector<Sample>(x.begin(), x.end());
}

} // namespace

TEST(InputMix, RunsMixExactlyAsSingleFrames)
{
    const size_t frames = 200000;
    const struct
    {
        const char* what;
        std::vector<float> left, right;
    } cases[] = {
        {"both with gaps", runs(1, frames, 3), runs(2, frames, 3)},
        {"right mostly silent", runs(3, frames, 4), runs(4, frames, 1)},
        {"left mostly silent", runs(5, frames, 1), runs(6, frames, 5)},
        {"the same channel twice", runs(7, frames, 2), runs(7, frames, 2)},
    };
    for (const auto& c : cases)
        for (int run : {1, 7, 64, 512, 4096})
        {
            InputMix whole, single;
            whole.setSampleRate(44100);
            single.setSampleRate(44100);
            std::vector<double> a(frames), b(frames);
            for (size_t at = 0; at < frames; at += size_t(run))
            {
                const int n = int(std::min(frames - at, size_t(run)));
                whole.mixBounded(c.left.data() + at, c.right.data() + at, a.data() + at, n);
            }
            for (size_t i = 0; i < frames; ++i)
                b[i] = single.mix(double(c.left[i]), double(c.right[i]));
            size_t mismatches = 0;
            for (size_t i = 0; i < frames; ++i)
                mismatches += a[i] != b[i];
            EXPECT_EQ(mismatches, 0u) << c.what << ", runs of " << run;
            EXPECT_EQ(whole.leftWeight(), single.leftWeight()) << c.what;
        }
}

TEST(InputMix, TheWeightsFollowWhichChannelCarriesSignal)
{
    InputMix mix;
    mix.setSampleRate(44100); // 441-sample hold and ramp
    auto feed = [&mix](double l, double r, int n)
    {
        for (int i = 0; i < n; ++i)
            mix.mix(l, r);
    };
    feed(0.5, 0.5, 1000);
    EXPECT_EQ(mix.leftWeight(), 0.5);
    feed(0.5, 0.0, 440); // held: not yet
    EXPECT_EQ(mix.leftWeight(), 0.5);
    feed(0.5, 0.0, 442); // the ramp up takes 441 more
    EXPECT_EQ(mix.leftWeight(), 1.0);
    feed(0.0, 0.0, 5000); // both silent: nothing moves
    EXPECT_EQ(mix.leftWeight(), 1.0);
    feed(0.5, 0.25, 1); // the right one is back: the ramp down starts at once
    EXPECT_LT(mix.leftWeight(), 1.0);
    feed(0.5, 0.25, 441);
    EXPECT_EQ(mix.leftWeight(), 0.5);
    feed(0.0, 0.5, 2000);
    EXPECT_EQ(mix.leftWeight(), 0.0);
    mix.reset();
    EXPECT_EQ(mix.leftWeight(), 0.5);
}

// The processor's entry, the rule and the bound in one pass, against the rule
// frame by frame and then the bound: in floats and doubles, a single input
// passed as both channels (the same pointer), through every kind of run and
// out-of-range samples in either channel.
TEST(InputMix, BoundedRunsMixAsSingleFramesThenTheBound)
{
    const size_t frames = 60000;
    const struct
    {
        const char* what;
        std::vector<float> left, right;
        bool sameChannel;
    } cases[] = {
        {"both with gaps", runs(1, frames, 3), runs(2, frames, 3), false},
        {"right mostly silent", runs(3, frames, 4), runs(4, frames, 1), false},
        {"left mostly silent", runs(5, frames, 1), runs(6, frames, 5), false},
        {"one input as both", runs(7, frames, 2), {}, true},
        {"out of range in both", hot<float>(8, frames), hot<float>(9, frames), false},
        {"out of range beside silence", hot<float>(10, frames), runs(11, frames, 1), false},
        {"one input out of range", hot<float>(12, frames), {}, true},
    };
    for (const auto& c : cases)
        for (int run : {1, 7, 64, 256, 4096})
        {
            bool alike = false;
            EXPECT_EQ(boundedMismatches(c.left, c.right, c.sameChannel, run, alike), 0u)
                << c.what << ", floats, runs of " << run;
            EXPECT_TRUE(alike) << c.what << ", floats";
            EXPECT_EQ(boundedMismatches(widened<double>(c.left), widened<double>(c.right),
                                        c.sameChannel, run, alike),
                      0u)
                << c.what << ", doubles, runs of " << run;
            EXPECT_TRUE(alike) << c.what << ", doubles";
        }
    // Doubles beyond any float, where x + x overflows for a single input.
    const std::vector<double> wide = hot<double>(13, frames), other = hot<double>(14, frames);
    for (int run : {7, 256})
    {
        bool alike = false;
        EXPECT_EQ(boundedMismatches(wide, other, false, run, alike), 0u) << "wide, runs of " << run;
        EXPECT_EQ(boundedMismatches(wide, wide, true, run, alike), 0u) << "wide single, " << run;
    }
}
