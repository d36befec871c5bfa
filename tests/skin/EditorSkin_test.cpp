#include "skin/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace EditorTest;

namespace
{

// Paints one pixel of the offscreen image behind the skin's back, so a test
// can tell whether a later pass repainted it.
void mark(HeadlessEditor& editor, int x, int y)
{
    cairo_surface_t* surface = editor.window().getImage()->getSurface();
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

constexpr Rgba kWhite{255, 255, 255, 255};

// Page 1: a red box; page 2: a green box; every page: a green box.
const char kPagesSkin[] = "AddControl 1 2 2 10 10 TBox red 0 0\n"
                          "AddControl 2 20 2 10 10 TBox green 0 0\n"
                          "AddControl 0 2 18 10 10 TBox green 0 0\n";

// A red box while MIDI mode is on, a green one otherwise.
const char kConditionSkin[] = "AddCheck Midi Param MidiMode > 0.5\n"
                              "Condition Midi\n"
                              "AddControl 1 2 2 10 10 TBox red 0 0\n"
                              "ConditionElse\n"
                              "AddControl 1 20 2 10 10 TBox green 0 0\n"
                              "EndCondition\n";

} // namespace

TEST(EditorSkinDrawing, EachPageShowsItsBackgroundFrame)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader());
    ASSERT_TRUE(editor.open());
    editor.frame();
    EXPECT_EQ(editor.countNotBackground(0, 0, 0, kBgWidth, kBgHeight), 0);
    editor.skin().setPage(2);
    editor.frame();
    EXPECT_EQ(editor.countNotBackground(1, 0, 0, kBgWidth, kBgHeight), 0);
}

TEST(EditorSkinDrawing, BackgroundsFollowConditionsAndFailedImagesPaintBlack)
{
    TestEffect effect;
    HeadlessEditor editor(effect, "AddResource bg PngResource EdBg.png 40 30 2\n"
                                  "AddResource missing PngResource NoSuchImage.png 40 30 1\n"
                                  "AddCheck Midi Param MidiMode > 0.5\n"
                                  "Init 40 30 1\n"
                                  "Condition Midi\n"
                                  "BackgroundImage 1 missing 1\n"
                                  "EndCondition\n"
                                  "BackgroundImage 0 bg 2\n");
    ASSERT_TRUE(editor.open());
    editor.frame();
    EXPECT_EQ(editor.countNotBackground(1, 0, 0, kBgWidth, kBgHeight), 0);
    effect.set(TestEffect::kMidiMode, 1.0);
    editor.skin().invalidate();
    editor.frame();
    EXPECT_EQ(editor.countNot(kBlack, 0, 0, kBgWidth, kBgHeight), 0);
}

TEST(EditorSkinDrawing, PageChangeErasesHiddenControlsAndDrawsTheNewPage)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader() + kPagesSkin);
    ASSERT_TRUE(editor.open());
    editor.frame();
    EXPECT_EQ(editor.countNot(kRed, 2, 2, 10, 10), 0);
    EXPECT_EQ(editor.countNotBackground(0, 20, 2, 10, 10), 0);
    EXPECT_EQ(editor.countNot(kGreen, 2, 18, 10, 10), 0);
    EXPECT_EQ(editor.countNotBackground(0, 12, 0, 8, 18), 0);

    editor.skin().setPage(2);
    editor.frame();
    EXPECT_EQ(editor.countNotBackground(1, 2, 2, 10, 10), 0);
    EXPECT_EQ(editor.countNot(kGreen, 20, 2, 10, 10), 0);
    EXPECT_EQ(editor.countNot(kGreen, 2, 18, 10, 10), 0);
    EXPECT_EQ(editor.countNotBackground(1, 12, 0, 8, 18), 0);
    EXPECT_EQ(editor.control<BoxControl>(0).mPaints, 1);
    EXPECT_FALSE(editor.control(0).isDrawn());
    EXPECT_EQ(editor.control<BoxControl>(2).mPaints, 2); // full repaint on the new page
}

TEST(EditorSkinDrawing, AConditionHidesAControlByOneRestore)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader() + kConditionSkin);
    ASSERT_TRUE(editor.open());
    editor.frame();
    EXPECT_EQ(editor.countNotBackground(0, 2, 2, 10, 10), 0);
    EXPECT_EQ(editor.countNot(kGreen, 20, 2, 10, 10), 0);

    // No background change: the pass is incremental, so a pixel outside every
    // control keeps whatever it holds.
    mark(editor, 35, 25);
    effect.set(TestEffect::kMidiMode, 1.0);
    editor.skin().invalidate();
    editor.frame();
    EXPECT_EQ(editor.countNot(kRed, 2, 2, 10, 10), 0);
    EXPECT_EQ(editor.countNotBackground(0, 20, 2, 10, 10), 0);
    EXPECT_EQ(editor.pixel(35, 25), kWhite);

    // Erased once: later passes leave the hidden control's area alone.
    mark(editor, 25, 5);
    editor.skin().invalidate();
    editor.frame();
    EXPECT_EQ(editor.pixel(25, 5), kWhite);
    EXPECT_EQ(editor.control<BoxControl>(1).mPaints, 1);
    EXPECT_EQ(editor.control<BoxControl>(0).mPaints, 1);

    // invalidateAll repaints everything.
    editor.skin().invalidateAll();
    editor.frame();
    EXPECT_EQ(editor.pixel(35, 25), backgroundPixel(0, 35, 25));
    EXPECT_EQ(editor.pixel(25, 5), backgroundPixel(0, 25, 5));
    EXPECT_EQ(editor.control<BoxControl>(0).mPaints, 2);
}

TEST(EditorSkinDrawing, ControlsPartlyOutsideTheEditorAreClampedIntoIt)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader() + "AddControl 1 -5 25 10 10 TBox red 0 0\n");
    ASSERT_TRUE(editor.open());
    editor.frame();
    // Moved to the left edge with its full width, cut at the bottom.
    EXPECT_EQ(editor.countNot(kRed, 0, 25, 10, 5), 0);
    EXPECT_EQ(editor.countNotBackground(0, 10, 25, 5, 5), 0);
}

TEST(EditorSkinDrawing, LaterControlsPaintOverEarlierOnes)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader() + "AddControl 1 0 0 10 10 TBox red 0 1\n"
                                                    "AddControl 1 5 0 10 10 TBox green 0 1\n");
    ASSERT_TRUE(editor.open());
    editor.frame();
    EXPECT_EQ(editor.countNot(kRed, 0, 0, 5, 10), 0);
    EXPECT_EQ(editor.countNot(kGreen, 5, 0, 10, 10), 0);
    // ... but the first one added wins the hit test.
    int index = -1;
    EXPECT_EQ(editor.skin().hitTest(7, 5, &index), &editor.control(0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(editor.skin().hitTest(12, 5, &index), &editor.control(1));
    EXPECT_EQ(editor.skin().hitTest(15, 5, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(editor.skin().onMouseDown(false, false, 7, 5));
    EXPECT_EQ(editor.control<BoxControl>(0).mLog, EventLog{"down 7 5"});
    EXPECT_TRUE(editor.control<BoxControl>(1).mLog.empty());
}

TEST(EditorSkinRouting, RectanglesNearTheEndsOfTheIntRange)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader() +
                                      "AddControl 1 2147483600 0 1000 10 TBox red 0 1\n"
                                      "AddControl 1 -2147483600 0 2147483647 10 TBox red 0 0\n");
    ASSERT_TRUE(editor.open());
    editor.frame();
    int index = -1;
    EXPECT_EQ(editor.skin().hitTest(5, 5, &index), &editor.control(1));
    EXPECT_FALSE(editor.skin().onMouseDown(false, false, 5, 5));
    EXPECT_EQ(editor.control<BoxControl>(1).mLog, EventLog{"down 2147483605 5"});
    // Local coordinates of a captured control stay inside the int range.
    EXPECT_TRUE(editor.skin().onMouseDown(false, false, 2147483647, 5));
    editor.skin().onMouseMove(false, false, -2147483647 - 1, 5);
    EXPECT_EQ(editor.control<BoxControl>(0).mLog, (EventLog{"down 47 5", "move -2147483648 5"}));
}

class MouseRoutingTest : public ::testing::Test
{
protected:
    // A: presses and releases taken, cursor 2; B: nothing taken, cursor 3;
    // C: shown in MIDI mode only, everything taken, on page 1.
    MouseRoutingTest()
        : mEditor(mEffect, fixtureHeader() + "AddControl 1 0 0 10 10 TBox red 2 3\n"
                                             "AddControl 0 20 0 10 10 TBox green 3 0\n"
                                             "AddCheck Midi Param MidiMode > 0.5\n"
                                             "Condition Midi\n"
                                             "AddControl 1 0 20 10 10 TBox red 2 3\n")
    {
    }

    KEditorSkin& skin() { return mEditor.skin(); }
    EventLog& log(int i) { return mEditor.control<BoxControl>(i).mLog; }

    TestEffect mEffect;
    HeadlessEditor mEditor;
};

TEST_F(MouseRoutingTest, CaptureSurvivesLeavingTheRectangle)
{
    EXPECT_TRUE(skin().onMouseDown(true, false, 3, 4));
    EXPECT_EQ(skin().getCapture(), 0);
    skin().onMouseMove(false, true, 25, 5); // over B, but A holds the mouse
    skin().onMouseMove(true, false, -5, 40);
    EXPECT_EQ(skin().getCursor(25, 5), 2);
    EXPECT_TRUE(skin().onMouseUp(false, true, 35, 29));
    EXPECT_EQ(skin().getCapture(), -1);
    // Moves pass the shift state in both flags; control is not passed on.
    const EventLog expected = {"down 3 4 s", "move 25 5", "move -5 40 s c", "up 35 29 c"};
    EXPECT_EQ(log(0), expected);
    EXPECT_TRUE(log(1).empty());
    EXPECT_EQ(skin().getCursor(25, 5), 3);
    EXPECT_EQ(skin().getCursor(15, 15), kCursorArrow);
}

TEST_F(MouseRoutingTest, ARefusedPressDoesNotCapture)
{
    EXPECT_FALSE(skin().onMouseDown(false, false, 22, 2));
    EXPECT_EQ(skin().getCapture(), -1);
    skin().onMouseMove(false, false, 5, 5);
    EXPECT_TRUE(skin().onMouseUp(false, false, 5, 5)); // A takes the release
    EXPECT_EQ(log(1), EventLog{"down 2 2"});
    EXPECT_EQ(log(0), (EventLog{"move 5 5", "up 5 5"}));
    // Over nothing, events are dropped.
    EXPECT_FALSE(skin().onMouseDown(false, false, 15, 15));
    EXPECT_FALSE(skin().onMouseUp(false, false, 15, 15));
}

TEST_F(MouseRoutingTest, AReleaseToAHiddenCapturedControlKeepsTheCapture)
{
    mEffect.set(TestEffect::kMidiMode, 1.0);
    EXPECT_TRUE(skin().onMouseDown(false, false, 5, 25));
    EXPECT_EQ(skin().getCapture(), 2);
    mEffect.set(TestEffect::kMidiMode, 0.0);
    EXPECT_FALSE(skin().onMouseUp(false, false, 5, 25));
    EXPECT_EQ(skin().getCapture(), 2);
    // While the capture stays, every event goes to the hidden control and is
    // dropped there, wherever the pointer is.
    EXPECT_FALSE(skin().onMouseDown(false, false, 25, 5));
    skin().onMouseMove(false, false, 5, 5);
    EXPECT_EQ(skin().getCursor(25, 5), kCursorArrow);
    EXPECT_TRUE(log(0).empty());
    EXPECT_TRUE(log(1).empty());
    EXPECT_EQ(log(2), EventLog{"down 5 5"});

    mEffect.set(TestEffect::kMidiMode, 1.0);
    EXPECT_TRUE(skin().onMouseUp(false, false, 25, 5));
    EXPECT_EQ(skin().getCapture(), -1);
    EXPECT_EQ(log(2), (EventLog{"down 5 5", "up 25 -15"}));
}

TEST_F(MouseRoutingTest, ControlsOfOtherPagesTakeNoEvents)
{
    skin().setPage(2);
    EXPECT_FALSE(skin().onMouseDown(false, false, 5, 5));
    EXPECT_EQ(skin().getCursor(5, 5), kCursorArrow);
    EXPECT_EQ(skin().getCursor(25, 5), 3); // page 0 shows everywhere
    EXPECT_TRUE(log(0).empty());
}
