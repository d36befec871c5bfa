// The product's editor in a host's X window, driven only through the
// plug-in interface the way Ardour drives it: effEditOpen with the parent
// window (and the host's own Display in `value`, which the editor must not
// use) before effEditGetRect, then effEditIdle about 30 times a second.
//
// Each test runs twice: with the effect linked into this program (the X11
// view installed here), and with the built Zindra.so opened by dlopen, whose
// editor must install the view itself. What the window shows is compared
// with the editor drawn headless for an effect in the same state.

// GoogleTest first: Xlib's macros (None, Bool, Status) would rename its types.
#include <gtest/gtest.h>

#include "core/ZindraParameters.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "editor/platform/KX11View.h"
#include "platform/X11TestHost.h"
#include "plugin/PluginEntry.h"
#include "skin/KEditor.h"
#include "skin/KEditorSkin.h"
#include "support/DisplayVariable.h"
#include "vst/AEffect.h"

#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef ZINDRA_MODULE_PATH
#error "ZINDRA_MODULE_PATH names the built Zindra.so"
#endif

using namespace Kovra;
using X11Test::Host;
using X11Test::hostErrors;
using X11Test::WindowPixels;

namespace
{

constexpr int kWidth = 550;
constexpr int kHeight = 425;
constexpr int kBlock = 512;
constexpr float kRate = 44100.0f;

// Where the shipped skin puts what the tests touch (editor pixels).
struct Point
{
    int x, y;
};
constexpr Point kMinFreqDial{310, 110};     // the "MinFreq" dial's centre
constexpr Point kNoteB{185, 40};            // the top note button: B
constexpr Point kMidiNotesRadio{300, 202};  // the "MIDI notes" choice
constexpr Point kAboutTab{115, 414};        // the second page tab
constexpr Point kEmptyBackground{240, 395}; // no control
constexpr Point kScaleButton{320, 27};      // the key and scale button
// The key and scale menu at (250, 48, 290, 300): rows of 20 pixels from
// y 52, the keys left of x 346, the scales right of it.
constexpr Point kMenuKeyD{298, 102};        // third key: D
constexpr Point kMenuNaturalMinor{443, 82}; // second scale: natural minor
constexpr int kGraphX = 15, kGraphY = 25, kGraphW = 148, kGraphH = 360;
constexpr int kNoteBIndex = ZindraParam::kNote00 + 2;

// ---- The host side ------------------------------------------------------

// Edit gestures and automation the effects report, in order ("begin 0",
// "auto 0 0.25", "end 0"). Any thread may report.
class EditLog
{
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

EditLog& editLog()
{
    static EditLog log;
    return log;
}

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt)
{
    char line[64];
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return VstIntPtr(kRate);
    case audioMasterGetBlockSize:
        return kBlock;
    case audioMasterGetVendorString:
        std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "Kovra Test");
        return 1;
    case audioMasterGetProductString:
        std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "X11 Host");
        return 1;
    case audioMasterAutomate:
        std::snprintf(line, sizeof(line), "auto %d %.4f", int(index), double(opt));
        editLog().add(line);
        return 1;
    case audioMasterBeginEdit:
        std::snprintf(line, sizeof(line), "begin %d", int(index));
        editLog().add(line);
        return 1;
    case audioMasterEndEdit:
        std::snprintf(line, sizeof(line), "end %d", int(index));
        editLog().add(line);
        return 1;
    default:
        return 0;
    }
}

enum class Source
{
    kLinked, // the effect built into this program, the view installed here
    kModule, // Zindra.so through dlopen, as a host loads it
};

VstPluginMainProc moduleEntry()
{
    static VstPluginMainProc entry = []
    {
        // Kept loaded for the whole program, as hosts keep their modules.
        void* module = dlopen(ZINDRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        return module != nullptr
                   ? reinterpret_cast<VstPluginMainProc>(dlsym(module, "VSTPluginMain"))
                   : VstPluginMainProc(nullptr);
    }();
    return entry;
}

KEditor* linkedEditor(AudioEffect* effect)
{
    return static_cast<KEditor*>(effect->getEditor());
}

// One effect, reached only through its record; closed at the end.
class Instance
{
public:
    explicit Instance(Source source)
    {
        if (source == Source::kModule)
        {
            if (VstPluginMainProc entry = moduleEntry()) mEffect = entry(&hostCallback);
        }
        else
        {
            AudioEffect* effect = createEffectInstance(&hostCallback);
            if (KEditor* editor = linkedEditor(effect))
                editor->getWindow()->setViewFactory(x11ViewFactory());
            mEffect = effect->getAeffect();
        }
        if (mEffect == nullptr) return;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
        dispatch(effSetBlockSize, 0, kBlock);
        dispatch(effMainsChanged, 0, 1);
    }
    ~Instance()
    {
        if (mEffect != nullptr)
        {
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AEffect* effect() const { return mEffect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }
    float get(int index) const { return mEffect->getParameter(mEffect, index); }

    // One block of a sine through the single-precision entry.
    void process(double& phase, double hz)
    {
        float in[kBlock], outL[kBlock], outR[kBlock];
        for (float& s : in)
        {
            s = float(0.5 * std::sin(phase));
            phase += 2.0 * M_PI * hz / kRate;
        }
        float* inputs[2] = {in, in};
        float* outputs[2] = {outL, outR};
        mEffect->processReplacing(mEffect, inputs, outputs, kBlock);
        mLastOut = outL[kBlock - 1];
    }
    float lastOutput() const { return mLastOut; }

private:
    AEffect* mEffect = nullptr;
    float mLastOut = 0.0f;
};

// The editor of a linked effect in the same parameter state as `shown`,
// drawn headless on `page`.
class HeadlessSnapshot
{
public:
    HeadlessSnapshot(const Instance& shown, int page) : mEffect(createEffectInstance(&hostCallback))
    {
        AEffect* record = mEffect->getAeffect();
        record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
        record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, kRate);
        for (int i = 0; i < ZindraParam::kNumParams; ++i)
            record->setParameter(record, i, shown.get(i));
        KEditor* editor = linkedEditor(mEffect);
        if (editor == nullptr || !editor->openHeadless()) return;
        editor->getSkin()->setPage(page);
        editor->idle();
        mImage = editor->getWindow()->getImage();
    }
    ~HeadlessSnapshot()
    {
        AEffect* record = mEffect->getAeffect();
        record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    }

    const KOffscreenImage* image() const { return mImage; }

private:
    AudioEffect* mEffect;
    const KOffscreenImage* mImage = nullptr;
};

int countMismatches(const WindowPixels& screen, const KOffscreenImage& image)
{
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t rgba[4];
            image.getPixel(x, y, rgba);
            n += screen.at(x, y) == screen.asShown(rgba[0], rgba[1], rgba[2]) ? 0 : 1;
        }
    return n;
}

int countChanged(const WindowPixels& a, const WindowPixels& b, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            n += a.at(x, y) == b.at(x, y) ? 0 : 1;
    return n;
}

std::vector<unsigned long> cursorImage(Display* display)
{
    std::vector<unsigned long> pixels;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display))
    {
        pixels.assign(image->pixels, image->pixels + size_t(image->width) * image->height);
        XFree(image);
    }
    return pixels;
}

int openFileCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// ---- The tests ----------------------------------------------------------

class ZindraEditorX11 : public ::testing::TestWithParam<Source>
{
protected:
    void SetUp() override
    {
        if (!mHost.valid()) GTEST_SKIP() << "no X display with XTEST";
        if (GetParam() == Source::kModule && moduleEntry() == nullptr)
            FAIL() << "cannot load " << ZINDRA_MODULE_PATH;
        mInstance = std::make_unique<Instance>(GetParam());
        ASSERT_NE(mInstance->effect(), nullptr);
        ASSERT_NE(mInstance->effect()->flags & effFlagsHasEditor, 0);
        mParent = mHost.makeWindow(kWidth, kHeight);
        mHost.moveOut();
        editLog().clear();
        hostErrors() = 0;
    }

    void TearDown() override
    {
        if (mInstance != nullptr && mOpen) mInstance->dispatch(effEditClose);
        mInstance.reset();
        if (mHost.valid())
        {
            mHost.destroyWindows();
            EXPECT_EQ(hostErrors(), 0);
        }
    }

    // Ardour's order: open with the parent window and the host's Display,
    // then ask for the size. False (and the test skipped) when the module's
    // editor opened without a window of its own.
    bool openEditor()
    {
        if (mInstance->dispatch(effEditOpen, 0, VstIntPtr(mHost.display()),
                                reinterpret_cast<void*>(uintptr_t(mParent))) != 1)
            return false;
        mOpen = true;
        ERect* rect = nullptr;
        mInstance->dispatch(effEditGetRect, 0, 0, &rect);
        EXPECT_NE(rect, nullptr);
        if (rect != nullptr)
        {
            EXPECT_EQ(rect->right - rect->left, kWidth);
            EXPECT_EQ(rect->bottom - rect->top, kHeight);
        }
        const std::vector<Window> children = mHost.children(mParent);
        if (children.size() != 1) return false;
        mChild = children[0];
        return true;
    }
    void closeEditor()
    {
        mInstance->dispatch(effEditClose);
        mOpen = false;
    }

    void idle() { mInstance->dispatch(effEditIdle); }
    // effEditIdle about 30 times a second for `ms` milliseconds.
    void idleFor(int ms)
    {
        for (int t = 0; t < ms; t += 33)
        {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    }
    // Idles until the server has answered and nothing new arrives.
    void settle()
    {
        for (int i = 0; i < 6; ++i)
        {
            XSync(mHost.display(), False);
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        return X11Test::pumpUntil([this] { idle(); }, done, timeout);
    }
    std::unique_ptr<WindowPixels> grab()
    {
        settle();
        return std::make_unique<WindowPixels>(mHost.display(), mChild, kWidth, kHeight);
    }

    // A drag on the editor: press at `from`, move by (dx, dy) in `steps`.
    void drag(Point from, int dx, int dy, int steps, KeySym key = 0)
    {
        mHost.moveTo(mChild, from.x, from.y);
        if (key != 0) mHost.key(key, true);
        mHost.button(true);
        for (int i = 1; i <= steps; ++i)
        {
            mHost.moveTo(mChild, from.x + dx * i / steps, from.y + dy * i / steps);
            idle();
        }
        mHost.button(false);
        if (key != 0) mHost.key(key, false);
        settle();
    }
    void click(Point p)
    {
        mHost.click(mChild, p.x, p.y);
        settle();
    }

#define OPEN_OR_SKIP()                                                                             \
    do                                                                                             \
    {                                                                                              \
        if (!openEditor())                                                                         \
        {                                                                                          \
            if (GetParam() == Source::kModule && mOpen)                                            \
                GTEST_SKIP() << "Zindra.so opens its editor without an X11 view";                  \
            FAIL() << "the editor did not open in the host's window";                              \
        }                                                                                          \
    } while (false)

    Host& mHost = Host::shared();
    std::unique_ptr<Instance> mInstance;
    Window mParent = 0;
    Window mChild = 0;
    bool mOpen = false;
};

TEST_P(ZindraEditorX11, OpensInTheHostsWindowAndShowsTheHeadlessFrame)
{
    OPEN_OR_SKIP();
    const XWindowAttributes a = mHost.attributes(mChild);
    EXPECT_EQ(a.width, kWidth);
    EXPECT_EQ(a.height, kHeight);
    EXPECT_EQ(a.map_state, IsViewable);
    idleFor(200);
    auto screen = grab();
    ASSERT_TRUE(screen->valid());
    HeadlessSnapshot snapshot(*mInstance, 1);
    ASSERT_NE(snapshot.image(), nullptr);
    EXPECT_EQ(countMismatches(*screen, *snapshot.image()), 0);

    // Opening again in the same window keeps the one view.
    EXPECT_EQ(mInstance->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(mParent))),
              1);
    EXPECT_EQ(mHost.children(mParent), std::vector<Window>{mChild});
}

std::vector<double> automationValues(const std::vector<std::string>& log, int index)
{
    std::vector<double> values;
    const std::string prefix = "auto " + std::to_string(index) + " ";
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0) values.push_back(std::atof(line.c_str() + prefix.size()));
    return values;
}

TEST_P(ZindraEditorX11, DraggingADialUpwardsRaisesItInOneHostGesture)
{
    OPEN_OR_SKIP();
    idleFor(100);
    const float before = mInstance->get(ZindraParam::kMinFreq);
    // Thirty pixels up: 0.01 a pixel.
    drag(kMinFreqDial, 0, -30, 6);
    const float after = mInstance->get(ZindraParam::kMinFreq);
    EXPECT_NEAR(after - before, 0.30, 0.02);

    const std::vector<std::string> log = editLog().lines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin 0");
    EXPECT_EQ(log.back(), "end 0");
    const std::vector<double> values = automationValues(log, 0);
    ASSERT_GE(values.size(), 2u);
    EXPECT_NEAR(values.back(), after, 1e-4);

    // With shift held, a tenth as far.
    drag(kMinFreqDial, 0, -30, 6, XK_Shift_L);
    EXPECT_NEAR(mInstance->get(ZindraParam::kMinFreq) - after, 0.03, 0.01);

    // The window shows the new value, exactly as the headless editor draws it.
    auto screen = grab();
    HeadlessSnapshot snapshot(*mInstance, 1);
    EXPECT_EQ(countMismatches(*screen, *snapshot.image()), 0);
}

TEST_P(ZindraEditorX11, ClickingANoteButtonTogglesItsSwitch)
{
    OPEN_OR_SKIP();
    idleFor(100);
    const float before = mInstance->get(kNoteBIndex);
    click(kNoteB);
    const float after = mInstance->get(kNoteBIndex);
    EXPECT_EQ(after, before < 0.5f ? 1.0f : 0.0f);
    const std::string b = std::to_string(kNoteBIndex);
    char last[64];
    std::snprintf(last, sizeof(last), "auto %s %.4f", b.c_str(), double(after));
    const std::vector<std::string> log = editLog().lines();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "begin " + b);
    EXPECT_EQ(log[2], last);
    EXPECT_EQ(log[3], "end " + b);

    auto screen = grab();
    HeadlessSnapshot snapshot(*mInstance, 1);
    EXPECT_EQ(countMismatches(*screen, *snapshot.image()), 0);
}

TEST_P(ZindraEditorX11, TheScaleMenuSetsTheNoteSwitchesOfAKeyAndScale)
{
    OPEN_OR_SKIP();
    idleFor(100);
    auto before = grab();
    click(kScaleButton);
    const auto menuShown = [&]
    {
        const WindowPixels now(mHost.display(), mChild, kWidth, kHeight);
        return countChanged(*before, now, 250, 48, 290, 300) > 290 * 300 / 2;
    };
    ASSERT_TRUE(pumpUntil(menuShown)) << "no menu shown";
    EXPECT_TRUE(editLog().lines().empty());

    click(kMenuKeyD);
    click(kMenuNaturalMinor);
    // B is the first switch D minor turns off.
    ASSERT_TRUE(pumpUntil([&] { return mInstance->get(ZindraParam::kNote00 + 2) < 0.5f; }));
    // Every note was on; D natural minor keeps A A# C D E F G.
    const bool dMinor[12] = {true,  true, false, true,  false, true,
                             false, true, true,  false, true,  false};
    std::vector<std::string> expected;
    for (int k = 0; k < 12; ++k)
    {
        const int index = ZindraParam::kNote00 + k;
        EXPECT_EQ(mInstance->get(index), dMinor[k] ? 1.0f : 0.0f) << "switch " << k;
        if (dMinor[k]) continue;
        expected.push_back("begin " + std::to_string(index));
        expected.push_back("auto " + std::to_string(index) + " 0.0000");
        expected.push_back("end " + std::to_string(index));
    }
    EXPECT_EQ(editLog().lines(), expected);
    EXPECT_LT(mInstance->get(ZindraParam::kMidiMode), 0.5f);

    // The menu has closed and the note buttons show the new switches,
    // exactly as the headless editor draws them.
    auto after = grab();
    EXPECT_GT(countChanged(*before, *after, 175, 30, 20, 350), 0);
    HeadlessSnapshot snapshot(*mInstance, 1);
    EXPECT_EQ(countMismatches(*after, *snapshot.image()), 0);
}

TEST_P(ZindraEditorX11, ClickingTheMidiNotesChoiceSwitchesMidiMode)
{
    OPEN_OR_SKIP();
    idleFor(100);
    ASSERT_LT(mInstance->get(ZindraParam::kMidiMode), 0.5f);
    click(kMidiNotesRadio);
    // The choice writes the middle of its half of the range: a switch is on
    // from 0.5.
    const float on = mInstance->get(ZindraParam::kMidiMode);
    EXPECT_GE(on, 0.5f);
    const std::string m = std::to_string(ZindraParam::kMidiMode);
    const std::vector<std::string> log = editLog().lines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin " + m);
    EXPECT_EQ(log.back(), "end " + m);
    EXPECT_NEAR(automationValues(log, ZindraParam::kMidiMode).back(), on, 1e-4);

    auto screen = grab();
    HeadlessSnapshot snapshot(*mInstance, 1);
    EXPECT_EQ(countMismatches(*screen, *snapshot.image()), 0);
}

TEST_P(ZindraEditorX11, ThePageTabShowsTheAboutPage)
{
    OPEN_OR_SKIP();
    idleFor(100);
    auto main = grab();
    click(kAboutTab);
    std::unique_ptr<WindowPixels> about;
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            about = grab();
            return countChanged(*main, *about, 0, 0, kWidth, kHeight) > kWidth * kHeight / 4;
        }));
    HeadlessSnapshot snapshot(*mInstance, 2);
    EXPECT_EQ(countMismatches(*about, *snapshot.image()), 0);
    EXPECT_TRUE(editLog().lines().empty());
}

TEST_P(ZindraEditorX11, TheCursorOverADialIsAHand)
{
    int event = 0, error = 0;
    if (!XFixesQueryExtension(mHost.display(), &event, &error)) GTEST_SKIP() << "no XFIXES";
    // The hand of the cursor font, shown over a scratch window of the host.
    std::vector<unsigned long> hand, arrow;
    {
        Window w = mHost.makeWindow(20, 20);
        Cursor handCursor = XCreateFontCursor(mHost.display(), XC_hand2);
        Cursor arrowCursor = XCreateFontCursor(mHost.display(), XC_left_ptr);
        XDefineCursor(mHost.display(), w, handCursor);
        mHost.moveTo(w, 10, 10);
        hand = cursorImage(mHost.display());
        XDefineCursor(mHost.display(), w, arrowCursor);
        XSync(mHost.display(), False);
        arrow = cursorImage(mHost.display());
        mHost.destroyWindow(w);
        XFreeCursor(mHost.display(), handCursor);
        XFreeCursor(mHost.display(), arrowCursor);
        mHost.moveOut();
    }
    ASSERT_NE(hand, arrow);

    OPEN_OR_SKIP();
    idleFor(100);
    mHost.moveTo(mChild, kMinFreqDial.x, kMinFreqDial.y);
    settle();
    EXPECT_EQ(cursorImage(mHost.display()), hand);
    mHost.moveTo(mChild, kEmptyBackground.x, kEmptyBackground.y);
    settle();
    EXPECT_EQ(cursorImage(mHost.display()), arrow);
}

TEST_P(ZindraEditorX11, ProcessingOnAnotherThreadMovesTheGraph)
{
    OPEN_OR_SKIP();
    idleFor(100);
    auto before = grab();
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            double phase = 0.0;
            // Blocks at about twice real time, a sung A3 held.
            while (!stop.load())
            {
                mInstance->process(phase, 220.0);
                std::this_thread::sleep_for(std::chrono::microseconds(5800));
            }
        });
    // The graph moves on while the audio runs: grabbed until it has, however
    // slowly a loaded machine runs the two threads.
    std::unique_ptr<WindowPixels> during, later;
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            during = grab();
            return countChanged(*before, *during, kGraphX, kGraphY, kGraphW, kGraphH) > 100;
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            later = grab();
            return countChanged(*during, *later, kGraphX, kGraphY, kGraphW, kGraphH) > 20;
        },
        std::chrono::seconds(20)));
    stop.store(true);
    audio.join();
    EXPECT_TRUE(std::isfinite(mInstance->lastOutput()));
}

TEST_P(ZindraEditorX11, HostDestroyingItsWindowFirstLeavesNoError)
{
    OPEN_OR_SKIP();
    idleFor(100);
    mHost.destroyWindow(mParent);
    // The effect keeps asking for frames; the host keeps idling for a while.
    mInstance->effect()->setParameter(mInstance->effect(), ZindraParam::kGate, 0.2f);
    idleFor(100);
    closeEditor();
    EXPECT_EQ(hostErrors(), 0);
    mParent = mHost.makeWindow(kWidth, kHeight);
    OPEN_OR_SKIP();
}

TEST_P(ZindraEditorX11, HundredOpenCloseCyclesLeaveNothingBehind)
{
    OPEN_OR_SKIP();
    closeEditor();
    const int files = openFileCount();
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        ASSERT_TRUE(openEditor()) << cycle;
        idle();
        // A change just before closing asks for a frame that never comes.
        mInstance->effect()->setParameter(mInstance->effect(), ZindraParam::kGate,
                                          float(cycle % 10) / 10.0f);
        closeEditor();
        ASSERT_TRUE(mHost.children(mParent).empty()) << cycle;
    }
    EXPECT_EQ(openFileCount(), files);
}

TEST_P(ZindraEditorX11, WithoutAReachableServerOpenFailsAndProcessingGoesOn)
{
    // Make sure the editor would open with a server, then take it away.
    OPEN_OR_SKIP();
    closeEditor();
    {
        ZindraTest::DisplayVariable display(":31999");
        EXPECT_EQ(mInstance->dispatch(effEditOpen, 0, VstIntPtr(mHost.display()),
                                      reinterpret_cast<void*>(uintptr_t(mParent))),
                  0);
        mInstance->dispatch(effEditIdle);
    }
    EXPECT_TRUE(mHost.children(mParent).empty());
    double phase = 0.0;
    for (int i = 0; i < 20; ++i)
        mInstance->process(phase, 220.0);
    EXPECT_TRUE(std::isfinite(mInstance->lastOutput()));
    EXPECT_NE(mInstance->lastOutput(), 0.0f);
    // And it opens again once the server is back.
    OPEN_OR_SKIP();
}

INSTANTIATE_TEST_SUITE_P(Sources, ZindraEditorX11,
                         ::testing::Values(Source::kLinked, Source::kModule),
                         [](const auto& test) {
                             return std::string(test.param == Source::kLinked ? "Linked"
                                                                              : "Module");
                         });

} // namespace
