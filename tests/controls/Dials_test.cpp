/*
 * Drives the dial controls with mouse operations and checks three results: the parameter value,
 * the gesture the host records and the pixels drawn. A press opens a gesture and reports the
 * current value, moves add weighted distances to it, and a release or cancel closes it. Value
 * changes ask the editor for a frame, which is drawn only when a test calls frame(), so pixels are
 * read after that call. Some tests call the dial's handlers directly to reach states that the
 * window's mouse handling would not produce.
 */
#include "ControlTestSupport.h"
#include "controls/KPot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ControlTest;

namespace
{

// A 40 x 40 dot dial on Amount at the editor's corner, white dot at radius 11,
// translucent white disc while dragged.
const char kDotDial[] = "AddControl 1 0 0 40 40 KPotDot Amount glow 11 white\n";

// One effect with an open editor holding a single dot dial, at control index 0 and centred on (20,
// 20).
class DialTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, which would otherwise use a null
    // editor.
    void SetUp() override { ASSERT_TRUE(mEditor.valid()); }

    // Reads the parameter's own storage instead of going through getParameter, for checks finer
    // than the host's view.
    double stored(int index)
    {
        return mEffect.getParameterObject(index)->getNormalised(mEffect.getParameterStorage(index));
    }
    double snapped(int index)
    {
        return mEffect.getParameterObject(index)->getSnappedNormalised(
            mEffect.getParameterStorage(index));
    }
    KPot& dial() { return mEditor.control<KPot>(0); }

    // Must stay ahead of mEditor: members are constructed in this order, and the editor's
    // constructor installs itself in the effect.
    ControlEffect mEffect;
    ControlEditor mEditor{mEffect, kDotDial};
};

} // namespace

TEST_F(DialTest, HundredPixelsUpFromZeroReachOneInsideOneGesture)
{
    mEffect.set(ControlEffect::kAmount, 0.0);
    // Setting the start value is not part of the gesture, so the log is emptied before the entries
    // are counted.
    mEffect.hostLog().clear();

    mEditor.move(20, 20);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorHand);
    mEditor.press(20, 20);
    EXPECT_EQ(mEditor.skin().getCapture(), 0);
    for (int step = 1; step <= 10; ++step)
    {
        // Ten pixels up add 0.1, so one pixel is worth 0.01 of the range.
        mEditor.move(20, 20 - 10 * step);
        EXPECT_NEAR(mEffect.value(ControlEffect::kAmount), 0.1 * step, 1e-6) << step;
    }
    // Further up the value stays at 1, and every move still reports it.
    mEditor.move(20, -130);
    // The previous move was already 150 pixels above the press, or 1.5 before clamping; this one
    // goes further and must still be reported.
    mEditor.move(20, -400);
    EXPECT_EQ(mEffect.value(ControlEffect::kAmount), 1.0);
    mEditor.release(20, -400);
    EXPECT_EQ(mEditor.skin().getCapture(), -1);

    const std::vector<std::string>& log = mEffect.hostLog();
    ASSERT_EQ(log.size(), 15u); // begin, the unchanged value, 12 moves, end
    EXPECT_EQ(log[0], "begin 0");
    EXPECT_EQ(log[1], "auto 0 0");
    // Entries 2 to 11 are the ten steps from 0.1 to 1, and 12 and 13 are the two moves beyond the
    // top.
    EXPECT_EQ(log[2], "auto 0 0.1");
    EXPECT_EQ(log[11], "auto 0 1");
    EXPECT_EQ(log[12], "auto 0 1");
    EXPECT_EQ(log[13], "auto 0 1");
    EXPECT_EQ(log[14], "end 0");
}

// The change is (dx / 4 - dy) * 0.01, divided by ten with shift, then held to 0 ... 1. For 40
// right and 10 down that is (10 - 10) * 0.01 = 0.
TEST_F(DialTest, OneMoveChangesTheValueByItsWeightedDistance)
{
    const struct
    {
        double start;
        int dx, dy;
        bool shift;
        double expected;
    } cases[] = {
        {0.25, 0, -100, true, 0.35},         // shift divides the step by ten
        {0.25, 40, 10, false, 0.25},         // 40 right and 10 down cancel
        {0.25, 100, 0, false, 0.5},          // right counts a quarter
        {0.5, -200, 0, false, 0.0},          // left lowers
        {0.5, 0, 30, false, 0.2},            // down lowers
        {0.9, 0, -50, false, 1.0},           // held to the range
        {0.1, 0, 50, false, 0.0},            //
        {0.0, 0, -1000, true, 1.0},          // 1000 pixels with shift cover the range
        {0.3, 0, -1, true, 0.301},           //
        {0.5, 0, INT32_MIN / 2, false, 1.0}, // far outside the editor: no overflow
    };
    for (const auto& c : cases)
    {
        mEffect.set(ControlEffect::kAmount, c.start);
        // Each case is a complete press, move and release, so its distance is measured from its
        // own start value.
        mEditor.press(20, 20, c.shift);
        mEditor.move(20 + c.dx, 20 + c.dy, c.shift);
        // The tolerance covers the float start value: 0.3 is off by about 1.2e-8 when stored in 32
        // bits.
        mEditor.release(20 + c.dx, 20 + c.dy);
        // The host's start value is a 32-bit float.
        EXPECT_NEAR(stored(ControlEffect::kAmount), c.expected, 1e-7)
            << c.start << " " << c.dx << " " << c.dy << (c.shift ? " shift" : "");
    }
}

// A drag has to add to the unsnapped value. If each move of 0.01 started from the snapped one, a
// parameter with steps of 0.25 would never leave 0.
TEST(Dial, FineStepsAccumulateOnACoarseParameter)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 40 40 KPotDot Steps glow 11 white\n");
    ASSERT_TRUE(editor.valid());
    const KEffectParameter* steps = effect.getParameterObject(ControlEffect::kSteps);
    const KParamSlot* slot = effect.getParameterStorage(ControlEffect::kSteps);

    // Pressed without shift although the moves use it: the fine rate follows the shift state of
    // the move.
    editor.press(20, 30);
    for (int y = 20; y >= -100; y -= 10) // 13 fine steps of 0.01
    {
        editor.move(20, y, true);
        // Ten pixels with shift give 0.01. At y = -90 the sum is 0.12 and still shows 0; at y =
        // -100 it is 0.13, past the midpoint 0.125, and shows 0.25.
        const double expected = (30 - y) * 0.001;
        EXPECT_NEAR(steps->getNormalised(slot), expected, 1e-9);
        // The shown value jumps by whole steps of a quarter.
        EXPECT_EQ(steps->getSnappedNormalised(slot), expected < 0.125 ? 0.0 : 0.25) << y;
    }
    editor.release(20, -100);
}

TEST_F(DialTest, ControlClickRestoresTheDefaultAndIgnoresTheDrag)
{
    mEffect.set(ControlEffect::kAmount, 0.2);
    mEffect.hostLog().clear();

    mEditor.press(20, 20, false, true);
    EXPECT_EQ(mEffect.value(ControlEffect::kAmount), 0.5);
    // Fifty pixels up would raise 0.5 to 1 in a normal drag; after a control click the move
    // changes nothing and reports nothing.
    mEditor.move(20, -30);
    EXPECT_EQ(mEffect.value(ControlEffect::kAmount), 0.5);
    mEditor.release(20, -30);

    EXPECT_EQ(mEffect.hostLog(),
              (std::vector<std::string>{"begin 0", "auto 0 0.2", "auto 0 0.5", "end 0"}));
    EXPECT_FALSE(dial().isDragging());
}

// The host must see each begin matched by one end. A second press during a drag is accepted
// without a new begin, and a release with no drag open returns false.
TEST_F(DialTest, APressWithoutReleaseOpensNoSecondGesture)
{
    mEffect.hostLog().clear();
    EXPECT_TRUE(dial().onMouseDown(false, false, 20, 20));
    EXPECT_TRUE(dial().onMouseDown(false, false, 20, 20)); // the release was lost
    EXPECT_TRUE(dial().onMouseUp(false, false, 20, 20));
    EXPECT_FALSE(dial().onMouseUp(false, false, 20, 20));
    EXPECT_EQ(mEffect.hostLog(), (std::vector<std::string>{"begin 0", "auto 0 0.5", "end 0"}));

    // Cancelling ends a drag like a release.
    dial().onMouseDown(false, false, 20, 20);
    // Ten pixels up take the value from 0.5 to 0.6, which is where it must remain after the
    // cancel.
    dial().onMouseMove(false, false, 20, 10);
    dial().cancelDrag();
    EXPECT_FALSE(dial().isDragging());
    EXPECT_EQ(mEffect.hostLog().back(), "end 0");
    // With the drag cancelled this move is ignored; otherwise it would push the value up to 1.
    dial().onMouseMove(false, false, 20, -50);
    EXPECT_NEAR(mEffect.value(ControlEffect::kAmount), 0.6, 1e-6);
}

TEST_F(DialTest, TheDotSweepsClockwiseFromLowerLeftToLowerRight)
{
    // Centre (20, 20), radius 11: value 0 at 45 degrees left of straight
    // down, 0.5 straight up, 1 at 45 degrees right of straight down.
    const double d = 11.0 * std::sqrt(0.5);
    // The offset d is about 7.78, so the pixels looked at are (12, 27), (20, 9) and (27, 27).
    const struct
    {
        double value;
        double x, y;
    } positions[] = {{0.0, 20 - d, 20 + d}, {0.5, 20, 9}, {1.0, 20 + d, 20 + d}};
    for (const auto& shown : positions)
    {
        mEffect.set(ControlEffect::kAmount, shown.value);
        mEditor.frame();
        // Looks at all three places for each value, so a dot left over from the previous frame
        // fails as well as a missing one.
        for (const auto& p : positions)
            EXPECT_EQ(mEditor.pixel(int(p.x), int(p.y)) == kWhite, p.value == shown.value)
                << "showing " << shown.value << ", looking at " << p.value;
    }
}

TEST_F(DialTest, TheHighlightShowsFromPressToRelease)
{
    const int x = 4, y = 20; // inside the disc, away from the dot
    // The editor's constructor has already drawn a frame, so the background can be read at once.
    EXPECT_EQ(mEditor.pixel(x, y), kBack);
    mEditor.press(20, 20);
    mEditor.frame();
    EXPECT_TRUE(isHighlit(mEditor.pixel(x, y))) << mEditor.pixel(x, y);
    EXPECT_EQ(mEditor.pixel(20, 9), kWhite); // the dot over the disc
    // With no change of value, the release alone has to lead to a frame without the highlight.
    mEditor.release(20, 20);                 // the value never changed
    mEditor.frame();
    EXPECT_EQ(mEditor.pixel(x, y), kBack);
    EXPECT_EQ(mEditor.pixel(20, 9), kWhite);
}

TEST(Dial, TheOtherFormsShowTheValue)
{
    // Control indices follow the AddControl lines, 0 to 5; the AddResource line between them takes
    // none. The strip101 image declares more frames than its picture holds, so only its frame
    // number is checked, not its pixels.
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 40 40 KPotLine Amount glow 15 white\n"
                                 "AddControl 1 50 0 10 10 KBgPotDot Amount strip 3 blue\n"
                                 "AddControl 1 70 0 10 10 KBgPotDot Amount strip1 3 blue\n"
                                 "AddControl 1 90 0 10 10 KImgPot Amount strip\n"
                                 "AddResource strip101 PngResource CtlStrip.png 10 10 101\n"
                                 "AddControl 1 110 0 10 10 KImgPot Amount strip101\n"
                                 "AddControl 1 130 0 10 10 KImgPot Amount strip1\n");
    ASSERT_TRUE(editor.valid());
    ASSERT_EQ(editor.controlCount(), 6);

    // The line runs from the centre straight up at 0.5.
    EXPECT_NE(editor.pixel(20, 10), kBack);
    // On the opposite side of the centre from the line, so it must stay background.
    EXPECT_EQ(editor.pixel(20, 28), kBack);

    // The image dot shows frame 1 of its image only while dragged, and only
    // when the image has a second frame.
    EXPECT_EQ(editor.pixel(51, 1), stripColour(0));
    // Control 1 is pressed through the window and control 2 directly, so that both are in a drag
    // when the frame is drawn.
    editor.press(51, 1);
    editor.control<KPot>(2).onMouseDown(false, false, 1, 1);
    editor.frame();
    EXPECT_EQ(editor.pixel(51, 1), stripColour(1));
    EXPECT_EQ(editor.pixel(71, 1), stripColour(0));
    editor.release(51, 1);
    editor.control<KPot>(2).onMouseUp(false, false, 1, 1);
    editor.frame();
    EXPECT_EQ(editor.pixel(51, 1), stripColour(0));

    // The frame is the value times the last frame index, rounded to nearest. With four frames 0.16
    // * 3 = 0.48 gives 0 and 0.17 * 3 = 0.51 gives 1; with 101 frames 0.84 * 100 gives 84.
    const struct
    {
        double value;
        int four, hundredOne;
    } frames[] = {{0.0, 0, 0},  {0.16, 0, 16}, {0.17, 1, 17},
                  {0.5, 2, 50}, {0.84, 3, 84}, {1.0, 3, 100}};
    for (const auto& c : frames)
    {
        effect.set(ControlEffect::kAmount, c.value);
        editor.frame();
        EXPECT_EQ(editor.control<KImgPot>(3).getFrame(), c.four) << c.value;
        EXPECT_EQ(editor.control<KImgPot>(4).getFrame(), c.hundredOne) << c.value;
        // A single-frame image has last index 0, so it shows frame 0 at any value.
        EXPECT_EQ(editor.control<KImgPot>(5).getFrame(), 0) << c.value;
        EXPECT_EQ(editor.pixel(91, 1), stripColour(c.four)) << c.value;
    }
}

// Empty, negative and extreme sizes, and radii that are nan or infinite, must not stop a frame
// from being drawn. Only the result of drawFrame is checked, not what appears.
TEST(Dial, DegenerateGeometryDrawsWithoutFault)
{
    ControlEffect effect;
    ControlEditor editor(effect, "AddControl 1 0 0 0 0 KPotDot Amount glow 11 white\n"
                                 "AddControl 1 0 0 -5 -5 KPotLine Amount glow nan white\n"
                                 "AddControl 1 0 0 10 10 KPotDot Amount glow inf white\n"
                                 "AddControl 1 20 0 1 1 KPotLine Amount glow -inf white\n"
                                 "AddControl 1 30 0 10 10 KImgPot Amount strip1\n"
                                 "AddControl 1 0 0 -2147483648 -2147483648 KPotDot Amount glow "
                                 "11 white\n");
    ASSERT_TRUE(editor.valid());
    ASSERT_EQ(editor.controlCount(), 6);
    // The direct calls put each dial into a drag, even those with no area to click on, so the
    // highlight is drawn with the odd geometry too.
    for (int i = 0; i < editor.controlCount(); ++i)
        editor.control<KPot>(i).onMouseDown(false, false, 0, 0);
    for (double v : {0.0, 0.3, 1.0})
    {
        // The six dials share Amount, so one call moves them together through both ends and a
        // value between.
        effect.set(ControlEffect::kAmount, v);
        EXPECT_TRUE(editor.window().drawFrame());
    }
    for (int i = 0; i < editor.controlCount(); ++i)
        editor.control<KPot>(i).onMouseUp(false, false, 0, 0);
    // Draws once more after the releases, to cover the same shapes without the highlight.
    EXPECT_TRUE(editor.window().drawFrame());
}
