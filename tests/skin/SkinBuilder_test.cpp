/*
 * Feeds skin text to the builder and reads back what came out: pages, backgrounds, controls,
 * resources, checks and conditions. Text without a usable Init yields a null skin, while another
 * bad line is dropped and the rest still builds, so the tests look for what is missing as well as
 * what is there. Lines take effect in order, which is why some cases only move a line before or
 * after Init or Condition. Kept items appear in the skin's lists in the order of their lines, and
 * the tests index by that. The last test goes one level up, from a named resource or a reader to a
 * KEditor.
 */
#include "skin/EditorFixtures.h"
#include "skin/KColourResource.h"
#include "skin/KCondition.h"
#include "skin/KEditorCheck.h"
#include "skin/KFontResource.h"
#include "skin/KFontTypeResource.h"
#include "skin/KImageResource.h"

#include <gtest/gtest.h>

using namespace EditorTest;

namespace
{

// Holds the effect that skins are built against. Controls and checks refer to it, so it has to
// outlive them; it does, because a skin is a local of the test body and is destroyed before the
// fixture.
class SkinBuilderTest : public ::testing::Test
{
protected:
    // Gives null when the text is rejected, so tests that expect a rejection call this and not
    // buildWith.
    std::unique_ptr<KEditorSkin> build(const std::string& text) { return buildSkin(mEffect, text); }

    // A skin of the fixture header plus `lines`; fails the test when rejected.
    std::unique_ptr<KEditorSkin> buildWith(const std::string& lines)
    {
        // The header goes first so that its red, green and bg are known to the lines that follow.
        // Its own entries therefore lead the lists: its two backgrounds are 0 and 1, and the first
        // one added by a test is 2.
        auto skin = build(fixtureHeader() + lines);
        // ASSERT_NE needs a function returning void, so a rejection is only recorded here and the
        // null pointer still goes back to the caller.
        EXPECT_NE(skin, nullptr);
        return skin;
    }

    // Asking by type name is what makes the static_cast valid. An unknown name, or a name held by
    // another kind of resource, gives null, and the cast keeps it null for the tests to compare.
    static const KColourResource* colour(const KEditorSkin& skin, const char* name)
    {
        return static_cast<const KColourResource*>(
            skin.findResource(name, KColourResource::kTypeName));
    }

    TestEffect mEffect;
};

} // namespace

// Uses bare text without the fixture header, since the header already carries an Init that would
// hide a missing or bad one.
TEST_F(SkinBuilderTest, InitDecidesWhetherThereIsASkin)
{
    // Keywords match in any case but only as whole words, so Initialise is not Init. 40000 is
    // above 32767, the largest signed 16-bit value. A second Init replaces the first even when it
    // is worse: its page count of 0 costs the skin.
    const struct
    {
        const char* text;
        bool built;
    } cases[] = {
        {"Init 550 425 2\n", true},
        {"INIT 550 425 2\n", true},
        {"init 550 425 2 extra tokens\n", true},
        {"# a comment only\n", false},
        {"", false},
        {"Init 550 425\n", false}, // too few tokens: ignored
        {"Init 0 425 2\n", false},
        {"Init 550 -1 2\n", false},
        {"Init 550 425 0\n", false},
        {"Init 40000 425 2\n", false},               // wider than the host's 16-bit size reply
        {"Init 550 425 2\nInit 550 425 0\n", false}, // the last Init counts
        {"Initialise 550 425 2\n", false},
        {"Init 550 425 256\n", true},
        {"Init 550 425 257\n", false}, // more pages than a skin may have
    };
    for (const auto& c : cases)
        EXPECT_EQ(build(c.text) != nullptr, c.built) << c.text;

    // Only Init is given, so start page 1 and a throttle of 40 are the values a skin has when no
    // line sets them. The CRLF ending must read like a plain newline.
    auto skin = build("Init 550 425 2\r\n");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->mWidth, 550);
    EXPECT_EQ(skin->mHeight, 425);
    EXPECT_EQ(skin->mPageCount, 2);
    EXPECT_EQ(skin->mStartPage, 1);
    EXPECT_EQ(skin->mRefreshThrottle, 40);
}

// A start page is taken only from 1 up to the page count known when its line is read. Otherwise
// the skin is still built and keeps page 1; a StartPage ahead of Init is not applied later.
TEST_F(SkinBuilderTest, StartPageNeedsInitAndARange)
{
    const struct
    {
        const char* text;
        int startPage;
    } cases[] = {
        {"Init 550 425 2\nStartPage 2\n", 2},
        {"StartPage 2\nInit 550 425 2\n", 1}, // before Init there are no pages
        {"Init 550 425 2\nStartPage 3\n", 1},
        {"Init 550 425 2\nStartPage 0\n", 1},
        {"Init 550 425 2\nStartPage\n", 1},
        {"Init 550 425 2\nstartpage 2\n", 2},
    };
    for (const auto& c : cases)
    {
        auto skin = build(c.text);
        ASSERT_NE(skin, nullptr) << c.text;
        EXPECT_EQ(skin->mStartPage, c.startPage) << c.text;
    }
    // The temporary skin lives until the end of the full expression, long enough to read the
    // field. A RefreshThrottleMs line without a value leaves the default of 40.
    EXPECT_EQ(build("Init 5 5 1\nRefreshThrottleMs 1000\n")->mRefreshThrottle, 1000);
    EXPECT_EQ(build("Init 5 5 1\nRefreshThrottleMs\n")->mRefreshThrottle, 40);
}

// The image declares two frames. With two pages, page 1 gets frame 0 and page 2 gets frame 1; with
// one or three pages the counts differ and each page gets frame 0.
TEST_F(SkinBuilderTest, BackgroundMapGivesOneFramePerPageOnlyWhenTheCountsAgree)
{
    const std::string image = "AddResource bg PngResource EdBg.png 40 30 2\n";
    // The map works from the page count at its own line. In the last row that count is 1000, above
    // the limit of 256, so nothing is added; the later Init makes the skin valid but does not run
    // the map again.
    const struct
    {
        const char* lines;
        std::vector<int> frames; // one entry per background, in order
    } cases[] = {
        {"Init 40 30 2\nBackgroundMap bg\n", {0, 1}},
        {"Init 40 30 3\nBackgroundMap bg\n", {0, 0, 0}},
        {"Init 40 30 1\nBackgroundMap bg\n", {0}},
        {"BackgroundMap bg\nInit 40 30 2\n", {}}, // no pages yet
        {"Init 40 30 2\nBackgroundMap Null\n", {}},
        {"Init 40 30 2\nBackgroundMap Bg\n", {}}, // names are exact
        {"Init 40 30 2\nBackgroundMap nothing\n", {}},
        // Not built for a page count the skin could not keep.
        {"Init 40 30 1000\nBackgroundMap bg\nInit 40 30 2\n", {}},
    };
    for (const auto& c : cases)
    {
        auto skin = build(image + c.lines);
        ASSERT_NE(skin, nullptr) << c.lines;
        const auto& backgrounds = skin->getBackgrounds();
        // Must stop the test on a mismatch, because the loop indexes the expected frames by
        // background number.
        ASSERT_EQ(backgrounds.count(), int(c.frames.size())) << c.lines;
        for (int i = 0; i < backgrounds.count(); ++i)
        {
            // Pages count from 1 and stored frames from 0, so entry 1 is page 2 with frame 1.
            EXPECT_EQ(backgrounds.get(i)->page, i + 1) << c.lines;
            EXPECT_EQ(backgrounds.get(i)->frame, c.frames[i]) << c.lines;
        }
    }

    // A colour of the image's name is not an image.
    auto skin = build("AddResource bg RGBColour 1 2 3\nInit 40 30 2\nBackgroundMap bg\n");
    EXPECT_EQ(skin->getBackgrounds().count(), 0);

    // Two billion pages: refused, without a background for each.
    EXPECT_EQ(build(image + "Init 40 30 2147483647\nBackgroundMap bg\n"), nullptr);
}

// The text counts frames from 1 and the skin stores them from 0, so "bg 2" is kept as frame 1.
// Page 0 is accepted. Page -1, frame 0, a colour in place of an image, the name null and a missing
// frame each drop their line.
TEST_F(SkinBuilderTest, BackgroundImageTakesOneBasedFramesAndRefusesBadNumbers)
{
    auto skin = buildWith("BackgroundImage 0 bg 2\n"
                          "BackgroundImage 2 bg 1\n"
                          "BackgroundImage -1 bg 1\n"
                          "BackgroundImage 1 bg 0\n"
                          "BackgroundImage 1 red 1\n"
                          "BackgroundImage 1 null 1\n"
                          "BackgroundImage 1 bg\n");
    const auto& backgrounds = skin->getBackgrounds();
    ASSERT_EQ(backgrounds.count(), 4); // two from the header's map, then two
    EXPECT_EQ(backgrounds.get(2)->page, 0);
    EXPECT_EQ(backgrounds.get(2)->frame, 1);
    EXPECT_EQ(backgrounds.get(3)->page, 2);
    EXPECT_EQ(backgrounds.get(3)->frame, 0);
    EXPECT_NE(backgrounds.get(3)->image, nullptr);
}

// Of ten lines the last four make a control. Dropped lines leave no gap, so the seventh line is
// control 0.
TEST_F(SkinBuilderTest, ControlLinesNeedATypeAndKnownNames)
{
    // The control type matches in any case, as tbox shows, while resource names are exact. The
    // named form takes its name before the page, and surplus tokens at the end are ignored.
    auto skin = buildWith("AddControl 1 0 0 10 10\n"               // no type token
                          "AddControl 1 0 0 10 10 TBox\n"          // too few arguments
                          "AddControl 1 0 0 10 10 TBox blue 0 0\n" // no such colour
                          "AddControl 1 0 0 10 10 TBox Red 0 0\n"  // names are exact
                          "AddControl 1 0 0 10 10 TBox bg 0 0\n"   // an image, not a colour
                          "AddControl 1 0 0 10 10 KNothing red 0 0\n"
                          "AddControl 1 2 3 4 5 TBox red 2 3\n"    // this one is made
                          "addcontrol 0 1 1 1 1 tbox green 0 0\n"  // keywords in any case
                          "AddControl 1 0 0 10 10 TBar gain red\n" // parameter in any case
                          "ADDNAMECTL mybox 2 6 7 8 9 TBox red 0 0 and more\n");
    const auto& controls = skin->getControls();
    ASSERT_EQ(controls.count(), 4);
    // The casts have no runtime check. They rest on the order of the kept lines: two TBox, then a
    // TBar.
    const auto* box = static_cast<const BoxControl*>(controls.get(0));
    EXPECT_EQ(box->mPage, 1);
    EXPECT_EQ(box->mX, 2);
    EXPECT_EQ(box->mY, 3);
    EXPECT_EQ(box->mW, 4);
    EXPECT_EQ(box->mH, 5);
    EXPECT_EQ(box->mCursor, 2);
    EXPECT_EQ(box->mColour, colour(*skin, "red")->getColour());
    EXPECT_EQ(box->mSkin, skin.get());
    EXPECT_EQ(box->mEffect, &mEffect);
    EXPECT_STREQ(box->getName(), "");
    EXPECT_EQ(static_cast<const BoxControl*>(controls.get(1))->mColour,
              colour(*skin, "green")->getColour());
    EXPECT_EQ(static_cast<const BarControl*>(controls.get(2))->mParam, TestEffect::kGain);
    EXPECT_STREQ(controls.get(3)->getName(), "mybox");
    EXPECT_EQ(controls.get(3)->mPage, 2);
    EXPECT_EQ(controls.get(3)->mX, 6);
    EXPECT_EQ(controls.get(3)->mH, 9);
}

// The name has 40 characters, so the last five are cut from the control's name. The lookup string
// has 35 equal characters and then "xyz"; it still finds the colour because the comparison stops
// before the difference.
TEST_F(SkinBuilderTest, NamesKeep35Characters)
{
    const std::string longName(40, 'n');
    auto skin = buildWith("AddNameCtl " + longName + " 1 0 0 5 5 TBox red 0 0\n" + "AddResource " +
                          longName + " RGBColour 1 2 3\n");
    ASSERT_EQ(skin->getControls().count(), 1);
    EXPECT_EQ(std::string(skin->getControls().get(0)->getName()), longName.substr(0, 35));
    // Lookups compare the first 35 characters.
    EXPECT_NE(colour(*skin, (longName.substr(0, 35) + "xyz").c_str()), nullptr);
}

// Components wrap modulo 256: 300 gives 44, -1 gives 255, 256 gives 0 and 511 gives 255. RGBColour
// has no fourth number and gets alpha 255.
TEST_F(SkinBuilderTest, ColourComponentsKeepTheirLowEightBits)
{
    // In c5 the text "x" reads as 0 and 7.9 loses its fraction to become 7, so a malformed number
    // does not drop the line, whereas a missing one does.
    auto skin = buildWith("AddResource c1 RGBColour 300 -1 256\n"
                          "AddResource c2 RGBAColour 1 2 3 511\n"
                          "AddResource c3 rgbacolour 10 20 30 40\n"
                          "AddResource c4 RGBColour 1 2\n" // too few
                          "AddResource c5 RGBColour x 7 7.9\n"
                          "AddResource c6\n"
                          "AddResource c7 HSVColour 1 2 3\n");
    const struct
    {
        const char* name;
        uint8_t rgba[4];
    } cases[] = {{"c1", {44, 255, 0, 255}},
                 {"c2", {1, 2, 3, 255}},
                 {"c3", {10, 20, 30, 40}},
                 {"c5", {0, 7, 7, 255}}};
    for (const auto& c : cases)
    {
        const KColourResource* resource = colour(*skin, c.name);
        ASSERT_NE(resource, nullptr) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(resource->getColour()[i], c.rgba[i]) << c.name << " " << i;
    }
    // The missing third component is not filled with 0; the whole line is dropped.
    EXPECT_EQ(colour(*skin, "c4"), nullptr);
    EXPECT_EQ(skin->findResource("c6", KEditorResource::kTypeName), nullptr);
    EXPECT_EQ(skin->findResource("c7", KEditorResource::kTypeName), nullptr);
}

// A font needs a finite size above 0 and the name of an existing colour: f2, f5 and f6 fail on
// size, f3 and f4 on colour. An image needs a frame size and a frame count of at least 1.
TEST_F(SkinBuilderTest, FontsImagesAndFaces)
{
    // f1 names Face before InstallTTF declares it, so a font keeps its face by name and does not
    // need it installed first.
    auto skin = buildWith("AddResource f1 DefFont 12.5 red Face\n"
                          "AddResource f2 DefFont 0 red Face\n"
                          "AddResource f3 DefFont 12 blue Face\n"
                          "AddResource f4 DefFont 12 bg Face\n"
                          "AddResource f5 DefFont inf red Face\n"
                          "AddResource f6 DefFont -3 red Face\n"
                          "AddResource i1 PngResource x.png 10 20 3\n"
                          "AddResource i2 PngResource x.png 10 20 0\n"
                          "AddResource i3 PngResource x.png 0 20 1\n"
                          "AddResource i4 PngResource x.png 10 20\n"
                          "InstallTTF Face font.ttf\n"
                          "InstallTTF Lonely\n");
    auto* font = static_cast<KFontResource*>(skin->findResource("f1", KFontResource::kTypeName));
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(font->getFont()->getSize(), 12.5);
    EXPECT_STREQ(font->getFont()->getFace(), "Face");
    EXPECT_EQ(font->getFont()->getColour()[0], 255);
    EXPECT_EQ(font->getFont()->getColour()[3], 255);
    for (const char* name : {"f2", "f3", "f4", "f5", "f6", "i2", "i3", "i4", "Lonely"})
        EXPECT_EQ(skin->findResource(name, KEditorResource::kTypeName), nullptr) << name;
    // Asks by the font kind, the same lookup that found f1, so a font wrongly made from one of
    // these lines would show up.
    for (const char* name : {"f2", "f3", "f4", "f5", "f6"})
        EXPECT_EQ(skin->findResource(name, KFontResource::kTypeName), nullptr) << name;

    // Only the declared values are read. Nothing attaches the image to a canvas, so x.png is not
    // loaded.
    auto* image = static_cast<KImageResource*>(skin->findResource("i1", KImageResource::kTypeName));
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->getFileName(), "x.png");
    EXPECT_EQ(image->getFrameWidth(), 10);
    EXPECT_EQ(image->getFrameHeight(), 20);
    EXPECT_EQ(image->getFrameCount(), 3);

    auto* face =
        static_cast<KFontTypeResource*>(skin->findResource("Face", KFontTypeResource::kTypeName));
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->getFaceName(), "Face");
    EXPECT_STREQ(face->getFileName(), "font.ttf");
}

// Eight of the fifteen lines give a check. An unknown parameter drops a Param check, which would
// have nothing to compare, but HasParam Volume is kept and answers false. InOut takes two
// comparisons, and one bad operator drops the line.
TEST_F(SkinBuilderTest, ChecksOfEveryKind)
{
    auto skin = buildWith("AddCheck midi Param midimode > 0.5\n"
                          "AddCheck below Param Gain < Inf\n"
                          "AddCheck badop Param Gain => 1\n"
                          "AddCheck nopar Param Volume > 1\n"
                          "AddCheck short Param Gain >\n"
                          "AddCheck stereo InOut == 2 >= 2\n"
                          "AddCheck badio InOut == 2 ~ 2\n"
                          "AddCheck linux OS linux\n"
                          "AddCheck mac OS MAC\n"
                          "AddCheck win os WIN\n"
                          "AddCheck gain HasParam gain\n"
                          "AddCheck volume HasParam Volume\n"
                          "AddCheck noid HasParam\n"
                          "AddCheck odd Colour 1 2\n"
                          "AddCheck bare\n");
    const auto& checks = skin->getChecks();
    const struct
    {
        const char* name;
        bool value;
    } expected[] = {{"midi", false}, {"below", true}, {"stereo", true}, {"linux", true},
                    {"mac", false},  {"win", false},  {"gain", true},   {"volume", false}};
    ASSERT_EQ(checks.count(), int(std::size(expected)));
    for (int i = 0; i < checks.count(); ++i)
    {
        EXPECT_STREQ(checks.get(i)->getName(), expected[i].name);
        EXPECT_EQ(checks.get(i)->evaluate(), expected[i].value) << expected[i].name;
    }
    // A check reads the parameter when it is evaluated and not when it is built, so the same
    // object turns true once 1.0 exceeds 0.5.
    mEffect.set(TestEffect::kMidiMode, 1.0);
    EXPECT_TRUE(checks.get(0)->evaluate());
}

// Each control or background gets a copy of the condition set in force at its line, so later
// Condition lines do not alter it. A new Condition starts a fresh, uninverted set even without an
// EndCondition before it.
TEST_F(SkinBuilderTest, ConditionsReachControlsAndBackgroundsAsCopies)
{
    auto skin = buildWith("AddCheck IsWin OS WIN\n"
                          "AddCheck MidiMode Param MidiMode > 0.5\n"
                          "Condition IsWin Not MidiMode\n"
                          "AddControl 1 0 0 5 5 TBox red 0 0\n"
                          "BackgroundImage 1 bg 1\n"
                          "ConditionElse\n"
                          "AddControl 1 0 0 5 5 TBox red 0 0\n"
                          "EndCondition\n"
                          "AddControl 1 0 0 5 5 TBox red 0 0\n"
                          "Condition NoSuchCheck\n"
                          "AddControl 1 0 0 5 5 TBox red 0 0\n"
                          "conditionelse\n"
                          "AddControl 1 0 0 5 5 TBox red 0 0\n"
                          "Condition MidiMode MidiMode\n"
                          "AddControl 1 0 0 5 5 TBox red 0 0\n"
                          "Condition Not\n"
                          "AddControl 1 0 0 5 5 TBox red 0 0\n"
                          "Condition\n" // too few tokens: the set stays
                          "AddControl 1 0 0 5 5 TBox red 0 0\n");
    const auto& controls = skin->getControls();
    ASSERT_EQ(controls.count(), 8);
    const KConditionSet& first = controls.get(0)->mConditions;
    ASSERT_EQ(first.count(), 2);
    EXPECT_STREQ(first.get(0)->mCheck->getName(), "IsWin");
    EXPECT_FALSE(first.get(0)->mNegate);
    EXPECT_STREQ(first.get(1)->mCheck->getName(), "MidiMode");
    EXPECT_TRUE(first.get(1)->mNegate);
    EXPECT_FALSE(first.mInvert);
    EXPECT_EQ(skin->getBackgrounds().get(2)->conditions.count(), 2);

    // A set passes when the AND of its terms differs from its invert flag. Row 1 is the AND of a
    // false IsWin, inverted to true. An empty AND is true, so row 3 passes and its inverted twin
    // in row 4 does not.
    const struct
    {
        int terms;
        bool invert;
        bool passes;
    } expected[] = {
        {2, false, false}, // IsWin and not MidiMode: never on this system
        {2, true, true},   // the else branch
        {0, false, true},  // after EndCondition
        {0, false, true},  // a term naming no check is skipped
        {0, true, false},  // ... and its else branch never shows
        {2, false, false}, // one shared term, used twice
        {0, false, true},  // "Not" alone is a check name (none here)
        {0, false, true},
    };
    for (int i = 0; i < controls.count(); ++i)
    {
        const KConditionSet& set = controls.get(i)->mConditions;
        EXPECT_EQ(set.count(), expected[i].terms) << i;
        EXPECT_EQ(set.mInvert, expected[i].invert) << i;
        EXPECT_EQ(set.passes(), expected[i].passes) << i;
    }
    // Both entries are the same pointer: sets are copied, but the terms in them are shared. A term
    // is told apart by its check and its negation, so MidiMode and Not MidiMode count as two.
    EXPECT_EQ(controls.get(5)->mConditions.get(0), controls.get(5)->mConditions.get(1));
    mEffect.set(TestEffect::kMidiMode, 1.0);
    EXPECT_TRUE(controls.get(5)->mConditions.passes());
    EXPECT_TRUE(controls.get(1)->mConditions.passes()); // IsWin keeps the AND false
    EXPECT_FALSE(controls.get(0)->mConditions.passes());
    EXPECT_EQ(skin->getConditions().count(), 3); // IsWin, not MidiMode, MidiMode
}

// Quotes keep a space inside one token but do not protect '#'. The cut#red line therefore ends
// after its name, too short to make a resource. An unknown keyword is skipped without losing the
// skin.
TEST_F(SkinBuilderTest, CommentsQuotesAndUnknownLines)
{
    auto skin = buildWith("\n\n   \t \n"
                          "Bogus 1 2 3\n"
                          "AddResource \"my red\" RGBColour 200 0 0 # a comment\n"
                          "AddResource \"cut#red\" RGBColour 1 2 3\n" // the line ends at '#'
                          "# AddResource hidden RGBColour 1 2 3\n"
                          "AddControl 1 0 0 10 10 TBox \"my red\" 0 0\n");
    EXPECT_NE(colour(*skin, "my red"), nullptr);
    EXPECT_EQ(colour(*skin, "cut"), nullptr);
    EXPECT_EQ(colour(*skin, "hidden"), nullptr);
    EXPECT_EQ(skin->getControls().count(), 1);
}

// A missing resource, an empty reader and text without a usable Init all end in a null editor.
TEST_F(SkinBuilderTest, BuildEditorFromResourcesAndReaders)
{
    FixtureBuilder builder(&mEffect);
    EXPECT_EQ(builder.buildEditor("NoSuchSkin.txt"), nullptr);
    XP::MemoryReader closed(nullptr, 0);
    EXPECT_EQ(builder.buildEditor(closed), nullptr);

    static const char kSkin[] = "Init 30 20 1\r\nStartPage 1\r\n";
    // The end pointer leaves out the literal's terminating zero, so the resource holds the text
    // alone. The request below spells the name in other letter case, and the lookup must still
    // find it.
    DrawingTest::registerResource("BuilderSkin.txt",
                                  std::vector<uint8_t>(kSkin, kSkin + sizeof(kSkin) - 1));
    // buildEditor returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<KEditor> editor(builder.buildEditor("buildERskin.TXT"));
    ASSERT_NE(editor, nullptr);
    // getRect points this at a rectangle that the test does not free. Its right and bottom are the
    // width and height from Init, 30 and 20.
    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->right, 30);
    EXPECT_EQ(rect->bottom, 20);
    EXPECT_EQ(editor->getKEffect(), &mEffect);

    // The resource is found, but its Init lacks the page count.
    static const char kBad[] = "Init 30 20\r\n";
    DrawingTest::registerResource("BadSkin.txt",
                                  std::vector<uint8_t>(kBad, kBad + sizeof(kBad) - 1));
    EXPECT_EQ(builder.buildEditor("BadSkin.txt"), nullptr);
}
