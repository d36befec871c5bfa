// Resident memory of Zindra effects: what the process holds after each
// additional effect, with the editor closed, open headless (its drawing
// context, offscreen image, decoded images and font) or open in a top-level
// X window through effEditOpen, and whether repeated openings make it grow.
// scripts/measure-memory.sh runs it in each mode and prints the figures.
//
//   memory_probe [--instances N] [--editor none|headless|x11] [--cycles K]
//                [--rate HZ]
//
// The engine's histories grow with the sample rate (44.1 kHz by default).
//
// Resident memory (RSS) is read from /proc/self/statm; heap bytes in use
// (malloc's own count, which pages freed back or never touched do not blur)
// from mallinfo2. The effects are made in-process through VSTPluginMain, the
// way a host makes them from Zindra.so.

#include "editor/KEditorWindow.h"
#include "plugin/Zindra.h"
#include "skin/KEditor.h"
#include "vst/VstRecords.h"

#include <X11/Xlib.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

namespace
{

using namespace Kovra;

float gRate = 44100.0f;

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return VstIntPtr(gRate);
    case audioMasterGetBlockSize:
        return 512;
    default:
        return 0;
    }
}

struct Usage
{
    double mResidentKb = 0;
    double mHeapKb = 0;
};

Usage usageNow()
{
    Usage u;
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    u.mResidentKb = double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
    // Small blocks from the heap arenas plus the large ones malloc maps
    // on their own.
    const struct mallinfo2 info = mallinfo2();
    u.mHeapKb = double(info.uordblks + info.hblkhd) / 1024.0;
    return u;
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// An effect as a host starts it, with one block processed so that every
// buffer the audio path touches is resident.
AEffect* startEffect()
{
    AEffect* e = VSTPluginMain(&hostCallback);
    if (e == nullptr) return nullptr;
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, gRate);
    dispatch(e, effSetBlockSize, 0, 512);
    dispatch(e, effMainsChanged, 0, 1);
    std::vector<float> in(512, 0.1f), outLeft(512), outRight(512);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    e->processReplacing(e, inputs, outputs, 512);
    return e;
}

// The editor's ways of opening.
class EditorOpener
{
public:
    explicit EditorOpener(const std::string& mode) : mMode(mode)
    {
        if (mMode == "x11") mDisplay = XOpenDisplay(nullptr);
    }
    ~EditorOpener()
    {
        if (mDisplay != nullptr) XCloseDisplay(mDisplay);
    }
    EditorOpener(const EditorOpener&) = delete;
    EditorOpener& operator=(const EditorOpener&) = delete;

    bool usable() const { return mMode == "none" || mMode == "headless" || mDisplay != nullptr; }

    // Opens the effect's editor and draws its first frame; false when it has
    // none or it would not open.
    bool open(AEffect* e)
    {
        if (mMode == "none") return true;
        auto* editor = dynamic_cast<KEditor*>(AudioEffect::fromAeffect(e)->getEditor());
        if (editor == nullptr) return false;
        bool opened = false;
        if (mMode == "headless")
            opened = editor->openHeadless();
        else
        {
            ERect* rect = nullptr;
            dispatch(e, effEditGetRect, 0, 0, &rect);
            const int width = rect != nullptr ? rect->right - rect->left : 550;
            const int height = rect != nullptr ? rect->bottom - rect->top : 425;
            Window parent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0,
                                                unsigned(width), unsigned(height), 0, 0, 0);
            XMapWindow(mDisplay, parent);
            XSync(mDisplay, False);
            mWindows.push_back(parent);
            opened = dispatch(e, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 0;
        }
        if (!opened) return false;
        editor->getWindow()->requestRedraw();
        dispatch(e, effEditIdle);
        return true;
    }

    void close(AEffect* e)
    {
        if (mMode == "none") return;
        dispatch(e, effEditClose);
    }

    void destroyWindows()
    {
        for (Window w : mWindows)
            XDestroyWindow(mDisplay, w);
        mWindows.clear();
        if (mDisplay != nullptr) XSync(mDisplay, False);
    }

private:
    std::string mMode;
    Display* mDisplay = nullptr;
    std::vector<Window> mWindows;
};

} // namespace

int main(int argc, char** argv)
{
    int instances = 16;
    int cycles = 0;
    std::string mode = "none";
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--instances") == 0)
            instances = std::max(2, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--editor") == 0)
            mode = argv[i + 1];
        else if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::max(0, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rate") == 0)
            gRate = float(std::atof(argv[i + 1]));
    }
    EditorOpener editor(mode);
    if (!editor.usable())
    {
        std::printf("editor mode '%s' is not available (no X display?)\n", mode.c_str());
        return 2;
    }

    const Usage start = usageNow();
    std::vector<AEffect*> effects;
    std::vector<Usage> after;
    for (int i = 0; i < instances; ++i)
    {
        AEffect* e = startEffect();
        if (e == nullptr || !editor.open(e))
        {
            std::printf("effect %d could not be started with editor mode '%s'\n", i, mode.c_str());
            return 1;
        }
        effects.push_back(e);
        after.push_back(usageNow());
    }
    const Usage& first = after.front();
    const Usage& last = after.back();
    const double others = double(instances - 1);
    std::printf("editor %s, %d effects at %.0f Hz\n", mode.c_str(), instances, double(gRate));
    std::printf("  first effect:       %8.0f KiB resident, %8.0f KiB heap\n",
                first.mResidentKb - start.mResidentKb, first.mHeapKb - start.mHeapKb);
    std::printf("  each further one:   %8.0f KiB resident, %8.0f KiB heap\n",
                (last.mResidentKb - first.mResidentKb) / others,
                (last.mHeapKb - first.mHeapKb) / others);

    if (cycles > 0 && mode != "none")
    {
        // Opening and closing again and again must not make the process grow.
        for (AEffect* e : effects)
            editor.close(e);
        editor.destroyWindows();
        const Usage closed = usageNow();
        for (int c = 0; c < cycles; ++c)
            for (AEffect* e : effects)
            {
                editor.open(e);
                editor.close(e);
                editor.destroyWindows();
            }
        const Usage cycled = usageNow();
        std::printf("  after %d more openings of each: %+8.0f KiB resident, %+8.0f KiB heap\n",
                    cycles, cycled.mResidentKb - closed.mResidentKb,
                    cycled.mHeapKb - closed.mHeapKb);
    }
    for (AEffect* e : effects)
        dispatch(e, effClose);
    editor.destroyWindows();
    return 0;
}
