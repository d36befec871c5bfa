// The slider: knob position, drags by the travel, track clicks, the
// control-click default, the highlight, and sliders without travel.

#include "controls/DisplayFixtures.h"
#include "controls/KSlide.h"

#include <gtest/gtest.h>

using namespace DisplayTest;

namespace
{

// The slider of the full skin: 20 x 110 at (180, 0) with a 20 x 10 knob, so
// 100 pixels of travel.
constexpr Rect kSlide = kRects[kSlider];
constexpr int kKnobX = kSlide.x + 10;

class SlideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mEditor.valid());
        mEditor.frame();
    }

    // Starts from value v with the knob drawn there and a clean host log.
    void startAt(double v)
    {
        mEffect.setPos(v);
        mEditor.frame();
        mEffect.mHost.mLog.clear();
    }

    KSlide& slide() { return mEditor.control<KSlide>(kSlider); }
    // The knob's rows in the slider, from the pixels.
    std::vector<int> knobRows() const
    {
        return mEditor.rowsOf(kKnob, kKnobX, kSlide.y, kSlide.y + kSlide.h);
    }
    const std::vector<std::string>& hostLog() const { return mEffect.mHost.mLog; }

    PublishingEffect mEffect;
    DisplayEditor mEditor{mEffect, fullSkin()};
};

} // namespace

TEST_F(SlideTest, KnobTopFollowsTheValue)
{
    EXPECT_EQ(slide().getTravel(), 100);
    const struct
    {
        double value;
        int top;
    } cases[] = {{0.0, 100}, {1.0, 1}, {0.5, 50}, {0.25, 75}, {0.8, 21}};
    for (const auto& c : cases)
    {
        mEffect.setPos(c.value);
        EXPECT_EQ(slide().getKnobTop(), c.top) << c.value;
        mEditor.frame();
        EXPECT_EQ(knobRows(), rowRange(c.top, c.top + 9)) << c.value;
    }
}

TEST_F(SlideTest, DragByTheTravelCoversTheRange)
{
    startAt(0.0);
    mEditor.down(kKnobX, 105);
    EXPECT_EQ(mEditor.skin().getCapture(), kSlider);
    EXPECT_TRUE(slide().isTracking());
    // Sideways movement changes nothing; up by the whole travel reaches 1.
    mEditor.move(kKnobX + 30, 105);
    EXPECT_DOUBLE_EQ(mEffect.pos(), 0.0);
    mEditor.move(kKnobX, 55);
    EXPECT_NEAR(mEffect.pos(), 0.5, 1e-6);
    mEditor.move(kKnobX + 5, 5);
    EXPECT_NEAR(mEffect.pos(), 1.0, 1e-6);
    // Beyond the top the value stays at 1, and coming back counts from
    // where the pointer was.
    mEditor.move(kKnobX, -200);
    EXPECT_DOUBLE_EQ(mEffect.pos(), 1.0);
    mEditor.move(kKnobX, -150);
    EXPECT_NEAR(mEffect.pos(), 0.5, 1e-6);
    mEditor.up(kKnobX, -150);
    EXPECT_EQ(mEditor.skin().getCapture(), -1);
    EXPECT_FALSE(slide().isDragging());
    ASSERT_GE(hostLog().size(), 3u);
    EXPECT_EQ(hostLog().front(), "begin 0");
    EXPECT_EQ(hostLog()[1], "auto 0 0");
    EXPECT_EQ(hostLog().back(), "end 0");
}

TEST_F(SlideTest, ShiftDragsATenthAsFar)
{
    startAt(0.0);
    mEditor.down(kKnobX, 105);
    mEditor.move(kKnobX, 5, true);
    EXPECT_NEAR(mEffect.pos(), 0.1, 1e-6);
    mEditor.up(kKnobX, 5);
}

TEST_F(SlideTest, TrackClicksChangeNothing)
{
    // Knob at rows 50 ... 59: press above it, below it, and beside it.
    startAt(0.5);
    const int points[][2] = {{kKnobX, 49}, {kKnobX, 60}, {kKnobX, 0}, {kKnobX, 109}};
    for (const auto& p : points)
    {
        mEditor.down(p[0], p[1]);
        EXPECT_EQ(mEditor.skin().getCapture(), -1) << p[1];
        mEditor.move(p[0], p[1] - 30);
        mEditor.up(p[0], p[1] - 30);
        EXPECT_DOUBLE_EQ(mEffect.pos(), 0.5) << p[1];
    }
    EXPECT_TRUE(hostLog().empty());
    // The hand shows over the knob only.
    mEditor.move(kKnobX, 40);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorDefault);
    mEditor.move(kKnobX, 55);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorHand);
}

TEST_F(SlideTest, ControlClickRestoresTheDefaultAndIgnoresTheDrag)
{
    startAt(0.8);
    mEditor.down(kKnobX, 25, false, true);
    EXPECT_EQ(mEditor.skin().getCapture(), kSlider);
    EXPECT_FALSE(slide().isTracking());
    EXPECT_NEAR(mEffect.pos(), PublishingEffect::kPosDefault, 1e-6);
    mEditor.move(kKnobX, -60);
    EXPECT_NEAR(mEffect.pos(), PublishingEffect::kPosDefault, 1e-6);
    mEditor.up(kKnobX, -60);
    const std::vector<std::string> expected = {"begin 0", "auto 0 0.8", "auto 0 0.25", "end 0"};
    EXPECT_EQ(hostLog(), expected);
}

TEST_F(SlideTest, HighlightShowsWhileTheKnobIsHeld)
{
    startAt(0.5);
    const Rect highlight{kSlide.x + 2, 52, 16, 6};
    mEditor.down(kKnobX, 52);
    mEditor.frame();
    EXPECT_EQ(mEditor.countNot(kHighlight, highlight), 0);
    // Moving the knob moves the highlight with it.
    mEditor.move(kKnobX, 32);
    mEditor.frame();
    const int top = slide().getKnobTop();
    EXPECT_EQ(top, 31);
    EXPECT_EQ(mEditor.countNot(kHighlight, Rect{kSlide.x + 2, top + 2, 16, 6}), 0);
    EXPECT_EQ(mEditor.countNot(kBackground, highlight), 0);
    mEditor.up(kKnobX, 32);
    mEditor.frame();
    EXPECT_EQ(mEditor.countNot(kKnob, Rect{kSlide.x, top, 20, 10}), 0);
}

TEST_F(SlideTest, CancelDragClosesTheGesture)
{
    startAt(0.5);
    mEditor.down(kKnobX, 55);
    slide().cancelDrag();
    EXPECT_FALSE(slide().isDragging());
    EXPECT_FALSE(slide().isTracking());
    EXPECT_EQ(hostLog().back(), "end 0");
}

TEST(KSlide, KnobIsOutOfReachBeforeTheFirstPaint)
{
    PublishingEffect effect;
    DisplayEditor editor(effect, fullSkin());
    ASSERT_TRUE(editor.valid());
    effect.setPos(1.0);
    // The knob would be at rows 1 ... 10, but it has never been drawn.
    editor.down(kKnobX, 5);
    EXPECT_EQ(editor.skin().getCapture(), -1);
    EXPECT_TRUE(effect.mHost.mLog.empty());
}

// A knob as tall as the control, or taller, leaves no travel: the knob stays
// at the top and drags change nothing, but a control-click still restores
// the default.
TEST(KSlide, WithoutTravelDragsChangeNothing)
{
    const struct
    {
        const char* knob;
        int height;
    } cases[] = {{"knob", 10}, {"tallknob", 10}, {"tallknob", 29}, {"knob", 0}};
    for (const auto& c : cases)
    {
        PublishingEffect effect;
        DisplayEditor editor(effect, header() + "AddControl 1 10 10 20 " +
                                         std::to_string(c.height) + " KSlide Pos " + c.knob +
                                         " hl 0 0 20 4\n");
        ASSERT_TRUE(editor.valid());
        ASSERT_EQ(editor.controlCount(), 1);
        auto& slide = editor.control<KSlide>(0);
        EXPECT_LE(slide.getTravel(), 0) << c.knob << " " << c.height;
        effect.setPos(0.7);
        EXPECT_EQ(slide.getKnobTop(), 0);
        editor.frame();
        if (c.height == 0) continue; // nothing to press
        editor.down(15, 12);
        EXPECT_EQ(editor.skin().getCapture(), 0) << c.knob << " " << c.height;
        editor.move(15, -500);
        editor.move(15, 900, true);
        editor.up(15, 900);
        EXPECT_NEAR(effect.pos(), 0.7, 1e-6) << c.knob << " " << c.height;

        editor.frame();
        editor.down(15, 12, false, true);
        EXPECT_NEAR(effect.pos(), PublishingEffect::kPosDefault, 1e-6);
        editor.up(15, 12);
    }
}
