#include "controls/KWave.h"

#include "controls/KPublishedValue.h"
#include "editor/KCanvas.h"
#include "framework/KHistory.h"
#include "skin/KControlFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kovra
{

namespace
{

int32_t clampToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A published level: 0 for none and for NaN.
double levelOf(const double* level)
{
    const double v = readPublished(level);
    return std::isnan(v) ? 0.0 : v;
}

bool levelMoved(double now, double last, double tolerance)
{
    return std::fabs(now - last) >= tolerance;
}

// The row of amplitude v at `gain` pixels per unit of full scale: mid -
// round(v x gain) (half away from zero), held to [0, h] before it becomes an
// integer. False for NaN.
bool rowOf(double v, double gain, int mid, int h, int* row)
{
    const double r = mid - std::round(v * gain);
    if (std::isnan(r)) return false;
    if (r < 0.0)
        *row = 0;
    else if (r > h)
        *row = h;
    else
        *row = static_cast<int>(r);
    return true;
}

// The lines are drawn through pixel centres, so that one history column is
// exactly one pixel column and a level line exactly one row.
void pixelRow(KCanvas& canvas, int y, int w, const uint8_t* colour)
{
    canvas.drawLine(colour, 0.0, y + 0.5, double(w), y + 0.5, 1.0);
}

// One signal of one column: the rows from its maximum down to its minimum,
// both included, so a silent column still shows one pixel.
void paintExtremes(KCanvas& canvas, int x, double lo, double hi, double gain, int mid, int h,
                   const uint8_t* colour)
{
    int top = 0;
    int bottom = 0;
    if (!rowOf(hi, gain, mid, h, &top) || !rowOf(lo, gain, mid, h, &bottom)) return;
    // A minimum above the maximum is no span: a column of nothing but NaN
    // keeps the open extremes, and a column read while it is written may
    // mix old and new values for one frame.
    if (top > bottom) return;
    canvas.drawLine(colour, x + 0.5, double(top), x + 0.5, bottom + 1.0, 1.0);
}

// The overview: history column i at pixel column w - 1 - i, for as many
// columns as both the view and the history have; then the zero line.
void paintOverview(KCanvas& canvas, const KHistory* history, int w, int h, int mid, double gain,
                   const uint8_t* colourA, const uint8_t* colourB, const uint8_t* lineColour)
{
    const int n = history != nullptr ? std::min(w, history->getColumns()) : 0;
    for (int i = 0; i < n; ++i)
    {
        const int x = w - 1 - i;
        double minA, maxA, minB, maxB;
        if (!history->get(i, minA, maxA, minB, maxB)) break;
        paintExtremes(canvas, x, minA, maxA, gain, mid, h, colourA);
        paintExtremes(canvas, x, minB, maxB, gain, mid, h, colourB);
    }
    pixelRow(canvas, mid, w, lineColour);
}

int32_t columnCountOf(const KHistory* history)
{
    return history != nullptr ? history->getColumnCount() : 0;
}

// A scale of pixels per unit of amplitude that is never negative: a view
// too low for a wave area draws everything on its zero row.
double scaleFor(int32_t mid)
{
    return mid > 1 ? double(mid) - 1.0 : 0.0;
}

} // namespace

// ---- KWave ------------------------------------------------------------------

KWave::KWave(const KControlPlacement& placement, KHistory* history, const double* levelA,
             const double* levelB, const uint8_t* colourA, const uint8_t* colourB,
             const uint8_t* lineColour)
    : KEditorControl(placement), mHistory(history), mLevelA(levelA), mLevelB(levelB), mMid(mH / 2),
      mScale(scaleFor(mMid)), mColourA(colourA), mColourB(colourB), mLineColour(lineColour)
{
}

KEditorControl* KWave::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KWave(placement, args.history(0), args.value(1), args.value(2), args.colour(3),
                     args.colour(4), args.colour(5));
}

bool KWave::needsDraw()
{
    return KEditorControl::needsDraw() || columnCountOf(mHistory) != mLastColumnCount ||
           levelMoved(levelOf(mLevelA), mLastLevelA, kLevelTolerance) ||
           levelMoved(levelOf(mLevelB), mLastLevelB, kLevelTolerance);
}

void KWave::paint(KCanvas& canvas)
{
    const double levels[2] = {levelOf(mLevelA), levelOf(mLevelB)};
    const bool published[2] = {mLevelA != nullptr, mLevelB != nullptr};
    const int32_t count = columnCountOf(mHistory);
    paintOverview(canvas, mHistory, mW, mH, mMid, mScale, mColourA, mColourB, mLineColour);
    for (int i = 0; i < 2; ++i)
    {
        // Only levels of 0 to 1 of full scale: their rows lie in the view.
        if (!published[i] || !(levels[i] >= 0.0 && levels[i] <= 1.0)) continue;
        const int k = static_cast<int>(std::round(mScale * levels[i]));
        pixelRow(canvas, mMid - k, mW, mLineColour);
        pixelRow(canvas, mMid + k, mW, mLineColour);
    }
    mLastColumnCount = count;
    mLastLevelA = levels[0];
    mLastLevelB = levels[1];
}

// ---- KZoomWave --------------------------------------------------------------

KZoomWave::KZoomWave(const KControlPlacement& placement, KHistory* history, const double* levelA,
                     const double* levelB, const uint8_t* colourA, const uint8_t* colourB,
                     const uint8_t* lineColour, const uint8_t* barColour, const uint8_t* knobColour,
                     const uint8_t* knobDragColour, const KFont* font)
    : KEditorControl(placement), mHistory(history), mLevelA(levelA), mLevelB(levelB),
      // In 64 bits: a skin may give any height or width.
      mMid(clampToInt32((int64_t(mH) - kBarHeight) / 2)), mScale(scaleFor(mMid)), mColourA(colourA),
      mColourB(colourB), mLineColour(lineColour), mBarColour(barColour), mKnobColour(knobColour),
      mKnobDragColour(knobDragColour),
      mFont(font), mWaveRect{0, 0, mW, mH}, mBarRect{0, clampToInt32(int64_t(mH) - kBarHeight), mW,
                                                     kBarHeight},
      mKnobRect{1, clampToInt32(int64_t(mH) - kBarHeight + 1), kKnobWidth, kKnobHeight},
      mTrackLength(clampToInt32(int64_t(mW) - kKnobWidth - 1))
{
    setZoom(1.0f);
}

KEditorControl* KZoomWave::create(const KControlPlacement& placement, const KControlArgs& args)
{
    return new KZoomWave(placement, args.history(0), args.value(1), args.value(2), args.colour(3),
                         args.colour(4), args.colour(5), args.colour(6), args.colour(7),
                         args.colour(8), args.font(9));
}

void KZoomWave::setZoom(float zoom)
{
    mZoom = zoom;
    // The knob's left edge runs from 1 (0.1) to 1 + mTrackLength (10), in
    // proportion to the logarithm of the zoom. The zoom lies in [0.1, 10],
    // so the position lies on the track.
    if (mTrackLength > 0)
    {
        const double along = std::log2(double(zoom) / kMinZoom) / std::log2(double(kZoomRange));
        mKnobRect[0] =
            1 + static_cast<int32_t>(std::lround(std::clamp(along, 0.0, 1.0) * mTrackLength));
    }
    else
    {
        mKnobRect[0] = 1;
    }
    std::snprintf(mZoomText, sizeof(mZoomText), "%.2fx", double(zoom));
    setDirty();
}

void KZoomWave::zoomFromX(int x)
{
    if (mTrackLength <= 0)
    {
        setDirty();
        return;
    }
    // The knob straddles the pointer: its left edge is 20 pixels to the left.
    const float t = (float(x) - float(kKnobWidth / 2)) / float(mTrackLength);
    float zoom = kMinZoom * std::pow(kZoomRange, t);
    if (!(zoom >= kMinZoom)) zoom = kMinZoom;
    if (zoom > kMaxZoom) zoom = kMaxZoom;
    setZoom(zoom);
}

bool KZoomWave::inBar(int x, int y) const
{
    return x >= 0 && x < mBarRect[2] && y >= mBarRect[1] &&
           int64_t(y) < int64_t(mBarRect[1]) + mBarRect[3];
}

bool KZoomWave::needsDraw()
{
    return KEditorControl::needsDraw() || columnCountOf(mHistory) != mLastColumnCount ||
           std::fabs(levelOf(mLevelA) - mLastLevelA) > kLevelTolerance ||
           std::fabs(levelOf(mLevelB) - mLastLevelB) > kLevelTolerance;
}

void KZoomWave::paint(KCanvas& canvas)
{
    const double levels[2] = {levelOf(mLevelA), levelOf(mLevelB)};
    const int32_t count = columnCountOf(mHistory);
    const double gain = double(mZoom) * mScale;
    paintOverview(canvas, mHistory, mW, mH, mMid, gain, mColourA, mColourB, mLineColour);
    for (double level : levels)
    {
        // Levels above full scale are drawn too while their rows lie in the
        // view; none, 0 and below draw nothing.
        const double k = std::round(gain * level);
        if (!(k > 0.0)) continue;
        const double up = mMid - k;
        const double down = mMid + k;
        if (up >= 0.0 && up < mH) pixelRow(canvas, static_cast<int>(up), mW, mLineColour);
        if (down >= 0.0 && down < mH) pixelRow(canvas, static_cast<int>(down), mW, mLineColour);
    }
    // The bar covers whatever the wave drew into it.
    canvas.fillRect(mBarRect[0], mBarRect[1], mBarRect[2], mBarRect[3], mBarColour);
    canvas.fillRect(mKnobRect[0], mKnobRect[1], mKnobRect[2], mKnobRect[3],
                    mDragMode != kIdle ? mKnobDragColour : mKnobColour);
    canvas.drawText(mZoomText, mKnobRect[0], mKnobRect[1], mKnobRect[2], mKnobRect[3], mFont,
                    kTextCentre);
    mLastColumnCount = count;
    mLastLevelA = levels[0];
    mLastLevelB = levels[1];
}

int KZoomWave::getCursor(int x, int y)
{
    return mDragMode != kIdle || inBar(x, y) ? kCursorHand : kCursorDefault;
}

bool KZoomWave::onMouseDown(bool, bool control, int x, int y)
{
    if (!inBar(x, y)) return false;
    if (control)
    {
        setZoom(1.0f);
        mDragMode = kResetPress;
    }
    else
    {
        zoomFromX(x);
        mDragMode = kDraggingKnob;
    }
    invalidate();
    return true;
}

void KZoomWave::onMouseMove(bool, bool, int x, int)
{
    // The height is ignored: the drag may leave the bar.
    if (mDragMode != kDraggingKnob) return;
    zoomFromX(x);
    invalidate();
}

bool KZoomWave::onMouseUp(bool, bool, int, int)
{
    if (mDragMode == kIdle) return false;
    mDragMode = kIdle;
    invalidate();
    return true;
}

} // namespace Kovra
