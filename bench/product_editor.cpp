// Frame times of the product's editor, headless, on the shipped skin built
// by the product's skin builder for a Zindra effect, with the pitch graph
// full of a sung phrase (corrected in C major).
//
//   GraphColumnFrame   the pass after one new graph column: the graph
//                      repaints over its restored background, every other
//                      control finds nothing to do. The audio that makes the
//                      column is processed outside the timing.
//   FullRepaintPage1   a full repaint of the main page: background image,
//                      the graph and every control.
//   GraphColumnFrameMenuOpen  the graph's frame with the key and scale menu
//                      open beside it (the menu only checks its marks).
//   MenuPointerMove    the pass after the pointer moved to another entry of
//                      the open menu: the menu repaints whole.
//   FullEditorGraphColumnFrame  the LV2 and CLAP editor's pass after one
//                      new column of the audio engine's graph (a Precise
//                      engine running the phrase outside the timing).
//
// Goals: a graph frame under 1 ms (both editors), a full repaint under 5 ms.
// The editors' opening times are in startup_bench.

#include "editor/KEditorWindow.h"
#include "editorhost/ZindraEditorHost.h"
#include "engine/VoiceSignal.h"
#include "plugin/Zindra.h"
#include "plugin/ZindraSkinBuilder.h"
#include "plugin/controls/ZindraGraph.h"
#include "skin/KEditor.h"
#include "skin/KEditorSkin.h"
#include "support/QuietHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Kovra;

namespace
{

constexpr double kRate = 44100.0;

// An open editor whose graph holds six seconds of the sung phrase.
class ProductEditor
{
public:
    ProductEditor()
        : mEffect(&ZindraTest::quietHost<>), mVoice(ZindraTest::VoiceSignal::render(kRate))
    {
        mEffect.setProgram(1); // "Subtle C Major"
        ZindraSkinBuilder builder(&mEffect);
        mEditor = builder.buildEditor("ZindraSkin.txt");
        mEffect.setEditor(mEditor);
        if (mEditor == nullptr || !mEditor->openHeadless()) return;
        mWindow = mEditor->getWindow();
        const size_t sixSeconds = size_t(kRate * 6.0);
        while (mAt < sixSeconds)
            processSamples(4096);
        mWindow->drawFrame();
    }

    bool valid() const { return mWindow != nullptr; }
    KEditorWindow& window() { return *mWindow; }
    KEditorSkin& skin() { return *mEditor->getSkin(); }
    const PitchHistory& history() const { return mEffect.engine().pitchHistory(); }
    // Opens the key and scale menu as its button does, and draws it.
    bool openScaleMenu()
    {
        mEffect.executeCommand(Zindra::kSelectScaleCommand, false, false);
        mWindow->drawFrame();
        return skin().getOpenOverlay() != nullptr;
    }

    // The phrase, looped, in blocks of up to 512 samples.
    void processSamples(size_t count)
    {
        double* inputs[2] = {mIn, mIn};
        double* outputs[2] = {mOutLeft, mOutRight};
        while (count > 0)
        {
            const size_t n = std::min<size_t>(count, kBlock);
            for (size_t i = 0; i < n; ++i)
                mIn[i] = mVoice[(mAt + i) % mVoice.size()];
            mEffect.processDoubleReplacing(inputs, outputs, VstInt32(n));
            mAt += n;
            count -= n;
        }
    }

    // Processes until the history has completed one more column.
    void nextColumn()
    {
        const int32_t columns = history().columnCount();
        while (history().columnCount() == columns)
            processSamples(size_t(history().samplesPerColumn()));
    }

private:
    static constexpr size_t kBlock = 512;

    Zindra mEffect;
    std::vector<double> mVoice;
    KEditor* mEditor = nullptr; // owned by the effect
    KEditorWindow* mWindow = nullptr;
    size_t mAt = 0;
    double mIn[kBlock] = {};
    double mOutLeft[kBlock] = {};
    double mOutRight[kBlock] = {};
};

void GraphColumnFrame(benchmark::State& state)
{
    ProductEditor editor;
    if (!editor.valid())
    {
        state.SkipWithError("the product editor did not open");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        editor.nextColumn();
        state.ResumeTiming();
        editor.window().drawFrame();
    }
}
BENCHMARK(GraphColumnFrame)->Unit(benchmark::kMicrosecond);

void FullRepaintPage1(benchmark::State& state)
{
    ProductEditor editor;
    if (!editor.valid())
    {
        state.SkipWithError("the product editor did not open");
        return;
    }
    for (auto _ : state)
    {
        editor.skin().invalidateAll();
        editor.window().drawFrame();
    }
}
BENCHMARK(FullRepaintPage1)->Unit(benchmark::kMicrosecond);

void GraphColumnFrameMenuOpen(benchmark::State& state)
{
    ProductEditor editor;
    if (!editor.valid() || !editor.openScaleMenu())
    {
        state.SkipWithError("the product editor or its menu did not open");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        editor.nextColumn();
        state.ResumeTiming();
        editor.window().drawFrame();
    }
}
BENCHMARK(GraphColumnFrameMenuOpen)->Unit(benchmark::kMicrosecond);

void MenuPointerMove(benchmark::State& state)
{
    ProductEditor editor;
    if (!editor.valid() || !editor.openScaleMenu())
    {
        state.SkipWithError("the product editor or its menu did not open");
        return;
    }
    int row = 0;
    for (auto _ : state)
    {
        // Down the scale column, one entry a frame.
        editor.window().mouseMove(440, 62 + 20 * row, false, false);
        row = (row + 1) % 14;
        editor.window().drawFrame();
    }
}
BENCHMARK(MenuPointerMove)->Unit(benchmark::kMicrosecond);

void FullEditorGraphColumnFrame(benchmark::State& state)
{
    ZindraEditorHost::NoEdits sink;
    CorrectionEngine engine;
    engine.setSampleRate(kRate);
    EngineSettings settings;
    settings.detection = DetectionMode::Precise;
    engine.postSettings(settings);
    auto host = ZindraEditorHost::create(ZindraFormat::kClap, sink, &engine);
    if (host == nullptr || !host->openHeadless())
    {
        state.SkipWithError("the LV2 and CLAP editor did not open");
        return;
    }
    KEditorWindow& window = *host->editor().getWindow();
    const std::vector<double> voice = ZindraTest::VoiceSignal::render(kRate);
    std::vector<double> out(512);
    size_t at = 0;
    auto nextColumn = [&]
    {
        const PitchHistory& history = engine.pitchHistory();
        const int32_t columns = history.columnCount();
        while (history.columnCount() == columns)
        {
            const size_t n = std::min<size_t>(512, voice.size() - at);
            engine.process(voice.data() + at, out.data(), int(n));
            at = (at + n) % voice.size();
        }
    };
    for (int i = 0; i < PitchHistory::kCapacity; ++i)
        nextColumn();
    window.drawFrame();
    for (auto _ : state)
    {
        state.PauseTiming();
        nextColumn();
        state.ResumeTiming();
        window.drawFrame();
    }
}
BENCHMARK(FullEditorGraphColumnFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
