// The canvas primitives of a drawing pass, rendered headless into an
// offscreen image of the editor's size (550 x 425): a full-page background
// copy (the repaint on open and on a page change), a background restore under
// a control, a value field's text, a dial's dot and a pitch-graph trace of
// 180 columns.

#include "editor/DrawingTestSupport.h" // tests/editor/DrawingTestSupport.h

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

using DrawingTest::HeadlessCanvas;

constexpr int kWidth = 550;
constexpr int kHeight = 425;

const uint8_t kBlack[4] = {0, 0, 0, 255};
const uint8_t kTrace[4] = {50, 190, 50, 255};

// Makes one image of two editor-size halves side by side, 1100 x 425 at four bytes a pixel, and
// returns the handle that drawImage takes. The handle comes from h's own context, so it is used
// with that canvas.
int makeBackground(HeadlessCanvas& h)
{
    std::vector<uint8_t> rgba(static_cast<std::size_t>(kWidth) * 2 * kHeight * 4);
    // The fourth byte of a pixel is alpha and stays 255. The colour bytes step by 7 and wrap at
    // 251, so byte 36 holds 252 % 251 = 1 and neighbours differ.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 7) % 251);
    return h.context().createImageRGBA(kWidth * 2, kHeight, 0, rgba.data());
}

void BM_FullPageCopy(benchmark::State& state)
{
    HeadlessCanvas h(kWidth, kHeight);
    const int image = makeBackground(h);
    // The source rectangle starts at x = 550, so the copy reads the right-hand half of the image.
    const int src[4] = {kWidth, 0, kWidth, kHeight};
    const int dst[2] = {0, 0};
    for (auto _ : state)
    {
        h.canvas().fillRectOpaque(0, 0, kWidth, kHeight, kBlack);
        h.canvas().drawImage(image, src, dst);
    }
}
BENCHMARK(BM_FullPageCopy);

void BM_RestoreUnderControl(benchmark::State& state)
{
    HeadlessCanvas h(kWidth, kHeight);
    const int image = makeBackground(h);
    const int src[4] = {300, 90, 40, 40};
    // The source is at 300, 90 in the page but the destination at 0, 0: once the region is set,
    // drawing counts from its corner.
    const int dst[2] = {0, 0};
    for (auto _ : state)
    {
        h.canvas().setRegion(300, 90, 40, 40);
        h.canvas().fillRectOpaque(0, 0, 40, 40, kBlack);
        h.canvas().drawImage(image, src, dst);
        h.canvas().resetRegion();
    }
}
BENCHMARK(BM_RestoreUnderControl);

void BM_ValueText(benchmark::State& state)
{
    HeadlessCanvas h(kWidth, kHeight);
    int size = 0;
    const uint8_t* data = DrawingTest::fixtureFont(&size);
    // The KFont below asks for the font by this name. Both are made before the timed loop, so
    // loading is not measured.
    h.context().createFontMem("Mono", data, size);
    const uint8_t colour[4] = {220, 240, 255, 255};
    const Kovra::KFont font(colour, 12.4, "Mono");
    for (auto _ : state)
    {
        h.canvas().setRegion(290, 135, 60, 15);
        h.canvas().drawText("440.0 Hz", 0, 0, 60, 15, &font, 1);
        h.canvas().resetRegion();
    }
}
BENCHMARK(BM_ValueText);

void BM_DialDot(benchmark::State& state)
{
    HeadlessCanvas h(kWidth, kHeight);
    for (auto _ : state)
    {
        h.canvas().setRegion(300, 90, 40, 40);
        h.canvas().fillCircle(kBlack, 27.0, 12.0, 2.5);
        h.canvas().resetRegion();
    }
}
BENCHMARK(BM_DialDot);

void BM_GraphTrace(benchmark::State& state)
{
    HeadlessCanvas h(kWidth, kHeight);
    std::vector<double> xy(180 * 2);
    for (int i = 0; i < 180; ++i)
    {
        // The last x is 179 * 148 / 180 = 147.2 and y swings between 30 and 330, so the points
        // stay inside the 148 x 360 region; 179 * 0.07 = 12.5 radians make about two waves.
        xy[2 * i] = i * (148.0 / 180.0);
        xy[2 * i + 1] = 180.0 + 150.0 * std::sin(i * 0.07);
    }
    for (auto _ : state)
    {
        h.canvas().setRegion(15, 25, 148, 360);
        h.canvas().drawPolyline(xy.data(), 180, kTrace, 1.5);
        h.canvas().resetRegion();
    }
}
BENCHMARK(BM_GraphTrace);

} // namespace

BENCHMARK_MAIN();
