// The meters and the peak light: bar fills by orientation, the repaint
// tolerance, frame choice of the film-strip meters, and the peak command.

#include "controls/DisplayFixtures.h"
#include "controls/KMeter.h"
#include "skin/KControlPlacement.h"
#include "skin/KImageResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DisplayTest;

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fixture for the tests that go through the whole editor: a level set on mEffect reaches a meter's
// pixels only after mEditor.frame(), so each pixel check follows a frame.
class MeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. The count matters because kRects
        // and control() are indexed by control number.
        ASSERT_TRUE(mEditor.valid());
        ASSERT_EQ(mEditor.controlCount(), kControlCount);
        mEditor.frame();
    }

    // The rectangle, in editor pixels, that control c has filled with the
    // bar colour; w 0 when none.
    Rect barIn(int c) const
    {
        const Rect r = kRects[c];
        Rect box{0, 0, 0, 0};
        // The box starts inverted, with its left and top edges past the control and its right and
        // bottom at -1, so the first matching pixel sets all four.
        int x1 = -1, y1 = -1;
        box.x = r.x + r.w;
        box.y = r.y + r.h;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (mEditor.pixel(x, y) == kBar)
                {
                    box.x = std::min(box.x, x);
                    box.y = std::min(box.y, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        // Nothing found gives all zeros, not the control's own corner, which is why the empty
        // cases below expect {0, 0, 0, 0} even for a bar at x 116.
        if (x1 < 0) return Rect{0, 0, 0, 0};
        // Both edges are included, hence the + 1: columns 0 to 49 are 50 wide.
        box.w = x1 - box.x + 1;
        box.h = y1 - box.y + 1;
        return box;
    }

    // Must stay above mEditor, which is built from a reference to it: members are constructed in
    // this order and destroyed in reverse.
    PublishingEffect mEffect;
    DisplayEditor mEditor{mEffect, fullSkin()};
};

// A placement for a control made without a skin.
KControlPlacement placement(int w, int h)
{
    // Only the size is set; a test that needs an effect adds it to the result.
    KControlPlacement p;
    p.w = w;
    p.h = h;
    return p;
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

} // namespace

TEST_F(MeterTest, BarFillsFromItsEdgeByOrientation)
{
    // The bars are 100 pixels long, so 0.255 gives 25.5, rounded up to 26, and 0.254 gives 25.4,
    // rounded to 25, which from the bottom starts at row 100 - 25 = 75. Levels outside 0 to 1 are
    // held to that range, and NaN fills nothing.
    const struct
    {
        double level;
        int control;
        Rect filled; // editor pixels; w 0 for nothing
    } cases[] = {
        {0.5, kBarLeftToRight, {0, 0, 50, 10}},
        {0.5, kBarRightToLeft, {50, 12, 50, 10}},
        {0.5, kBarTopToBottom, {104, 0, 10, 50}},
        {0.5, kBarBottomToTop, {116, 50, 10, 50}},
        {0.5, kBarNone, {0, 0, 0, 0}},
        {0.255, kBarLeftToRight, {0, 0, 26, 10}},
        {0.254, kBarBottomToTop, {116, 75, 10, 25}},
        {1.7, kBarRightToLeft, {0, 12, 100, 10}},
        {1.0, kBarTopToBottom, {104, 0, 10, 100}},
        {-0.3, kBarLeftToRight, {0, 0, 0, 0}},
        {kNaN, kBarBottomToTop, {0, 0, 0, 0}},
        {kInf, kBarBottomToTop, {116, 0, 10, 100}},
    };
    for (const auto& c : cases)
    {
        mEffect.setLevel(c.level);
        mEditor.frame();
        const Rect got = barIn(c.control);
        EXPECT_TRUE(sameRect(got, c.filled))
            << "level " << c.level << " control " << c.control << ": got " << got.x << " " << got.y
            << " " << got.w << " " << got.h;
        // The fill is whole, and the rest of the control is background.
        const Rect r = kRects[c.control];
        const int area = r.w * r.h;
        // barIn yields only a bounding box, which would hide gaps. Counting pixels closes that:
        // half of a 100 x 10 bar must hold exactly 500.
        const int bar = area - mEditor.countNot(kBar, r);
        EXPECT_EQ(bar, c.filled.w * c.filled.h) << c.control;
        EXPECT_EQ(area - mEditor.countNot(kBackground, r), area - bar) << c.control;
    }
}

TEST_F(MeterTest, BarRepaintsOnlyBeyondItsTolerance)
{
    auto& bar = mEditor.control<KBarFracMeter>(kBarLeftToRight);
    EXPECT_STREQ(bar.getTypeName(), KBarFracMeter::kTypeName);
    EXPECT_STRNE(bar.getTypeName(), KEditorControl::kTypeName);

    mEffect.setLevel(0.5);
    mEditor.frame();
    EXPECT_FALSE(bar.needsDraw());
    // Each level is compared with the 0.5 last painted: 0.50009 and 0.4999 lie within about 0.0001
    // of it, while 0.5002 is 0.0002 away and asks for a repaint.
    mEffect.setLevel(0.50009);
    EXPECT_FALSE(bar.needsDraw());
    mEffect.setLevel(0.4999);
    EXPECT_FALSE(bar.needsDraw());
    mEffect.setLevel(0.5002);
    EXPECT_TRUE(bar.needsDraw());
    mEditor.frame();
    EXPECT_FALSE(bar.needsDraw());
    EXPECT_DOUBLE_EQ(bar.getFraction(), 0.5002);
}

TEST(KBarFracMeter, WithoutAValueShowsNothing)
{
    const uint8_t red[4] = {255, 0, 0, 255};
    KBarFracMeter meter(placement(20, 10), nullptr, kOrientLeftToRight, red);
    DrawingTest::HeadlessCanvas h(20, 10);
    h.clear(kBackground);
    EXPECT_EQ(meter.getFraction(), 0.0);
    // Drawing still reports success and settles needsDraw, though no pixel changes.
    EXPECT_TRUE(meter.draw(h.canvas()));
    EXPECT_EQ(h.countOther(0, 0, 20, 10, kBackground), 0);
    EXPECT_FALSE(meter.needsDraw());
}

TEST(KImgFracMeter, FrameIsRoundedDownAndHeldToTheStrip)
{
    KImageResource strip("strip", "DispStrip.png", 10, 10, 10);
    double value = 0.0;
    KImgFracMeter meter(placement(10, 10), &value, &strip);
    // The frame is the value times 9, the last frame's index, rounded down: 0.12 gives 1.08, so 1,
    // and 0.99 gives 8.91, so 8. Only full scale reaches frame 9. Huge values must be limited
    // before the conversion to int, which is undefined out of range.
    const struct
    {
        double value;
        int frame;
    } cases[] = {
        {0.0, 0}, {0.1, 0},  {0.12, 1}, {0.5, 4},   {0.99, 8}, {0.999999, 8}, {1.0, 9},
        {1.5, 9}, {kInf, 9}, {-0.5, 0}, {-kInf, 0}, {kNaN, 0}, {1e300, 9},    {-1e300, 0},
    };
    for (const auto& c : cases)
    {
        value = c.value;
        EXPECT_EQ(meter.getFrame(), c.frame) << c.value;
    }
    KImgFracMeter unbound(placement(10, 10), nullptr, &strip);
    EXPECT_EQ(unbound.getFrame(), 0);
}

TEST(KImgMeter, FrameIsTheNearestToScaledValuePlusOffset)
{
    KImageResource strip("strip", "DispStrip.png", 10, 10, 10);
    int32_t value = 0;
    // Here halves round up: 5 * 0.5 = 2.5 shows frame 3. An offset joins after scaling, 20 * 0.25
    // - 1 = 4. Infinity times 0 is NaN, which shows frame 0.
    const struct
    {
        double scale;
        double offset;
        int32_t value;
        int frame;
    } cases[] = {
        {1.0, 0.0, 0, 0},  {1.0, 0.0, 3, 3},         {1.0, 0.0, 9, 9},         {1.0, 0.0, 12, 9},
        {1.0, 0.0, -3, 0}, {1.0, 0.0, INT32_MAX, 9}, {1.0, 0.0, INT32_MIN, 0}, {0.5, 0.0, 5, 3},
        {0.5, 0.0, 4, 2},  {0.25, -1.0, 20, 4},      {2.0, -3.0, 1, 0},        {kInf, 0.0, 0, 0},
        {kInf, 0.0, 1, 9}, {1.0, kNaN, 4, 0},        {1.0, -kInf, 4, 0},
    };
    for (const auto& c : cases)
    {
        KImgMeter meter(placement(10, 10), &value, c.scale, c.offset, &strip);
        // Set after construction on purpose: the meter reads through its pointer when asked for
        // the frame.
        value = c.value;
        EXPECT_EQ(meter.getFrame(), c.frame) << c.scale << " " << c.offset << " " << c.value;
    }
    // The offset of 5 must not show: without a value the frame is 0, not 5.
    KImgMeter unbound(placement(10, 10), nullptr, 1.0, 5.0, &strip);
    EXPECT_EQ(unbound.getFrame(), 0);
}

TEST_F(MeterTest, FilmStripMetersDrawTheirFrame)
{
    const struct
    {
        double level;
        int32_t count;
        int fracFrame;
        int intFrame;
    } cases[] = {
        {0.99, 4, 8, 4}, {1.0, 9, 9, 9}, {2.0, 30, 9, 9}, {-1.0, -2, 0, 0}, {0.5, 0, 4, 0},
    };
    const Rect frac = kRects[kFracMeter];
    const Rect count = kRects[kIntMeter];
    for (const auto& c : cases)
    {
        // One frame must bring both meters up to date, so neither may still ask for a repaint
        // afterwards.
        mEffect.setLevel(c.level);
        mEffect.setCount(c.count);
        mEditor.frame();
        EXPECT_EQ(mEditor.countNot(stripColour(c.fracFrame), frac), 0) << c.level;
        EXPECT_EQ(mEditor.countNot(stripColour(c.intFrame), count), 0) << c.count;
        EXPECT_FALSE(mEditor.control<KImgFracMeter>(kFracMeter).needsDraw());
        EXPECT_FALSE(mEditor.control<KImgMeter>(kIntMeter).needsDraw());
    }
}

TEST_F(MeterTest, PeakLightsAtFullScaleAndItsPressRunsTheCommand)
{
    auto& peak = mEditor.control<KImgPeak>(kPeak);
    const Rect r = kRects[kPeak];
    // The light is not latched: it goes out again at NaN after 3.5 and at 1e-7 after infinity.
    const struct
    {
        double level;
        int frame;
    } levels[] = {{0.5, 0}, {0.999999, 0}, {1.0, 1}, {3.5, 1}, {kNaN, 0}, {kInf, 1}, {1e-7, 0}};
    for (const auto& c : levels)
    {
        mEffect.setLevel(c.level);
        // Asked before the repaint, so the frame has to come from the current level and not from
        // the last paint.
        EXPECT_EQ(peak.getFrame(), c.frame) << c.level;
        mEditor.frame();
        EXPECT_EQ(mEditor.countNot(c.frame == 1 ? kPeakOn : kPeakOff, r), 0) << c.level;
    }

    mEffect.setLevel(1.2);
    mEditor.frame();
    // Starts two pixels outside the control, so that the hand is seen to appear on entering it.
    mEditor.move(r.x + r.w + 2, r.y + 3);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorArrow);
    mEditor.move(r.x + 3, r.y + 3);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorHand);
    mEditor.down(r.x + 3, r.y + 3, true, false);
    // Not captured: the press runs the command and is done.
    EXPECT_EQ(mEditor.skin().getCapture(), -1);
    mEditor.up(r.x + 3, r.y + 3);
    mEditor.down(r.x + 1, r.y + 1, false, true);
    // Fatal, because the entries are indexed next. Two presses and one release give two commands,
    // so the release adds none.
    ASSERT_EQ(mEffect.mCommandLog.size(), 2u);
    EXPECT_EQ(mEffect.mCommandLog[0].id, PublishingEffect::kClearPeak);
    EXPECT_TRUE(mEffect.mCommandLog[0].shift);
    EXPECT_FALSE(mEffect.mCommandLog[0].control);
    EXPECT_FALSE(mEffect.mCommandLog[1].shift);
    EXPECT_TRUE(mEffect.mCommandLog[1].control);

    // The effect's reset brings the level down; the light follows.
    mEffect.setLevel(0.99);
    mEditor.frame();
    EXPECT_EQ(mEditor.countNot(kPeakOff, r), 0);
}

TEST(KImgPeak, WithoutAValueAPressDoesNothing)
{
    KImageResource image("peak", "DispPeak.png", 8, 8, 2);
    PublishingEffect effect;
    KControlPlacement p = placement(8, 8);
    // With an effect present to receive it, an empty log shows that the missing value alone stops
    // the command.
    p.effect = &effect;
    KImgPeak peak(p, nullptr, PublishingEffect::kClearPeak, &image);
    EXPECT_EQ(peak.getFrame(), 0);
    EXPECT_FALSE(peak.onMouseDown(false, false, 2, 2));
    EXPECT_TRUE(effect.mCommandLog.empty());
}
