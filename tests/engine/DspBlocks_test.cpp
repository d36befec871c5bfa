#include "engine/DspMath.h"
#include "engine/LowpassBiquad.h"
#include "engine/SampleHistory.h"
#include "engine/SineLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Kovra;

namespace
{

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// cubicInterpolate

struct CubicCase
{
    const char* name;
    double (*fn)(double t);
};

double linear(double t)
{
    return 3 - 2 * t;
}
double quadratic(double t)
{
    return 0.5 * t * t - t + 2;
}
double constant(double)
{
    return -0.25;
}

// The Catmull-Rom form reproduces polynomials up to second order exactly.
TEST(CubicInterpolate, ReproducesLowOrderPolynomials)
{
    const CubicCase cases[] = {
        {"constant", constant}, {"linear", linear}, {"quadratic", quadratic}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (double f = 0; f <= 1.0; f += 0.125)
            EXPECT_NEAR(cubicInterpolate(c.fn(-1), c.fn(0), c.fn(1), c.fn(2), f), c.fn(f), 1e-14);
    }
}

TEST(CubicInterpolate, HitsTheInnerPointsAtTheEnds)
{
    EXPECT_EQ(cubicInterpolate(5, -1.5, 7, -3, 0), -1.5);
    EXPECT_NEAR(cubicInterpolate(5, -1.5, 7, -3, 1), 7, 1e-14);
}

// ---------------------------------------------------------------------------
// SampleHistory

class SampleHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHistory.resize(8);
        mHistory.clear();
    }
    SampleHistory mHistory;
};

TEST_F(SampleHistoryTest, StartsSilentAndReadsTheNewestFirst)
{
    EXPECT_EQ(mHistory.size(), 8);
    for (int k = -1; k < 8; ++k)
        EXPECT_EQ(mHistory.get(k), 0.0);
    mHistory.push(2.5);
    EXPECT_EQ(mHistory.get(0), 2.5);
    EXPECT_EQ(mHistory.get(1), 0.0);
}

TEST_F(SampleHistoryTest, KeepsTheLastSizeValuesAcrossManyTurns)
{
    // Fill beyond several turns and check every delay after every push, so
    // each position of the write slot, including the turn, is covered.
    for (int n = 1; n <= 30; ++n)
    {
        mHistory.push(n);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(mHistory.get(k), n - k > 0 ? n - k : 0) << "n=" << n << " k=" << k;
        // get(-1) is the oldest slot, the one the next push overwrites.
        EXPECT_EQ(mHistory.get(-1), n - 7 > 0 ? n - 7 : 0) << "n=" << n;
        EXPECT_EQ(mHistory.newest()[-3], mHistory.get(3));
    }
}

TEST_F(SampleHistoryTest, NeverShrinksAndClearsToZero)
{
    for (int n = 0; n < 5; ++n)
        mHistory.push(1);
    mHistory.resize(4);
    EXPECT_EQ(mHistory.size(), 8);
    mHistory.clear();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(mHistory.get(k), 0.0);
    mHistory.resize(20);
    mHistory.clear();
    EXPECT_EQ(mHistory.size(), 20);
    mHistory.push(4);
    EXPECT_EQ(mHistory.get(0), 4.0);
    EXPECT_EQ(mHistory.get(19), 0.0);
}

TEST_F(SampleHistoryTest, ReadCubicIsExactAtWholeDelaysAndInterpolatesBetween)
{
    for (int n = 1; n <= 13; ++n)
        mHistory.push(n * n);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(mHistory.readCubic(k), mHistory.get(k));
    // n^2 is quadratic in the delay, so the interpolation is exact: at delay
    // 2.5 the value is (13 - 2.5)^2.
    EXPECT_NEAR(mHistory.readCubic(2.5), 10.5 * 10.5, 1e-12);
    EXPECT_NEAR(mHistory.readCubic(4.25), 8.75 * 8.75, 1e-12);
}

// ---------------------------------------------------------------------------
// fastExp2 and timeCoefficient

TEST(FastExp2, WholeNumbersAreExactPowersOfTwo)
{
    for (int n : {-1022, -60, -10, -3, -1, 0, 1, 2, 7, 40, 1023})
        EXPECT_EQ(fastExp2(n), std::ldexp(1.0, n)) << n;
}

TEST(FastExp2, FractionsFollowThePolynomial)
{
    // The polynomial is exact at -1, 0, 1, agrees with sqrt(2) at 0.5 to 15
    // digits and is about 2.5e-5 off 1/sqrt(2) at -0.5.
    EXPECT_EQ(exp2Polynomial(-1), 0.5);
    EXPECT_EQ(exp2Polynomial(0), 1.0);
    EXPECT_NEAR(exp2Polynomial(1), 2.0, 1e-15);
    EXPECT_NEAR(exp2Polynomial(0.5), std::numbers::sqrt2, 1e-15);
    EXPECT_NEAR(exp2Polynomial(-0.5) - std::numbers::sqrt2 / 2, -2.5e-5, 0.1e-5);
    // The whole part goes into the exponent: -1.5 is half of p(-0.5).
    EXPECT_EQ(fastExp2(-1.5), exp2Polynomial(-0.5) / 2);
    EXPECT_EQ(fastExp2(3.25), exp2Polynomial(0.25) * 8);
    // The fit is made for fractions in [0, 1): there it is within 1e-4; the
    // fractions of negative arguments, in (-1, 0), are within 3e-4.
    for (double x = -20; x <= 20; x += 0.0625)
        EXPECT_NEAR(fastExp2(x) / std::exp2(x), 1.0, x >= 0 ? 1e-4 : 3e-4) << x;
}

TEST(FastExp2, ArgumentsBeyondTheExponentRangeStayFiniteAndPositive)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {-5000.0, -inf, std::numeric_limits<double>::quiet_NaN()})
    {
        const double y = fastExp2(x);
        EXPECT_GT(y, 0.0) << x;
        EXPECT_LE(y, std::ldexp(1.0, -1022)) << x;
    }
    EXPECT_EQ(fastExp2(5000.0), std::ldexp(1.0, 1023));
    EXPECT_EQ(timeCoefficient(1e-9), 1.0);
}

TEST(TimeCoefficient, CoversNinetyPercentOfAStepInNSamples)
{
    EXPECT_EQ(timeCoefficient(0), 1.0);
    EXPECT_EQ(timeCoefficient(-5), 1.0);
    for (int n : {1, 10, 100, 2205, 44100})
    {
        const double c = timeCoefficient(n);
        // Long times use the polynomial near 0, where its slope is 0.04 % below ln 2.
        EXPECT_NEAR(c / (1 - std::pow(10.0, -1.0 / n)), 1.0, 5e-4) << n;
        double y = 0;
        for (int i = 0; i < n; ++i)
            y += c * (1 - y);
        EXPECT_NEAR(y, 0.9, 2e-4) << n;
    }
}

// ---------------------------------------------------------------------------
// LowpassBiquad

// Steady-state gain of the filter for a sine of frequency f at rate fs.
double gainAt(LowpassBiquad& filter, double f, double fs)
{
    filter.reset();
    double peak = 0;
    const int n = static_cast<int>(fs); // one second; the last half is measured
    for (int i = 0; i < n; ++i)
    {
        const double y = filter.process(std::sin(2 * kPi * f * i / fs));
        if (i > n / 2) peak = std::max(peak, std::abs(y));
    }
    return peak;
}

TEST(LowpassBiquad, PassesTheSignalThroughUntilDesigned)
{
    LowpassBiquad filter;
    filter.setSampleRate(44100);
    for (double x : {0.5, -1.0, 0.25})
        EXPECT_NEAR(filter.process(x), x, 1e-19);
    EXPECT_NEAR(filter.output(), 0.25, 1e-19);
}

TEST(LowpassBiquad, HasUnitGainBelowAndTheQualityFactorAtTheCutoff)
{
    LowpassBiquad filter;
    filter.setSampleRate(44100);
    const double q0 = 0.7079457843841379;
    filter.setLowpass(3300, q0);
    EXPECT_NEAR(gainAt(filter, 100, 44100), 1.0, 1e-3);
    EXPECT_NEAR(gainAt(filter, 3300, 44100), q0, 2e-3);
    EXPECT_LT(gainAt(filter, 13200, 44100), 0.08); // two octaves up: about -24 dB

    // Direct current settles at exactly the input.
    filter.reset();
    double y = 0;
    for (int i = 0; i < 2000; ++i)
        y = filter.process(0.3);
    EXPECT_NEAR(y, 0.3, 1e-12);
    filter.reset();
    EXPECT_EQ(filter.output(), 0.0);
}

TEST(LowpassBiquad, HoldsTheCutoffInsideZeroToNyquist)
{
    struct Case
    {
        double asked, used;
    } const cases[] = {{30000, 22050}, {22050, 22050}, {-10, 0}};
    for (const auto& c : cases)
    {
        LowpassBiquad a, b;
        a.setSampleRate(44100);
        b.setSampleRate(44100);
        a.setLowpass(c.asked, 0.7);
        b.setLowpass(c.used, 0.7);
        for (double x : {1.0, -0.5, 0.25, 0.0})
            EXPECT_EQ(a.process(x), b.process(x)) << c.asked;
    }
}

TEST(LowpassBiquad, RedesignKeepsTheState)
{
    LowpassBiquad a, b;
    a.setSampleRate(48000);
    b.setSampleRate(48000);
    a.setLowpass(1000, 0.7);
    b.setLowpass(2000, 0.7);
    for (int i = 0; i < 50; ++i)
    {
        a.process(std::sin(i * 0.1));
        b.process(std::sin(i * 0.1));
    }
    a.setLowpass(2000, 0.7);
    b.setLowpass(2000, 0.7);
    // Same design, different pasts: the outputs differ, then converge.
    EXPECT_NE(a.process(0.5), b.process(0.5));
}

// ---------------------------------------------------------------------------
// SineLfo

TEST(SineLfo, StandsAtPhaseZeroWithoutAStep)
{
    SineLfo lfo;
    lfo.init(44100);
    EXPECT_NEAR(lfo.tick(), 0.0, 1e-15);
    EXPECT_NEAR(lfo.tick(), 0.0, 1e-15);
}

TEST(SineLfo, QuarterTurnStepsGiveTheFourCardinalValues)
{
    SineLfo lfo;
    lfo.init(44100);
    lfo.setIncrement(kPi / 2);
    const double expected[] = {1, 0, -1, 0, 1};
    for (double e : expected)
        EXPECT_NEAR(lfo.tick(), e, 5e-4);
    EXPECT_LT(lfo.phase(), SineLfo::kTwoPi);
}

TEST(SineLfo, FollowsTheSineAndResetsToRest)
{
    SineLfo lfo;
    lfo.init(48000);
    const double step = SineLfo::kTwoPi * 5.5 / 48000;
    lfo.setIncrement(step);
    double phase = 0;
    for (int i = 0; i < 48000; ++i)
    {
        phase += step;
        if (phase >= SineLfo::kTwoPi) phase -= SineLfo::kTwoPi;
        ASSERT_NEAR(lfo.tick(), std::sin(phase), 5e-4) << i;
    }
    lfo.reset();
    EXPECT_EQ(lfo.increment(), 0.0);
    EXPECT_EQ(lfo.output(), 0.0);
    lfo.setIncrement(0.3);
    EXPECT_NEAR(lfo.tick(), std::sin(0.3), 5e-4);
}

} // namespace
