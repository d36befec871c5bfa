#pragma once
// Waveform views: a scrolling overview of the two signals of a KHistory the
// effect publishes. Each pixel column shows one column of the history, the
// newest at the right edge: per signal a vertical line from its minimum to
// its maximum during that column (one pixel on the zero row for silence).
// Amplitudes are in units of full scale, positive upward; the row of v is
// mMid - round(v x zoom x mScale), held to the view.
//
//   KWave      "KWave history levelA levelB colourA colourB line": the
//              overview, its zero line, and for each published level (0 to
//              1 of full scale; "Null" for none) a pair of lines at +level
//              and -level.
//   KZoomWave  "KZoomWave history levelA levelB colourA colourB line bar
//              knob knobDrag font": the same over a 16-pixel zoom bar along
//              the bottom edge. Pressing or dragging on the bar centres its
//              40-pixel knob under the pointer and scales the overview
//              logarithmically along the bar, from 0.1 at the left end
//              through 1 in the middle to 10 at the right; a control-click
//              resets the zoom to 1. The zoom belongs to the view: it is no
//              parameter and is not saved.
//
// A published level that is NaN counts as 0. A history value that is NaN,
// or a minimum above its maximum, draws nothing for that signal's column. Every row is held to the
// view in doubles before it becomes an integer, so infinities are safe too.
//
// Threads: editor thread only. The history and the levels are read without
// a lock while the audio thread writes them (KHistory, KPublishedValue.h).

#include "skin/KEditorControl.h"

#include <cstdint>

namespace Kovra
{

class KControlArgs;
class KFont;
class KHistory;

class KWave : public KEditorControl
{
public:
    // A level repaints the view only when it moved by at least this much.
    static constexpr double kLevelTolerance = 1e-5;

    KWave(const KControlPlacement& placement, KHistory* history, const double* levelA,
          const double* levelB, const uint8_t* colourA, const uint8_t* colourB,
          const uint8_t* lineColour);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    int getMid() const { return mMid; }
    double getScale() const { return mScale; }

private:
    KHistory* mHistory;
    const double* mLevelA;
    const double* mLevelB;
    int32_t mMid;
    double mScale;
    const uint8_t* mColourA;
    const uint8_t* mColourB;
    const uint8_t* mLineColour;
    int32_t mLastColumnCount = 0;
    double mLastLevelA = 0.0;
    double mLastLevelB = 0.0;
};

class KZoomWave : public KEditorControl
{
public:
    static constexpr int kBarHeight = 16;
    static constexpr int kKnobWidth = 40;
    static constexpr int kKnobHeight = 14;
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 10.0f;
    // The bar spans a zoom ratio of 100 (0.1 to 10).
    static constexpr float kZoomRange = 100.0f;
    // A level repaints the view only when it moved by more than this much.
    static constexpr double kLevelTolerance = 0.001;
    // Room for "10.00x" and its terminator.
    static constexpr int kZoomTextSize = 8;

    enum DragMode : int32_t
    {
        kIdle = 0,
        kDraggingKnob = 1,
        kResetPress = 2
    };

    KZoomWave(const KControlPlacement& placement, KHistory* history, const double* levelA,
              const double* levelB, const uint8_t* colourA, const uint8_t* colourB,
              const uint8_t* lineColour, const uint8_t* barColour, const uint8_t* knobColour,
              const uint8_t* knobDragColour, const KFont* font);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;
    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;
    void onMouseMove(bool shift, bool flag2, int x, int y) override;

    float getZoom() const { return mZoom; }
    const char* getZoomText() const { return mZoomText; }
    int getDragMode() const { return mDragMode; }
    int getMid() const { return mMid; }
    double getScale() const { return mScale; }
    int getTrackLength() const { return mTrackLength; }
    // Rectangles x, y, w, h: the whole view, the bar, the knob.
    const int32_t* getWaveRect() const { return mWaveRect; }
    const int32_t* getKnobRect() const { return mKnobRect; }
    const int32_t* getBarRect() const { return mBarRect; }

private:
    // The zoom for a pointer at local x, which the knob then centres on. A
    // bar no longer than the knob has no track: the zoom stays.
    void zoomFromX(int x);
    // Places the knob and prints the text for the current zoom.
    void setZoom(float zoom);
    bool inBar(int x, int y) const;

    KHistory* mHistory;
    const double* mLevelA;
    const double* mLevelB;
    int32_t mMid;
    double mScale;
    const uint8_t* mColourA;
    const uint8_t* mColourB;
    const uint8_t* mLineColour;
    const uint8_t* mBarColour;
    const uint8_t* mKnobColour;
    const uint8_t* mKnobDragColour;
    const KFont* mFont;
    int32_t mWaveRect[4];
    int32_t mBarRect[4];
    int32_t mKnobRect[4];
    int32_t mTrackLength;
    float mZoom = 1.0f;
    char mZoomText[kZoomTextSize] = "1.00x";
    int32_t mDragMode = kIdle;
    int32_t mLastColumnCount = 0;
    double mLastLevelA = 0.0;
    double mLastLevelB = 0.0;
};

} // namespace Kovra
