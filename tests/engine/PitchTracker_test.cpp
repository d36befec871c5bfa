#include "engine/PitchTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

using namespace Kovra;

namespace
{

constexpr double kTwoPi = 2 * std::numbers::pi;

// A sine whose frequency may change from sample to sample, with continuous
// phase.
class Tone
{
public:
    Tone(double fs, double hz, double amplitude = 0.5) : mFs(fs), mHz(hz), mAmplitude(amplitude) {}
    void setHz(double hz) { mHz = hz; }
    double hz() const { return mHz; }
    double next()
    {
        const double y = mAmplitude * std::sin(mPhase);
        mPhase = std::fmod(mPhase + kTwoPi * mHz / mFs, kTwoPi);
        return y;
    }

private:
    double mFs, mHz, mAmplitude, mPhase = 0;
};

struct Limits
{
    double minHz = 40, maxHz = 2000, gateDb = -60;
    int speed = 4;
};

class PitchTrackerTest : public ::testing::Test
{
protected:
    void setUp(double fs, const Limits& limits = {})
    {
        mFs = fs;
        mTracker.setSampleRate(fs);
        mTracker.setMinFrequency(limits.minHz);
        mTracker.setMaxFrequency(limits.maxHz);
        mTracker.setGate(limits.gateDb);
        mTracker.setSpeed(limits.speed);
    }
    // Feeds n samples of tone; returns the index (from 0) of the first sample
    // after which a period was published, or -1.
    std::int64_t feed(Tone& tone, std::int64_t n)
    {
        std::int64_t first = -1;
        for (std::int64_t i = 0; i < n; ++i)
        {
            mTracker.process(tone.next());
            if (first < 0 && mTracker.period() > 0) first = i;
        }
        return first;
    }
    std::int64_t seconds(double s) const { return static_cast<std::int64_t>(s * mFs); }

    double mFs = 44100;
    PitchTracker mTracker;
};

TEST_F(PitchTrackerTest, SteadySinePublishesOnceAgeReachesFourPeriods)
{
    setUp(44100);
    Tone tone(44100, 440);
    std::int64_t firstEstimate = -1;
    for (std::int64_t i = 0; i < 4410; ++i)
    {
        mTracker.process(tone.next());
        if (firstEstimate < 0 && mTracker.estimate() > 0)
        {
            firstEstimate = i;
            // Two periods of about 100 samples, on a 221-sample (5 ms) window.
            EXPECT_EQ(mTracker.estimateSpan(), 321);
            EXPECT_EQ(mTracker.age(), 321);
            EXPECT_NEAR(mTracker.lastLag(), 200, 1);
            EXPECT_EQ(mTracker.period(), 0.0);
        }
        if (mTracker.period() > 0)
        {
            // The estimates stayed within a quarter tone, so the age ran on
            // to trunc(4 x 100.23) = 400, 79 samples after the first estimate.
            ASSERT_GE(firstEstimate, 0);
            EXPECT_EQ(mTracker.age(), 400);
            EXPECT_EQ(i - firstEstimate, 79);
            EXPECT_NEAR(mTracker.period(), 44100.0 / 440, 0.02);
            break;
        }
    }
    ASSERT_GT(mTracker.period(), 0);
    feed(tone, 4410);
    EXPECT_NEAR(mTracker.period(), 44100.0 / 440, 0.02);
}

struct ToneCase
{
    const char* name;
    double fs, hz;
    Limits limits;
    double period; // expected after half a second; 0 = no pitch
};

class PitchTrackerTones : public PitchTrackerTest, public ::testing::WithParamInterface<ToneCase>
{
};

TEST_P(PitchTrackerTones, FindsThePeriodInsideTheLimits)
{
    const ToneCase& c = GetParam();
    setUp(c.fs, c.limits);
    Tone tone(c.fs, c.hz);
    feed(tone, seconds(0.5));
    EXPECT_NEAR(mTracker.period(), c.period, c.period * 2e-4 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PitchTrackerTones,
    ::testing::Values(
        ToneCase{"A440", 44100, 440, {}, 44100.0 / 440},
        ToneCase{"A440At48k", 48000, 440, {}, 48000.0 / 440},
        ToneCase{"Low100", 44100, 100, {}, 441}, ToneCase{"High1500", 44100, 1500, {}, 29.4},
        ToneCase{"BelowTheMinimum", 44100, 60, {80, 800}, 0},
        ToneCase{"AboveTheMinimum", 44100, 60, {40, 800}, 735},
        // Two periods of 1 kHz are shorter than the shortest
        // span allowed by an 800 Hz maximum; four periods, the
        // octave below, are the first span that fits.
        ToneCase{"AboveTheMaximumFindsTheOctaveBelow", 44100, 1000, {40, 800}, 88.2},
        ToneCase{"FifteenHertzAtTheLowestLimit", 44100, 15.2, {15, 2200, -60, 2}, 44100 / 15.2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PitchTrackerTest, SignalUnderTheGateGivesNoEstimate)
{
    // Peaks of 0.0005: under a -60 dB gate (0.001), over a -80 dB gate.
    struct Case
    {
        double gateDb;
        bool found;
    } const cases[] = {{-60, false}, {-80, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gateDb);
        setUp(44100, {40, 2000, c.gateDb, 4});
        Tone quiet(44100, 440, 0.0005);
        bool any = false;
        for (int i = 0; i < 22050; ++i)
        {
            mTracker.process(quiet.next());
            any = any || mTracker.estimate() > 0;
        }
        EXPECT_EQ(any, c.found);
        EXPECT_NEAR(mTracker.period(), c.found ? 44100.0 / 440 : 0.0, 0.02);
    }
}

TEST_F(PitchTrackerTest, SpeedSetsSettleAndHoldCycles)
{
    struct Case
    {
        int speed;
        std::int64_t settle, hold;
    } const cases[] = {{-3, 2, 1}, {0, 2, 1}, {1, 2, 2}, {2, 2, 4}, {4, 4, 8}, {20, 20, 40}};
    setUp(44100);
    for (const auto& c : cases)
    {
        mTracker.setSpeed(c.speed);
        EXPECT_EQ(mTracker.settleCycles(), c.settle) << c.speed;
        EXPECT_EQ(mTracker.holdCycles(), c.hold) << c.speed;
    }
}

TEST_F(PitchTrackerTest, SpeedOneSettlesLikeSpeedTwo)
{
    std::int64_t first[4] = {};
    for (int speed = 1; speed <= 3; ++speed)
    {
        setUp(44100, {40, 2000, -60, speed});
        Tone tone(44100, 220);
        first[speed] = feed(tone, 4410);
        ASSERT_GT(first[speed], 0) << speed;
    }
    EXPECT_EQ(first[1], first[2]);
    EXPECT_GT(first[3], first[2]);
}

TEST_F(PitchTrackerTest, PeriodStaysForTheHoldTimeAfterTheLastEstimate)
{
    for (int speed : {1, 2, 20})
    {
        SCOPED_TRACE(speed);
        setUp(44100, {40, 2000, -60, speed});
        Tone tone(44100, 440);
        feed(tone, 8820);
        ASSERT_GT(mTracker.period(), 0);
        // Silence: the filter rings out and the estimates stop. The period
        // stays published for the hold time counted from the last estimate
        // (index -1 is the last sample of the tone).
        std::int64_t lastEstimate = -1, dropped = -1;
        std::int64_t hold = mTracker.holdLeft();
        double candidate = mTracker.candidate();
        for (std::int64_t i = 0; i < 44100 && dropped < 0; ++i)
        {
            mTracker.process(0.0);
            if (mTracker.estimate() > 0)
            {
                lastEstimate = i;
                hold = mTracker.holdLeft();
                candidate = mTracker.candidate();
                EXPECT_EQ(hold, static_cast<std::int64_t>(2.0 * std::max(speed, 1) * candidate *
                                                              PitchTracker::kFiveCents +
                                                          0.5));
            }
            if (mTracker.period() == 0) dropped = i;
        }
        ASSERT_GE(dropped, 0);
        EXPECT_EQ(dropped - lastEstimate, hold);
        EXPECT_EQ(mTracker.candidate(), 0.0);
        EXPECT_EQ(mTracker.age(), 0);
    }
}

TEST_F(PitchTrackerTest, JumpRestartsSettlingAndKeepsTheOldPeriodMeanwhile)
{
    setUp(44100);
    Tone tone(44100, 440);
    feed(tone, 4410);
    ASSERT_NEAR(mTracker.period(), 44100.0 / 440, 0.02);

    // Up a fifth: far more than a quarter tone between two estimates. (A
    // semitone step of a continuous tone is bridged by estimates in between,
    // each less than a quarter tone apart, so it is followed like a glide.)
    tone.setHz(660);
    int restarts = 0;
    for (std::int64_t i = 0; i < 4410; ++i)
    {
        const double candidateBefore = mTracker.candidate();
        const double periodBefore = mTracker.period();
        mTracker.process(tone.next());
        const double e = mTracker.estimate();
        if (e > 0 && std::max(e, candidateBefore) / std::min(e, candidateBefore) >=
                         PeriodEstimator::kQuarterTone)
        {
            ++restarts;
            EXPECT_EQ(mTracker.age(), mTracker.estimateSpan()) << i;
            if (mTracker.age() < static_cast<std::int64_t>(e * 4))
            {
                EXPECT_EQ(mTracker.period(), periodBefore) << i;
            }
        }
    }
    EXPECT_GE(restarts, 1);
    EXPECT_NEAR(mTracker.period(), 44100.0 / 660, 0.02);
}

TEST_F(PitchTrackerTest, SlowGlideIsFollowedAtOnce)
{
    setUp(44100);
    Tone tone(44100, 300);
    feed(tone, 4410);
    ASSERT_GT(mTracker.period(), 0);
    // A rise of a fifth over a second: far less than a quarter tone between
    // estimates, so the age never restarts and every estimate is published.
    for (int i = 0; i < 44100; ++i)
    {
        tone.setHz(300 * std::exp2(7.0 / 12 * i / 44100));
        mTracker.process(tone.next());
        ASSERT_GT(mTracker.period(), 0) << i;
        ASSERT_EQ(mTracker.period(), mTracker.candidate()) << i;
    }
    EXPECT_NEAR(mTracker.period(), 44100 / tone.hz(), 0.5);
}

TEST_F(PitchTrackerTest, CrossingBurstsEmptyTheListsUntilTheyEnd)
{
    // A 200 Hz tone with a strong 3 kHz ripple crosses zero about 3000 times
    // a second in each direction: after the first few milliseconds (until
    // eight crossings have come, and the continuity of an early estimate has
    // run out) there is no estimate. With a weak ripple the tone is found.
    struct Case
    {
        double ripple;
        bool found;
    } const cases[] = {{0.9, false}, {0.02, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ripple);
        setUp(44100, {40, 2200, -60, 4});
        Tone low(44100, 200), high(44100, 3000, c.ripple);
        bool any = false;
        for (int i = 0; i < 22050; ++i)
        {
            mTracker.process(low.next() + high.next());
            if (i > 441) any = any || mTracker.estimate() > 0;
        }
        EXPECT_EQ(any, c.found);
        EXPECT_NEAR(mTracker.period(), c.found ? 220.5 : 0.0, 0.1);
    }
}

TEST_F(PitchTrackerTest, ResetForgetsThePitchAndKeepsTheSettings)
{
    setUp(44100, {100, 1000, -50, 6});
    Tone tone(44100, 440);
    const std::int64_t first = feed(tone, 4410);
    ASSERT_GT(mTracker.period(), 0);
    mTracker.reset();
    EXPECT_EQ(mTracker.period(), 0.0);
    EXPECT_EQ(mTracker.candidate(), 0.0);
    EXPECT_EQ(mTracker.lastLag(), 0);
    EXPECT_EQ(mTracker.settleCycles(), 6);
    EXPECT_EQ(mTracker.minLag(), 88);
    EXPECT_EQ(mTracker.maxLag(), 882);
    Tone again(44100, 440);
    EXPECT_EQ(feed(again, 4410), first);
}

TEST_F(PitchTrackerTest, FrequencyLimitsAreHeldInTheSearchableRange)
{
    setUp(44100);
    struct Case
    {
        double minHz, maxHz;
        std::int64_t maxLag, minLag;
    } const cases[] = {{40, 2000, 2205, 44},
                       {1, 5000, 5880, 40},
                       {std::nan(""), std::nan(""), 5880, 5880},
                       {2200, 15, 40, 5880}};
    for (const auto& c : cases)
    {
        mTracker.setMinFrequency(c.minHz);
        mTracker.setMaxFrequency(c.maxHz);
        EXPECT_EQ(mTracker.maxLag(), c.maxLag) << c.minHz;
        EXPECT_EQ(mTracker.minLag(), c.minLag) << c.maxHz;
    }
}

// With limits at the lowest frequency the candidate search examines spans of
// up to two periods of 15 Hz, and the continuity search follows a slowly
// falling pitch three samples at a time beyond the last span; every read
// reaches one sample further back. The searches stop at a ceiling, and the
// history holds the ceiling plus two samples, so no read reaches a slot that
// has already been overwritten by newer signal.
TEST_F(PitchTrackerTest, LowestLimitsKeepEveryReadInsideTheHistory)
{
    for (double fs : {44100.0, 48000.0})
    {
        SCOPED_TRACE(fs);
        setUp(fs, {15, 2200, -60, 2});
        EXPECT_EQ(mTracker.maxLag(), static_cast<std::int64_t>(2 * fs / 15 + 0.5));
        EXPECT_EQ(mTracker.lagCeiling(), mTracker.maxLag() + 3);
        EXPECT_GE(mTracker.historySize(), mTracker.lagCeiling() + 2);

        // From 15.2 Hz down to 14.8 Hz over ten seconds: the span grows by
        // about a sample per half period, which the continuity search follows
        // past the longest span of the candidate search, up to the ceiling.
        Tone tone(fs, 15.2, 0.8);
        const auto n = static_cast<std::int64_t>(10 * fs);
        std::int64_t longest = 0;
        for (std::int64_t i = 0; i < n; ++i)
        {
            tone.setHz(15.2 * std::pow(14.8 / 15.2, static_cast<double>(i) / n));
            mTracker.process(tone.next());
            longest = std::max(longest, mTracker.lastLag());
            ASSERT_LE(mTracker.lastLag(), mTracker.lagCeiling()) << i;
            ASSERT_LE(mTracker.estimate(), (mTracker.lagCeiling() + 1) / 2.0) << i;
        }
        EXPECT_EQ(longest, mTracker.lagCeiling());
    }
}

} // namespace

// The period search gives candidates up as soon as part of their AMDF proves
// that they lose. That must never change a choice: the bounded search and
// the full one, over the same signals, must agree on every estimate at
// every sample. The signals aim at the edges of the bound: noise at levels
// around the gate, tones buried in noise until their AMDF sits near the
// limit (also at 137 Hz, whose spans have 64 AMDF terms at 44.1 kHz, so
// that the last check of the bound, every sixteen terms, sees the whole
// sum), exact repeats (candidates scoring 0 tie), octave rivals, level
// jumps that leave the peak bound far above the samples it covers, and
// bursts of noise over near silence, whose edges fall inside the newest
// block of the bound and whose crossing rate empties the crossing lists.
TEST(PitchTrackerSearch, BoundedSearchChoosesWhatTheFullSearchChooses)
{
    using Signal = std::function<double(std::int64_t, double, std::uint32_t&)>;
    auto noise = [](std::uint32_t& seed)
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
    };
    auto sine = [](std::int64_t n, double fs, double hz)
    { return std::sin(kTwoPi * hz * static_cast<double>(n) / fs); };
    const struct
    {
        const char* what;
        Signal signal;
    } signals[] = {
        {"loud noise", [&](std::int64_t, double, std::uint32_t& s) { return 0.6 * noise(s); }},
        {"noise at the gate", [&](std::int64_t n, double fs, std::uint32_t& s)
         { return 0.004 * (1 + std::sin(kTwoPi * 0.7 * static_cast<double>(n) / fs)) * noise(s); }},
        {"tone sinking into noise",
         [&](std::int64_t n, double fs, std::uint32_t& s)
         {
             const double t = static_cast<double>(n) / fs;
             return 0.3 * sine(n, fs, 220) + (0.05 + 0.4 * t) * noise(s);
         }},
        {"exact repeats of 120 samples",
         [&](std::int64_t n, double, std::uint32_t&)
         {
             const std::int64_t k = n % 120;
             return k < 30 ? 0.5 : k < 50 ? -0.2 : k < 90 ? 0.1 : -0.4;
         }},
        {"octave rivals", [&](std::int64_t n, double fs, std::uint32_t& s)
         { return 0.3 * sine(n, fs, 150) + 0.3 * sine(n, fs, 300) + 0.02 * noise(s); }},
        {"level jumps",
         [&](std::int64_t n, double fs, std::uint32_t& s)
         {
             const bool loud = (n / static_cast<std::int64_t>(fs / 9)) % 2 == 0;
             return (loud ? 0.8 : 0.01) * (sine(n, fs, 330) + 0.3 * noise(s));
         }},
        {"low tone sinking into noise",
         [&](std::int64_t n, double fs, std::uint32_t& s)
         {
             const double t = static_cast<double>(n) / fs;
             return 0.3 * sine(n, fs, 137) + (0.05 + 0.4 * t) * noise(s);
         }},
        {"noise bursts over near silence",
         [&](std::int64_t n, double fs, std::uint32_t& s)
         {
             const bool burst = (n / static_cast<std::int64_t>(fs / 13)) % 3 == 0;
             return (burst ? 0.7 : 0.003) * noise(s);
         }},
    };
    const struct
    {
        double fs, minHz, maxHz;
    } setups[] = {{44100, 80, 800},
                  {44100, 40, 2000},
                  {44100, 15, 2200},
                  {96000, 80, 800},
                  {192000, 60, 1200}};
    for (const auto& setup : setups)
        for (const auto& signal : signals)
            for (PeriodEstimator::Search mode :
                 {PeriodEstimator::Search::kBounded, PeriodEstimator::Search::kAuto})
            {
                SCOPED_TRACE(::testing::Message()
                             << signal.what << " at " << setup.fs << " Hz, " << setup.minHz << "-"
                             << setup.maxHz << " Hz, mode " << static_cast<int>(mode));
                PitchTracker full, bounded;
                for (PitchTracker* t : {&full, &bounded})
                {
                    t->setSampleRate(setup.fs);
                    t->setMinFrequency(setup.minHz);
                    t->setMaxFrequency(setup.maxHz);
                    t->setGate(-50);
                    t->setSpeed(2);
                }
                full.setSearch(PeriodEstimator::Search::kFull);
                bounded.setSearch(mode);
                std::uint32_t seedFull = 7, seedBounded = 7;
                const auto length = static_cast<std::int64_t>(setup.fs * 0.6);
                std::int64_t estimates = 0;
                for (std::int64_t n = 0; n < length; ++n)
                {
                    full.process(signal.signal(n, setup.fs, seedFull));
                    bounded.process(signal.signal(n, setup.fs, seedBounded));
                    ASSERT_EQ(bounded.estimate(), full.estimate()) << "sample " << n;
                    ASSERT_EQ(bounded.lastLag(), full.lastLag()) << "sample " << n;
                    ASSERT_EQ(bounded.period(), full.period()) << "sample " << n;
                    estimates += full.estimate() > 0;
                }
                RecordProperty("estimates", static_cast<int>(estimates));
            }
}
