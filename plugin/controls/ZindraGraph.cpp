#include "plugin/controls/ZindraGraph.h"

#include "editor/KCanvas.h"
#include "skin/KControlPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kovra
{

namespace
{

// The axis starts halfway between B (2) and C (3), so that C owns the bottom
// row and B the top row.
constexpr double kBottomPitch = 2.5;
constexpr double kOctave = 12.0;

} // namespace

ZindraGraph::ZindraGraph(const KControlPlacement& placement, const uint8_t* background,
                         const uint8_t* zone, const uint8_t* edge, const uint8_t* detected,
                         const uint8_t* corrected, std::unique_ptr<const ZindraEditorData> data)
    : KEditorControl(placement), mArea{0, 0, placement.w, placement.h}, mBackColour(background),
      mZoneColour(zone), mEdgeColour(edge), mDetectedColour(detected), mCorrectedColour(corrected),
      mData(std::move(data))
{
    if (mW > 0)
    {
        mPoints = std::make_unique<double[]>(size_t(mW) * 2);
        mPointCapacity = mW;
    }
}

int ZindraGraph::rowOfPitch(double p, int h)
{
    if (p == PitchHistory::kNoPitch || !std::isfinite(p)) return -1;
    double d = p - kBottomPitch;
    if (d < 0.0) d += kOctave;
    const double v = (h - 1) - d / kOctave * h;
    // Values far outside the graph only need to stay outside it.
    const double rounded = v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    return int(std::clamp(rounded, -1.0e6, 1.0e6));
}

bool ZindraGraph::needsDraw()
{
    if (KEditorControl::needsDraw()) return true;
    if (mData == nullptr) return false;
    if (mData->pitchHistory().columnCount() != mLastColumnCount) return true;
    mData->buildNoteMap(mCurrentMap);
    if (mCurrentMap.count() != mZoneCount) return true;
    for (int i = 0; i < mZoneCount; ++i)
    {
        const NoteZone& zone = mCurrentMap.entry(i);
        // Exact comparison; a NaN never equals and so counts as a change.
        if (!(zone.mBound == mZones[i].mBound) || !(zone.mTarget == mZones[i].mTarget)) return true;
    }
    return false;
}

void ZindraGraph::paint(KCanvas& canvas)
{
    const int w = mArea[2];
    const int h = mArea[3];
    const PitchHistory* history = mData != nullptr ? &mData->pitchHistory() : nullptr;
    // The count is taken before the columns are read: a column completed
    // while this paint runs then shows on the next frame.
    const int32_t columns = history != nullptr ? history->columnCount() : mLastColumnCount;

    // 1. The zones to draw, and the row of each bound wrapped into the octave.
    int rows[kMaxZones];
    mZoneCount = 0;
    if (mData != nullptr)
    {
        mData->buildNoteMap(mCurrentMap);
        mZoneCount = std::clamp(mCurrentMap.count(), 0, kMaxZones);
    }
    for (int i = 0; i < mZoneCount; ++i)
    {
        mZones[i] = mCurrentMap.entry(i);
        double b = mZones[i].mBound;
        if (b < 0.0)
            b += kOctave;
        else if (b >= kOctave)
            b -= kOctave;
        rows[i] = rowOfPitch(b, h);
    }

    // 2. Background.
    canvas.fillRect(0, 0, w, h, mBackColour);

    // 3. Bands for the zones that pull to a note, then every boundary. Zone i
    // lies between bound i - 1 (its lower edge, the larger row) and bound i.
    // A single-entry map (no note allowed) draws neither.
    if (mZoneCount >= 2)
    {
        for (int i = 1; i < mZoneCount; ++i)
        {
            if (mZones[i].mTarget == kNoTarget) continue;
            const int lower = rows[i - 1];
            const int upper = rows[i];
            if (lower > upper)
            {
                canvas.fillRect(0, upper, w, lower - upper, mZoneColour);
            }
            else
            {
                // The zone crosses the octave edge at the bottom and top.
                canvas.fillRect(0, 0, w, lower, mZoneColour);
                canvas.fillRect(0, upper, w, h - upper, mZoneColour);
            }
        }
        for (int i = 0; i < mZoneCount; ++i)
            canvas.drawHLine(0, rows[i], w, mEdgeColour);
    }

    // 4. The traces, the corrected one over the detected one. Seven columns
    // make the shortest run that is drawn, so a narrower graph or a shorter
    // history shows none.
    if (history != nullptr)
    {
        const int n = std::min(w, history->capacity() - 1);
        if (n >= kMinRunPoints - 1)
        {
            drawTrace(canvas, true, n, mDetectedColour);
            drawTrace(canvas, false, n, mCorrectedColour);
        }
    }

    // 5.
    mLastColumnCount = columns;
}

void ZindraGraph::drawTrace(KCanvas& canvas, bool detected, int n, const uint8_t* colour)
{
    const PitchHistory& history = mData->pitchHistory();
    const int w = mArea[2];
    const int h = mArea[3];
    // A step of more than a quarter of the height is no glide: the line
    // breaks there.
    const int maxJump = h / 4;
    clearRun();
    int last = -1; // row of the newer neighbour; below 0 when it had none
    for (int i = 0; i < n; ++i)
    {
        const double x = double(w - 1 - i);
        const double p = detected ? history.detected(i) : history.corrected(i);
        if (p == PitchHistory::kNoPitch)
        {
            endRun(canvas, colour);
            last = -1;
            continue;
        }
        const int r = rowOfPitch(p, h);
        if (r < 0)
        {
            endRun(canvas, colour);
            last = r;
            continue;
        }
        if (last >= 0 && std::abs(r - last) > maxJump)
        {
            if (r - last >= h - maxJump)
            {
                // The older sample is near the bottom, the newer near the
                // top: going left, the line leaves through the top edge and
                // comes back in at the bottom.
                addPoint(x, 0.0);
                endRun(canvas, colour);
                addPoint(x, double(h));
            }
            else if (last - r >= h - maxJump)
            {
                // The other way round: out through the bottom edge.
                addPoint(x, double(h));
                endRun(canvas, colour);
                addPoint(x, 0.0);
            }
            else
            {
                endRun(canvas, colour);
            }
            // The sample's own point is not added.
            last = r;
            continue;
        }
        addPoint(x, double(r));
        last = r;
    }
    endRun(canvas, colour);
}

void ZindraGraph::addPoint(double x, double y)
{
    if (mPointCount >= mPointCapacity) return;
    double* points = mPoints.get();
    if (mPointCount < 2)
    {
        points[2 * mPointCount] = x;
        points[2 * mPointCount + 1] = y;
        ++mPointCount;
        return;
    }
    // How far the middle point of the current straight stretch lies from the
    // straight line from the stretch's first point to the new point.
    const double* a = points + 2 * mRunStart;
    const double* m = points + 2 * (mRunStart + (mPointCount - mRunStart) / 2);
    const double deviation = std::fabs(m[1] - (a[1] + (m[0] - a[0]) / (x - a[0]) * (y - a[1])));
    if (deviation < mTolerance)
    {
        // Still straight: the new point extends the stretch.
        points[2 * mPointCount] = x;
        points[2 * mPointCount + 1] = y;
        ++mPointCount;
    }
    else
    {
        // The stretch ends at the last stored point, which keeps only its
        // end; a new stretch starts there and takes the new point.
        const int end = mPointCount - 1;
        points[2 * (mRunStart + 1)] = points[2 * end];
        points[2 * (mRunStart + 1) + 1] = points[2 * end + 1];
        points[2 * (mRunStart + 2)] = x;
        points[2 * (mRunStart + 2) + 1] = y;
        mPointCount = mRunStart + 3;
        mRunStart += 1;
    }
    ++mAddedCount;
}

void ZindraGraph::endRun(KCanvas& canvas, const uint8_t* colour)
{
    // Seven points offered: the first two plus five more.
    if (mAddedCount >= kMinRunPoints - 2)
    {
        // The final straight stretch keeps only its end point.
        if (mRunStart + 1 < mPointCount - 1)
        {
            double* points = mPoints.get();
            const int end = mPointCount - 1;
            points[2 * (mRunStart + 1)] = points[2 * end];
            points[2 * (mRunStart + 1) + 1] = points[2 * end + 1];
            mPointCount = mRunStart + 2;
        }
        strokeRun(canvas, mPoints.get(), mPointCount, colour);
    }
    clearRun();
}

void ZindraGraph::strokeRun(KCanvas& canvas, const double* xy, int count, const uint8_t* colour)
{
    canvas.drawPolyline(xy, count, colour, kTraceWidth);
}

void ZindraGraph::clearRun()
{
    mPointCount = 0;
    mAddedCount = 0;
    mRunStart = 0;
}

} // namespace Kovra
