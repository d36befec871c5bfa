// The input rule on its own: mixing a run of frames at once gives exactly
// what mixing them one by one gives, through every kind of run (both
// channels with signal, both silent, one silent, ramps under way), and the
// weights rest on the rule the channels call for.

#include "engine/InputMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
                whole.mix(c.left.data() + at, c.right.data() + at, a.data() + at, n);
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
