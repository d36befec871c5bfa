/*
 * Checks how one control line of a skin text becomes a control object. The fixture joins a fixed
 * set of resources with a single AddControl line, builds a skin from them and hands back its first
 * control, or null when the line is refused. Most tests only ask whether a control came out; the
 * first also reads the parsed arguments back and compares them with the effect's own fields and
 * the skin's resources. The last two tests call the word and argument list parsers directly,
 * without a skin.
 */
#include "controls/KFrameworkControls.h"
#include "skin/EditorFixtures.h"
#include "skin/KColourResource.h"
#include "skin/KFontResource.h"
#include "skin/KImageResource.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace EditorTest;

namespace
{

// The resources every factory case may name: colours, an image, a font, and
// a font and a colour sharing one name (the font comes first).
const char kResources[] = "AddResource red RGBColour 255 0 0\n"
                          "AddResource bg PngResource EdBg.png 40 30 2\n"
                          "AddResource f DefFont 12 red Face\n"
                          "AddResource dup DefFont 12 red Face\n"
                          "AddResource dup RGBColour 1 2 3\n"
                          "Init 40 30 1\n";

// Holds the effect and the latest skin, so that a test can compare a control's arguments with the
// objects they were resolved to.
class ControlFactoryTest : public ::testing::Test
{
protected:
    // The control of one control line, or null; the skin stays for lookups.
    const KEditorControl* make(const std::string& typeAndArguments)
    {
        // The new skin replaces the one from the previous call, so a control returned earlier must
        // not be used after another make.
        mSkin = buildSkin(
            mEffect, std::string(kResources) + "AddControl 1 0 0 5 5 " + typeAndArguments + "\n",
            frameworkControlTypes());
        // A skin that fails to build and a skin left without controls both give null, so the tests
        // do not tell these two outcomes apart.
        if (mSkin == nullptr || mSkin->getControls().count() == 0) return nullptr;
        return mSkin->getControls().get(0);
    }

    // Needs a successful make first, because it searches mSkin. The cast is unchecked: T has to be
    // the class that belongs to the tag.
    template <typename T> T* resource(const char* name, const char* tag)
    {
        return static_cast<T*>(mSkin->findResource(name, tag));
    }

    // Declared before mSkin so that it is destroyed after it; the skin is built against this
    // effect.
    TestEffect mEffect;
    std::unique_ptr<KEditorSkin> mSkin;
};

// Every argument kind, each valid, in the order of ArgsControl::kArguments.
const char* const kAllValid[] = {
    "FREQ", "red",         "bg",  "f",    "Level",  "Null",        "Count",
    "Hist", "SelectScale", "-12", "-Inf", "Centre", "bottomtotop", "\"two words\""};

// Builds a TAll line from the valid tokens with the one at index replaced. An index of -1 matches
// no position, so token is then not read and may be null.
std::string allWith(int index, const char* token)
{
    std::string line = "TAll";
    for (int i = 0; i < int(std::size(kAllValid)); ++i)
        line += std::string(" ") + (i == index ? token : kAllValid[i]);
    return line;
}

} // namespace

TEST_F(ControlFactoryTest, ReadsEveryArgumentKind)
{
    // The static_cast relies on the TAll keyword creating an ArgsControl.
    const auto* control = static_cast<const ArgsControl*>(make(allWith(-1, nullptr)));
    ASSERT_NE(control, nullptr);
    const KControlArgs& args = control->mArgs;
    ASSERT_EQ(args.count(), 14);
    EXPECT_EQ(args.param(0), TestEffect::kFreq);
    EXPECT_EQ(args.colour(1),
              resource<KColourResource>("red", KColourResource::kTypeName)->getColour());
    EXPECT_EQ(args.image(2), resource<KImageResource>("bg", KImageResource::kTypeName));
    EXPECT_EQ(args.font(3), resource<KFontResource>("f", KFontResource::kTypeName)->getFont());
    // Values are compared by address: the argument points at the effect's own variable, not at a
    // copy. An optional value given as Null is a null pointer.
    EXPECT_EQ(args.value(4), &mEffect.mLevel);
    EXPECT_EQ(args.value(5), nullptr);
    EXPECT_EQ(args.intValue(6), &mEffect.mCount);
    EXPECT_EQ(static_cast<void*>(args.history(7)), static_cast<void*>(&mEffect.mHistory));
    EXPECT_EQ(args.command(8), 7);
    EXPECT_EQ(args.integer(9), -12);
    EXPECT_EQ(args.number(10), -INFINITY);
    EXPECT_EQ(args.alignment(11), kTextCentre);
    EXPECT_EQ(args.orientation(12), kOrientBottomToTop);
    EXPECT_EQ(control->mText, "two words");
    // An accessor of another kind answers nothing.
    EXPECT_EQ(args.colour(0), nullptr);
    // Argument 1 is a colour, so asking for it as a parameter gives -1, and index 20 lies beyond
    // the 14 arguments.
    EXPECT_EQ(args.param(1), -1);
    EXPECT_EQ(args.text(20), nullptr);
}

// Starts from the fully valid line and spoils one token at a time, so a refusal can only come from
// that token. A name that cannot be resolved refuses the control, while an odd number or keyword
// does not.
TEST_F(ControlFactoryTest, RequiredArgumentsMustBeFound)
{
    const struct
    {
        // Position in kAllValid, which is also the argument number: 4 replaces "Level", for
        // example.
        int index;
        const char* token;
        bool made;
    } cases[] = {
        {0, "Volume", false},
        {0, "freq", true}, // parameters ignore case
        {1, "blue", false},
        {1, "Red", false}, // resource names do not
        {1, "null", false},
        {1, "bg", false}, // an image is no colour
        {1, "dup", false},
        {3, "dup", true}, // only the first "dup" counts
        {2, "red", false},
        {2, "NULL", false}, //
        {3, "red", false},
        {4, "Count", false}, // an int is no double
        {4, "level", false},
        {4, "Null", false}, //
        {5, "Level", true},
        {5, "Count", true}, // optional: none is fine
        {6, "Level", false},
        {7, "Level", false}, //
        {8, "selectscale", false},
        {8, "Null", false}, // commands are exact
        {9, "x", true},
        {10, "nan", true}, // numbers are never required
        {11, "middle", true},
        {12, "sideways", true}, //
        {13, "\"\"", true},     //
    };
    for (const auto& c : cases)
        EXPECT_EQ(make(allWith(c.index, c.token)) != nullptr, c.made) << c.index << " " << c.token;
}

// The keyword must match as a whole word but in either case, too few arguments refuse the line,
// and surplus tokens are ignored.
TEST_F(ControlFactoryTest, KeywordAndArgumentCount)
{
    EXPECT_NE(make("tall FREQ red bg f Level Null Count Hist SelectScale 1 2 L x t"), nullptr);
    // One token short of the 14 that TAll takes.
    EXPECT_EQ(make("TAll FREQ red bg f Level Null Count Hist SelectScale 1 2 L x"), nullptr);
    EXPECT_EQ(make("TBox red 0"), nullptr);
    // TBox is a prefix of this word, which must not be enough to match.
    EXPECT_EQ(make("TBoxes red 0 0"), nullptr);
    EXPECT_NE(make("KPotDot Gain red 11 red"), nullptr); // the framework's types come after
    EXPECT_NE(make("TBox red 0 0 extra tokens"), nullptr);
}

// Here the arguments parse, and the control type itself refuses values it cannot use. TDot needs a
// number above zero, which nan is not but inf is; TRange accepts equal bounds but neither reversed
// nor negative ones.
TEST_F(ControlFactoryTest, TypesJudgeTheirOwnNumbers)
{
    const struct
    {
        const char* line;
        bool made;
    } cases[] = {
        {"TDot Gain red 11 red", true},
        {"TDot Gain red 0 red", false},
        {"TDot Gain red -1 red", false},
        {"TDot Gain red nan red", false},
        {"TDot Gain red inf red", true},
        {"TRange 0 1 bg", true},
        {"TRange 1 1 bg", true},
        {"TRange 2 1 bg", false},
        {"TRange -1 1 bg", false},
        {"TWave Hist Null null red", true},
        {"TWave Level Null Null red", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make(c.line) != nullptr, c.made) << c.line;
}

// Alignment accepts short forms such as "c" and "r", while orientation wants the whole word, so
// "Left" gives 0. Unknown words and null fall back to 0 in both.
TEST(ControlFactory, AlignmentAndOrientationWords)
{
    const struct
    {
        const char* word;
        int value;
    } alignments[] = {{"Left", 0},  {"middle", 0}, {"Centre", 1}, {"c", 1},
                      {"Right", 2}, {"r", 2},      {"", 0},       {nullptr, 0}};
    for (const auto& c : alignments)
        EXPECT_EQ(parseAlignment(c.word), c.value) << (c.word ? c.word : "(null)");

    const struct
    {
        const char* word;
        int value;
    } orientations[] = {{"LeftToRight", 1}, {"righttoleft", 2}, {"TOPTOBOTTOM", 3},
                        {"BottomToTop", 4}, {"Left", 0},        {nullptr, 0}};
    for (const auto& c : orientations)
        EXPECT_EQ(parseOrientation(c.word), c.value) << (c.word ? c.word : "(null)");
}

TEST(ControlFactory, EveryRegisteredTypeHasReadableArguments)
{
    KArgKind kinds[KControlArgs::kMaxArgs];
    int count = 0;
    // The table ends at a row whose keyword is null, so both loops depend on that last row being
    // there.
    for (const KControlType* row = frameworkControlTypes(); row->mKeyword != nullptr; ++row)
    {
        EXPECT_TRUE(parseArgumentKinds(row->mArguments, kinds, &count)) << row->mKeyword;
        EXPECT_NE(row->mCreate, nullptr) << row->mKeyword;
        // Starting at row + 1 compares each pair once. Case is ignored because keywords are
        // matched that way, so two differing only in case would clash.
        for (const KControlType* other = row + 1; other->mKeyword != nullptr; ++other)
            EXPECT_NE(strcasecmp(row->mKeyword, other->mKeyword), 0) << row->mKeyword;
    }
    EXPECT_FALSE(parseArgumentKinds("param colour sound", kinds, &count));
    // The kinds array has room for kMaxArgs entries, so an overlong list has to be refused rather
    // than written past its end.
    EXPECT_FALSE(parseArgumentKinds("int int int int int int int int int int int int int int int "
                                    "int int",
                                    kinds, &count));
    // Extra blanks between words are skipped, and the question mark selects the optional form of
    // the kind.
    ASSERT_TRUE(parseArgumentKinds("  param   value? ", kinds, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kinds[1], KArgKind::OptionalValue);
}
