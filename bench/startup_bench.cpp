// Start-up and editor-opening times.
//
// - ModuleLoadToFirstBlock: from dlopen of the built Zindra.so to the first
//   processed block, in a fresh process each time (forked), so that the
//   module really loads: its initialisers register the embedded files, then
//   VSTPluginMain builds the effect and its editor, the host sets the rate and
//   block size, resumes and processes 512 frames. Counters split the time.
// - EditorOpenHeadless: opening an effect's editor without a window up to
//   its first drawn frame (drawing context, offscreen image, images decoded,
//   font loaded, full repaint).
// - EditorOpenX11: the same through effEditOpen in a top-level X window with
//   the X11 view, up to the first frame on screen; skipped without a display.
// - EditorImageDecode: decoding the embedded PNG files once, the part of an
//   opening that depends on the artwork.
// - FullEditorOpenHeadless, FullEditorOpenX11: the same two openings of the
//   LV2 and CLAP editor (the editor host over the CLAP controls, showing an
//   engine), its window in the X case an X11 child of a host window.
// The goal for opening either editor is under 20 ms.

#include "editor/KEditorWindow.h"
#include "editor/KPngDecoder.h"
#include "editorhost/ZindraEditorHost.h"
#include "engine/CorrectionEngine.h"
#include "plugin/Zindra.h"
#include "skin/KEditor.h"
#include "vst/VstRecords.h"
#include "xp/EmbeddedResource.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

// After the benchmark header: Xlib's macros would reach into it.
#include <X11/Xlib.h>

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

#ifndef ZINDRA_MODULE_PATH
#error "ZINDRA_MODULE_PATH names the built Zindra.so"
#endif

namespace
{

using namespace Kovra;
using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 512;
    default:
        return 0;
    }
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// What a host does before and for its first block.
void startAndProcess(AEffect* e)
{
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(e, effSetBlockSize, 0, 512);
    dispatch(e, effMainsChanged, 0, 1);
    std::vector<float> in(512, 0.1f), outLeft(512), outRight(512);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    e->processReplacing(e, inputs, outputs, 512);
}

// The three stages of a start, in seconds, measured in a child process.
struct StartTimes
{
    double mLoad = 0;   // dlopen and dlsym
    double mCreate = 0; // VSTPluginMain
    double mFirst = 0;  // set-up, resume and the first block
    bool mOk = false;
};

StartTimes startInFreshProcess()
{
    StartTimes times;
    int fds[2];
    if (pipe(fds) != 0) return times;
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        StartTimes t;
        const Clock::time_point t0 = Clock::now();
        void* module = dlopen(ZINDRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        auto entry = module != nullptr
                         ? reinterpret_cast<VstPluginMainProc>(dlsym(module, "VSTPluginMain"))
                         : nullptr;
        const Clock::time_point t1 = Clock::now();
        AEffect* e = entry != nullptr ? entry(&hostCallback) : nullptr;
        const Clock::time_point t2 = Clock::now();
        if (e != nullptr)
        {
            startAndProcess(e);
            const Clock::time_point t3 = Clock::now();
            t = {secondsBetween(t0, t1), secondsBetween(t1, t2), secondsBetween(t2, t3), true};
            dispatch(e, effClose);
        }
        const ssize_t written = write(fds[1], &t, sizeof(t));
        _exit(written == ssize_t(sizeof(t)) ? 0 : 1);
    }
    close(fds[1]);
    if (child > 0)
    {
        if (read(fds[0], &times, sizeof(times)) != ssize_t(sizeof(times))) times.mOk = false;
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return times;
}

void ModuleLoadToFirstBlock(benchmark::State& state)
{
    StartTimes sum;
    for (auto _ : state)
    {
        const StartTimes t = startInFreshProcess();
        if (!t.mOk)
        {
            state.SkipWithError("Zindra.so did not load and start in a child process");
            return;
        }
        state.SetIterationTime(t.mLoad + t.mCreate + t.mFirst);
        sum.mLoad += t.mLoad;
        sum.mCreate += t.mCreate;
        sum.mFirst += t.mFirst;
    }
    const double n = double(state.iterations());
    state.counters["dlopen_ms"] = sum.mLoad / n * 1e3;
    state.counters["create_ms"] = sum.mCreate / n * 1e3;
    state.counters["first_block_ms"] = sum.mFirst / n * 1e3;
}

// One started effect made in this process, closed at the end.
class Effect
{
public:
    Effect() : mEffect(VSTPluginMain(&hostCallback))
    {
        if (mEffect != nullptr) startAndProcess(mEffect);
    }
    ~Effect()
    {
        if (mEffect != nullptr) dispatch(mEffect, effClose);
    }
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    AEffect* get() const { return mEffect; }
    KEditor* editor() const
    {
        return mEffect != nullptr
                   ? dynamic_cast<KEditor*>(AudioEffect::fromAeffect(mEffect)->getEditor())
                   : nullptr;
    }

private:
    AEffect* mEffect;
};

void EditorOpenHeadless(benchmark::State& state)
{
    Effect effect;
    KEditor* editor = effect.editor();
    if (editor == nullptr)
    {
        state.SkipWithError("the effect has no editor");
        return;
    }
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        editor->openHeadless();
        dispatch(effect.get(), effEditIdle);
        const Clock::time_point t1 = Clock::now();
        state.SetIterationTime(secondsBetween(t0, t1));
        dispatch(effect.get(), effEditClose);
    }
}

void EditorOpenX11(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    {
        Effect effect;
        if (effect.editor() == nullptr)
        {
            state.SkipWithError("the effect has no editor");
        }
        else
        {
            bool withView = false;
            for (auto _ : state)
            {
                Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 550,
                                                    425, 0, 0, 0);
                XMapWindow(display, parent);
                XSync(display, False);
                const Clock::time_point t0 = Clock::now();
                const bool opened =
                    dispatch(effect.get(), effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 0;
                dispatch(effect.get(), effEditIdle);
                const Clock::time_point t1 = Clock::now();
                state.SetIterationTime(secondsBetween(t0, t1));
                withView = effect.editor()->getWindow()->hasView();
                dispatch(effect.get(), effEditClose);
                XDestroyWindow(display, parent);
                XSync(display, False);
                if (!opened)
                {
                    state.SkipWithError("effEditOpen refused the window");
                    break;
                }
            }
            state.counters["with_view"] = withView ? 1 : 0;
        }
    }
    XCloseDisplay(display);
}

void EditorImageDecode(benchmark::State& state)
{
    static const char* const kImages[] = {
        "Zindra.png",          "ZindraSelScale.png",  "Dial050.png",       "ValBg60x15.png",
        "TabBotMain55x20.png", "TabBotInfo55x20.png", "TabBotEQ55x20.png", "Donate80x30.png"};
    double pixels = 0;
    for (auto _ : state)
    {
        pixels = 0;
        for (const char* name : kImages)
        {
            int64_t size = 0;
            const uint8_t* data = XP::findEmbeddedResource(name, &size);
            int width = 0, height = 0;
            uint8_t* decoded = decodePng(data, int(size), &width, &height);
            pixels += double(width) * double(height);
            freeDecodedPng(decoded);
        }
    }
    state.counters["decoded_MiB"] = pixels * 4 / (1024.0 * 1024.0);
}

} // namespace

// The LV2 and CLAP editor over an engine at 44.1 kHz; its edits go nowhere.
class FullEditor
{
public:
    FullEditor()
    {
        mEngine.setSampleRate(44100.0);
        mHost = ZindraEditorHost::create(ZindraFormat::kClap, mSink, &mEngine);
    }
    ZindraEditorHost* host() const { return mHost.get(); }

private:
    ZindraEditorHost::NoEdits mSink;
    CorrectionEngine mEngine;
    std::unique_ptr<ZindraEditorHost> mHost;
};

void FullEditorOpenHeadless(benchmark::State& state)
{
    FullEditor editor;
    if (editor.host() == nullptr)
    {
        state.SkipWithError("the LV2 and CLAP editor was not built");
        return;
    }
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        editor.host()->openHeadless();
        editor.host()->idle();
        const Clock::time_point t1 = Clock::now();
        state.SetIterationTime(secondsBetween(t0, t1));
        editor.host()->close();
    }
}

void FullEditorOpenX11(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    {
        FullEditor editor;
        for (auto _ : state)
        {
            if (editor.host() == nullptr)
            {
                state.SkipWithError("the LV2 and CLAP editor was not built");
                break;
            }
            Window parent =
                XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                    editor.host()->width(), editor.host()->height(), 0, 0, 0);
            XMapWindow(display, parent);
            XSync(display, False);
            const Clock::time_point t0 = Clock::now();
            const bool opened = editor.host()->open(parent);
            editor.host()->idle();
            const Clock::time_point t1 = Clock::now();
            state.SetIterationTime(secondsBetween(t0, t1));
            editor.host()->close();
            XDestroyWindow(display, parent);
            XSync(display, False);
            if (!opened)
            {
                state.SkipWithError("the editor refused the window");
                break;
            }
        }
    }
    XCloseDisplay(display);
}

BENCHMARK(ModuleLoadToFirstBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(EditorOpenHeadless)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditorOpenX11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditorImageDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(FullEditorOpenHeadless)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FullEditorOpenX11)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
