#include "editor/KCanvas.h"

#include "editor/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Kovra;
using DrawingTest::HeadlessCanvas;
using DrawingTest::Rgba;

namespace
{

constexpr int kWidth = 550;
constexpr int kHeight = 425;

const Rgba kWhite{255, 255, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const uint8_t kRedBytes[4] = {255, 0, 0, 255};
const uint8_t kBlueBytes[4] = {0, 0, 255, 255};

struct RegionCase
{
    int x, y, w, h;
    int expectX, expectY, expectW, expectH;
};

class RegionTest : public ::testing::TestWithParam<RegionCase>
{
};

TEST_P(RegionTest, OriginMovesIntoTheCanvasAndSizeIsCutAtItsEdges)
{
    const RegionCase& c = GetParam();
    KCanvas canvas(nullptr, kWidth, kHeight);
    canvas.setRegion(c.x, c.y, c.w, c.h);
    EXPECT_EQ(canvas.getRegionX(), c.expectX);
    EXPECT_EQ(canvas.getRegionY(), c.expectY);
    EXPECT_EQ(canvas.getRegionW(), c.expectW);
    EXPECT_EQ(canvas.getRegionH(), c.expectH);
    canvas.resetRegion();
    EXPECT_EQ(canvas.getRegionX(), 0);
    EXPECT_EQ(canvas.getRegionY(), 0);
    EXPECT_EQ(canvas.getRegionW(), kWidth);
    EXPECT_EQ(canvas.getRegionH(), kHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionTest,
                         ::testing::Values(RegionCase{10, 20, 30, 40, 10, 20, 30, 40},
                                           // Past the bottom-right corner: cut to what is left.
                                           RegionCase{500, 400, 100, 100, 500, 400, 50, 25},
                                           // Left of and above the canvas: moved, not cropped.
                                           RegionCase{-10, -5, 100, 50, 0, 0, 100, 50},
                                           // Wholly outside: an empty region at the far edge.
                                           RegionCase{600, 500, 10, 10, 550, 425, 0, 0},
                                           // Sizes that would overflow x + w.
                                           RegionCase{10, 10, INT_MAX, INT_MAX, 10, 10, 540, 415},
                                           // A negative size is kept (and draws nothing).
                                           RegionCase{5, 5, -3, -4, 5, 5, -3, -4}));

TEST(KCanvas, FillInAClampedRegionCoversOnlyThatRegion)
{
    HeadlessCanvas h(kWidth, kHeight);
    h.clear(kWhite);
    h.canvas().setRegion(500, 400, 100, 100);
    h.canvas().fillRect(0, 0, 100, 100, kRedBytes);

    EXPECT_EQ(h.countOther(500, 400, 50, 25, kRed), 0);
    int box[4];
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_EQ(box[0], 500);
    EXPECT_EQ(box[1], 400);
    EXPECT_EQ(box[2], 549);
    EXPECT_EQ(box[3], 424);
}

TEST(KCanvas, RegionSmallerInOneDimensionClipsInThatDimension)
{
    HeadlessCanvas h(kWidth, kHeight);
    h.clear(kWhite);
    h.canvas().setRegion(0, 0, kWidth, 100);
    h.canvas().fillRect(0, 0, kWidth, kHeight, kRedBytes);

    int box[4];
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], kWidth - 1);
    EXPECT_EQ(box[3], 99);
}

TEST(KCanvas, CoordinatesAreRelativeToTheRegionAndClippedToIt)
{
    HeadlessCanvas h(kWidth, kHeight);
    h.clear(kWhite);
    h.canvas().setRegion(100, 50, 20, 20);
    // Starts inside the region and runs out of it on the right and below.
    h.canvas().fillRect(5, 6, 40, 40, kRedBytes);

    int box[4];
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_EQ(box[0], 105);
    EXPECT_EQ(box[1], 56);
    EXPECT_EQ(box[2], 119);
    EXPECT_EQ(box[3], 69);
}

TEST(KCanvas, ColoursAreBytesOverTwoHundredFiftyFive)
{
    HeadlessCanvas h(40, 40);
    h.clear(kWhite);
    const uint8_t halfBlack[4] = {0, 0, 0, 128};
    h.canvas().fillRect(0, 0, 10, 10, halfBlack);
    const Rgba blended = h.pixel(5, 5);
    EXPECT_NEAR(blended.r, 127, 1);
    EXPECT_EQ(blended.a, 255);

    // Three bytes only: the opaque fill reads no alpha.
    const uint8_t rgb[3] = {10, 200, 30};
    h.canvas().fillRectOpaque(20, 20, 10, 10, rgb);
    EXPECT_EQ(h.pixel(25, 25), (Rgba{10, 200, 30, 255}));
}

TEST(KCanvas, LinesAreStrokesOfTheGivenWidth)
{
    HeadlessCanvas h(60, 60);
    h.clear(kWhite);
    // Two pixels wide, centred on y = 10: rows 9 and 10.
    h.canvas().drawLine(kRedBytes, 5, 10, 50, 10, 2.0);
    EXPECT_EQ(h.countOther(5, 9, 45, 2, kRed), 0);
    EXPECT_EQ(h.pixel(20, 8), kWhite);
    EXPECT_EQ(h.pixel(20, 11), kWhite);

    // A vertical one-pixel line half covers the columns either side of x.
    h.clear(kWhite);
    h.canvas().drawVLine(30, 5, 50, kRedBytes);
    int box[4];
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_EQ(box[0], 29);
    EXPECT_EQ(box[2], 30);
    EXPECT_EQ(box[1], 5);
    EXPECT_EQ(box[3], 49);
}

TEST(KCanvas, PolylineOfOnePointIsADotAsWideAsTheLine)
{
    HeadlessCanvas h(100, 100);
    h.clear(kWhite);
    const double point[2] = {50, 50};
    h.canvas().drawPolyline(point, 1, kRedBytes, 10.0);

    EXPECT_EQ(h.pixel(50, 50), kRed);
    EXPECT_EQ(h.pixel(53, 50), kRed);   // inside the radius of 5
    EXPECT_EQ(h.pixel(56, 50), kWhite); // beyond it
    EXPECT_EQ(h.pixel(50, 43), kWhite);
}

TEST(KCanvas, PolylineWithoutPointsDrawsNothing)
{
    HeadlessCanvas h(100, 100);
    h.clear(kWhite);
    const double points[4] = {10, 10, 90, 90};
    h.canvas().drawPolyline(points, 0, kRedBytes, 4.0);
    h.canvas().drawPolyline(points, -3, kRedBytes, 4.0);
    h.canvas().drawPolyline(nullptr, 2, kRedBytes, 4.0);
    int box[4];
    EXPECT_FALSE(h.inkBox(kWhite, box));
}

TEST(KCanvas, PolylineRunsThroughEveryPointInTheRegion)
{
    HeadlessCanvas h(100, 100);
    h.clear(kWhite);
    h.canvas().setRegion(20, 20, 60, 60);
    // An L: along y = 10 then down x = 40 (region coordinates).
    const double points[6] = {0, 10, 40, 10, 40, 50};
    h.canvas().drawPolyline(points, 3, kRedBytes, 2.0);

    EXPECT_EQ(h.pixel(30, 30), kRed); // on the first leg
    EXPECT_EQ(h.pixel(60, 60), kRed); // on the second leg
    EXPECT_EQ(h.pixel(40, 60), kWhite);
}

TEST(KCanvas, CircleIsFilledAroundItsCentre)
{
    HeadlessCanvas h(100, 100);
    h.clear(kWhite);
    h.canvas().setRegion(10, 10, 80, 80);
    h.canvas().fillCircle(kRedBytes, 40, 40, 20);
    int box[4];
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_EQ(box[0], 30);
    EXPECT_EQ(box[1], 30);
    EXPECT_EQ(box[2], 69);
    EXPECT_EQ(box[3], 69);
}

// An image of four 2 x 2 quadrants: red, green / blue, white.
std::vector<uint8_t> quadrantPixels()
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool right = x >= 2;
            const bool bottom = y >= 2;
            const uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
            const uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
            const uint8_t b = bottom ? 255 : 0;
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
    return rgba;
}

TEST(KCanvas, ImageSourceRectangleLandsOnTheDestinationPoint)
{
    HeadlessCanvas h(40, 40);
    h.clear(kWhite);
    const std::vector<uint8_t> pixels = quadrantPixels();
    const int image = h.context().createImageRGBA(4, 4, 0, pixels.data());
    ASSERT_GT(image, 0);

    h.canvas().setRegion(10, 10, 20, 20);
    const int src[4] = {2, 0, 2, 2}; // the green quadrant
    const int dst[2] = {3, 4};
    h.canvas().drawImage(image, src, dst);

    EXPECT_EQ(h.countOther(13, 14, 2, 2, Rgba{0, 255, 0, 255}), 0);
    int box[4];
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_EQ(box[0], 13);
    EXPECT_EQ(box[1], 14);
    EXPECT_EQ(box[2], 14);
    EXPECT_EQ(box[3], 15);
}

TEST(KCanvas, ImageSourceBeyondTheImageRepeatsItsEdge)
{
    HeadlessCanvas h(40, 40);
    h.clear(kWhite);
    const std::vector<uint8_t> pixels = quadrantPixels();
    const int image = h.context().createImageRGBA(4, 4, 0, pixels.data());
    const int src[4] = {2, 2, 6, 2}; // the white quadrant and four columns past the edge
    const int dst[2] = {0, 0};
    h.canvas().fillRectOpaque(0, 0, 40, 40, kRedBytes);
    h.canvas().drawImage(image, src, dst);
    EXPECT_EQ(h.countOther(0, 0, 6, 2, kWhite), 0);
    EXPECT_EQ(h.pixel(6, 0), kRed);
}

TEST(KCanvas, MissingImageDrawsNothing)
{
    HeadlessCanvas h(40, 40);
    h.clear(kWhite);
    const std::vector<uint8_t> pixels = quadrantPixels();
    const int image = h.context().createImageRGBA(4, 4, 0, pixels.data());
    const int src[4] = {0, 0, 4, 4};
    const int dst[2] = {0, 0};

    h.canvas().drawImage(0, src, dst);
    h.canvas().drawImage(-1, src, dst);
    h.canvas().drawImage(image + 7, src, dst); // never created
    h.canvas().drawImage(image, nullptr, dst);
    h.canvas().drawImage(image, src, nullptr);
    h.context().deleteImage(image);
    h.canvas().drawImage(image, src, dst); // deleted

    int box[4];
    EXPECT_FALSE(h.inkBox(kWhite, box));
}

TEST(KCanvas, WithoutAContextNothingIsDrawnAndNothingBreaks)
{
    KCanvas canvas(nullptr, kWidth, kHeight);
    canvas.setRegion(2, 3, 4, 5);
    const double points[4] = {0, 0, 10, 10};
    const int src[4] = {0, 0, 4, 4};
    const int dst[2] = {0, 0};
    const uint8_t colour[4] = {1, 2, 3, 4};
    const KFont font(colour, 12.0, "Any");
    canvas.fillRect(0, 0, 10, 10, kRedBytes);
    canvas.fillRectOpaque(0, 0, 10, 10, kRedBytes);
    canvas.drawLine(kRedBytes, 0, 0, 5, 5, 1);
    canvas.fillCircle(kRedBytes, 5, 5, 5);
    canvas.drawPolyline(points, 2, kRedBytes, 1);
    canvas.drawImage(1, src, dst);
    canvas.drawText("text", 0, 0, 10, 10, &font, 0);
    // The calls leave the canvas as they found it: still without a context,
    // its size and its region unchanged, and the region rules still apply.
    EXPECT_EQ(canvas.getContext(), nullptr);
    EXPECT_EQ(canvas.getWidth(), kWidth);
    EXPECT_EQ(canvas.getHeight(), kHeight);
    EXPECT_EQ(canvas.getRegionX(), 2);
    EXPECT_EQ(canvas.getRegionY(), 3);
    EXPECT_EQ(canvas.getRegionW(), 4);
    EXPECT_EQ(canvas.getRegionH(), 5);
    canvas.resetRegion();
    EXPECT_EQ(canvas.getRegionW(), kWidth);
    EXPECT_EQ(canvas.getRegionH(), kHeight);
}

TEST(KCanvas, ParseAlignmentLooksAtTheFirstLetter)
{
    const struct
    {
        const char* word;
        int align;
    } cases[] = {
        {nullptr, 0},  {"Left", 0},   {"left", 0},   {"Centre", 1}, {"center", 1},
        {"C", 1},      {"Right", 2},  {"r", 2},      {"middle", 0}, {"", 0},
        {"xRight", 0}, {" Right", 0}, {"Cright", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseAlignment(c.word), c.align) << (c.word ? c.word : "(null)");
}

TEST(KFont, KeepsCopiesOfColourAndFace)
{
    uint8_t colour[4] = {1, 2, 3, 4};
    char face[] = "Face";
    const KFont font(colour, 12.5, face);
    colour[0] = 99;
    face[0] = 'X';
    EXPECT_EQ(font.getColour()[0], 1);
    EXPECT_EQ(font.getColour()[3], 4);
    EXPECT_STREQ(font.getFace(), "Face");
    EXPECT_DOUBLE_EQ(font.getSize(), 12.5);

    const KFont noFace(colour, 10.0, nullptr);
    EXPECT_STREQ(noFace.getFace(), "");
}

// Text: the fixture font is registered with each canvas's context.
class KCanvasText : public ::testing::Test
{
protected:
    KCanvasText() : h(kWidth, kHeight)
    {
        int size = 0;
        const uint8_t* data = DrawingTest::fixtureFont(&size);
        EXPECT_NE(data, nullptr);
        EXPECT_GE(h.context().createFontMem("Mono", data, size), 0);
        h.clear(kWhite);
    }

    // Ink box of `text` drawn in the box (x, y, w, h) with alignment `align`.
    bool draw(const char* text, int x, int y, int w, int height, int align, int box[4])
    {
        h.clear(kWhite);
        h.canvas().drawText(text, x, y, w, height, &font, align);
        return h.inkBox(kWhite, box);
    }

    HeadlessCanvas h;
    const uint8_t black[4] = {0, 0, 0, 255};
    const KFont font{black, 20.0, "Mono"};
};

TEST_F(KCanvasText, AlignmentAnchorsTheTextInItsBox)
{
    // Box from x 100 to 300; "HHHH" has narrow, equal side bearings.
    int left[4], centre[4], right[4];
    ASSERT_TRUE(draw("HHHH", 100, 100, 200, 20, 0, left));
    ASSERT_TRUE(draw("HHHH", 100, 100, 200, 20, 1, centre));
    ASSERT_TRUE(draw("HHHH", 100, 100, 200, 20, 2, right));

    EXPECT_GE(left[0], 100);
    EXPECT_LE(left[0], 103);
    EXPECT_LE(right[2], 299);
    EXPECT_GE(right[2], 296);
    EXPECT_NEAR((centre[0] + centre[2]) / 2.0, 200.0, 1.0);
    // Any value but 0 and 2 centres.
    int other[4];
    ASSERT_TRUE(draw("HHHH", 100, 100, 200, 20, 7, other));
    EXPECT_EQ(other[0], centre[0]);
    // Every alignment leaves the text at the same height.
    EXPECT_EQ(left[1], centre[1]);
    EXPECT_EQ(left[3], right[3]);
}

TEST_F(KCanvasText, MiddleSitsFiftyFivePercentDownTheBox)
{
    // The anchor is round(y + 0.55 h + 0.5): 100 + 11 + 1 for h = 20 and
    // 100 + 22 + 1 for h = 40, so the text moves down by 11 pixels.
    int shortBox[4], tallBox[4];
    ASSERT_TRUE(draw("HHHH", 100, 100, 200, 20, 0, shortBox));
    ASSERT_TRUE(draw("HHHH", 100, 100, 200, 40, 0, tallBox));
    EXPECT_EQ(tallBox[1] - shortBox[1], 11);
    EXPECT_EQ(tallBox[3] - shortBox[3], 11);
    // Capitals stand on the baseline, which lies below the anchor (the
    // middle of ascent and descent) and above the box's bottom.
    EXPECT_GT(shortBox[3], 112);
    EXPECT_LT(shortBox[3], 120);
    EXPECT_LT(shortBox[1], 112);
}

TEST_F(KCanvasText, TextIsClippedToTheRegionNotToItsBox)
{
    int box[4];
    // A box far narrower than the text: the text still draws whole.
    ASSERT_TRUE(draw("HHHHHHHH", 100, 100, 10, 20, 0, box));
    EXPECT_GT(box[2], 150);

    h.clear(kWhite);
    h.canvas().setRegion(100, 100, 30, 20);
    h.canvas().drawText("HHHHHHHH", 0, 0, 10, 20, &font, 0);
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_LE(box[2], 129);
    EXPECT_GE(box[2], 125);
}

TEST_F(KCanvasText, UnknownFaceDrawsNothing)
{
    const KFont unknown(black, 20.0, "NoSuchFace");
    h.canvas().drawText("HHHH", 100, 100, 200, 20, &unknown, 0);
    h.canvas().drawText("HHHH", 100, 100, 200, 20, nullptr, 0);
    h.canvas().drawText(nullptr, 100, 100, 200, 20, &font, 0);
    int box[4];
    EXPECT_FALSE(h.inkBox(kWhite, box));
}

TEST_F(KCanvasText, MalformedUtf8IsSkippedAndDrawingGoesOn)
{
    int clean[4], broken[4];
    ASSERT_TRUE(draw("AB", 100, 100, 200, 20, 0, clean));
    // A stray continuation byte, a lone lead byte and a Latin-1 byte.
    ASSERT_TRUE(draw("\x80"
                     "A\xC3"
                     "B\xE9",
                     100, 100, 200, 20, 0, broken));
    EXPECT_EQ(std::vector<int>(clean, clean + 4), std::vector<int>(broken, broken + 4));
    // The context keeps working afterwards.
    ASSERT_TRUE(draw("AB", 100, 100, 200, 20, 0, broken));
    EXPECT_EQ(std::vector<int>(clean, clean + 4), std::vector<int>(broken, broken + 4));
}

} // namespace
