#pragma once
// Fixtures for the tests of the control families: a small effect with six
// parameters, two programs, one command and a published peak level, whose
// host records edit gestures and automation; a four-frame film strip; and an
// editor built from a skin text with the framework's own builder, opened
// headless and driven through the window's mouse operations.

#include "controls/KFrameworkControls.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "framework/KEffect.h"
#include "skin/EditorFixtures.h"
#include "skin/KEditor.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorSkin.h"
#include "skin/KEditorSkinBuilder.h"
#include "xp/ResourceReader.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ControlTest
{

using namespace Kovra;
using DrawingTest::Rgba;
using EditorTest::GestureHost;

class ControlEffect : public KEffect
{
public:
    enum Parameter
    {
        kAmount,  // linear 0 ... 100 %, default 50
        kSteps,   // linear 0 ... 4 in 4 steps
        kFreq,    // logarithmic 40 ... 2000 Hz, default 440
        kEnable,  // switch, default on
        kMode,    // linear 0 ... 1, for radio groups
        kTrigger, // switch, for buttons
        kNumParameters
    };
    static constexpr int kNumPrograms = 2;
    static constexpr int kResetCommand = 5;

    ControlEffect() : KEffect(&GestureHost::callback, kNumPrograms, kNumParameters, 2, 2)
    {
        auto* amount = new KRangeParam("Amount");
        amount->mMax = 100.0;
        amount->setUnit("%");
        amount->setDefaultValue(50.0);
        mParameters.add(amount);
        auto* steps = new KRangeParam("Steps");
        steps->mMax = 4.0;
        steps->mSteps = 4;
        mParameters.add(steps);
        auto* freq = new KLogRangeParam("Freq");
        freq->mMin = 40.0;
        freq->mMax = 2000.0;
        freq->setUnit("Hz");
        freq->setDefaultValue(440.0);
        mParameters.add(freq);
        auto* enable = new KSwitchParam("Enable");
        enable->setDefaultNormalised(1.0);
        mParameters.add(enable);
        mParameters.add(new KRangeParam("Mode"));
        mParameters.add(new KSwitchParam("Trigger"));
        mBank.initialise(kNumPrograms, &mParameters);
        mCommands.add(new KEffectCommand("Reset", kResetCommand));
        mFeatures.add(new KEffectFeature("Peak", &mPeak));
        getAeffect()->user = &mHost;
    }

    const char* getPlugVersion() override { return "2.8"; }
    void resetProcessing() override {}
    bool supportsChannels(int numInputs, int numOutputs) override
    {
        return numInputs >= 1 && numInputs <= 2 && numOutputs >= 1 && numOutputs <= 2;
    }
    // As a product does: every change asks an open editor for a frame.
    void applyParameters() override { updateEditor(); }
    void executeCommand(int commandId, bool shift, bool control) override
    {
        mCommandsRun.push_back(std::to_string(commandId) + (shift ? " s" : "") +
                               (control ? " c" : ""));
    }

    // The normalised value the host would read.
    double value(int index) { return getParameter(index); }
    void set(int index, double normalised) { setParameter(index, float(normalised)); }
    std::vector<std::string>& hostLog() { return mHost.mLog; }

    GestureHost mHost;
    double mPeak = 0.0;
    std::vector<std::string> mCommandsRun;
};

// "CtlStrip.png": four 10 x 10 frames side by side, frame k a solid colour.
inline Rgba stripColour(int frame)
{
    return Rgba{uint8_t(40 + 60 * frame), uint8_t(220 - 50 * frame), 90, 255};
}

// "CtlBg.png": the 200 x 100 page background, one dark grey.
constexpr Rgba kBack{20, 20, 20, 255};

inline void registerImages()
{
    static bool done = false;
    if (done) return;
    done = true;
    DrawingTest::registerResource(
        "CtlStrip.png",
        DrawingTest::makePng(40, 10, [](int x, int) { return stripColour(x / 10); }));
    DrawingTest::registerResource("CtlBg.png",
                                  DrawingTest::makePng(200, 100, [](int, int) { return kBack; }));
}

// The background with a translucent white (alpha 128) over it.
inline bool isHighlit(Rgba c)
{
    const int expected = kBack.r + (255 - kBack.r) * 128 / 255;
    return std::abs(c.r - expected) <= 2 && c.r == c.g && c.g == c.b;
}

// The resources every fixture skin may name, and a 200 x 100 editor of two
// pages over a dark grey background.
inline std::string skinHeader()
{
    return "AddResource white RGBColour 255 255 255\n"
           "AddResource red RGBColour 255 0 0\n"
           "AddResource green RGBColour 0 255 0\n"
           "AddResource blue RGBColour 0 0 255\n"
           "AddResource glow RGBAColour 255 255 255 128\n"
           "AddResource font DefFont 12 white Mono\n"
           "AddResource loud DefFont 12 red Mono\n"
           "AddResource strip PngResource CtlStrip.png 10 10 4\n"
           "AddResource strip2 PngResource CtlStrip.png 10 10 2\n"
           "AddResource strip3 PngResource CtlStrip.png 10 10 3\n"
           "AddResource strip1 PngResource CtlStrip.png 10 10 1\n"
           "InstallTTF Mono DejaVuSansMono.ttf\n"
           "AddResource bg PngResource CtlBg.png 200 100 1\n"
           "Init 200 100 2\n"
           "BackgroundMap bg\n";
}

// An editor of the fixture header and `controls`, installed in the effect
// (which owns and deletes it) and opened headless.
class ControlEditor
{
public:
    ControlEditor(ControlEffect& effect, const std::string& controls)
    {
        registerImages();
        KEditorSkinBuilder builder(&effect, frameworkControlTypes());
        const std::string text = skinHeader() + controls;
        XP::MemoryReader reader(text.data(), text.size());
        mEditor = builder.buildEditor(reader);
        if (mEditor != nullptr)
        {
            effect.setEditor(mEditor);
            mEditor->openHeadless();
            mEditor->getWindow()->drawFrame();
        }
    }

    bool valid() const { return mEditor != nullptr; }
    KEditorSkin& skin() { return *mEditor->getSkin(); }
    KEditorWindow& window() { return *mEditor->getWindow(); }
    int controlCount() { return skin().getControls().count(); }
    template <typename T = KEditorControl> T& control(int i)
    {
        return *dynamic_cast<T*>(skin().getControls().get(i));
    }

    // The idle the host sends: draws the frame that was asked for.
    void frame() { mEditor->idle(); }
    uint32_t frames() { return window().getFrameCount(); }

    void press(int x, int y, bool shift = false, bool control = false)
    {
        window().mouseDown(x, y, shift, control);
    }
    void move(int x, int y, bool shift = false) { window().mouseMove(x, y, shift, false); }
    void release(int x, int y, bool shift = false, bool control = false)
    {
        window().mouseUp(x, y, shift, control);
    }

    Rgba pixel(int x, int y)
    {
        uint8_t bytes[4] = {};
        window().getImage()->getPixel(x, y, bytes);
        return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    }

private:
    KEditor* mEditor = nullptr;
};

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

} // namespace ControlTest
