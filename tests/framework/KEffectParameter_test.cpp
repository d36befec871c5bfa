/*
 * Checks how effect parameters turn numbers into text and back, and how a normalised slot value
 * maps to a linear, logarithmic or on/off value. The parameter objects hold only the mapping
 * (range, steps, decimals, unit), while the current value lives in a separate slot passed to each
 * call, so one parameter can be tested against many slots. The helpers build a parameter, put a
 * number into a fresh slot, and return the text shown or the normalised number left after text
 * entry. Exact comparisons are used where the result is rounded or clamped, tolerances where
 * logarithms leave a small error.
 */
#include "framework/KEffectParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Kovra;

namespace
{

constexpr double kInf = std::numeric_limits<double>::infinity();

// The buffer is sized for the longer form with unit, but the plain form is told only its own
// smaller limit, so both run under their own length rule.
std::string display(const KEffectParameter& p, double n, bool withUnit = false)
{
    KParamSlot slot{n};
    char text[KEffectParameter::kDisplayWithUnitSize];
    if (withUnit)
        p.getDisplayWithUnit(text, sizeof(text), &slot);
    else
        p.getDisplay(text, KEffectParameter::kDisplaySize, &slot);
    return text;
}

// The slot starts at 0.25 so that a refused entry, which leaves 0.25, can be told from an entry
// that stores 0.
double stored(const KEffectParameter& p, const char* text, double before = 0.25)
{
    KParamSlot slot{before};
    p.setFromText(&slot, text);
    return slot.load();
}

// Zero steps makes the range continuous; otherwise values snap to that many equal intervals,
// giving steps + 1 positions.
KRangeParam range(double min, double max, int steps, int decimals = 0)
{
    KRangeParam p("Range");
    p.mMin = min;
    p.mMax = max;
    p.mSteps = steps;
    p.setDecimals(decimals);
    return p;
}

KLogRangeParam logRange(double min, double max, int decimals)
{
    KLogRangeParam p("Log");
    p.mMin = min;
    p.mMax = max;
    p.setDecimals(decimals);
    return p;
}

} // namespace

TEST(NumberText, FormatsFixedDecimalsAndInfinities)
{
    struct Case
    {
        int decimals;
        double value;
        const char* expected;
    };
    // 0.125 is an exact tie in binary and rounds to the even digit, giving 0.12. Negative decimals
    // count as 0, and 25 is cut to 20 digits.
    const Case cases[] = {
        {0, -45.0, "-45"},
        {1, 80.0, "80.0"},
        {2, 0.125, "0.12"},
        {-3, 2.6, "3"},
        {25, 0.5, "0.50000000000000000000"},
        {3, -kInf, "-Inf"},
        {3, kInf, "Inf"},
    };
    for (const Case& c : cases)
    {
        char text[64];
        formatNumber(text, sizeof(text), c.decimals, c.value);
        EXPECT_STREQ(text, c.expected) << c.value << " with " << c.decimals;
    }
    // The stated length of 3 is one less than the array, so two characters and the terminator fit
    // and the last x shows any write past the limit.
    char small[4] = {'x', 'x', 'x', 'x'};
    formatNumber(small, 3, 2, 123.456);
    EXPECT_STREQ(small, "12");
    EXPECT_EQ(small[3], 'x');
    formatNumber(small, 0, 2, 1.0); // nothing to write into
    formatNumber(nullptr, 10, 2, 1.0);
}

TEST(NumberText, ParsesLikeAtofWithNamedInfinities)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"-Inf", -kInf}, {"-INF", -kInf},      {"inf", kInf}, {"Inf", kInf},
        {"12 Hz", 12.0}, {"  -3.5e2", -350.0}, {"abc", 0.0},  {"", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNumber(c.text), c.expected) << c.text;
    EXPECT_EQ(parseNumber(nullptr), 0.0);
}

TEST(KRangeParam, MapsAndSnapsSteps)
{
    const KRangeParam gain = range(-80, -10, 70);
    KParamSlot slot{0.5};
    EXPECT_EQ(gain.getValue(&slot), -45.0);
    EXPECT_EQ(display(gain, 0.5), "-45");

    // 0.52 * 19 = 9.88 snaps to step 10, so the value is 1 + 10 = 11. The slot itself keeps the
    // raw 0.52; only the snapped getter returns 10/19.
    const KRangeParam stepped = range(1, 20, 19);
    slot = 0.52;
    EXPECT_EQ(stepped.toValue(0.52), 11.0);
    EXPECT_DOUBLE_EQ(stepped.getSnappedNormalised(&slot), 10.0 / 19.0);
    EXPECT_EQ(stepped.getNormalised(&slot), 0.52);

    // Decimals shape only the text of a linear range: the value stays 66.66 while the display
    // shows 66.7.
    const KRangeParam continuous = range(0, 200, 0, 1);
    EXPECT_EQ(continuous.toValue(0.3333), 66.66);
    EXPECT_EQ(display(continuous, 0.3333), "66.7");
    EXPECT_EQ(continuous.toNormalised(-5), 0.0);
    EXPECT_EQ(continuous.toNormalised(500), 1.0);
}

TEST(KRangeParam, TextEntryInDisplayUnits)
{
    const KRangeParam p = range(0, 100, 0);
    EXPECT_EQ(stored(p, "Inf"), 1.0);
    EXPECT_EQ(stored(p, "-inf"), 0.0);
    EXPECT_EQ(stored(p, "12 Hz"), 0.12);
    EXPECT_EQ(stored(p, "not a number"), 0.0);
    EXPECT_EQ(stored(p, "nan"), 0.0) << "text without a normalised value stores 0";
    EXPECT_EQ(stored(p, nullptr), 0.25) << "a null text changes nothing";
    // A range of zero width has no normalised value either.
    EXPECT_EQ(stored(range(5, 5, 0), "5"), 0.0);
}

TEST(KRangeParam, WritingDoesNotClampButRefusesNaN)
{
    const KRangeParam p = range(0, 10, 0);
    KParamSlot slot{0.0};
    p.setNormalised(&slot, 1.5);
    EXPECT_EQ(p.getNormalised(&slot), 1.5);
    EXPECT_EQ(p.getValue(&slot), 15.0);
    // NaN is dropped, so the out-of-range 1.5 written before is still there.
    p.setNormalised(&slot, std::nan(""));
    EXPECT_EQ(slot.load(), 1.5);
    p.setValue(&slot, 2.5);
    EXPECT_EQ(slot.load(), 0.25);
    // A null slot reads 0 and ignores writes.
    p.setNormalised(nullptr, 0.5);
    EXPECT_EQ(p.getNormalised(nullptr), 0.0);
}

TEST(KLogRangeParam, RoundsToItsDecimals)
{
    // The midpoint is the geometric mean, sqrt(40 * 2000) = 282.84. Unlike the linear range, the
    // value itself is rounded, so converting 283 back gives about 0.5001 and needs a tolerance.
    const KLogRangeParam freq = logRange(40, 2000, 0);
    EXPECT_EQ(freq.toValue(0.5), 283.0); // 282.84...
    EXPECT_EQ(display(freq, 0.5), "283");
    EXPECT_EQ(freq.toValue(0.0), 40.0);
    EXPECT_EQ(freq.toValue(1.0), 2000.0);
    EXPECT_NEAR(freq.toNormalised(283.0), 0.5, 1e-3);

    const KLogRangeParam fine = logRange(0.1, 10, 2);
    EXPECT_EQ(fine.toValue(0.5), 1.0);
    EXPECT_EQ(fine.toValue(0.25), 0.32); // 0.316...
    // A range below zero rounds the same way.
    const KLogRangeParam negative = logRange(-1, -100, 0);
    EXPECT_EQ(negative.toValue(0.5), -10.0);
}

TEST(KLogRangeParam, ValuesWithoutLogarithmStoreZero)
{
    const KLogRangeParam freq = logRange(40, 2000, 0);
    for (const char* text : {"0", "-5", "-inf", "nan", "abc"})
        EXPECT_EQ(stored(freq, text), 0.0) << text;
    // Infinity clamps to the top, whereas 10 lies below 40 and its negative position clamps to 0.
    EXPECT_EQ(stored(freq, "inf"), 1.0);
    EXPECT_EQ(stored(freq, "10"), 0.0) << "below the range clamps";
    EXPECT_EQ(freq.toNormalised(-1.0), 0.0);
}

TEST(KLogRangeParam, ValuesBeyondThe32BitRoundingStayUnrounded)
{
    // 10 decimals push the scaled value past a 32-bit integer.
    const KLogRangeParam wide = logRange(1, 1000, 10);
    // 1000 scaled by 1e10 is 1e13, far above the 32-bit limit of about 2.1e9. The input is not
    // clamped either: position 40 gives 1000^40 = 1e120.
    EXPECT_NEAR(wide.toValue(1.0), 1000.0, 1e-9);
    EXPECT_TRUE(std::isinf(wide.toValue(kInf)));
    EXPECT_NEAR(wide.toValue(40.0), 1e120, 1e108);
}

TEST(KSwitchParam, OnFromHalfAndFromTheWordOn)
{
    KSwitchParam note("Note00");
    EXPECT_EQ(display(note, 0.49), "Off");
    EXPECT_EQ(display(note, 0.5), "On");
    EXPECT_EQ(note.toValue(0.7), 1.0);
    EXPECT_EQ(note.toNormalised(0.2), 0.0);
    EXPECT_EQ(stored(note, "ON"), 1.0);
    EXPECT_EQ(stored(note, "on"), 1.0);
    // Only the whole word counts, in either case: a number or a trailing space switches the
    // parameter off.
    EXPECT_EQ(stored(note, "Yes"), 0.0);
    EXPECT_EQ(stored(note, "1"), 0.0);
    EXPECT_EQ(stored(note, "On "), 0.0);
    EXPECT_EQ(note.getTypeName(), KSwitchParam::kTypeName);
}

TEST(KEffectParameter, DisplayWithUnitStaysInsideItsLength)
{
    KRangeParam amount = range(0, 100, 0);
    EXPECT_EQ(display(amount, 1.0, true), display(amount, 1.0)) << "no unit, no space";
    amount.setUnit("cents");
    EXPECT_EQ(display(amount, 1.0, true), "100 cents");

    KParamSlot slot{1.0};
    char text[8] = "xxxxxxx";
    // A length of 6 leaves five characters before the terminator, so the unit is cut after its
    // first letter; with 4 only the number fits.
    amount.getDisplayWithUnit(text, 6, &slot);
    EXPECT_STREQ(text, "100 c");
    amount.getDisplayWithUnit(text, 4, &slot);
    EXPECT_STREQ(text, "100");

    amount.setUnit("millimetres");
    EXPECT_STREQ(amount.mUnit, "millimet") << "units keep 8 characters";
    amount.setLongName(std::string(80, 'L').c_str());
    EXPECT_EQ(std::string(amount.mLongName), std::string(64, 'L'));
}

TEST(KEffectParameter, DefaultsAndDescriptions)
{
    KLogRangeParam freq = logRange(40, 2000, 0);
    EXPECT_EQ(freq.getDefaultNormalised(), 0.0);
    freq.setDefaultValue(2000);
    EXPECT_EQ(freq.getDefaultNormalised(), 1.0);
    KParamSlot slot{0.3};
    freq.writeDefault(&slot);
    EXPECT_EQ(slot.load(), 1.0);
    freq.setDefaultNormalised(0.25);
    EXPECT_EQ(freq.getDefaultNormalised(), 0.25);
    EXPECT_TRUE(freq.canSetFromText());
    EXPECT_EQ(freq.getStorageSize(), 8);
    // The untouched range of 1 to 2 is positive and has unequal ends, so its logarithmic mapping
    // is defined before any limits are set.
    const KLogRangeParam fresh;
    EXPECT_EQ(fresh.mMin, 1.0);
    EXPECT_EQ(fresh.mMax, 2.0);
    EXPECT_STREQ(fresh.mUnit, "");
}
