#pragma once
// Fixtures for the editor, skin and control tests: a small effect with three
// parameters, a host that records edit gestures and automation, fixture
// control types (a box, a parameter bar, an argument recorder) registered
// with a builder derived from the framework's, a two-frame background image,
// and helpers that build a skin from text and drive it headless.

#include "editor/DrawingTestSupport.h"
#include "editor/KCanvas.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "framework/KEffect.h"
#include "framework/KHistory.h"
#include "skin/KControlFactory.h"
#include "skin/KControlPlacement.h"
#include "skin/KEditor.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorSkin.h"
#include "skin/KEditorSkinBuilder.h"
#include "support/GestureHost.h"
#include "xp/ResourceReader.h"
#include "xp/TokenReader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace EditorTest
{

using namespace Kovra;
using DrawingTest::Rgba;

using ZindraTest::GestureHost;

class TestEffect : public KEffect
{
public:
    enum Parameter
    {
        kGain,     // linear 0 ... 10 in 10 steps
        kMidiMode, // switch
        kFreq,     // logarithmic 40 ... 2000
        kNumParameters
    };

    TestEffect() : KEffect(&GestureHost::callback, 1, kNumParameters, 2, 2)
    {
        auto* gain = new KRangeParam("Gain");
        gain->mMax = 10.0;
        gain->mSteps = 10;
        mParameters.add(gain);
        mParameters.add(new KSwitchParam("MidiMode"));
        auto* freq = new KLogRangeParam("Freq");
        freq->mMin = 40.0;
        freq->mMax = 2000.0;
        freq->setDefaultValue(440.0);
        mParameters.add(freq);
        mBank.initialise(1, &mParameters);
        mCommands.add(new KEffectCommand("SelectScale", 7));
        mFeatures.add(new KEffectFeature("Level", &mLevel));
        mFeatures.add(new KEffectFeature("Count", &mCount));
        mFeatures.add(new KEffectFeature("Hist", &mHistory));
        getAeffect()->user = &mHost;
    }

    void resetProcessing() override {}
    bool supportsChannels(int numInputs, int numOutputs) override
    {
        return numInputs >= 1 && numInputs <= 2 && numOutputs >= 1 && numOutputs <= 2;
    }
    void applyParameters() override { ++mApplied; }

    void set(int index, double normalised) { setParameter(index, float(normalised)); }
    double get(int index) { return getParameter(index); }

    GestureHost mHost;
    int mApplied = 0;
    double mLevel = 0.0;
    int32_t mCount = 0;
    KHistory mHistory; // never set up: views bound to it draw nothing
};

// ---- Fixture controls --------------------------------------------------

// Everything the fixture controls were told, in order, with local
// coordinates: "down 3 4 s" (s when shift was held, c when control).
using EventLog = std::vector<std::string>;

inline std::string event(const char* what, bool shift, bool control, int x, int y)
{
    char line[64];
    std::snprintf(line, sizeof(line), "%s %d %d%s%s", what, x, y, shift ? " s" : "",
                  control ? " c" : "");
    return line;
}

// "TBox colour cursor flags": fills its rectangle; takes presses when flags
// has 1, accepts releases when it has 2.
class BoxControl : public KEditorControl
{
public:
    static constexpr int kTakesPress = 1;
    static constexpr int kTakesRelease = 2;

    BoxControl(const KControlPlacement& placement, const KControlArgs& args)
        : KEditorControl(placement), mColour(args.colour(0)), mCursor(args.integer(1)),
          mFlags(args.integer(2))
    {
    }

    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args)
    {
        return new BoxControl(placement, args);
    }

    void paint(KCanvas& canvas) override
    {
        canvas.fillRect(0, 0, mW, mH, mColour);
        ++mPaints;
    }
    int getCursor(int, int) override { return mCursor; }
    bool onMouseDown(bool shift, bool control, int x, int y) override
    {
        mLog.push_back(event("down", shift, control, x, y));
        return (mFlags & kTakesPress) != 0;
    }
    bool onMouseUp(bool shift, bool control, int x, int y) override
    {
        mLog.push_back(event("up", shift, control, x, y));
        return (mFlags & kTakesRelease) != 0;
    }
    void onMouseMove(bool shift, bool flag2, int x, int y) override
    {
        mLog.push_back(event("move", shift, flag2, x, y));
    }

    const uint8_t* mColour;
    int mCursor;
    int mFlags;
    int mPaints = 0;
    EventLog mLog;
};

// "TBar param colour": a bar as wide as the parameter's snapped value;
// repaints when that value changes. A press writes the value of the pressed
// column inside one edit gesture.
class BarControl : public KEditorControl
{
public:
    BarControl(const KControlPlacement& placement, const KControlArgs& args)
        : KEditorControl(placement), mParam(args.param(0)), mColour(args.colour(1))
    {
    }

    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args)
    {
        return new BarControl(placement, args);
    }

    bool needsDraw() override
    {
        return KEditorControl::needsDraw() || getParamSnapped(mParam) != mShown;
    }
    void paint(KCanvas& canvas) override
    {
        mShown = getParamSnapped(mParam);
        canvas.fillRect(0, 0, int(mShown * mW + 0.5), mH, mColour);
        ++mPaints;
    }
    bool onMouseDown(bool, bool control, int x, int) override
    {
        beginParamGesture(mParam);
        writeParam(mParam, control ? getParamDefault(mParam) : double(x) / mW);
        return true;
    }
    bool onMouseUp(bool, bool, int, int) override
    {
        endParamGesture(mParam);
        return true;
    }
    void cancelDrag() override { endParamGesture(mParam); }

    int mParam;
    const uint8_t* mColour;
    double mShown = -1.0;
    int mPaints = 0;
};

// "TAll ..." with one argument of every kind; keeps what the factory read.
class ArgsControl : public KEditorControl
{
public:
    static constexpr const char* kArguments =
        "param colour image font value value? intvalue history command int number align "
        "orient text";

    ArgsControl(const KControlPlacement& placement, const KControlArgs& args)
        : KEditorControl(placement), mArgs(args)
    {
        if (const char* text = args.text(13)) mText = text;
    }

    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args)
    {
        return new ArgsControl(placement, args);
    }

    KControlArgs mArgs;
    std::string mText;
};

// "TDot param colour number colour": refuses a radius that is not above 0.
inline KEditorControl* createDot(const KControlPlacement& placement, const KControlArgs& args)
{
    if (!(args.number(2) > 0.0)) return nullptr;
    return new ArgsControl(placement, args);
}

// "TRange int int image": refuses unless 0 <= position <= last position.
inline KEditorControl* createRange(const KControlPlacement& placement, const KControlArgs& args)
{
    if (args.integer(0) < 0 || args.integer(0) > args.integer(1)) return nullptr;
    return new ArgsControl(placement, args);
}

// "TWave history value? value? colour": the levels are optional.
inline KEditorControl* createWave(const KControlPlacement& placement, const KControlArgs& args)
{
    return new ArgsControl(placement, args);
}

inline const KControlType* fixtureControlTypes()
{
    static const KControlType kTypes[] = {
        {"TBox", "colour int int", &BoxControl::create},
        {"TBar", "param colour", &BarControl::create},
        {"TAll", ArgsControl::kArguments, &ArgsControl::create},
        {"TDot", "param colour number colour", &createDot},
        {"TRange", "int int image", &createRange},
        {"TWave", "history value? value? colour", &createWave},
        {nullptr, nullptr, nullptr},
    };
    return kTypes;
}

// A builder of the fixture control types, in front of `after` (the control
// tests pass the framework's types; the skin's own tests need none).
class FixtureBuilder : public KEditorSkinBuilder
{
public:
    explicit FixtureBuilder(KEffect* effect, const KControlType* after = nullptr)
        : KEditorSkinBuilder(effect, after)
    {
    }

    KEditorControl* createControl(const KControlPlacement& placement,
                                  XP::TokenReader& tokens) override
    {
        const int keyword = tokens.mCursor;
        if (KEditorControl* control =
                createControlFromTypes(fixtureControlTypes(), placement, tokens))
            return control;
        tokens.mCursor = keyword;
        return KEditorSkinBuilder::createControl(placement, tokens);
    }
};

// ---- Fixture images ----------------------------------------------------

// "EdBg.png": two 40 x 30 frames side by side. Every pixel differs from its
// neighbours, so a misplaced background part shows.
constexpr int kBgWidth = 40;
constexpr int kBgHeight = 30;

inline Rgba backgroundPixel(int frame, int x, int y)
{
    return Rgba{uint8_t(x * 6), uint8_t(y * 8), uint8_t(frame == 0 ? 60 : 180), 255};
}

inline void registerFixtureImages()
{
    static bool done = false;
    if (done) return;
    done = true;
    DrawingTest::registerResource(
        "EdBg.png", DrawingTest::makePng(2 * kBgWidth, kBgHeight,
                                         [](int x, int y) {
                                             return backgroundPixel(x / kBgWidth, x % kBgWidth, y);
                                         }));
}

// ---- Building and driving ----------------------------------------------

inline KEditorSkin* buildSkin(KEditorSkinBuilder& builder, const std::string& text)
{
    XP::MemoryReader reader(text.data(), text.size());
    return builder.buildSkin(reader);
}

inline std::unique_ptr<KEditorSkin> buildSkin(KEffect& effect, const std::string& text,
                                              const KControlType* after = nullptr)
{
    FixtureBuilder builder(&effect, after);
    return std::unique_ptr<KEditorSkin>(buildSkin(builder, text));
}

// The fixture skins start with this: the background image, two colours, a
// 40 x 30 editor with two pages, one background frame per page.
inline std::string fixtureHeader()
{
    return "AddResource bg PngResource EdBg.png 40 30 2\n"
           "AddResource red RGBColour 255 0 0\n"
           "AddResource green RGBColour 0 255 0\n"
           "Init 40 30 2\n"
           "BackgroundMap bg\n";
}

// An editor built from a skin text and opened headless; frame() runs the
// idle the host would send and pixel() reads the offscreen image.
class HeadlessEditor
{
public:
    HeadlessEditor(TestEffect& effect, const std::string& text)
    {
        registerFixtureImages();
        FixtureBuilder builder(&effect);
        XP::MemoryReader reader(text.data(), text.size());
        mEditor.reset(builder.buildEditor(reader));
    }

    bool valid() const { return mEditor != nullptr; }
    KEditor& editor() { return *mEditor; }
    KEditorSkin& skin() { return *mEditor->getSkin(); }
    KEditorWindow& window() { return *mEditor->getWindow(); }

    template <typename T = KEditorControl> T& control(int i)
    {
        return *static_cast<T*>(skin().getControls().get(i));
    }

    bool open() { return mEditor->openHeadless(); }
    void frame() { mEditor->idle(); }

    Rgba pixel(int x, int y) const
    {
        uint8_t bytes[4] = {};
        mEditor->getWindow()->getImage()->getPixel(x, y, bytes);
        return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // Pixels of (x, y, w, h) that are not the background of `frame`.
    int countNotBackground(int frame, int x, int y, int w, int h) const
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += pixel(i, j) == backgroundPixel(frame, i, j) ? 0 : 1;
        return n;
    }

    // Pixels of (x, y, w, h) that are not `colour`.
    int countNot(Rgba colour, int x, int y, int w, int h) const
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += pixel(i, j) == colour ? 0 : 1;
        return n;
    }

private:
    std::unique_ptr<KEditor> mEditor;
};

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

} // namespace EditorTest
