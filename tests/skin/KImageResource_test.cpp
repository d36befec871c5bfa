#include "skin/KImageResource.h"

#include "editor/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Kovra;
using DrawingTest::HeadlessCanvas;
using DrawingTest::makePng;
using DrawingTest::Rgba;

namespace
{

const Rgba kBlack{0, 0, 0, 255};
const uint8_t kBlackBytes[3] = {0, 0, 0};

// Every image pixel names its place: red = x mod 256, green = y mod 256,
// blue = which 256-pixel band of x, so a copied pixel shows where it came
// from.
Rgba placeColour(int x, int y)
{
    return Rgba{static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
                static_cast<uint8_t>(100 + x / 256), 255};
}

// The product's background (two 550 x 425 pages side by side), its scale
// selector (two 140 x 35 frames stacked), a small 2 x 2 grid, and data that
// is no PNG.
void registerFixtures()
{
    static const bool registered = []
    {
        DrawingTest::registerResource("Pages.png", makePng(1100, 425, placeColour));
        DrawingTest::registerResource("Stacked.png", makePng(140, 70, placeColour));
        DrawingTest::registerResource("Grid.png", makePng(20, 20, placeColour));
        DrawingTest::registerResource("Broken.png", std::vector<uint8_t>(300, 0x42));
        std::vector<uint8_t> cut = makePng(20, 20, placeColour);
        cut.resize(cut.size() / 3);
        DrawingTest::registerResource("Cut.png", cut);
        return true;
    }();
    (void)registered;
}

class KImageResourceTest : public ::testing::Test
{
protected:
    KImageResourceTest() : h(550, 425) { registerFixtures(); }

    HeadlessCanvas h;
};

struct GridCase
{
    const char* file;
    int frameWidth, frameHeight, frameCount;
    int imageWidth, imageHeight, columns, rows;
    bool valid;
};

class KImageResourceGrid : public KImageResourceTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(KImageResourceGrid, GridComesFromTheLoadedImage)
{
    const GridCase& c = GetParam();
    KImageResource image("img", c.file, c.frameWidth, c.frameHeight, c.frameCount);
    EXPECT_FALSE(image.isValid());
    image.attach(h.canvas());
    EXPECT_GT(image.getImage(), 0);
    EXPECT_EQ(image.getImageWidth(), c.imageWidth);
    EXPECT_EQ(image.getImageHeight(), c.imageHeight);
    EXPECT_EQ(image.getColumns(), c.columns);
    EXPECT_EQ(image.getRows(), c.rows);
    EXPECT_EQ(image.isValid(), c.valid);
    image.detach(h.canvas());
}

INSTANTIATE_TEST_SUITE_P(Cases, KImageResourceGrid,
                         ::testing::Values(
                             // Two columns, one row: the main and the about page.
                             GridCase{"Pages.png", 550, 425, 2, 1100, 425, 2, 1, true},
                             // One column, two rows.
                             GridCase{"Stacked.png", 140, 35, 2, 140, 70, 1, 2, true},
                             // Three frames declared, room for two: never valid.
                             GridCase{"Stacked.png", 140, 35, 3, 140, 70, 1, 2, false},
                             // Fewer frames declared than the grid holds is fine.
                             GridCase{"Grid.png", 10, 10, 1, 20, 20, 2, 2, true},
                             // Frames that do not divide the image: whole cells only.
                             GridCase{"Grid.png", 7, 9, 4, 20, 20, 2, 2, true},
                             // A frame larger than the image: no cell at all.
                             GridCase{"Grid.png", 30, 10, 1, 20, 20, 0, 2, false},
                             // Frame sizes below 1 (the skin never makes them) give no grid.
                             GridCase{"Grid.png", 0, 10, 1, 20, 20, 0, 2, false},
                             GridCase{"Grid.png", 10, -10, 1, 20, 20, 2, 0, false},
                             // A declared count below 1 still needs one cell to be valid.
                             GridCase{"Grid.png", 30, 30, 0, 20, 20, 0, 0, false}));

TEST_F(KImageResourceTest, FramesAreNumberedRowByRow)
{
    KImageResource pages("bg", "Pages.png", 550, 425, 2);
    pages.attach(h.canvas());
    pages.drawFrame(h.canvas(), 0, 0, 0);
    EXPECT_EQ(h.pixel(0, 0), placeColour(0, 0));
    EXPECT_EQ(h.pixel(549, 424), placeColour(549, 424));
    pages.drawFrame(h.canvas(), 0, 0, 1); // the right half
    EXPECT_EQ(h.pixel(0, 0), placeColour(550, 0));
    EXPECT_EQ(h.pixel(300, 200), placeColour(850, 200));
    EXPECT_EQ(h.pixel(549, 424), placeColour(1099, 424));

    KImageResource stacked("scale", "Stacked.png", 140, 35, 2);
    stacked.attach(h.canvas());
    stacked.drawFrame(h.canvas(), 10, 20, 1); // the lower half
    EXPECT_EQ(h.pixel(10, 20), placeColour(0, 35));
    EXPECT_EQ(h.pixel(149, 54), placeColour(139, 69));
    EXPECT_EQ(h.pixel(150, 20), placeColour(700, 20)); // outside the frame: still page 2

    // In a 2 x 2 grid declared with one frame, frame 3 still addresses the
    // bottom-right cell.
    KImageResource grid("grid", "Grid.png", 10, 10, 1);
    grid.attach(h.canvas());
    h.canvas().fillRectOpaque(0, 0, 550, 425, kBlackBytes);
    grid.drawFrame(h.canvas(), 100, 100, 3);
    EXPECT_EQ(h.pixel(100, 100), placeColour(10, 10));
    EXPECT_EQ(h.pixel(109, 109), placeColour(19, 19));
    EXPECT_EQ(h.pixel(110, 110), kBlack);
    EXPECT_EQ(h.pixel(99, 99), kBlack);
}

TEST_F(KImageResourceTest, FramePartCopiesTheRectangleUnderTheRegion)
{
    KImageResource pages("bg", "Pages.png", 550, 425, 2);
    pages.attach(h.canvas());
    h.canvas().fillRectOpaque(0, 0, 550, 425, kBlackBytes);

    // The way the skin restores the background under a control at
    // (200, 150, 60, 30): region set to the control, part = the region's
    // place inside the frame, drawn at the region's origin.
    h.canvas().setRegion(200, 150, 60, 30);
    const int part[4] = {200, 150, 60, 30};
    const int dst[2] = {0, 0};
    pages.drawFramePart(h.canvas(), 1, part, dst);
    h.canvas().resetRegion();

    EXPECT_EQ(h.pixel(200, 150), placeColour(750, 150));
    EXPECT_EQ(h.pixel(259, 179), placeColour(809, 179));
    EXPECT_EQ(h.pixel(260, 179), kBlack);
    EXPECT_EQ(h.pixel(259, 180), kBlack);
    EXPECT_EQ(h.pixel(199, 150), kBlack);
    EXPECT_EQ(h.countOther(0, 0, 550, 150, kBlack), 0);
}

TEST_F(KImageResourceTest, InvalidImageDrawsNothingAndLeavesTheBlackFill)
{
    const struct
    {
        const char* file;
        int frameHeight;
        int frameCount;
    } cases[] = {
        {"NoSuchFile.png", 10, 1}, // not embedded
        {"Broken.png", 10, 1},     // no PNG at all
        {"Cut.png", 10, 1},        // a PNG cut short
        {"Stacked.png", 35, 3},    // loads, but holds too few frames
        {"", 10, 1},
    };
    for (const auto& c : cases)
    {
        KImageResource image("img", c.file, 140, c.frameHeight, c.frameCount);
        image.attach(h.canvas());
        EXPECT_FALSE(image.isValid()) << c.file;
        if (c.frameCount == 1)
        {
            EXPECT_EQ(image.getImage(), 0) << c.file;
        }

        // The background restore: opaque black first, then the image part.
        h.canvas().fillRectOpaque(0, 0, 550, 425, kBlackBytes);
        const int part[4] = {0, 0, 550, 425};
        const int dst[2] = {0, 0};
        image.drawFramePart(h.canvas(), 0, part, dst);
        image.drawFrame(h.canvas(), 0, 0, 0);
        EXPECT_EQ(h.countOther(0, 0, 550, 425, kBlack), 0) << c.file;
        image.detach(h.canvas());
        EXPECT_EQ(image.getImage(), 0);
    }
}

TEST_F(KImageResourceTest, WithoutADrawingContextNothingLoads)
{
    KCanvas canvas(nullptr, 550, 425);
    KImageResource image("bg", "Pages.png", 550, 425, 2);
    image.attach(canvas);
    EXPECT_EQ(image.getImage(), 0);
    EXPECT_FALSE(image.isValid());
    image.drawFrame(canvas, 0, 0, 0);
    image.detach(canvas);
}

TEST_F(KImageResourceTest, ReopeningLoadsTheImageIntoTheNewContext)
{
    KImageResource image("bg", "Pages.png", 550, 425, 2);
    image.attach(h.canvas());
    const int first = image.getImage();
    ASSERT_GT(first, 0);
    // Attaching again while loaded keeps the image.
    image.attach(h.canvas());
    EXPECT_EQ(image.getImage(), first);

    image.detach(h.canvas());
    EXPECT_EQ(image.getImage(), 0);
    EXPECT_FALSE(image.isValid());
    EXPECT_FALSE(h.context().imageSize(first, nullptr, nullptr)); // deleted from the context

    // A fresh context and canvas, as after closing and reopening the editor.
    HeadlessCanvas reopened(550, 425);
    image.attach(reopened.canvas());
    EXPECT_TRUE(image.isValid());
    image.drawFrame(reopened.canvas(), 0, 0, 1);
    EXPECT_EQ(reopened.pixel(10, 10), placeColour(560, 10));
    image.detach(reopened.canvas());
}

TEST_F(KImageResourceTest, FarAwayFramesAndPartsDoNotOverflow)
{
    KImageResource grid("grid", "Grid.png", 10, 10, 1);
    grid.attach(h.canvas());
    h.canvas().fillRectOpaque(0, 0, 550, 425, kBlackBytes);
    const int dst[2] = {0, 0};
    const int part[4] = {INT_MAX, INT_MAX, 10, 10};
    grid.drawFrame(h.canvas(), 0, 0, INT_MAX);
    grid.drawFrame(h.canvas(), 0, 0, INT_MIN);
    grid.drawFramePart(h.canvas(), 1, part, dst);
    grid.drawFramePart(h.canvas(), 1, nullptr, dst);
    grid.drawFramePart(h.canvas(), 1, part, nullptr);
    // Frame -1 is the cell left of the image (truncating division): its
    // pixels continue the image's left edge.
    grid.drawFrame(h.canvas(), 0, 0, -1);
    EXPECT_EQ(h.pixel(5, 5), placeColour(0, 5));
}

TEST(KImageResource, LongFileNamesAreCutAndTheKindIsItsOwn)
{
    const std::string name(80, 'f');
    KImageResource image("img", name.c_str(), 1, 1, 1);
    EXPECT_EQ(std::string(image.getFileName()), name.substr(0, 63));
    EXPECT_TRUE(image.isNameAndType("img", KImageResource::kTypeName));
    EXPECT_FALSE(image.isType(KEditorResource::kTypeName));
    KImageResource none("img", nullptr, 1, 1, 1);
    EXPECT_STREQ(none.getFileName(), "");
}

} // namespace
