/*
 * Checks two independent pieces: the ring of pitch-graph columns and the mailbox that hands over
 * settings. The graph tests feed samples one at a time and read finished columns back by age,
 * index 0 being the newest and -1 meaning no pitch. The fixture sets the sample rate first,
 * because the column length follows from it. The mailbox test posts and takes on a single thread,
 * so it covers the order of hand-overs, not concurrency.
 */
#include "engine/PitchHistory.h"
#include "engine/SettingsMailbox.h"

#include <gtest/gtest.h>

using namespace Kovra;

namespace
{
class GraphTest : public ::testing::Test
{
protected:
    void SetUp() override { mGraph.setSampleRate(44100); }
    // One column: the first sample, the middle ones and the last.
    void column(double firstD, double firstC, double lastD, double lastC, double middle = 5.5)
    {
        const int n = mGraph.samplesPerColumn();
        mGraph.record(firstD, firstC);
        // At 44100 Hz this is 1 + 1468 + 1 = 1470 samples. The middle value differs from the ends,
        // so averaging the whole column would give a wrong mean.
        for (int i = 1; i < n - 1; ++i)
            mGraph.record(middle, middle);
        mGraph.record(lastD, lastC);
    }
    PitchHistory mGraph;
};
} // namespace

TEST_F(GraphTest, SixSecondsOf180Columns)
{
    // 180 columns over six seconds are 30 per second, hence 44100 / 30 = 1470 samples each.
    EXPECT_EQ(mGraph.capacity(), 180);
    EXPECT_EQ(mGraph.samplesPerColumn(), 1470);
    mGraph.setSampleRate(48000);
    EXPECT_EQ(mGraph.samplesPerColumn(), 1600);
    mGraph.setSampleRate(96000);
    EXPECT_EQ(mGraph.samplesPerColumn(), 3200);
    for (int i = 0; i < 180; ++i)
        EXPECT_EQ(mGraph.detected(i), -1);
    EXPECT_EQ(mGraph.detected(-1), -1);
    EXPECT_EQ(mGraph.corrected(180), -1);
}

TEST(PitchHistoryMean, CircularMeanAcrossTheWrap)
{
    struct Case
    {
        double a, b, mean;
    };
    // The mean follows the shorter way round the 12-semitone circle: 11 and 0.5 become 11 and
    // 12.5, giving 11.75. Exactly 6 apart is not wrapped, so 0 and 6 give 3.
    const Case cases[] = {
        {3, 5, 4},        {5, 3, 4}, {11.5, 0.5, 0}, {0.5, 11.5, 0},
        {11, 0.5, 11.75}, {0, 6, 3}, {0, 6.5, 9.25}, {1, 10, 11.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PitchHistory::circularMean(c.a, c.b), c.mean) << c.a << " " << c.b;
}

// Only a column's first and last sample count; a missing pitch at either
// end makes the column missing.
TEST_F(GraphTest, ColumnIsTheMeanOfItsFirstAndLastSample)
{
    column(3, 4, 5, 6);
    EXPECT_EQ(mGraph.columnCount(), 1);
    EXPECT_DOUBLE_EQ(mGraph.detected(0), 4);
    EXPECT_DOUBLE_EQ(mGraph.corrected(0), 5);

    column(-1, 2, 1, 2, -1);
    EXPECT_EQ(mGraph.detected(0), -1);
    EXPECT_DOUBLE_EQ(mGraph.corrected(0), 2);
    column(11.5, 11.5, 0.5, -1, -1);
    EXPECT_DOUBLE_EQ(mGraph.detected(0), 0);
    EXPECT_EQ(mGraph.corrected(0), -1);
    // The first column has moved to index 2 behind the two newer ones.
    EXPECT_DOUBLE_EQ(mGraph.detected(2), 4);
    EXPECT_EQ(mGraph.columnCount(), 3);

    // An open column shows nothing yet.
    mGraph.record(7, 7);
    EXPECT_EQ(mGraph.columnCount(), 3);
    EXPECT_DOUBLE_EQ(mGraph.detected(0), 0);
}

TEST_F(GraphTest, RingKeepsTheNewest180Columns)
{
    for (int k = 0; k < 200; ++k)
        column(k % 12, k % 12, k % 12, k % 12);
    EXPECT_EQ(mGraph.columnCount(), 200);
    // The count runs past the capacity, while the ring holds only k = 20 ... 199: index 0 reads
    // 199 % 12 = 7.
    for (int i = 0; i < 180; ++i)
        EXPECT_DOUBLE_EQ(mGraph.detected(i), (199 - i) % 12) << i;

    mGraph.clear();
    EXPECT_EQ(mGraph.columnCount(), 0);
    for (int i = 0; i < 180; ++i)
        EXPECT_EQ(mGraph.corrected(i), -1);
    // The open column was dropped too.
    column(2, 2, 2, 2);
    EXPECT_EQ(mGraph.columnCount(), 1);
    EXPECT_DOUBLE_EQ(mGraph.detected(0), 2);
}

TEST(SettingsMailbox, HandsOverTheNewestRecordOnce)
{
    struct Record
    {
        int value;
    };
    SettingsMailbox<Record> box;
    EXPECT_FALSE(box.take());
    EXPECT_TRUE(box.tryPost({1}));
    ASSERT_TRUE(box.take());
    EXPECT_EQ(box.current().value, 1);
    // A second take finds nothing new, yet the record taken before stays readable.
    EXPECT_FALSE(box.take());
    EXPECT_EQ(box.current().value, 1);

    EXPECT_TRUE(box.tryPost({2}));
    EXPECT_TRUE(box.tryPost({3}));
    EXPECT_TRUE(box.tryPost({4}));
    // One take skips 2 and 3, and leaves nothing older behind.
    ASSERT_TRUE(box.take());
    EXPECT_EQ(box.current().value, 4);
    EXPECT_FALSE(box.take());
    // The slots keep rotating correctly after many hand-overs.
    for (int i = 5; i < 50; ++i)
    {
        EXPECT_TRUE(box.tryPost({i}));
        if (i % 3 == 0)
        {
            EXPECT_TRUE(box.tryPost({i * 100}));
        }
        ASSERT_TRUE(box.take());
        EXPECT_EQ(box.current().value, i % 3 == 0 ? i * 100 : i);
    }
}
