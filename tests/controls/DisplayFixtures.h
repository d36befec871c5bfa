#pragma once
// Fixtures for the meter, slider and waveform-view tests: an effect that
// publishes a level, a second level, a count and a signal history the way a
// real effect would (atomically, from its audio thread), the images those
// controls need, a skin that places every one of them, and a headless
// editor built from it with the framework's own factory.

#include "controls/KFrameworkControls.h"
#include "editor/DrawingTestSupport.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "framework/KEffect.h"
#include "framework/KHistory.h"
#include "skin/EditorFixtures.h"
#include "skin/KEditor.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorSkin.h"
#include "skin/KEditorSkinBuilder.h"
#include "xp/ResourceReader.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DisplayTest
{

using namespace Kovra;
using DrawingTest::Rgba;

// An effect with one parameter ("Pos", linear 0 ... 1, default 0.25), one
// command ("ClearPeak", number 3) and four published values: "Level" and
// "Ceiling" (doubles), "Count" (int32) and "Wave" (a KHistory).
class PublishingEffect : public KEffect
{
public:
    static constexpr int kPos = 0;
    static constexpr int kClearPeak = 3;
    static constexpr double kPosDefault = 0.25;

    struct Command
    {
        int id;
        bool shift;
        bool control;
    };

    PublishingEffect() : KEffect(&EditorTest::GestureHost::callback, 1, 1, 2, 2)
    {
        auto* pos = new KRangeParam("Pos");
        pos->setDefaultNormalised(kPosDefault);
        mParameters.add(pos);
        mBank.initialise(1, &mParameters);
        mCommands.add(new KEffectCommand("ClearPeak", kClearPeak));
        mFeatures.add(new KEffectFeature("Level", &mLevel));
        mFeatures.add(new KEffectFeature("Ceiling", &mCeiling));
        mFeatures.add(new KEffectFeature("Count", &mCount));
        mFeatures.add(new KEffectFeature("Wave", &mHistory));
        getAeffect()->user = &mHost;
    }

    void resetProcessing() override {}
    bool supportsChannels(int numInputs, int numOutputs) override
    {
        return numInputs == 2 && numOutputs == 2;
    }
    void applyParameters() override {}
    void executeCommand(int commandId, bool shift, bool control) override
    {
        mCommandLog.push_back(Command{commandId, shift, control});
    }

    // The audio thread's side of the published values.
    void setLevel(double v) { std::atomic_ref<double>(mLevel).store(v, std::memory_order_relaxed); }
    void setCeiling(double v)
    {
        std::atomic_ref<double>(mCeiling).store(v, std::memory_order_relaxed);
    }
    void setCount(int32_t v)
    {
        std::atomic_ref<int32_t>(mCount).store(v, std::memory_order_relaxed);
    }
    KHistory& history() { return mHistory; }

    // The parameter's stored value, normalised.
    double pos() { return getParameter(kPos); }
    void setPos(double v) { setParameter(kPos, float(v)); }

    EditorTest::GestureHost mHost;
    std::vector<Command> mCommandLog;

private:
    alignas(8) double mLevel = 0.0;
    alignas(8) double mCeiling = 0.0;
    int32_t mCount = 0;
    KHistory mHistory;
};

// ---- Images and colours -------------------------------------------------

constexpr Rgba kBackground{20, 30, 40, 255};
constexpr Rgba kBar{255, 0, 0, 255};
constexpr Rgba kKnob{200, 200, 200, 255};
constexpr Rgba kHighlight{0, 255, 255, 255};
constexpr Rgba kWaveA{0, 255, 0, 255};
constexpr Rgba kWaveB{0, 0, 255, 255};
constexpr Rgba kLine{255, 255, 255, 255};
constexpr Rgba kZoomBar{90, 90, 90, 255};
constexpr Rgba kZoomKnob{255, 255, 0, 255};
constexpr Rgba kZoomKnobDrag{255, 0, 255, 255};
constexpr Rgba kPeakOff{0, 0, 80, 255};
constexpr Rgba kPeakOn{255, 128, 0, 255};

// Frame f of the 10-frame strip, each 10 x 10.
inline Rgba stripColour(int frame)
{
    return Rgba{uint8_t(25 * frame), 200, 100, 255};
}

constexpr int kEditorWidth = 280;
constexpr int kEditorHeight = 230;

inline void registerImages()
{
    static bool done = false;
    if (done) return;
    done = true;
    using DrawingTest::makePng;
    using DrawingTest::registerResource;
    registerResource("DispBg.png",
                     makePng(kEditorWidth, kEditorHeight, [](int, int) { return kBackground; }));
    registerResource("DispStrip.png",
                     makePng(100, 10, [](int x, int) { return stripColour(x / 10); }));
    registerResource("DispPeak.png",
                     makePng(16, 8, [](int x, int) { return x < 8 ? kPeakOff : kPeakOn; }));
    registerResource("DispKnob.png", makePng(20, 10, [](int, int) { return kKnob; }));
    registerResource("DispTallKnob.png", makePng(20, 30, [](int, int) { return kKnob; }));
}

inline std::string resourceLines()
{
    return "AddResource bg PngResource DispBg.png 280 230 1\n"
           "AddResource strip PngResource DispStrip.png 10 10 10\n"
           "AddResource peak PngResource DispPeak.png 8 8 2\n"
           "AddResource knob PngResource DispKnob.png 20 10 1\n"
           "AddResource tallknob PngResource DispTallKnob.png 20 30 1\n"
           "AddResource red RGBColour 255 0 0\n"
           "AddResource hl RGBColour 0 255 255\n"
           "AddResource green RGBColour 0 255 0\n"
           "AddResource blue RGBColour 0 0 255\n"
           "AddResource white RGBColour 255 255 255\n"
           "AddResource grey RGBColour 90 90 90\n"
           "AddResource yellow RGBColour 255 255 0\n"
           "AddResource magenta RGBColour 255 0 255\n"
           "AddResource clear RGBAColour 0 0 0 0\n"
           "AddResource zf DefFont 9 white NoFace\n";
}

inline std::string header()
{
    return resourceLines() + "Init 280 230 1\nBackgroundMap bg\nRefreshThrottleMs 0\n";
}

// Every control of the family, in this order (the indices of Control).
enum Control
{
    kBarLeftToRight,
    kBarRightToLeft,
    kBarTopToBottom,
    kBarBottomToTop,
    kBarNone,
    kFracMeter,
    kIntMeter,
    kPeak,
    kSlider,
    kWave,
    kZoomWave,
    kControlCount
};

// Rectangles (editor pixels) of the controls above.
struct Rect
{
    int x, y, w, h;
};
constexpr Rect kRects[kControlCount] = {
    {0, 0, 100, 10},   {0, 12, 100, 10},   {104, 0, 10, 100},    {116, 0, 10, 100},
    {128, 0, 10, 100}, {140, 0, 10, 10},   {152, 0, 10, 10},     {164, 0, 8, 8},
    {180, 0, 20, 110}, {0, 110, 120, 101}, {130, 120, 141, 100},
};

inline std::string fullSkin()
{
    return header() +
           "AddControl 1 0 0 100 10 KBarFracMeter Level LeftToRight red\n"
           "AddControl 1 0 12 100 10 KBarFracMeter Level RightToLeft red\n"
           "AddControl 1 104 0 10 100 KBarFracMeter Level TopToBottom red\n"
           "AddControl 1 116 0 10 100 KBarFracMeter Level BottomToTop red\n"
           "AddControl 1 128 0 10 100 KBarFracMeter Level Sideways red\n"
           "AddControl 1 140 0 10 10 KImgFracMeter Level strip\n"
           "AddControl 1 152 0 10 10 KImgMeter Count 1 0 strip\n"
           "AddControl 1 164 0 8 8 KImgPeak Level ClearPeak peak\n"
           "AddControl 1 180 0 20 110 KSlide Pos knob hl 2 2 16 6\n"
           "AddControl 1 0 110 120 101 KWave Wave Level Null green blue white\n"
           "AddControl 1 130 120 141 100 KZoomWave Wave Level Ceiling green blue white grey "
           "yellow magenta zf\n";
}

// An editor built from a skin text with the framework's builder, opened
// headless. frame() runs the idle a host sends; the mouse goes through the
// window as a view would send it, in editor pixels.
class DisplayEditor
{
public:
    DisplayEditor(PublishingEffect& effect, const std::string& text)
    {
        registerImages();
        KEditorSkinBuilder builder(&effect, frameworkControlTypes());
        XP::MemoryReader reader(text.data(), text.size());
        mEditor.reset(builder.buildEditor(reader));
        if (mEditor != nullptr) mEditor->openHeadless();
    }

    bool valid() const { return mEditor != nullptr && mEditor->getWindow()->isOpen(); }
    KEditor& editor() { return *mEditor; }
    KEditorSkin& skin() { return *mEditor->getSkin(); }
    KEditorWindow& window() { return *mEditor->getWindow(); }
    int controlCount() { return skin().getControls().count(); }

    template <typename T> T& control(int i)
    {
        return *static_cast<T*>(skin().getControls().get(i));
    }

    // One drawing pass, asked for the way a refresh from the effect asks.
    void frame()
    {
        skin().invalidate();
        mEditor->idle();
    }

    void down(int x, int y, bool shift = false, bool control = false)
    {
        window().mouseDown(x, y, shift, control);
    }
    void move(int x, int y, bool shift = false) { window().mouseMove(x, y, shift, false); }
    void up(int x, int y) { window().mouseUp(x, y, false, false); }

    Rgba pixel(int x, int y) const
    {
        uint8_t bytes[4] = {};
        mEditor->getWindow()->getImage()->getPixel(x, y, bytes);
        return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // Rows y0 ... y1 - 1 of editor column x whose pixel is not the
    // background, relative to y0.
    std::vector<int> inkRows(int x, int y0, int y1) const
    {
        std::vector<int> rows;
        for (int y = y0; y < y1; ++y)
            if (!(pixel(x, y) == kBackground)) rows.push_back(y - y0);
        return rows;
    }

    // Rows of column x (y0 ... y1 - 1, relative to y0) that are `colour`.
    std::vector<int> rowsOf(Rgba colour, int x, int y0, int y1) const
    {
        std::vector<int> rows;
        for (int y = y0; y < y1; ++y)
            if (pixel(x, y) == colour) rows.push_back(y - y0);
        return rows;
    }

    // Pixels of the rectangle that are not `colour`.
    int countNot(Rgba colour, Rect r) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                n += pixel(x, y) == colour ? 0 : 1;
        return n;
    }

private:
    std::unique_ptr<KEditor> mEditor;
};

// The rows from `first` to `last`, both included.
inline std::vector<int> rowRange(int first, int last)
{
    std::vector<int> rows;
    for (int r = first; r <= last; ++r)
        rows.push_back(r);
    return rows;
}

} // namespace DisplayTest
