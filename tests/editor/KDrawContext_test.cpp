/*
 * Checks the drawing context and the offscreen image behind it by drawing into a small in-memory
 * canvas and reading the pixels back. Image tests follow one path: bytes or raw pixels become a
 * handle, the handle becomes a pattern paint, and a fill inside a frame puts it on the canvas.
 * Tests that need no pixels use a bare context with no target bound. Failures show as return
 * values: 0 for an image, -1 for a font, false for queries and file writing.
 */
#include "editor/KDrawContext.h"

#include "editor/DrawingTestSupport.h"
#include "editor/KOffscreenImage.h"
#include "editor/KPngDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace Kovra;
using DrawingTest::HeadlessCanvas;
using DrawingTest::makePng;
using DrawingTest::Rgba;

namespace
{

const Rgba kWhite{255, 255, 255, 255};
// Opaque, so a fill reads back as exactly Rgba{255, 0, 0, 255}, the value the full-coverage checks
// below compare with.
const KColourF kRedF{1.0f, 0.0f, 0.0f, 1.0f};

// Pixel (x, y) of the test images: its coordinates in red and green, and a
// fixed blue, so every pixel tells where it came from.
Rgba coordinateColour(int x, int y)
{
    // The casts keep only the low 8 bits, so the colours are unique only while both sides stay
    // within 256 pixels; the images built from it here are at most 9 wide.
    return Rgba{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77, 255};
}

// Runs one complete frame of its own. The beginPath() keeps shapes left over from earlier calls
// out of the fill, and the 100 x 100 frame is larger than each canvas it is used on (20 to 50
// pixels a side).
void fillRect(KDrawContext& context, double x, double y, double w, double h)
{
    context.beginFrame(100, 100);
    context.beginPath();
    context.rect(x, y, w, h);
    context.fillColor(kRedF);
    context.fill();
    context.endFrame();
}

TEST(KDrawContextImages, PngBytesDecodeToTheirPixels)
{
    HeadlessCanvas h(40, 30);
    // Width and height differ, so swapping them anywhere between decoding and drawing would fail
    // the size or pixel checks.
    const std::vector<uint8_t> png = makePng(7, 5, coordinateColour);
    const int image = h.context().createImageMem(0, png.data(), static_cast<int>(png.size()));
    ASSERT_GT(image, 0);
    int w = 0, ht = 0;
    EXPECT_TRUE(h.context().imageSize(image, &w, &ht));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(ht, 5);

    h.clear(kWhite);
    h.context().beginFrame(40, 30);
    h.context().beginPath();
    h.context().rect(10, 20, 7, 5);
    // The pattern has the same origin and size as the rectangle, so one image pixel lands on one
    // canvas pixel and exact equality can be asked for: canvas pixel (13, 22) must be image pixel
    // (3, 2), colour {3, 2, 77, 255}.
    h.context().fillPaint(h.context().imagePattern(10, 20, 7, 5, 0.0, image, 1.0f));
    h.context().fill();
    h.context().endFrame();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(h.pixel(10 + x, 20 + y), coordinateColour(x, y)) << x << ", " << y;
}

TEST(KDrawContextImages, TranslucentPixelsKeepTheirColour)
{
    HeadlessCanvas h(4, 4);
    const std::vector<uint8_t> rgba = {200, 100, 50, 128};
    const int image = h.context().createImageRGBA(1, 1, 0, rgba.data());
    ASSERT_GT(image, 0);
    // Starts from full transparency so the image's alpha arrives unchanged; over an opaque
    // background the result would be opaque.
    h.clear(Rgba{0, 0, 0, 0});
    h.context().beginFrame(4, 4);
    h.context().rect(0, 0, 1, 1);
    h.context().fillPaint(h.context().imagePattern(0, 0, 1, 1, 0.0, image, 1.0f));
    h.context().fill();
    h.context().endFrame();
    const Rgba p = h.pixel(0, 0);
    EXPECT_EQ(p.a, 128);
    // Cairo stores colour multiplied by alpha in 8 bits, which loses a little: 200 * 128 / 255 is
    // kept as 100, and 100 * 255 / 128 gives back about 199. Hence the tolerance of 2.
    EXPECT_NEAR(p.r, 200, 2);
    EXPECT_NEAR(p.g, 100, 2);
    EXPECT_NEAR(p.b, 50, 2);
}

TEST(KDrawContextImages, DataThatIsNoPngGivesNoImage)
{
    KDrawContext context;
    const std::vector<uint8_t> png = makePng(8, 8, coordinateColour);
    const std::vector<uint8_t> garbage(200, 0xA5);
    const std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<uint8_t> corrupted = png;
    // The PNG signature (8 bytes) and header chunk (25 bytes) end before offset 33, so damage from
    // 40 on leaves the stored width and height intact.
    for (std::size_t i = 40; i < corrupted.size(); i += 7)
        corrupted[i] ^= 0x5A;

    EXPECT_EQ(context.createImageMem(0, nullptr, 100), 0);
    EXPECT_EQ(context.createImageMem(0, png.data(), 0), 0);
    EXPECT_EQ(context.createImageMem(0, png.data(), -5), 0);
    EXPECT_EQ(context.createImageMem(0, garbage.data(), static_cast<int>(garbage.size())), 0);
    EXPECT_EQ(context.createImageMem(0, truncated.data(), static_cast<int>(truncated.size())), 0);
    // Damage inside the compressed data may or may not be noticed; it must
    // not crash, and whatever decodes has the header's size.
    const int image =
        context.createImageMem(0, corrupted.data(), static_cast<int>(corrupted.size()));
    if (image > 0)
    {
        int w = 0, h = 0;
        context.imageSize(image, &w, &h);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 8);
    }
    // The buffer is big enough for both calls, so the first is refused for its zero width and the
    // second for its null pointer.
    EXPECT_EQ(context.createImageRGBA(0, 4, 0, garbage.data()), 0);
    EXPECT_EQ(context.createImageRGBA(4, 4, 0, nullptr), 0);
}

// One pixel past the limit and a single row high: the data stays small, and the width alone is the
// reason for the refusal.
TEST(KDrawContextImages, OversizedPngIsRefused)
{
    // Wider than the decoder accepts on a side.
    const std::vector<uint8_t> png = makePng(kMaxPngSide + 1, 1,
                                             [](int, int) {
                                                 return Rgba{1, 2, 3, 255};
                                             });
    KDrawContext context;
    EXPECT_EQ(context.createImageMem(0, png.data(), static_cast<int>(png.size())), 0);
}

TEST(KDrawContextImages, DeletedHandlesAreForgottenAndNotReused)
{
    KDrawContext context;
    const std::vector<uint8_t> rgba(16, 255);
    const int first = context.createImageRGBA(2, 2, 0, rgba.data());
    const int second = context.createImageRGBA(2, 2, 0, rgba.data());
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);

    context.deleteImage(first);
    // Set to something other than 0 so the checks below show that a failed lookup writes zeros
    // instead of leaving the outputs alone.
    int w = 7, h = 7;
    EXPECT_FALSE(context.imageSize(first, &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(context.imageSize(second, &w, &h));

    const int third = context.createImageRGBA(2, 2, 0, rgba.data());
    // If the freed number were handed out again, a caller still holding the old handle would
    // silently draw the new image.
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);

    // Deleting what does not exist does nothing.
    context.deleteImage(first);
    // 0 is the value a failed creation returns, so callers may pass it on without checking.
    context.deleteImage(0);
    context.deleteImage(-4);
    context.deleteImage(1000);
    EXPECT_FALSE(context.imageSize(0, &w, &h));
    // Both output pointers may be null, at least for an unknown handle.
    EXPECT_FALSE(context.imageSize(1000, nullptr, nullptr));
}

TEST(KDrawContextFonts, FacesAreFoundByTheirExactName)
{
    KDrawContext context;
    int size = 0;
    const uint8_t* data = DrawingTest::fixtureFont(&size);
    ASSERT_NE(data, nullptr);
    const int mono = context.createFontMem("Mono", data, size);
    // Unlike image handles, 0 is a valid font handle, which is why failure is reported as -1.
    EXPECT_GE(mono, 0);
    EXPECT_EQ(context.findFont("Mono"), mono);
    // The comparison respects case and covers the whole name: neither "mono" nor the prefix "Mon"
    // may match.
    EXPECT_EQ(context.findFont("mono"), -1);
    EXPECT_EQ(context.findFont("Mon"), -1);
    EXPECT_EQ(context.findFont(nullptr), -1);

    // A second face of the same name: lookups keep finding the first.
    const int again = context.createFontMem("Mono", data, size);
    EXPECT_NE(again, mono);
    EXPECT_EQ(context.findFont("Mono"), mono);
}

TEST(KDrawContextFonts, BytesFreeTypeRejectsRegisterNothing)
{
    KDrawContext context;
    const std::vector<uint8_t> garbage(4000, 0x3C);
    int size = 0;
    const uint8_t* data = DrawingTest::fixtureFont(&size);
    EXPECT_EQ(context.createFontMem("Bad", garbage.data(), static_cast<int>(garbage.size())), -1);
    EXPECT_EQ(context.createFontMem("Bad", data, 100), -1); // cut short
    EXPECT_EQ(context.createFontMem("Bad", nullptr, size), -1);
    EXPECT_EQ(context.createFontMem("Bad", data, 0), -1);
    EXPECT_EQ(context.createFontMem(nullptr, data, size), -1);
    // A face that was entered before its bytes were checked would still be found here after the
    // failed calls.
    EXPECT_EQ(context.findFont("Bad"), -1);
}

TEST(KDrawContextFonts, TextAdvancesByItsWidthAndAnchorsByAlignment)
{
    HeadlessCanvas h(200, 60);
    int size = 0;
    const uint8_t* data = DrawingTest::fixtureFont(&size);
    ASSERT_GE(h.context().createFontMem("Mono", data, size), 0);
    KDrawContext& c = h.context();

    c.beginFrame(200, 60);
    c.fontSize(20.0f);
    c.fontFace("Mono");
    const double one = c.textAdvance("H");
    const double four = c.textAdvance("HHHH");
    // Without this lower bound, a width of 0 for both strings would satisfy the ratio check that
    // follows.
    EXPECT_GT(one, 5.0);
    EXPECT_NEAR(four, 4 * one, 1e-6); // a monospaced face

    // The returned position is the end of the advance, whatever the anchor.
    c.textAlign(kAlignLeft | kAlignBaseline);
    // Alignment moves the start, and the return value is start plus width. With a width of 48,
    // left alignment at 10 returns 58, right alignment at 100 starts at 52 and returns 100, and
    // centring at 100 starts at 76 and returns 124.
    EXPECT_NEAR(c.text(10, 30, "HHHH"), 10 + four, 1e-6);
    c.textAlign(kAlignRight | kAlignBaseline);
    EXPECT_NEAR(c.text(100, 30, "HHHH"), 100, 1e-6);
    c.textAlign(kAlignCenter | kAlignBaseline);
    EXPECT_NEAR(c.text(100, 30, "HHHH"), 100 + four / 2, 1e-6);
    // Up to `end` only.
    const char* text = "HHHHHH";
    // The end pointer is exclusive, so two of the six letters are measured.
    EXPECT_NEAR(c.textAdvance(text, text + 2), 2 * one, 1e-6);
    c.endFrame();
}

TEST(KDrawContextFonts, VerticalAnchorsPutTheTextHigherFromTopToBottom)
{
    HeadlessCanvas h(100, 100);
    int size = 0;
    const uint8_t* data = DrawingTest::fixtureFont(&size);
    ASSERT_GE(h.context().createFontMem("Mono", data, size), 0);

    // The text hangs below a top anchor and rises for each lower anchor line.
    int previousBottom = 100;
    // The order matters: each pass compares its lowest ink row with that of the pass before,
    // starting from 100, which is below the last canvas row, 99.
    for (int flag : {kAlignTop, kAlignMiddle, kAlignBaseline, kAlignBottom})
    {
        h.clear(kWhite);
        h.context().beginFrame(100, 100);
        h.context().fontSize(30.0f);
        h.context().fontFace("Mono");
        h.context().fillColor(colourRGBf(0, 0, 0));
        h.context().textAlign(kAlignLeft | flag);
        h.context().text(10, 50, "H");
        h.context().endFrame();
        int box[4];
        ASSERT_TRUE(h.inkBox(kWhite, box));
        EXPECT_LT(box[3], previousBottom) << flag;
        previousBottom = box[3];
        if (flag == kAlignTop)
        {
            EXPECT_GE(box[1], 50);
        }
        if (flag == kAlignBaseline)
        {
            // The baseline y = 50 is the edge between rows 49 and 50, so the last inked row is 49.
            EXPECT_EQ(box[3], 49); // capitals stand on the baseline
        }
        if (flag == kAlignBottom)
        {
            EXPECT_LT(box[3], 50);
        }
    }
}

TEST(KDrawContextFrames, NothingIsDrawnOutsideAFrameOrWithoutATarget)
{
    HeadlessCanvas h(20, 20);
    h.clear(kWhite);
    KDrawContext& c = h.context();
    c.beginPath();
    c.rect(0, 0, 20, 20);
    c.fillColor(kRedF);
    c.fill(); // no frame
    int box[4];
    EXPECT_FALSE(h.inkBox(kWhite, box));

    // There are no pixels to look at here; running a whole frame without a target is itself the
    // check.
    KDrawContext unbound;
    unbound.beginFrame(20, 20);
    unbound.rect(0, 0, 20, 20);
    unbound.fill();
    unbound.endFrame();

    c.bindTarget(nullptr);
    fillRect(c, 0, 0, 20, 20);
    EXPECT_FALSE(h.inkBox(kWhite, box));

    // Drawing after binding again shows that the blank result above came from the missing target
    // and not from a context that had stopped working.
    c.bindTarget(h.image().getSurface());
    fillRect(c, 0, 0, 20, 20);
    EXPECT_TRUE(h.inkBox(kWhite, box));
}

TEST(KDrawContextFrames, ScissorClipsUntilResetOrTheNextFrame)
{
    HeadlessCanvas h(50, 50);
    KDrawContext& c = h.context();
    h.clear(kWhite);
    c.beginFrame(50, 50);
    // Arguments are x, y, width, height, while the ink box holds inclusive left, top, right and
    // bottom: 10 + 5 - 1 = 14.
    c.scissor(10, 10, 5, 5);
    c.rect(0, 0, 50, 50);
    c.fillColor(kRedF);
    c.fill();
    int box[4];
    ASSERT_TRUE(h.inkBox(kWhite, box));
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{10, 10, 14, 14}));

    c.resetScissor();
    c.fill(); // the path is still there
    // Counts pixels that differ from the given colour, so 0 means the whole canvas is red.
    EXPECT_EQ(h.countOther(0, 0, 50, 50, Rgba{255, 0, 0, 255}), 0);
    c.endFrame();

    // A negative scissor lets nothing through; a new frame has no scissor.
    h.clear(kWhite);
    c.beginFrame(50, 50);
    // A negative width counts as empty; it is not turned into the area from 5 to 10.
    c.scissor(10, 10, -5, 5);
    c.rect(0, 0, 50, 50);
    c.fill();
    c.endFrame();
    EXPECT_FALSE(h.inkBox(kWhite, box));
    // Nothing resets the scissor in between, so full coverage shows that beginFrame() cleared it.
    fillRect(c, 0, 0, 50, 50);
    EXPECT_EQ(h.countOther(0, 0, 50, 50, Rgba{255, 0, 0, 255}), 0);
}

TEST(KDrawContextFrames, ValuesThatAreNotNumbersAreDroppedAndDrawingGoesOn)
{
    HeadlessCanvas h(30, 30);
    h.clear(kWhite);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    KDrawContext& c = h.context();
    fillRect(c, nan, 0, 10, 10);
    fillRect(c, 0, 0, inf, 10);
    // Finite, but far beyond any drawable coordinate; it must be dropped like the infinite size,
    // not clamped to cover the canvas.
    fillRect(c, 0, 0, 1e300, 1e300);

    c.beginFrame(30, 30);
    c.circle(10, 10, inf);
    c.fill();
    c.moveTo(0, 0);
    c.lineTo(20, 20);
    c.strokeWidth(nan);
    c.stroke();
    c.beginPath();
    c.rect(0, 0, 10, 10);
    // This canvas has created no image, so handle 1 names nothing; the fill must then draw nothing
    // instead of falling back to the earlier red.
    c.fillPaint(c.imagePattern(0, 0, 0, 0, 0.0, 1, 1.0f)); // degenerate and unknown
    c.fill();
    c.fontSize(std::numeric_limits<float>::infinity());
    c.text(nan, 5, "x");
    c.endFrame();
    int box[4];
    EXPECT_FALSE(h.inkBox(kWhite, box));

    // Cairo holds on to an error once it occurs and ignores later drawing, so a fully red canvas
    // shows that none of the bad values above left one behind.
    fillRect(c, 0, 0, 30, 30);
    EXPECT_EQ(h.countOther(0, 0, 30, 30, Rgba{255, 0, 0, 255}), 0);
}

TEST(KDrawContextFrames, ImagePatternScalesAndRepeatsTheEdgeAndSeeThroughPaintBlends)
{
    HeadlessCanvas h(40, 40);
    KDrawContext& c = h.context();
    // A 2 x 1 image, black then white, stretched over 20 x 10 pixels.
    const std::vector<uint8_t> rgba = {0, 0, 0, 255, 255, 255, 255, 255};
    const int image = c.createImageRGBA(2, 1, 0, rgba.data());
    // Red is neither image colour, so a black or white pixel below cannot be untouched background.
    h.clear(Rgba{255, 0, 0, 255});
    c.beginFrame(40, 40);
    c.rect(0, 0, 40, 10);
    // Each image pixel covers 10 canvas pixels: black from x = 10 to 19, white from 20 to 29. The
    // samples at 12 and 27 keep clear of the border at 20.
    c.fillPaint(c.imagePattern(10, 0, 20, 10, 0.0, image, 1.0f));
    c.fill();
    c.endFrame();
    EXPECT_EQ(h.pixel(1, 5), (Rgba{0, 0, 0, 255}));        // left of the pattern: edge
    EXPECT_EQ(h.pixel(12, 5), (Rgba{0, 0, 0, 255}));       // first image pixel
    EXPECT_EQ(h.pixel(27, 5), (Rgba{255, 255, 255, 255})); // second image pixel
    EXPECT_EQ(h.pixel(38, 5), (Rgba{255, 255, 255, 255})); // right of it: edge

    h.clear(kWhite);
    c.beginFrame(40, 40);
    c.rect(0, 20, 10, 10);
    // Stretched to 40 x 40, the black half covers x = 0 to 19 and so the whole rectangle. Half
    // opacity over white gives 255 * 0.5, about 128.
    c.fillPaint(c.imagePattern(0, 0, 40, 40, 0.0, image, 0.5f));
    c.fill();
    c.endFrame();
    EXPECT_NEAR(h.pixel(2, 25).r, 128, 1); // black at half over white
    // Row 35 lies inside the pattern but below the rectangle, which ends at row 29: the pattern
    // supplies colour only where the path is filled.
    EXPECT_EQ(h.pixel(2, 35), kWhite);     // outside the path
}

TEST(KOffscreenImage, WritesAPngThatReadsBackTheSame)
{
    HeadlessCanvas h(9, 6);
    const std::vector<uint8_t> png = makePng(9, 6, coordinateColour);
    const int image = h.context().createImageMem(0, png.data(), static_cast<int>(png.size()));
    const int src[4] = {0, 0, 9, 6};
    const int dst[2] = {0, 0};
    h.canvas().drawImage(image, src, dst);

    const std::string path = std::string(ZINDRA_BINARY_DIR) + "/KOffscreenImage_test.png";
    ASSERT_TRUE(h.image().writePng(path.c_str()));
    // Reads the file with Cairo's own loader, so the written PNG is judged independently of the
    // decoder that supplied the picture.
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(back), 9);
    EXPECT_EQ(cairo_image_surface_get_height(back), 6);
    const unsigned char* data = cairo_image_surface_get_data(back);
    uint32_t word = 0;
    // Picks pixel (5, 3): three rows of stride bytes, then five pixels of 4 bytes. The stride may
    // include padding, so it cannot be replaced by 4 * width.
    std::memcpy(&word, data + 3 * cairo_image_surface_get_stride(back) + 4 * 5, 4);
    // Alpha sits in the top byte, then red = x = 5, green = y = 3 and blue = 77, giving
    // 0xFF05034D. The pixel is opaque, so multiplying by alpha changes nothing.
    EXPECT_EQ(word, 0xFF000000u | (5u << 16) | (3u << 8) | 77u);
    cairo_surface_destroy(back);
    std::remove(path.c_str());

    EXPECT_FALSE(h.image().writePng(nullptr));
    EXPECT_FALSE(h.image().writePng("/nonexistent-folder/x.png"));
}

TEST(KOffscreenImage, SizesBelowOneGiveAnInvalidImage)
{
    // Covers a bad width, a bad height and both negative; either side below one is enough to make
    // the image invalid.
    for (const auto& size : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, -1}})
    {
        KOffscreenImage image(size.first, size.second);
        EXPECT_FALSE(image.isValid());
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getSurface(), nullptr);
        // Filled with 9 so that a 0 afterwards proves getPixel() writes its output even when it
        // fails.
        uint8_t rgba[4] = {9, 9, 9, 9};
        EXPECT_FALSE(image.getPixel(0, 0, rgba));
        EXPECT_EQ(rgba[0], 0);
        EXPECT_FALSE(image.writePng("/tmp/never.png"));
        const uint8_t white[4] = {255, 255, 255, 255};
        // Has no result to check; the call must simply return on an image without a surface.
        image.clear(white);
    }
    KOffscreenImage image(3, 3);
    uint8_t rgba[4];
    // Coordinates run from 0 to 2 on a 3 x 3 image: (2, 2) is the last pixel, 3 is one past the
    // edge and -1 one before it.
    EXPECT_TRUE(image.getPixel(2, 2, rgba));
    EXPECT_FALSE(image.getPixel(3, 0, rgba));
    EXPECT_FALSE(image.getPixel(0, -1, rgba));
}

} // namespace
