#include "engine/DspMath.h"
#include "engine/PitchShifter.h"
#include "engine/SampleHistory.h"

#include "engine/GoldenTrace.h"
#include "engine/VoiceSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

using namespace Kovra;

namespace
{

// A shifter over its own input history, as the correction engine sets it up.
class ShifterTest : public ::testing::Test
{
protected:
    void setRate(double fs)
    {
        mHistory.resize(static_cast<std::int64_t>(0.1 * fs + 1) + 1);
        mHistory.clear();
        mShifter.setSampleRate(fs);
    }
    void SetUp() override { setRate(44100); }

    // A sine with a period of exactly `period` samples, repeating bit for bit.
    double sine(std::int64_t period, double amplitude = 0.5)
    {
        const auto phase = static_cast<double>(mTime++ % period);
        return amplitude * std::sin(2 * std::numbers::pi * phase / static_cast<double>(period));
    }
    void fill(std::int64_t period, double amplitude = 0.5)
    {
        for (std::int64_t i = 0; i < mHistory.size(); ++i)
            mHistory.push(sine(period, amplitude));
    }

    SampleHistory mHistory;
    PitchShifter mShifter{mHistory};
    std::int64_t mTime = 0;
};

// The drift per sample for a shift of `semitones`, as the engine computes it.
double stepFor(double semitones)
{
    return 1 - exp2Polynomial(semitones / 12);
}

} // namespace

TEST_F(ShifterTest, DelayLimitsAt44100)
{
    EXPECT_DOUBLE_EQ(mShifter.nominalDelay(), 442);
    EXPECT_DOUBLE_EQ(mShifter.minDelay(), 133.3);
    EXPECT_DOUBLE_EQ(mShifter.spliceFloor(), 221.5);
    EXPECT_DOUBLE_EQ(mShifter.maxDelay(), 4411);
    EXPECT_DOUBLE_EQ(mShifter.readDelay(), 442);
    EXPECT_EQ(mShifter.fadeGain(), 0);
}

// Without a shift the read point sits on whole samples: the output is the
// input delayed by exactly the nominal delay.
TEST_F(ShifterTest, UnshiftedOutputIsTheInputDelayedByTheNominalDelay)
{
    for (double fs : {44100.0, 48000.0})
    {
        setRate(fs);
        const auto delay = static_cast<std::size_t>(mShifter.nominalDelay());
        EXPECT_EQ(delay, fs == 44100.0 ? 442u : 481u);
        std::vector<double> in;
        std::uint32_t seed = 7;
        for (int n = 0; n < 3000; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            in.push_back(static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
            mHistory.push(in.back());
            const double y = mShifter.render(0);
            mShifter.adjustDelay(100, 0, y);
            EXPECT_EQ(y, n >= static_cast<int>(delay) ? in[n - delay] : 0.0) << "fs " << fs;
        }
        EXPECT_EQ(mShifter.readDelay(), mShifter.nominalDelay());
    }
}

// A steady shift of a semitone over a sine of period 100: splices alone keep
// the delay in range. Each one moves the read point by one period (within a
// sample), lands where the waveform continues the sample just played, and
// happens only beyond the splice threshold, fading the old read point out;
// no hard jump is ever needed.
TEST_F(ShifterTest, SplicesKeepTheDelayInRangeForASemitoneUpAndDown)
{
    struct Case
    {
        double semitones;
        double jump;      // expected jump of the read delay
        double threshold; // splices happen only beyond this delay
    };
    for (const Case c : {Case{+1, +100, 392}, Case{-1, -100, 492}})
    {
        SetUp();
        fill(100);
        const double step = stepFor(c.semitones);
        int splices = 0;
        double largestStep = 0;
        double last = mShifter.render(step);
        mShifter.adjustDelay(100, step, last);
        for (int n = 0; n < 44100; ++n)
        {
            mHistory.push(sine(100));
            const double y = mShifter.render(step);
            const double d = mShifter.readDelay();
            mShifter.adjustDelay(100, step, y);
            const double moved = mShifter.readDelay() - d;
            if (moved != 0)
            {
                ++splices;
                EXPECT_NEAR(moved, c.jump, 1.0) << c.semitones;
                EXPECT_TRUE(c.jump > 0 ? d < c.threshold : d > c.threshold) << d;
                const double there = mHistory.readCubic(mShifter.readDelay());
                EXPECT_LE(there, y);
                EXPECT_GE(there, y - 0.0001);
                EXPECT_EQ(mShifter.fadeDelay(), d);
                EXPECT_EQ(mShifter.fadeGain(), 1);
            }
            EXPECT_GT(d, mShifter.minDelay() + 2) << "a hard jump at sample " << n;
            EXPECT_LT(d, mShifter.maxDelay() - mShifter.minDelay())
                << "a hard jump at sample " << n;
            largestStep = std::fmax(largestStep, std::fabs(y - last));
            last = y;
        }
        // The delay drifts about 0.06 samples per sample: 26 periods a second.
        EXPECT_GE(splices, 23);
        EXPECT_LE(splices, 28);
        // The output is a sine a semitone away, with no step beyond its own
        // (the input's largest step scaled by the playback rate).
        const double inputStep = 0.5 * 2 * std::numbers::pi / 100;
        EXPECT_LT(largestStep, inputStep * std::exp2(c.semitones / 12) * 1.01);
    }
}

// A sung tone is not periodic: vibrato stretches each period against the
// last, so the waveform one period away matches the value but not the slope,
// and a cut straight across leaves a kink, a click above the voice's band.
// Shifted a semitone up and down with the period of the unbent note (the
// tracker's smoothed figure), the output's second difference across each
// splice (from the cut to the end of its fade) stays within the largest the
// output has away from the splices.
TEST_F(ShifterTest, SplicesOfAVoiceLeaveNoKink)
{
    const double fs = 44100;
    // Past the last sample of the cut's second difference.
    const auto reach = static_cast<std::size_t>(std::ceil(1.5 / mShifter.fadeStep())) + 3;
    // The steady part of a note: past its fade-in and the first reads of
    // it, before its fade-out reaches the read point.
    const auto edge = static_cast<std::size_t>(0.1 * fs);
    for (const double midiNote : {57.0, 67.0}) // A3 and G4, 30 cents of vibrato
    {
        const ZindraTest::VoiceNote note{midiNote, 0, 3.0, 30, 5.5};
        const std::vector<double> voice = ZindraTest::VoiceSignal::render(fs, {note});
        const double period = fs / note.hz();
        for (const double semitones : {+1.0, -1.0})
        {
            SetUp();
            const double step = stepFor(semitones);
            std::vector<double> out;
            std::vector<std::size_t> splices;
            for (std::size_t n = 0; n < voice.size(); ++n)
            {
                mHistory.push(voice[n]);
                const double y = mShifter.render(step);
                const double d = mShifter.readDelay();
                mShifter.adjustDelay(period, step, y);
                out.push_back(y);
                if (mShifter.readDelay() != d) splices.push_back(n);
            }
            const auto secondDifference = [&](std::size_t n)
            { return std::fabs(out[n] - 2 * out[n - 1] + out[n - 2]); };
            std::vector<bool> nearSplice(out.size(), false);
            for (const std::size_t s : splices)
                for (std::size_t n = s + 1; n < std::min(out.size(), s + reach); ++n)
                    nearSplice[n] = true;
            const std::size_t from = edge, to = out.size() - edge;
            double own = 0;
            for (std::size_t n = from; n < to; ++n)
                if (!nearSplice[n]) own = std::fmax(own, secondDifference(n));
            ASSERT_GT(own, 0);
            int counted = 0;
            for (const std::size_t s : splices)
            {
                if (s < from || s + reach > to) continue;
                ++counted;
                double across = 0;
                for (std::size_t n = s + 1; n < s + reach; ++n)
                    across = std::fmax(across, secondDifference(n));
                EXPECT_LE(across, own)
                    << "note " << midiNote << ", " << semitones << " semitone, splice at " << s;
            }
            // The delay drifts about 0.06 samples per sample: one splice
            // per 3400 samples at A3, per 1700 at G4.
            EXPECT_GE(counted, 30) << midiNote << " " << semitones;
        }
    }
}

// Every splice fades the old read point out, as a hard jump does. While a
// fade runs no new splice starts (it would cut the fading voice off at
// once), even where the waveform offers a seamless place; the first sample
// after the fade may splice again.
TEST_F(ShifterTest, ASpliceFadesAndWaitsForTheFadeToEnd)
{
    fill(100);
    const double step = stepFor(1);
    // Well below the upward threshold of 392: a splice is due.
    mShifter.setReadDelay(300.3);
    const auto next = [&]
    {
        mHistory.push(sine(100));
        const double y = mShifter.render(step);
        const double d = mShifter.readDelay();
        mShifter.adjustDelay(100, step, y);
        return d;
    };
    double d = next();
    for (int n = 0; n < 100 && mShifter.readDelay() == d; ++n)
        d = next();
    ASSERT_NEAR(mShifter.readDelay() - d, 100, 1.0) << "no splice within a period";
    EXPECT_EQ(mShifter.fadeDelay(), d);
    EXPECT_EQ(mShifter.fadeGain(), 1);

    // Back below the threshold by a period (the sine repeats, so the
    // waveform there is the same) for the whole fade.
    mShifter.setReadDelay(mShifter.readDelay() - 100);
    for (int n = 1; n < 89; ++n)
    {
        d = next();
        ASSERT_TRUE(mShifter.fading()) << n;
        EXPECT_EQ(mShifter.readDelay(), d) << "a splice in the fade's sample " << n;
    }
    // Its 89th sample ends it; a splice may follow at once.
    int waited = 0;
    do
        d = next();
    while (mShifter.readDelay() == d && ++waited < 100);
    EXPECT_LT(waited, 100) << "no splice after the fade";
    EXPECT_EQ(mShifter.fadeGain(), 1);
    EXPECT_EQ(mShifter.fadeDelay(), d);
}

// At a hard limit the delay jumps at once by a period (or back to rest when
// there is no pitch) and the old read point fades out over 89 samples.
TEST_F(ShifterTest, HardLimitsJumpWithACrossfade)
{
    struct Case
    {
        double start;
        double step;
        double period;
        double expected;
    };
    const double low = mShifter.minDelay() + 2;                    // 135.3
    const double high = mShifter.maxDelay() - mShifter.minDelay(); // 4277.7
    const Case cases[] = {
        {low + 0.05, -0.1, 100, low - 0.05 + 100},
        {low + 0.05, -0.1, 0, 442},
        {high - 0.05, 0.1, 100, high + 0.05 - 100},
        {high - 0.05, 0.1, 0, 442},
    };
    for (const Case& c : cases)
    {
        SetUp();
        fill(100);
        mShifter.setReadDelay(c.start);
        const double y = mShifter.render(c.step);
        const double d = mShifter.readDelay();
        mShifter.adjustDelay(c.period, c.step, y);
        EXPECT_NEAR(mShifter.readDelay(), c.expected, 1e-9) << c.start << " " << c.period;
        EXPECT_EQ(mShifter.fadeDelay(), d);
        EXPECT_EQ(mShifter.fadeGain(), 1);

        // The fading voice drifts with the main one and lasts 89 samples.
        int fading = 0;
        while (mShifter.fadeGain() > 0 && fading < 1000)
        {
            const double before = mShifter.fadeDelay();
            mShifter.render(c.step);
            EXPECT_NEAR(mShifter.fadeDelay() - before, c.step, 1e-12);
            ++fading;
        }
        EXPECT_EQ(fading, 89);
    }
}

TEST_F(ShifterTest, ASecondHardJumpRestartsTheFade)
{
    fill(100);
    mShifter.setReadDelay(mShifter.minDelay() + 2.5);
    double y = mShifter.render(-1);
    mShifter.adjustDelay(0, -1, y);
    ASSERT_EQ(mShifter.fadeGain(), 1);
    for (int i = 0; i < 40; ++i)
        mShifter.render(0);
    ASSERT_LT(mShifter.fadeGain(), 0.6);

    mShifter.setReadDelay(mShifter.maxDelay() - mShifter.minDelay() + 0.25);
    y = mShifter.render(0);
    mShifter.adjustDelay(100, 0, y);
    EXPECT_EQ(mShifter.fadeGain(), 1);
    EXPECT_EQ(mShifter.fadeDelay(), mShifter.maxDelay() - mShifter.minDelay() + 0.25);
    EXPECT_NEAR(mShifter.readDelay(), mShifter.maxDelay() - mShifter.minDelay() + 0.25 - 100, 1e-9);
}

// A splice needs the same value and the same slope one period away; every
// failed condition leaves the delay where it is.
TEST_F(ShifterTest, SpliceGivesUpUnlessTheWaveformContinues)
{
    fill(100);
    mShifter.setReadDelay(300.3);
    const double y = mHistory.readCubic(300.3);
    // Value more than 0.01 away.
    EXPECT_FALSE(mShifter.trySplice(50, y));
    EXPECT_FALSE(mShifter.trySplice(100, y + 0.02));
    EXPECT_EQ(mShifter.readDelay(), 300.3);
    // One period away is a seamless place.
    EXPECT_TRUE(mShifter.trySplice(100, y));
    EXPECT_NEAR(mShifter.readDelay(), 400.3, 1.0);
    EXPECT_LE(mHistory.readCubic(mShifter.readDelay()), y);
    EXPECT_GE(mHistory.readCubic(mShifter.readDelay()), y - 0.0001);

    // A flat stretch has no slope to match.
    SetUp();
    for (int i = 0; i < 1000; ++i)
        mHistory.push(0.25);
    mShifter.setReadDelay(300.3);
    EXPECT_FALSE(mShifter.trySplice(100, 0.25));
    EXPECT_EQ(mShifter.readDelay(), 300.3);
}

// At a huge signal level neighbouring interpolated values lie further apart
// than the bisection's tolerance, so no point within it exists. The search
// stops after its bound and gives up like any failed splice.
TEST_F(ShifterTest, SpliceBisectionOfAHugeSignalEnds)
{
    const double amplitude = 3.5e13; // doubles there are 1/128 apart
    fill(100, amplitude);
    // Whole quarters keep the fraction exact, so one period back gives the
    // very same interpolated value.
    mShifter.setReadDelay(300.25);
    const double here = mHistory.readCubic(300.25);
    ASSERT_EQ(mHistory.readCubic(400.25), here);
    const double y = std::nextafter(here, 1e300); // one step above: within 0.01
    ASSERT_LT(std::fabs(y - here), 0.01);
    EXPECT_FALSE(mShifter.trySplice(100, y));
    EXPECT_EQ(mShifter.readDelay(), 300.25);
}

// Golden run: the shifter over a two-partial test tone with a shift sweeping
// between 1.5 semitones down and up, and stretches without pitch. The input
// comes from a fixed recurrence (no library maths), so the run is the same
// on every machine; any change to splices, fades or interpolation changes
// the fingerprint, and the trace beside it says where the run diverged.
// ZINDRA_UPDATE_GOLDEN=1 rewrites both on purpose.
TEST_F(ShifterTest, GoldenSweep)
{
    // Two oscillators by rotation: periods of 100 and 33.3 samples.
    const double c1 = 2 * 0.9980267284282716;  // 2 cos(2 pi / 100)
    const double c2 = 2 * 0.98228725072868872; // 2 cos(2 pi / 33.3...)
    double a0 = 0, a1 = 0.06279051952931337, b0 = 0, b1 = 0.18738131458572463;
    ZindraTest::GoldenTrace trace("sweep", {"output", "readDelay"});
    int splices = 0, fades = 0;
    const int length = 5 * 44100;
    for (int n = 0; n < length; ++n)
    {
        const double a2 = c1 * a1 - a0;
        const double b2 = c2 * b1 - b0;
        a0 = a1;
        a1 = a2;
        b0 = b1;
        b1 = b2;
        mHistory.push(0.4 * a2 + 0.1 * b2);
        // A triangle sweep of the shift, +-1.5 semitones, 1.3 s per cycle.
        const double phase = static_cast<double>(n % 57330) / 57330.0;
        const double shift = 1.5 * (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
        const double step = stepFor(shift);
        // No pitch during the second half of every second.
        const double period = (n % 44100) < 22050 ? 100 : 0;
        const double y = mShifter.render(step);
        const double before = mShifter.readDelay();
        mShifter.adjustDelay(period, step, y);
        // Both fade; a hard jump is the one made at a limit.
        const bool hard = before <= mShifter.minDelay() + 2 ||
                          before >= mShifter.maxDelay() - mShifter.minDelay();
        if (mShifter.readDelay() != before) ++(hard ? fades : splices);
        trace.sample({y, mShifter.readDelay()});
    }
    trace.close();
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d", trace.fingerprint().c_str(), splices, fades);
    const std::string folder = std::string(ZINDRA_SOURCE_DIR) + "/tests/engine/golden/";
    const std::string path = folder + "PitchShifter.txt";
    const std::string tracePath = folder + "PitchShifter.trace";
    if (ZindraTest::updatingGolden())
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
        ZindraTest::writeTrace(tracePath, {trace});
        FAIL() << "ZINDRA_UPDATE_GOLDEN=1: rewrote " << path << " and " << tracePath
               << " from this run; run again without it to check against them";
    }
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    char golden[64] = {};
    ASSERT_NE(std::fgets(golden, sizeof golden, f), nullptr);
    std::fclose(f);
    golden[std::strcspn(golden, "\n")] = 0;
    EXPECT_STREQ(line, golden);
    const std::string goldenHash(golden, std::strcspn(golden, " "));
    if (trace.fingerprint() != goldenHash)
        ADD_FAILURE() << trace.divergence(
            ZindraTest::traceLines(ZindraTest::readWhole(tracePath), trace.name()));
    EXPECT_GT(splices, 30);
    EXPECT_GT(fades, 3);
}
