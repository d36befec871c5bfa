// The signal history and the two waveform views: columns of the ring, rows
// of the overview and the level lines, and the zoom bar's mapping and mouse.

#include "controls/DisplayFixtures.h"
#include "controls/KWave.h"
#include "framework/KHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace DisplayTest;

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets the history up with `columns` columns of `samples` samples each.
void setupColumns(KHistory& history, int columns, int samples)
{
    history.setup(columns, double(columns) * samples, 1.0);
}

// One whole column whose signal A runs from loA to hiA and B sits at b.
void pushColumn(KHistory& history, double loA, double hiA, double b)
{
    const int n = history.getSamplesPerColumn();
    for (int i = 0; i < n; ++i)
        history.push(i % 2 == 0 ? loA : hiA, b);
}

struct Column
{
    double minA, maxA, minB, maxB;
};

Column columnAt(const KHistory& history, int i)
{
    Column c{};
    history.get(i, c.minA, c.maxA, c.minB, c.maxB);
    return c;
}

} // namespace

// ---- KHistory ----------------------------------------------------------------

TEST(KHistory, ColumnsHoldTheExtremesNewestFirst)
{
    KHistory history;
    EXPECT_EQ(history.getColumns(), 0);
    history.setup(4, 0.01, 44100.0);
    EXPECT_EQ(history.getColumns(), 4);
    EXPECT_EQ(history.getSamplesPerColumn(), 110); // 441 samples over 4 columns

    setupColumns(history, 4, 3);
    const int32_t start = history.getColumnCount();
    history.push(0.2, -0.1);
    history.push(-0.4, 0.3);
    EXPECT_EQ(history.getColumnCount(), start); // still open
    history.push(0.1, 0.0);
    EXPECT_EQ(history.getColumnCount(), start + 1);
    Column c = columnAt(history, 0);
    EXPECT_EQ(c.minA, -0.4);
    EXPECT_EQ(c.maxA, 0.2);
    EXPECT_EQ(c.minB, -0.1);
    EXPECT_EQ(c.maxB, 0.3);

    // Each column starts afresh; older columns move back one by one, and
    // the ring wraps after four.
    for (int k = 1; k <= 5; ++k)
        pushColumn(history, -0.1 * k, 0.1 * k, 0.0);
    EXPECT_EQ(history.getColumnCount(), start + 6);
    for (int i = 0; i < 4; ++i)
    {
        c = columnAt(history, i);
        EXPECT_DOUBLE_EQ(c.maxA, 0.1 * (5 - i)) << i;
        EXPECT_DOUBLE_EQ(c.minA, -0.1 * (5 - i)) << i;
    }
    EXPECT_FALSE(history.get(4, c.minA, c.maxA, c.minB, c.maxB));
    EXPECT_EQ(c.maxA, 0.0);
    EXPECT_FALSE(history.get(-1, c.minA, c.maxA, c.minB, c.maxB));
}

TEST(KHistory, ClearAndSetupKeepTheColumnCount)
{
    KHistory history;
    setupColumns(history, 3, 2);
    pushColumn(history, -1.0, 1.0, 0.5);
    pushColumn(history, -1.0, 1.0, 0.5);
    history.push(0.9, 0.9); // an open column
    const int32_t count = history.getColumnCount();
    history.clear();
    EXPECT_EQ(history.getColumnCount(), count);
    EXPECT_EQ(history.getSampleInColumn(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(columnAt(history, i).maxA, 0.0) << i;
    // The open column was dropped: the next column holds only new samples.
    pushColumn(history, 0.25, 0.25, 0.0);
    EXPECT_EQ(columnAt(history, 0).maxA, 0.25);
    EXPECT_EQ(columnAt(history, 1).maxA, 0.0);

    // Another size, another ring, cleared; the count goes on.
    setupColumns(history, 5, 2);
    EXPECT_EQ(history.getColumns(), 5);
    EXPECT_EQ(history.getColumnCount(), count + 1);
    EXPECT_EQ(columnAt(history, 4).maxA, 0.0);
}

TEST(KHistory, OddSetupsNeverStoreOutsideTheRing)
{
    const struct
    {
        int columns;
        double seconds;
        double rate;
        int ring;
        int perColumn;
    } cases[] = {
        {0, 1.0, 44100.0, 0, 1},       {-5, 1.0, 44100.0, 0, 1}, {8, kNaN, 44100.0, 8, 1},
        {8, 1.0, kInf, 8, INT32_MAX},  {8, -1.0, 44100.0, 8, 1}, {8, 1e-9, 44100.0, 8, 1},
        {8, 1e12, 1e12, 8, INT32_MAX}, {2, 1.0, 3.0, 2, 1},
    };
    for (const auto& c : cases)
    {
        KHistory history;
        history.setup(c.columns, c.seconds, c.rate);
        EXPECT_EQ(history.getColumns(), c.ring) << c.columns << " " << c.seconds;
        EXPECT_EQ(history.getSamplesPerColumn(), c.perColumn) << c.columns << " " << c.seconds;
        for (int i = 0; i < 50; ++i)
            history.push(kNaN, i);
        if (c.ring == 0)
        {
            EXPECT_EQ(history.getColumnCount(), 0);
        }
    }
}

// ---- KWave -------------------------------------------------------------------

namespace
{

// The KWave of the full skin: 120 x 101 at (0, 110), zero row 50, 49 pixels
// per unit of full scale.
constexpr Rect kWaveRect = kRects[kWave];

class WaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mEditor.valid());
        setupColumns(mEffect.history(), 30, 4);
    }

    // Rows of local column x of the view that are not background, or that
    // are `colour`.
    std::vector<int> inkAt(int x) const
    {
        return mEditor.inkRows(kWaveRect.x + x, kWaveRect.y, kWaveRect.y + kWaveRect.h);
    }
    std::vector<int> rowsAt(Rgba colour, int x) const
    {
        return mEditor.rowsOf(colour, kWaveRect.x + x, kWaveRect.y, kWaveRect.y + kWaveRect.h);
    }

    PublishingEffect mEffect;
    DisplayEditor mEditor{mEffect, fullSkin()};
};

} // namespace

TEST_F(WaveTest, ScaleFollowsTheHeight)
{
    auto& wave = mEditor.control<KWave>(kWave);
    EXPECT_EQ(wave.getMid(), 50);
    EXPECT_EQ(wave.getScale(), 49.0);
}

TEST_F(WaveTest, HistoryNarrowerThanTheViewFillsItsRightEnd)
{
    for (int i = 0; i < 30; ++i)
        pushColumn(mEffect.history(), -0.5, 0.5, 0.0);
    mEditor.frame();
    const std::vector<int> zeroRow = {50};
    // Left of the history only the zero line.
    for (int x : {0, 45, 89})
        EXPECT_EQ(inkAt(x), zeroRow) << x;
    // Signal A from row 50 - round(24.5) = 25 to 75; B (silent) is one pixel
    // on the zero row, which the zero line then covers.
    std::vector<int> green = rowRange(25, 75);
    green.erase(green.begin() + 25); // row 50
    for (int x : {90, 100, 119})
    {
        EXPECT_EQ(rowsAt(kWaveA, x), green) << x;
        EXPECT_EQ(rowsAt(kLine, x), zeroRow) << x;
    }
}

TEST(KWave, ColumnRowsFromTheExtremes)
{
    // The same view with an invisible zero line, so that the zero row shows.
    PublishingEffect effect;
    DisplayEditor editor(effect, header() + "AddControl 1 0 110 120 101 KWave Wave Null Null "
                                            "green blue clear\n");
    ASSERT_TRUE(editor.valid());
    setupColumns(effect.history(), 30, 4);
    const struct
    {
        double lo, hi;
        int top, bottom; // rows of signal A, both included; top -1 for none
    } cases[] = {
        {-1.0, 1.0, 1, 99},    // full-scale square wave
        {0.0, 0.0, 50, 50},    // silence: one pixel on the zero row
        {0.2, 0.6, 21, 40},    // above zero only
        {-3.0, 5.0, 0, 100},   // beyond full scale: held to the view
        {-kInf, kInf, 0, 100}, //
        {kNaN, 0.5, 25, 25},   // NaN samples are skipped
        {kNaN, kNaN, -1, -1},  // no number at all, no line
    };
    const int x = kWaveRect.x + 110;
    for (const auto& c : cases)
    {
        // B sits on the bottom row of full scale, where A is not looked at.
        for (int i = 0; i < 30; ++i)
            pushColumn(effect.history(), c.lo, c.hi, -1.0);
        editor.frame();
        std::vector<int> expected;
        if (c.top >= 0)
            for (int r = c.top; r <= c.bottom; ++r)
                if (r != 99) expected.push_back(r);
        EXPECT_EQ(editor.rowsOf(kWaveA, x, kWaveRect.y, kWaveRect.y + kWaveRect.h), expected)
            << c.lo << " " << c.hi;
        EXPECT_EQ(editor.rowsOf(kWaveB, x, kWaveRect.y, kWaveRect.y + kWaveRect.h),
                  std::vector<int>{99});
    }
}

TEST_F(WaveTest, LevelLinesAtThePublishedLevel)
{
    const struct
    {
        double level;
        std::vector<int> rows; // line rows besides the zero row
    } cases[] = {
        {0.5, {25, 75}}, {1.0, {1, 99}}, {0.0, {}},        {1.2, {}},
        {-0.2, {}},      {kNaN, {}},     {0.02, {49, 51}},
    };
    for (const auto& c : cases)
    {
        mEffect.setLevel(c.level);
        mEditor.frame();
        std::vector<int> expected = c.rows;
        expected.push_back(50);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rowsAt(kLine, 3), expected) << c.level;
        EXPECT_EQ(inkAt(3), expected) << c.level;
    }
}

TEST_F(WaveTest, RepaintsForNewColumnsAndMovedLevels)
{
    auto& wave = mEditor.control<KWave>(kWave);
    mEffect.setLevel(0.5);
    mEditor.frame();
    EXPECT_FALSE(wave.needsDraw());
    mEffect.setLevel(0.500009);
    EXPECT_FALSE(wave.needsDraw());
    mEffect.setLevel(0.50002);
    EXPECT_TRUE(wave.needsDraw());
    mEditor.frame();
    mEffect.history().push(0.1, 0.1);
    EXPECT_FALSE(wave.needsDraw()); // the column is still open
    pushColumn(mEffect.history(), 0.1, 0.1, 0.1);
    EXPECT_TRUE(wave.needsDraw());
    // A level of NaN reads as 0, so a level that comes back repaints.
    mEditor.frame();
    mEffect.setLevel(kNaN);
    EXPECT_TRUE(wave.needsDraw());
    mEditor.frame();
    mEffect.setLevel(0.3);
    EXPECT_TRUE(wave.needsDraw());
}

TEST(KWave, ViewsTooLowForAWaveStillDraw)
{
    for (int h : {0, 1, 2, 3})
    {
        PublishingEffect effect;
        DisplayEditor editor(effect, header() + "AddControl 1 0 0 50 " + std::to_string(h) +
                                         " KWave Wave Level Null green blue white\n");
        ASSERT_TRUE(editor.valid());
        auto& wave = editor.control<KWave>(0);
        EXPECT_GE(wave.getScale(), 0.0) << h;
        setupColumns(effect.history(), 10, 1);
        for (int i = 0; i < 10; ++i)
            effect.history().push(1.0, -1.0);
        effect.setLevel(1.0);
        editor.frame();
        EXPECT_FALSE(wave.needsDraw());
    }
}

// ---- KZoomWave ---------------------------------------------------------------

namespace
{

// The KZoomWave of the full skin: 141 x 100 at (130, 120), so the knob's
// left edge travels 100 pixels; the wave area's zero row is 42, with 41
// pixels per unit at zoom 1; the bar covers rows 84 ... 99.
constexpr Rect kZoomRect = kRects[kZoomWave];

class ZoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mEditor.valid());
        setupColumns(mEffect.history(), 200, 2);
        mEditor.frame();
    }

    KZoomWave& zoom() { return mEditor.control<KZoomWave>(kZoomWave); }
    void press(int x, int y, bool control = false)
    {
        mEditor.down(kZoomRect.x + x, kZoomRect.y + y, false, control);
    }
    void release() { mEditor.up(kZoomRect.x, kZoomRect.y); }
    std::vector<int> rowsAt(Rgba colour, int x) const
    {
        return mEditor.rowsOf(colour, kZoomRect.x + x, kZoomRect.y, kZoomRect.y + kZoomRect.h);
    }
    Rect knobOnScreen()
    {
        const int32_t* k = zoom().getKnobRect();
        return Rect{kZoomRect.x + k[0], kZoomRect.y + k[1], k[2], k[3]};
    }

    PublishingEffect mEffect;
    DisplayEditor mEditor{mEffect, fullSkin()};
};

} // namespace

TEST_F(ZoomTest, GeometryOfTheBar)
{
    EXPECT_EQ(zoom().getMid(), 42);
    EXPECT_EQ(zoom().getScale(), 41.0);
    EXPECT_EQ(zoom().getTrackLength(), 100);
    EXPECT_EQ(zoom().getZoom(), 1.0f);
    EXPECT_STREQ(zoom().getZoomText(), "1.00x");
    const int32_t* bar = zoom().getBarRect();
    EXPECT_EQ(bar[1], 84);
    EXPECT_EQ(bar[3], 16);
    const int32_t* knob = zoom().getKnobRect();
    EXPECT_EQ(knob[0], 51);
    EXPECT_EQ(knob[1], 85);
    EXPECT_EQ(knob[2], 40);
    EXPECT_EQ(knob[3], 14);
    // Drawn: the bar, and the knob in its idle colour.
    EXPECT_EQ(mEditor.countNot(kZoomBar, Rect{kZoomRect.x, kZoomRect.y + 84, 50, 16}), 0);
    EXPECT_EQ(mEditor.countNot(kZoomKnob, knobOnScreen()), 0);
}

TEST_F(ZoomTest, ZoomIsLogarithmicAlongTheBar)
{
    const struct
    {
        int x;
        float zoom;
        const char* text;
        int knobX;
    } cases[] = {
        {20, 0.1f, "0.10x", 1},       {70, 1.0f, "1.00x", 51},      {120, 10.0f, "10.00x", 101},
        {45, 0.316228f, "0.32x", 26}, {95, 3.162278f, "3.16x", 76}, {0, 0.1f, "0.10x", 1},
        {140, 10.0f, "10.00x", 101},
    };
    for (const auto& c : cases)
    {
        press(c.x, 90);
        EXPECT_EQ(mEditor.skin().getCapture(), kZoomWave) << c.x;
        EXPECT_EQ(zoom().getDragMode(), KZoomWave::kDraggingKnob);
        EXPECT_NEAR(zoom().getZoom(), c.zoom, 1e-5f * c.zoom) << c.x;
        EXPECT_STREQ(zoom().getZoomText(), c.text) << c.x;
        EXPECT_EQ(zoom().getKnobRect()[0], c.knobX) << c.x;
        release();
        EXPECT_EQ(zoom().getDragMode(), KZoomWave::kIdle);
    }
}

TEST_F(ZoomTest, DragFollowsThePointerEvenOffTheBar)
{
    press(70, 90);
    mEditor.move(kZoomRect.x + 120, kZoomRect.y - 300);
    EXPECT_NEAR(zoom().getZoom(), 10.0f, 1e-4f);
    mEditor.move(kZoomRect.x - 5000, kZoomRect.y + 2000);
    EXPECT_NEAR(zoom().getZoom(), 0.1f, 1e-6f);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorHand);
    release();
    // Once released, moves change nothing.
    mEditor.move(kZoomRect.x + 120, kZoomRect.y + 90);
    EXPECT_NEAR(zoom().getZoom(), 0.1f, 1e-6f);
}

TEST_F(ZoomTest, ControlClickResetsAndShowsThePressedKnob)
{
    press(120, 90);
    release();
    ASSERT_STREQ(zoom().getZoomText(), "10.00x");
    press(10, 95, true);
    EXPECT_EQ(zoom().getZoom(), 1.0f);
    EXPECT_STREQ(zoom().getZoomText(), "1.00x");
    EXPECT_EQ(zoom().getDragMode(), KZoomWave::kResetPress);
    // The moves of a reset press do not zoom.
    mEditor.move(kZoomRect.x + 120, kZoomRect.y + 90);
    EXPECT_EQ(zoom().getZoom(), 1.0f);
    mEditor.frame();
    EXPECT_EQ(mEditor.countNot(kZoomKnobDrag, knobOnScreen()), 0);
    release();
    mEditor.frame();
    EXPECT_EQ(mEditor.countNot(kZoomKnob, knobOnScreen()), 0);
}

TEST_F(ZoomTest, PressAboveTheBarIsNotTaken)
{
    const int points[][2] = {{70, 83}, {70, 0}, {5, 40}};
    for (const auto& p : points)
    {
        press(p[0], p[1]);
        EXPECT_EQ(mEditor.skin().getCapture(), -1) << p[1];
        EXPECT_EQ(zoom().getDragMode(), KZoomWave::kIdle);
        release();
    }
    EXPECT_EQ(zoom().getZoom(), 1.0f);
    mEditor.move(kZoomRect.x + 70, kZoomRect.y + 40);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorDefault);
    mEditor.move(kZoomRect.x + 70, kZoomRect.y + 84);
    EXPECT_EQ(mEditor.window().getCursor(), kCursorHand);
}

TEST_F(ZoomTest, ZoomScalesTheRowsAndTheLevelLines)
{
    // Signal A from 0 to full scale in every column.
    for (int i = 0; i < 200; ++i)
        pushColumn(mEffect.history(), 0.0, 1.0, 0.0);
    const struct
    {
        int x;                  // press position on the bar
        double level;           // level A (level B stays 0)
        int topA;               // top row of signal A
        std::vector<int> lines; // level line rows
    } cases[] = {
        {70, 0.5, 1, {21, 63}},   // zoom 1: 41 pixels per unit
        {120, 0.05, 0, {21, 63}}, // zoom 10: 410 pixels per unit
        {20, 1.2, 38, {37, 47}},  // zoom 0.1: a level above 1 still shows
        {70, 1.2, 1, {}},         // zoom 1: its rows leave the wave area
        {70, -0.5, 1, {}},
    };
    for (const auto& c : cases)
    {
        press(c.x, 90);
        release();
        mEffect.setLevel(c.level);
        mEditor.frame();
        const std::vector<int> a = rowsAt(kWaveA, 60);
        ASSERT_FALSE(a.empty()) << c.x;
        EXPECT_EQ(a.front(), c.topA) << c.x << " " << c.level;
        std::vector<int> expected = c.lines;
        expected.push_back(42);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rowsAt(kLine, 60), expected) << c.x << " " << c.level;
    }
}

TEST(KZoomWave, BarNarrowerThanItsKnobKeepsTheZoom)
{
    for (int w : {41, 30, 1})
    {
        PublishingEffect effect;
        DisplayEditor editor(effect, header() + "AddControl 1 0 0 " + std::to_string(w) +
                                         " 60 KZoomWave Wave Level Null green blue white grey "
                                         "yellow magenta zf\n");
        ASSERT_TRUE(editor.valid());
        auto& zoom = editor.control<KZoomWave>(0);
        EXPECT_LE(zoom.getTrackLength(), 0) << w;
        EXPECT_EQ(zoom.getKnobRect()[0], 1);
        editor.frame();
        editor.down(0, 50);
        EXPECT_EQ(editor.skin().getCapture(), 0) << w;
        editor.move(200, 50);
        editor.move(-200, 50);
        EXPECT_EQ(zoom.getZoom(), 1.0f) << w;
        EXPECT_STREQ(zoom.getZoomText(), "1.00x");
        editor.frame();
        editor.up(0, 50);
        editor.down(0, 50, false, true);
        EXPECT_EQ(zoom.getDragMode(), KZoomWave::kResetPress);
        editor.up(0, 50);
    }
}

TEST(KZoomWave, ViewsLowerThanTheBarStayInside)
{
    for (int h : {0, 5, 16, 17})
    {
        PublishingEffect effect;
        DisplayEditor editor(effect, header() + "AddControl 1 10 10 100 " + std::to_string(h) +
                                         " KZoomWave Wave Level Ceiling green blue white grey "
                                         "yellow magenta zf\n");
        ASSERT_TRUE(editor.valid());
        auto& zoom = editor.control<KZoomWave>(0);
        EXPECT_GE(zoom.getScale(), 0.0) << h;
        setupColumns(effect.history(), 100, 1);
        for (int i = 0; i < 100; ++i)
            effect.history().push(kInf, -kInf);
        effect.setLevel(kInf);
        effect.setCeiling(1e300);
        editor.frame();
        EXPECT_FALSE(zoom.needsDraw());
    }
}
