// Frame times of the editor, headless, on a fixture skin laid out like the
// product's: 550 x 425 pixels, a two-frame background, a graph panel, twelve
// dials with value texts, two radio markers, twelve note buttons and two
// page tabs. A full repaint draws the background and every control; an
// incremental pass after one parameter change repaints one dial and its
// value text over the restored background; an idle pass repaints nothing.

#include "editor/KCanvas.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "framework/KEffect.h"
#include "skin/KControlFactory.h"
#include "skin/KControlPlacement.h"
#include "skin/KEditor.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorSkin.h"
#include "skin/KEditorSkinBuilder.h"
#include "xp/EmbeddedResource.h"
#include "xp/ResourceReader.h"
#include "xp/TokenReader.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Kovra;

namespace
{

constexpr int kDials = 12;

// Reports the VST version and answers 0 to every other opcode.
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// An effect with twelve parameters and no audio work, there to give the controls values to show.
// The count passed to KEffect has to match the number of parameters the constructor adds.
class BenchEffect : public KEffect
{
public:
    BenchEffect() : KEffect(&quietHost, 1, kDials, 2, 2)
    {
        for (int i = 0; i < kDials; ++i)
        {
            char id[8];
            // The skin text refers to the parameters by these names, P0 to P11.
            std::snprintf(id, sizeof(id), "P%d", i);
            auto* p = new KRangeParam(id);
            p->mMax = 100.0;
            p->setDecimals(1);
            p->setUnit("Hz");
            mParameters.add(p);
        }
        // The bank is set up from the parameter list, so this comes after the list is filled.
        mBank.initialise(1, &mParameters);
    }
    void resetProcessing() override {}
    bool supportsChannels(int, int) override { return true; }
    void applyParameters() override {}
};

// "BDial param colour colour": a dial face with a dot at the value's angle.
class DialControl : public KEditorControl
{
public:
    DialControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mParam(a.param(0)), mFace(a.colour(1)), mDot(a.colour(2))
    {
    }
    // Besides the base class's own reasons, the dial asks for a repaint when its value differs
    // from the one last painted. This is how a parameter change reaches the screen without a call
    // to the control.
    bool needsDraw() override
    {
        return KEditorControl::needsDraw() || getParamSnapped(mParam) != mShown;
    }
    void paint(KCanvas& canvas) override
    {
        // Recording the value here ends the request; without it needsDraw() would stay true and
        // the dial would repaint in every pass.
        mShown = getParamSnapped(mParam);
        canvas.fillCircle(mFace, mW * 0.5, mH * 0.5, 15.0);
        // The dot sweeps 270 degrees. With y pointing down, value 0 gives 0.75 pi, the lower left;
        // 0.5 gives 1.5 pi, the top; 1 gives 2.25 pi, the lower right. Its centre lies 11 from the
        // middle and its radius is 2.5, so it reaches 13.5 and stays within the face of radius 15.
        const double angle = (0.75 + 1.5 * mShown) * 3.14159265358979;
        canvas.fillCircle(mDot, mW * 0.5 + 11.0 * std::cos(angle),
                          mH * 0.5 + 11.0 * std::sin(angle), 2.5);
    }

private:
    int mParam;
    const uint8_t* mFace;
    const uint8_t* mDot;
    // Lies outside the 0 ... 1 range of parameter values, so the first comparison finds a
    // difference.
    double mShown = -1.0;
};

// "BValue param font": the parameter's display text with unit.
class ValueControl : public KEditorControl
{
public:
    ValueControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mParam(a.param(0)), mFont(a.font(1))
    {
    }
    // The same test as the dial's, on the same parameter, so a change repaints the two together.
    bool needsDraw() override
    {
        return KEditorControl::needsDraw() || getParamSnapped(mParam) != mShown;
    }
    void paint(KCanvas& canvas) override
    {
        mShown = getParamSnapped(mParam);
        mEffect->getParameterText(mParam, mText, sizeof(mText), true);
        canvas.drawText(mText, 0, 0, mW, mH, mFont, kTextCentre);
    }

private:
    int mParam;
    const KFont* mFont;
    double mShown = -1.0;
    char mText[300] = {};
};

// "BBox colour": a filled rectangle with a frame.
class BoxControl : public KEditorControl
{
public:
    BoxControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mColour(a.colour(0))
    {
    }
    void paint(KCanvas& canvas) override
    {
        // The frame is a line along the top and one along the bottom, with a row left free between
        // each and the fill: at height 15 the fill covers rows 2 to 12. The value plays no part,
        // so a box repaints only when the base class asks for it.
        canvas.fillRect(2, 2, mW - 4, mH - 4, mColour);
        canvas.drawHLine(0, 0, mW, mColour);
        canvas.drawHLine(0, mH - 1, mW, mColour);
    }

private:
    const uint8_t* mColour;
};

// Gives each control class a plain function with one common signature, which the table below can
// point to. The caller receives a newly allocated control.
template <typename T>
KEditorControl* make(const KControlPlacement& placement, const KControlArgs& args)
{
    return new T(placement, args);
}

// Each row holds the skin keyword, the kinds of its arguments and the maker. The order of the
// kinds must agree with the indices the constructors read: BDial takes param(0), colour(1) and
// colour(2). The row of nulls ends the table.
const KControlType kBenchTypes[] = {
    {"BDial", "param colour colour", &make<DialControl>},
    {"BValue", "param font", &make<ValueControl>},
    {"BBox", "colour", &make<BoxControl>},
    {nullptr, nullptr, nullptr},
};

class BenchBuilder : public KEditorSkinBuilder
{
public:
    explicit BenchBuilder(KEffect* effect) : KEditorSkinBuilder(effect, kBenchTypes) {}
};

// Cairo hands over the PNG in pieces, so each call appends to the vector behind closure. Any
// status but success would stop the writing.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// "BenchBg.png": two 550 x 425 frames with a gradient and faint rows, so the
// image does not compress to nothing.
void registerBackground()
{
    // Both objects are static because the registered record points into the PNG bytes, which must
    // outlive every editor built from them. Non-empty bytes also mark the work as done, so later
    // fixtures return early.
    static std::vector<uint8_t> png;
    static XP::EmbeddedResource record;
    if (!png.empty()) return;
    KOffscreenImage image(1100, 425);
    cairo_t* cr = cairo_create(image.getSurface());
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 1100, 425);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0.85, 0.88, 0.9);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0.2, 0.25, 0.3);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.1);
    for (int y = 40; y < 425; y += 30)
    {
        cairo_rectangle(cr, 0, y, 1100, 1);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png_stream(image.getSurface(), &appendBytes, &png);
    // The address is taken after the last byte is written, since the vector may move while it
    // grows.
    record = {"BenchBg.png", int64_t(png.size()), png.data()};
    XP::registerEmbeddedResource(&record);
}

// Writes the skin as the text the builder reads. Names are defined before they are used: valfont
// needs val and Mono, BackgroundMap needs bg.
std::string benchSkin()
{
    std::string text = "InstallTTF Mono DejaVuSansMono.ttf\n"
                       "AddResource face RGBColour 230 235 240\n"
                       "AddResource dot RGBColour 40 40 50\n"
                       "AddResource panel RGBAColour 40 55 70 140\n"
                       "AddResource val RGBColour 220 240 255\n"
                       "AddResource valfont DefFont 12.4 val Mono\n"
                       "AddResource bg PngResource BenchBg.png 550 425 2\n"
                       "Init 550 425 2\n"
                       "BackgroundMap bg\n"
                       "AddControl 0 8 406 64 16 BBox panel\n"
                       "AddControl 0 83 406 64 16 BBox panel\n"
                       "AddControl 1 15 25 148 360 BBox panel\n";
    const int rows[3] = {90, 245, 350};
    char line[128];
    for (int i = 0; i < kDials; ++i)
    {
        // Four dials to a row, 65 pixels apart: dial 5 has column 1 and row 1, so it sits at 355,
        // 245. Its value text starts 10 to the left and is 60 wide against the dial's 40, which
        // centres it below.
        const int x = 290 + 65 * (i % 4);
        const int y = rows[i / 4];
        std::snprintf(line, sizeof(line), "AddControl 1 %d %d 40 40 BDial P%d face dot\n", x, y, i);
        text += line;
        std::snprintf(line, sizeof(line), "AddControl 1 %d %d 60 15 BValue P%d valfont\n", x - 10,
                      y + 45, i);
        text += line;
    }
    text += "AddControl 1 280 175 165 15 BBox panel\n"
            "AddControl 1 280 195 165 15 BBox panel\n";
    for (int i = 0; i < 12; ++i)
    {
        // The buttons run from y = 30 to y = 360 in steps of 30, leaving gaps of 10.
        std::snprintf(line, sizeof(line), "AddControl 1 175 %d 20 20 BBox dot\n", 30 + 30 * i);
        text += line;
    }
    return text;
}

// Builds the effect and its editor, opens it headless and draws the first frame, so that the timed
// loops start from a finished picture. If building or opening fails, window stays null, and the
// benchmarks check that. The background is registered first because the skin names it.
struct OpenEditor
{
    OpenEditor()
    {
        registerBackground();
        BenchBuilder builder(&effect);
        const std::string text = benchSkin();
        XP::MemoryReader reader(text.data(), text.size());
        editor.reset(builder.buildEditor(reader));
        if (editor == nullptr || !editor->openHeadless()) return;
        window = editor->getWindow();
        window->drawFrame();
    }

    // Declared before the editor so that it is destroyed after it; the controls read their values
    // from the effect.
    BenchEffect effect;
    std::unique_ptr<KEditor> editor;
    KEditorWindow* window = nullptr;
};

void BM_FullRepaint(benchmark::State& state)
{
    OpenEditor fixture;
    if (fixture.window == nullptr)
    {
        state.SkipWithError("the bench skin did not build");
        return;
    }
    for (auto _ : state)
    {
        fixture.editor->getSkin()->invalidateAll();
        fixture.window->drawFrame();
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_OneControlChanged(benchmark::State& state)
{
    OpenEditor fixture;
    if (fixture.window == nullptr)
    {
        state.SkipWithError("the bench skin did not build");
        return;
    }
    // The value climbs from 0 to 0.99 in steps of 0.01 and then returns to 0, so it differs from
    // one iteration to the next and the controls have something to repaint.
    int step = 0;
    for (auto _ : state)
    {
        // One dial and its value text repaint.
        fixture.effect.setParameter(5, float(step++ % 100) / 100.0f);
        fixture.window->drawFrame();
    }
}
BENCHMARK(BM_OneControlChanged)->Unit(benchmark::kMicrosecond);

void BM_NothingChanged(benchmark::State& state)
{
    OpenEditor fixture;
    if (fixture.window == nullptr)
    {
        state.SkipWithError("the bench skin did not build");
        return;
    }
    // With no value changed and nothing invalidated, what remains is the cost of finding out that
    // no control needs drawing.
    for (auto _ : state)
        fixture.window->drawFrame();
}
BENCHMARK(BM_NothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
