#pragma once
// The pitch graph: six seconds of the detected pitch (red) and the corrected
// pitch (green), drawn over bands that show the correction zones of the
// current note selection.
//
// Vertical axis: one octave of pitch classes, from 2.5 (halfway between B
// and C) at the bottom edge up to 14.5 at the top edge, so every note has
// one row of h / 12 pixels, C at the bottom and B at the top, level with the
// note buttons beside the graph. Horizontal axis: one pixel column per
// column of the engine's pitch history, the newest at the right edge.
//
// A trace is cut into runs: a gap (no pitch) ends a run, and so does a jump
// of more than a quarter of the height. A jump that is really the pitch
// wrapping across the octave edge (B up to C, or C down to B) is drawn as
// a line to the edge it leaves through, continued from the opposite edge.
// Each run is simplified while it is collected (nearly straight stretches
// become one segment), and runs of fewer than seven samples are not drawn,
// which hides isolated blips.
//
// The graph repaints whenever the history completed a column or the note
// map changed. It has no mouse behaviour.
//
// Threads: editor thread; the history and the note map are read without
// locks while the audio thread records and the parameter threads change the
// note selection. A column written during a paint shows at worst as one
// wrong point for one frame.

#include "engine/NoteMap.h"
#include "plugin/controls/ZindraEditorData.h"
#include "skin/KEditorControl.h"

#include <cstdint>
#include <memory>

namespace Kovra
{

class ZindraGraph : public KEditorControl
{
public:
    // The largest note map: twelve note edges, twelve gap edges and the
    // octave-up copy of the first.
    static constexpr int kMaxZones = NoteMap::kMaxZones;
    // Pixel tolerance of the line simplification.
    static constexpr double kTolerance = 0.2;
    // Width of both traces, pixels.
    static constexpr double kTraceWidth = 2.5;
    // A run offered fewer points than this is not drawn.
    static constexpr int kMinRunPoints = 7;

    // Colours point into skin colour resources: background, zone fill, zone
    // edges, detected pitch, corrected pitch. Allocates one trace point per
    // pixel column (none for a width of 0 or less).
    ZindraGraph(const KControlPlacement& placement, const uint8_t* background, const uint8_t* zone,
                const uint8_t* edge, const uint8_t* detected, const uint8_t* corrected,
                std::unique_ptr<const ZindraEditorData> data);
    ~ZindraGraph() override = default;

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    // The row of pitch class p for a graph h pixels high: 2.5 at the bottom
    // edge, 14.5 at the top, rounded half away from zero; -1 for kNoPitch
    // (and for values that are no number).
    static int rowOfPitch(double p, int h);

    // The area inside the control: (0, 0, w, h).
    int32_t mArea[4];
    const uint8_t* mBackColour;
    const uint8_t* mZoneColour;
    const uint8_t* mEdgeColour;
    const uint8_t* mDetectedColour;
    const uint8_t* mCorrectedColour;
    // The history's column count when the graph was last painted.
    int32_t mLastColumnCount = 0;
    // The note map the bands were last drawn from.
    NoteZone mZones[kMaxZones] = {};
    int32_t mZoneCount = 0;

protected:
    // Strokes one finished run (x, y pairs). Tests look at the runs here.
    virtual void strokeRun(KCanvas& canvas, const double* xy, int count, const uint8_t* colour);

private:
    // One trace, newest column first (right to left).
    void drawTrace(KCanvas& canvas, bool detected, int n, const uint8_t* colour);
    // Streaming simplification of the run being collected.
    void addPoint(double x, double y);
    // Strokes the run when it was offered enough points; clears it.
    void endRun(KCanvas& canvas, const uint8_t* colour);
    void clearRun();

    std::unique_ptr<const ZindraEditorData> mData;
    // Points (x, y pairs) of the run being built, one per pixel column.
    std::unique_ptr<double[]> mPoints;
    int32_t mPointCapacity = 0;
    int32_t mPointCount = 0;
    // Points offered to the run after its first two.
    int32_t mAddedCount = 0;
    // Index of the first point of the straight stretch being extended.
    int32_t mRunStart = 0;
    double mTolerance = kTolerance;
    // The map read by needsDraw(), kept so that a check costs no allocation.
    NoteMap mCurrentMap;
};

} // namespace Kovra
