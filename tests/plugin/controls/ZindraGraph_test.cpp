// The pitch graph on fixture histories: rows of pitch classes, the zone
// bands of the note selection, and the run, wrap and gap rules of the two
// traces. Runs are checked as the point lists the graph strokes, the drawn
// result by pixels of a headless canvas.

#include "editor/DrawingTestSupport.h"
#include "plugin/controls/ZindraGraph.h"
#include "skin/KControlPlacement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace Kovra;
using DrawingTest::HeadlessCanvas;
using DrawingTest::Rgba;

namespace
{

constexpr double kNoPitch = PitchHistory::kNoPitch;

// Pitch classes, semitones above A.
constexpr double kA = 0.0;
constexpr double kB = 2.0;
constexpr double kC = 3.0;

// What the fixture data hands the graph; the test changes it at will.
struct GraphState
{
    PitchHistory history; // one sample per column at its default rate
    std::array<bool, 12> allowed = {};
    double threshold = 1.0; // semitones
};

class FixtureData final : public ZindraEditorData
{
public:
    explicit FixtureData(const GraphState& state) : mState(state) {}
    const PitchHistory& pitchHistory() const override { return mState.history; }
    void buildNoteMap(NoteMap& map) const override
    {
        map.build(std::span<const bool, 12>(mState.allowed), mState.threshold);
    }
    bool isPitchClassActive(int k) const override { return mState.allowed[size_t(k)]; }
    bool midiMode() const override { return false; }

private:
    const GraphState& mState;
};

struct Stroke
{
    const uint8_t* colour;
    std::vector<std::pair<double, double>> points;
};

// The graph, keeping every run it strokes.
class RecordingGraph final : public ZindraGraph
{
public:
    using ZindraGraph::ZindraGraph;
    std::vector<Stroke> mRuns;

protected:
    void strokeRun(KCanvas& canvas, const double* xy, int count, const uint8_t* colour) override
    {
        Stroke run{colour, {}};
        for (int i = 0; i < count; ++i)
            run.points.emplace_back(xy[2 * i], xy[2 * i + 1]);
        mRuns.push_back(std::move(run));
        ZindraGraph::strokeRun(canvas, xy, count, colour);
    }
};

const uint8_t kWhite[4] = {255, 255, 255, 255};
const uint8_t kZone[4] = {0, 0, 255, 255};
const uint8_t kEdge[4] = {0, 0, 0, 255};
const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};

constexpr Rgba kWhitePixel{255, 255, 255, 255};
constexpr Rgba kZonePixel{0, 0, 255, 255};

// A graph of w x h pixels over a headless canvas of the same size. The
// background is opaque white, so every pixel the graph leaves is white.
class ZindraGraphTest : public ::testing::Test
{
protected:
    void make(int w, int h)
    {
        mCanvas = std::make_unique<HeadlessCanvas>(w, h);
        KControlPlacement placement;
        placement.w = w;
        placement.h = h;
        placement.page = 1;
        mGraph = std::make_unique<RecordingGraph>(placement, kWhite, kZone, kEdge, kRed, kGreen,
                                                  std::make_unique<FixtureData>(mState));
    }

    void paint()
    {
        mGraph->mRuns.clear();
        mCanvas->clear(Rgba{90, 90, 90, 255});
        mGraph->paint(mCanvas->canvas());
    }

    // Oldest first; the last one given is the newest column.
    void record(const std::vector<double>& detected, const std::vector<double>& corrected)
    {
        for (size_t i = 0; i < detected.size(); ++i)
            mState.history.record(detected[i], corrected[i]);
    }
    void record(const std::vector<double>& both) { record(both, both); }

    std::vector<Stroke> runsOf(const uint8_t* colour) const
    {
        std::vector<Stroke> runs;
        for (const Stroke& run : mGraph->mRuns)
            if (run.colour == colour) runs.push_back(run);
        return runs;
    }

    GraphState mState;
    std::unique_ptr<HeadlessCanvas> mCanvas;
    std::unique_ptr<RecordingGraph> mGraph;
};

std::vector<double> repeat(double p, int n)
{
    return std::vector<double>(size_t(n), p);
}

std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Points = std::vector<std::pair<double, double>>;

} // namespace

// ---- Rows -------------------------------------------------------------------

TEST(ZindraGraphRows, PitchClassesMapToRowsWithCAtTheBottomAndBAtTheTop)
{
    struct Case
    {
        double p;
        int h;
        int row;
    };
    const Case cases[] = {
        {kC, 360, 344},    // the middle of the bottom row, half a semitone up
        {kB, 360, 14},     // half a semitone below the top edge
        {kA, 360, 74},     // three rows of 30 below the top
        {2.5, 360, 359},   // the bottom edge itself
        {11.5, 360, 89},   // v = 89.0 exactly
        {2.49, 360, -1},   // just below 2.5: rounds to -1 (a gap)
        {2.4999, 360, -1}, // likewise
        {3.5, 12, 10},     // 11 - 1 = 10
        {kNoPitch, 360, -1}, {std::nan(""), 360, -1}, {INFINITY, 360, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZindraGraph::rowOfPitch(c.p, c.h), c.row) << "p " << c.p << " h " << c.h;
    // Halves round away from zero: with h = 4, v = 3 - d / 3.
    EXPECT_EQ(ZindraGraph::rowOfPitch(2.5 + 4.5, 4), 2);   // v = 1.5
    EXPECT_EQ(ZindraGraph::rowOfPitch(2.5 + 10.5, 4), -1); // v = -0.5
}

// ---- Zone bands -------------------------------------------------------------

TEST_F(ZindraGraphTest, AZoneInsideTheOctaveIsOneBand)
{
    // Only A with a threshold of a semitone: {1, 0}, {11, none}, {13, 12}.
    // The zone of the A above lies between the rows of 11 (104) and 13 (44).
    mState.allowed[0] = true;
    make(20, 360);
    paint();
    for (int y : {0, 20, 42, 106, 200, 358})
        EXPECT_EQ(mCanvas->pixel(10, y), kWhitePixel) << "y " << y;
    for (int y : {45, 74, 102})
        EXPECT_EQ(mCanvas->pixel(10, y), kZonePixel) << "y " << y;
    // A boundary line one pixel wide on the row of each bound (the first and
    // the last on the same row) darkens the two pixel rows it straddles.
    for (int y : {43, 44, 103, 104})
    {
        const Rgba line = mCanvas->pixel(10, y);
        EXPECT_FALSE(line == kWhitePixel || line == kZonePixel) << "y " << y;
    }
    EXPECT_TRUE(mGraph->mRuns.empty());
}

TEST_F(ZindraGraphTest, AZoneAcrossTheOctaveEdgeIsTwoBands)
{
    // Only C: {2, none}, {4, 3}, {14, none}. The C zone runs from the row of
    // 4 (314) down to the bottom edge and goes on from the top edge down to
    // the row of 2 (14).
    mState.allowed[3] = true;
    make(20, 360);
    paint();
    for (int y : {0, 6, 12, 316, 340, 359})
        EXPECT_EQ(mCanvas->pixel(10, y), kZonePixel) << "y " << y;
    for (int y : {16, 100, 200, 312})
        EXPECT_EQ(mCanvas->pixel(10, y), kWhitePixel) << "y " << y;
}

TEST_F(ZindraGraphTest, NoNoteAllowedDrawsNoBandsAndNoLines)
{
    // The single entry {12, none}.
    make(20, 360);
    paint();
    EXPECT_EQ(mCanvas->countOther(0, 0, 20, 360, kWhitePixel), 0);
}

TEST_F(ZindraGraphTest, BandsFollowTheNoteSelection)
{
    mState.allowed[0] = true;
    make(20, 360);
    mGraph->draw(mCanvas->canvas());
    EXPECT_FALSE(mGraph->needsDraw());
    EXPECT_EQ(mCanvas->pixel(10, 74), kZonePixel);
    EXPECT_EQ(mCanvas->pixel(10, 344), kWhitePixel);

    // Allowing C as well adds its band at the bottom on the next frame.
    mState.allowed[3] = true;
    EXPECT_TRUE(mGraph->needsDraw());
    paint();
    EXPECT_FALSE(mGraph->needsDraw());
    EXPECT_EQ(mCanvas->pixel(10, 74), kZonePixel);
    EXPECT_EQ(mCanvas->pixel(10, 344), kZonePixel);

    // A new threshold changes the bounds: the zones narrow to 30 cents and
    // the A band with them (rows 65 ... 83).
    mState.threshold = 0.3;
    EXPECT_TRUE(mGraph->needsDraw());
    paint();
    EXPECT_EQ(mCanvas->pixel(10, 74), kZonePixel);
    EXPECT_EQ(mCanvas->pixel(10, 90), kWhitePixel);
    EXPECT_EQ(mCanvas->pixel(10, 58), kWhitePixel);
    EXPECT_FALSE(mGraph->needsDraw());

    // Nothing allowed: every band goes.
    mState.allowed = {};
    EXPECT_TRUE(mGraph->needsDraw());
    paint();
    EXPECT_EQ(mCanvas->countOther(0, 0, 20, 360, kWhitePixel), 0);
}

TEST_F(ZindraGraphTest, ANewColumnAsksForARepaint)
{
    make(20, 360);
    mGraph->draw(mCanvas->canvas());
    EXPECT_FALSE(mGraph->needsDraw());
    record({kNoPitch});
    EXPECT_TRUE(mGraph->needsDraw());
    mGraph->draw(mCanvas->canvas());
    EXPECT_FALSE(mGraph->needsDraw());
    EXPECT_EQ(mGraph->mLastColumnCount, 1);
}

// ---- Traces -----------------------------------------------------------------

TEST_F(ZindraGraphTest, AHistoryWithoutPitchDrawsNoTraceButTheZones)
{
    mState.allowed[0] = true;
    make(40, 360);
    record(repeat(kNoPitch, 180));
    paint();
    EXPECT_TRUE(mGraph->mRuns.empty());
    EXPECT_EQ(mCanvas->pixel(20, 74), kZonePixel);
}

TEST_F(ZindraGraphTest, ASteadyNoteBecomesOneSegmentPerTrace)
{
    // Detected 30 cents above A, corrected to A: the newest 20 columns.
    make(40, 360);
    record(repeat(0.3, 20), repeat(kA, 20));
    paint();
    const int detectedRow = ZindraGraph::rowOfPitch(0.3, 360); // 65
    ASSERT_EQ(mGraph->mRuns.size(), 2u);
    // The detected trace first, the corrected one drawn over it.
    EXPECT_EQ(mGraph->mRuns[0].colour, kRed);
    EXPECT_EQ(mGraph->mRuns[0].points, (Points{{39, detectedRow}, {20, detectedRow}}));
    EXPECT_EQ(mGraph->mRuns[1].colour, kGreen);
    EXPECT_EQ(mGraph->mRuns[1].points, (Points{{39, 74}, {20, 74}}));

    // By pixels: the two lines at their rows, nothing left of the run.
    EXPECT_EQ(mCanvas->pixel(30, detectedRow), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(mCanvas->pixel(30, 74), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(mCanvas->countOther(0, 0, 18, 360, kWhitePixel), 0);
}

TEST_F(ZindraGraphTest, ABendKeepsOneVertexPerChangeOfDirection)
{
    // Ten rows down, then ten rows up, one row per column (newest last):
    // rows 100 ... 110 ... 101 from the right edge leftwards.
    std::vector<double> pitches;
    for (int row : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                    109, 108, 107, 106, 105, 104, 103, 102, 101, 100})
        pitches.push_back(2.5 + (359 - row) * 12.0 / 360.0);
    make(40, 360);
    record(pitches);
    paint();
    const std::vector<Stroke> runs = runsOf(kRed);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].points, (Points{{39, 100}, {29, 110}, {20, 101}}));
}

TEST_F(ZindraGraphTest, RunsOfFewerThanSevenColumnsAreNotDrawn)
{
    struct Case
    {
        int pitched;
        size_t runs;
    };
    const Case cases[] = {{1, 0}, {5, 0}, {6, 0}, {7, 1}, {12, 1}};
    for (const Case& c : cases)
    {
        mState.history.clear();
        make(60, 360);
        record(repeat(kNoPitch, 3) + repeat(kC, c.pitched) + repeat(kNoPitch, 3));
        paint();
        EXPECT_EQ(runsOf(kRed).size(), c.runs) << c.pitched << " pitched columns";
    }
}

TEST_F(ZindraGraphTest, ARowThatRoundsAboveTheTopEdgeIsAGap)
{
    // 2.4999 lies in row -1: it splits a C note into two short runs, each
    // too short to show, where one column of no pitch would do the same.
    make(60, 360);
    record(repeat(kC, 6) + std::vector<double>{2.4999} + repeat(kC, 6));
    paint();
    EXPECT_TRUE(runsOf(kRed).empty());
    mState.history.clear();
    record(repeat(kC, 13));
    paint();
    EXPECT_EQ(runsOf(kRed).size(), 1u);
}

TEST_F(ZindraGraphTest, ASlideFromBUpToCLeavesThroughTheTopAndComesBackAtTheBottom)
{
    // In time order: ten columns on B (row 14), then ten on C (row 344).
    // The first C column is the newest sample of the jump; the B column
    // before it carries the edge points, at x = 39 - 10 = 29.
    make(40, 360);
    record(repeat(kB, 10) + repeat(kC, 10));
    paint();
    const std::vector<Stroke> runs = runsOf(kRed);
    ASSERT_EQ(runs.size(), 2u);
    // Newer run (right): the C row, then out through the bottom edge.
    EXPECT_EQ(runs[0].points, (Points{{39, 344}, {30, 344}, {29, 360}}));
    // Older run (left): in from the top edge, then the B row.
    EXPECT_EQ(runs[1].points, (Points{{29, 0}, {28, 14}, {20, 14}}));
}

TEST_F(ZindraGraphTest, ASlideFromCDownToBLeavesThroughTheBottomAndComesBackAtTheTop)
{
    make(40, 360);
    record(repeat(kC, 10) + repeat(kB, 10));
    paint();
    const std::vector<Stroke> runs = runsOf(kRed);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].points, (Points{{39, 14}, {30, 14}, {29, 0}}));
    EXPECT_EQ(runs[1].points, (Points{{29, 360}, {28, 344}, {20, 344}}));
}

TEST_F(ZindraGraphTest, AJumpThatIsNoWrapBreaksTheLineWithoutAJoin)
{
    // C (row 344) to F (row 194): 150 rows, more than a quarter of 360 and
    // far from a wrap. The older column at the jump is dropped.
    make(40, 360);
    const double kF = 8.0;
    record(repeat(kC, 10) + repeat(kF, 10));
    paint();
    const std::vector<Stroke> runs = runsOf(kRed);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].points, (Points{{39, 194}, {30, 194}}));
    EXPECT_EQ(runs[1].points, (Points{{28, 344}, {20, 344}}));
    // No pixel of the trace between the two rows in the columns of the jump.
    for (int y = 200; y < 336; ++y)
        EXPECT_EQ(mCanvas->pixel(29, y), kWhitePixel) << "y " << y;
}

TEST_F(ZindraGraphTest, AStepOfAQuarterOfTheHeightStillJoins)
{
    // 90 rows is the largest step that is drawn as a line.
    make(40, 360);
    record(repeat(kC, 10) + repeat(kC + 3.0, 10)); // row 344 to row 254 (D#)
    paint();
    const std::vector<Stroke> runs = runsOf(kRed);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].points, (Points{{39, 254}, {30, 254}, {29, 344}, {20, 344}}));
}

TEST_F(ZindraGraphTest, TheCorrectedTraceHasItsOwnRuns)
{
    // Detected steady, corrected missing in the middle.
    make(40, 360);
    record(repeat(kC, 20), repeat(kC, 8) + repeat(kNoPitch, 4) + repeat(kC, 8));
    paint();
    EXPECT_EQ(runsOf(kRed).size(), 1u);
    EXPECT_EQ(runsOf(kGreen).size(), 2u);
}

TEST_F(ZindraGraphTest, TracesUseTheNewestColumnsAcrossTheRingsWrap)
{
    // More columns than the ring holds: the oldest are overwritten and the
    // right edge still shows the newest.
    make(40, 360);
    record(repeat(kB, 200) + repeat(kC, 50));
    paint();
    const std::vector<Stroke> runs = runsOf(kRed);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].points, (Points{{39, 344}, {0, 344}}));
}

TEST_F(ZindraGraphTest, ANarrowGraphDrawsNoTrace)
{
    for (int w : {1, 5, 6})
    {
        mState.history.clear();
        mState.allowed[0] = true;
        make(w, 360);
        record(repeat(kA, 180));
        paint();
        EXPECT_TRUE(mGraph->mRuns.empty()) << "w " << w;
        EXPECT_EQ(mCanvas->pixel(0, 74), kZonePixel) << "w " << w;
    }
    // No point buffer at all: no trace, and nothing drawn outside the
    // (empty) area.
    KControlPlacement placement;
    placement.h = 360;
    RecordingGraph empty(placement, kWhite, kZone, kEdge, kRed, kGreen,
                         std::make_unique<FixtureData>(mState));
    HeadlessCanvas target(10, 360);
    target.clear(Rgba{90, 90, 90, 255});
    empty.paint(target.canvas());
    EXPECT_TRUE(empty.mRuns.empty());
    EXPECT_EQ(target.countOther(0, 0, 10, 360, Rgba{90, 90, 90, 255}), 0);
}
