/*
 * Tests how a skin's conditions are decided, from comparing two numbers up to whole sets of terms.
 * The parameter and channel tests keep one const check, change the TestEffect under it and
 * evaluate again, so a check has to read the effect at each call and may not cache its answer. The
 * set tests use FixedCheck instead, which needs no effect and shows by its counter whether a term
 * was asked. The last test covers the skin, which looks checks up by name and hands out shared
 * terms.
 */
#include "skin/EditorFixtures.h"
#include "skin/KCondition.h"
#include "skin/KEditorCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EditorTest;

namespace
{

// A check with a settable answer that counts how often it was asked.
class FixedCheck : public KEditorCheck
{
public:
    explicit FixedCheck(bool answer) : mAnswer(answer) {}
    bool evaluate() const override
    {
        ++mAsked;
        return mAnswer;
    }
    bool mAnswer;
    mutable int mAsked = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(CompareOp, SkinWords)
{
    // The invalid rows are near misses: a reversed "=>", a single "=" and "> " with a trailing
    // space show that the whole word has to match. A null word gives kOpInvalid, as an empty one
    // does.
    const struct
    {
        const char* word;
        KCompareOp op;
    } cases[] = {{"==", kOpEqual},   {"!=", kOpNotEqual},     {">", kOpGreater},
                 {"<", kOpLess},     {">=", kOpGreaterEqual}, {"<=", kOpLessEqual},
                 {"=", kOpInvalid},  {"=>", kOpInvalid},      {"", kOpInvalid},
                 {"> ", kOpInvalid}, {nullptr, kOpInvalid}};
    for (const auto& c : cases)
        EXPECT_EQ(parseCompareOp(c.word), c.op) << (c.word != nullptr ? c.word : "(null)");
}

TEST(CompareOp, IntegerAndDoubleComparisons)
{
    const struct
    {
        int32_t op;
        double live, stored;
        bool result;
    } cases[] = {
        {kOpEqual, 2, 2, true},         {kOpEqual, 2, 3, false},    {kOpNotEqual, 2, 3, true},
        {kOpNotEqual, 2, 2, false},     {kOpGreater, 3, 2, true},   {kOpGreater, 2, 2, false},
        {kOpLess, 1, 2, true},          {kOpLess, 2, 2, false},     {kOpGreaterEqual, 2, 2, true},
        {kOpGreaterEqual, 1, 2, false}, {kOpLessEqual, 2, 2, true}, {kOpLessEqual, 3, 2, false},
        {kOpInvalid, 1, 2, true},       {42, 1, 2, true}, // above the list: true
    };
    for (const auto& c : cases)
    {
        // Each row runs through both overloads; the table's values are whole, so the casts to
        // int32_t lose nothing and one expected result serves both.
        EXPECT_EQ(compareValues(c.op, int32_t(c.live), int32_t(c.stored)), c.result)
            << c.op << " " << c.live << " " << c.stored;
        EXPECT_EQ(compareValues(c.op, c.live, c.stored), c.result)
            << c.op << " " << c.live << " " << c.stored;
    }
}

TEST(CompareOp, NaNIsOnlyUnequalAndInfinityBoundsEveryValue)
{
    // Relies on the operators being consecutive integers with kOpEqual first and kOpLessEqual
    // last; an operator outside that run would go untested here.
    for (int32_t op = kOpEqual; op <= kOpLessEqual; ++op)
    {
        EXPECT_EQ(compareValues(op, kNaN, 0.5), op == kOpNotEqual) << op;
        EXPECT_EQ(compareValues(op, 0.5, kNaN), op == kOpNotEqual) << op;
    }
    EXPECT_TRUE(compareValues(kOpLess, 1e300, kInf));
    EXPECT_TRUE(compareValues(kOpGreater, -1e300, -kInf));
}

TEST(KOSCheck, TrueOnlyForThisSystem)
{
    EXPECT_STREQ(KOSCheck::kOSName, "LINUX");
    // Case is ignored, but the whole name has to match: LINUX64 starts with the right name and is
    // still refused.
    EXPECT_TRUE(KOSCheck::namesThisSystem("LINUX"));
    EXPECT_TRUE(KOSCheck::namesThisSystem("linux"));
    EXPECT_FALSE(KOSCheck::namesThisSystem("MAC"));
    EXPECT_FALSE(KOSCheck::namesThisSystem("WIN"));
    EXPECT_FALSE(KOSCheck::namesThisSystem("LINUX64"));
    EXPECT_FALSE(KOSCheck::namesThisSystem(nullptr));
}

// The last expectation pairs index 99 with kOpInvalid, which compareValues answers with true, so
// the false can only come from the index being refused.
TEST(KParamCheck, FollowsTheParameterInDisplayUnits)
{
    TestEffect effect;
    const KParamCheck midi(&effect, TestEffect::kMidiMode, kOpGreater, 0.5);
    EXPECT_FALSE(midi.evaluate());
    effect.set(TestEffect::kMidiMode, 1.0);
    EXPECT_TRUE(midi.evaluate());
    effect.set(TestEffect::kMidiMode, 0.49);
    EXPECT_FALSE(midi.evaluate()); // a switch reads 0 below one half

    // Gain reads 0 ... 10 in whole steps: 0.33 is 3.
    effect.set(TestEffect::kGain, 0.33);
    EXPECT_TRUE(KParamCheck(&effect, TestEffect::kGain, kOpEqual, 3.0).evaluate());
    EXPECT_TRUE(KParamCheck(&effect, TestEffect::kGain, kOpLess, kInf).evaluate());
    EXPECT_FALSE(KParamCheck(&effect, TestEffect::kGain, kOpGreater, kInf).evaluate());
    // An index the effect does not have answers false instead of reading.
    EXPECT_FALSE(KParamCheck(&effect, 99, kOpInvalid, 0.0).evaluate());
}

TEST(KInOutCheck, ChannelCountsOfTheCurrentArrangement)
{
    // The effect starts with the 2 inputs and 2 outputs given to its constructor, so the stereo
    // check holds before any arrangement is set.
    TestEffect effect;
    const KInOutCheck stereo(&effect, kOpEqual, 2, kOpEqual, 2);
    const KInputCheck monoIn(&effect, kOpEqual, 1);
    const KOutputCheck anyOut(&effect, kOpGreaterEqual, 1);
    EXPECT_TRUE(stereo.evaluate());
    EXPECT_FALSE(monoIn.evaluate());
    EXPECT_TRUE(anyOut.evaluate());

    VstSpeakerArrangement in{};
    VstSpeakerArrangement out{};
    in.numChannels = 1;
    out.numChannels = 1;
    ASSERT_TRUE(effect.setSpeakerArrangement(&in, &out));
    EXPECT_FALSE(stereo.evaluate());
    EXPECT_TRUE(monoIn.evaluate());
    EXPECT_TRUE(KInOutCheck(&effect, kOpEqual, 1, kOpLess, 2).evaluate());
    // The input half holds (1 equals 1) and the output half fails (1 is not above 1), so one true
    // half is not enough.
    EXPECT_FALSE(KInOutCheck(&effect, kOpEqual, 1, kOpGreater, 1).evaluate());
}

TEST(KConditionSet, PassesAndInversion)
{
    FixedCheck yes(true);
    FixedCheck no(false);
    KCondition isYes(&yes, false);
    KCondition notYes(&yes, true);
    KCondition isNo(&no, false);
    KCondition notNo(&no, true);
    KCondition none(nullptr, true); // a condition without a check is true

    KConditionSet set;
    EXPECT_TRUE(set.passes());
    set.mInvert = true;
    EXPECT_FALSE(set.passes()); // inverted and empty: never

    // clear() drops the inversion as well as the terms; if it stayed set, the three true terms
    // below would not pass.
    set.clear();
    EXPECT_FALSE(set.mInvert);
    set.add(&isYes);
    set.add(&notNo);
    set.add(&none);
    EXPECT_TRUE(set.passes());
    set.mInvert = true;
    EXPECT_FALSE(set.passes());

    // All terms have to hold, so isYes cannot make up for isNo and notYes. The inversion applies
    // to the joint result: inverting each term instead would turn isYes false and the set would
    // still fail.
    KConditionSet mixed;
    mixed.add(&isNo);
    mixed.add(&notYes);
    mixed.add(&isYes);
    EXPECT_FALSE(mixed.passes());
    mixed.mInvert = true;
    EXPECT_TRUE(mixed.passes());
}

TEST(KConditionSet, EvaluatesEveryTermAndCopiesShareTerms)
{
    FixedCheck no(false);
    FixedCheck yes(true);
    // The terms are locals, so a set only refers to them: neither clear() nor a set's destructor
    // may delete them.
    KCondition first(&no, false);
    KCondition second(&yes, false);
    KConditionSet set;
    set.add(&first);
    set.add(&second);
    set.mInvert = true;
    EXPECT_TRUE(set.passes());
    EXPECT_EQ(no.mAsked, 1);
    EXPECT_EQ(yes.mAsked, 1); // no early exit after the first false term

    KConditionSet copy;
    copy.assign(set);
    EXPECT_TRUE(copy.mInvert);
    ASSERT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.get(0), &first);
    EXPECT_EQ(copy.get(1), &second);
    set.clear();
    EXPECT_EQ(copy.count(), 2); // the copy keeps its own list
}

TEST(KEditorSkin, CreateConditionSharesEqualTerms)
{
    TestEffect effect;
    KEditorSkin skin(&effect);
    auto* a = new KOSCheck(true);
    a->setName("A");
    auto* b = new KOSCheck(false);
    b->setName("B");
    auto* a2 = new KOSCheck(false);
    a2->setName("A"); // a later check of the same name is never found
    skin.addCheck(a);
    skin.addCheck(b);
    skin.addCheck(a2);

    KCondition* first = skin.createCondition("A", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mCheck, a);
    EXPECT_EQ(skin.createCondition("A", false), first);
    KCondition* negated = skin.createCondition("A", true);
    EXPECT_NE(negated, first);
    EXPECT_NE(skin.createCondition("B", false), first);
    EXPECT_EQ(skin.createCondition("a", false), nullptr); // names are exact
    EXPECT_EQ(skin.createCondition("C", false), nullptr);
    // Three terms exist: A, A negated and B. The repeated request for A added nothing, and neither
    // did the unknown names a and C.
    EXPECT_EQ(skin.getConditions().count(), 3);
}
