// The Live reading of the Precise pitch curve: PreciseTrack::lean(), the
// line carried past the newest estimate.

#include "engine/PreciseTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Kovra;

namespace
{

constexpr double kFs = 44100;
constexpr double kA = 440;

// Feeds estimates of the voice whose pitch (semitones above A) follows
// pitch(t), t in samples, one every half period, as the tracker finds them
// at each crossing; an estimate describes the voice a period before it is
// found. Returns the time of the last sample given.
std::int64_t feed(PreciseTrack& track, std::int64_t from, std::int64_t to,
                  const std::function<double(double)>& pitch)
{
    double next = static_cast<double>(from);
    for (std::int64_t now = from; now <= to; ++now)
    {
        double estimate = 0;
        if (static_cast<double>(now) >= next)
        {
            const double period0 = kFs / (kA * std::exp2(pitch(static_cast<double>(now)) / 12));
            const double period =
                kFs / (kA * std::exp2(pitch(static_cast<double>(now) - period0) / 12));
            estimate = period;
            next += period / 2;
        }
        track.advance(now, estimate, kA);
    }
    return to;
}

// The pitch Live reads at time t, unwrapped next to `near`.
double liveAt(const PreciseTrack& track, std::int64_t t, double near)
{
    double p = track.at(t).mPitchClass + track.lean(t);
    p += 12 * std::round((near - p) / 12);
    return p;
}

} // namespace

// On a steady glide, the read point 89 samples behind the input (past the
// newest estimate's centre) gets the glide's pitch there, half a
// millisecond ahead, within half a cent, and four times closer than the
// held estimate alone. Rates in semitones per second, up and down, low and
// high.
TEST(PreciseTrackLean, FollowsAGlide)
{
    struct Case
    {
        double from, rate;
    };
    for (const Case c : {Case{-21, 3}, Case{-21, -3}, Case{-9, 6}, Case{3, -6}})
    {
        PreciseTrack track;
        track.setSampleRate(kFs);
        const auto pitch = [&](double t) { return c.from + c.rate * t / kFs; };
        const std::int64_t now = feed(track, 0, static_cast<std::int64_t>(0.2 * kFs), pitch);
        const std::int64_t t = now - 89;
        const double truth = pitch(static_cast<double>(t) + 0.0005 * kFs);
        const double live = liveAt(track, t, truth);
        const double held = live - track.lean(t);
        EXPECT_NEAR(live, truth, 0.005) << c.from << " " << c.rate;
        EXPECT_LT(std::fabs(live - truth), std::fabs(held - truth) / 4) << c.from << " " << c.rate;
    }
}

// The line's limits: it leans at most half a semitone (a glide of
// 200 semitones a second), stops 7.5 ms past the newest centre (reads far
// ahead lean alike), and is flat where the newest estimate does not agree
// with the one held (a lone octave slip), where there is no run and where
// the curve is placed.
TEST(PreciseTrackLean, KeepsToItsLimits)
{
    PreciseTrack track;
    track.setSampleRate(kFs);
    EXPECT_EQ(track.lean(0), 0.0);

    std::int64_t now = feed(track, 0, 4000, [](double t) { return -12 + 200 * t / kFs; });
    EXPECT_EQ(track.lean(now), 0.5);
    EXPECT_EQ(track.lean(track.filledTo()), 0.0);

    // A slow glide: far reads lean as much as each other.
    track.reset();
    now = feed(track, 0, 8000, [](double t) { return -12 + 2 * t / kFs; });
    EXPECT_GT(track.lean(now), 0.0);
    EXPECT_EQ(track.lean(now + 2000), track.lean(now + 4000));
    EXPECT_LT(track.lean(now - 89), track.lean(now + 2000));

    // An octave slip: the newest estimate is twice the period.
    const double period = kFs / (kA * std::exp2((-12 + 2 * 8000 / kFs) / 12));
    track.advance(now + 1, 2 * period, kA);
    EXPECT_EQ(track.lean(now + 1 - 89), 0.0);

    // A gap ends the run.
    for (std::int64_t t = now + 2; t < now + 2000; ++t)
        track.advance(t, 0, kA);
    EXPECT_EQ(track.lean(now + 1999), 0.0);
}
