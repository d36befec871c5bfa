// The X11 view inside a host's window, with fixture controls: where the
// child window goes and how long it lives, what reaches the screen, what
// the pointer does, and the ways a host can fail it.

// GoogleTest first: Xlib's macros (None, Bool, Status) would rename its types.
#include <gtest/gtest.h>

#include "editor/platform/KX11View.h"
#include "platform/X11TestHost.h"
#include "skin/EditorFixtures.h"
#include "support/DisplayVariable.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace EditorTest;
using X11Test::Host;
using X11Test::hostErrors;
using X11Test::Pixel;
using X11Test::WindowPixels;

namespace
{

constexpr int kWidth = 550;
constexpr int kHeight = 425;

// Two 550 x 425 frames side by side; neighbouring pixels differ, so any
// shift between the offscreen image and the window shows.
Rgba platformBackground(int frame, int x, int y)
{
    return Rgba{uint8_t(x * 7), uint8_t(y * 5), uint8_t(frame == 0 ? 60 : 180), 255};
}

void registerPlatformImages()
{
    static bool done = false;
    if (done) return;
    done = true;
    DrawingTest::registerResource(
        "PlatBg.png", DrawingTest::makePng(2 * kWidth, kHeight,
                                           [](int x, int y) {
                                               return platformBackground(x / kWidth, x % kWidth, y);
                                           }));
}

// Control 0 takes the mouse and shows a hand; control 1 is the gain bar;
// control 2 shows a text beam and takes nothing; control 3 is on page 2.
const char kSkin[] = "AddResource bg PngResource PlatBg.png 550 425 2\n"
                     "AddResource red RGBColour 255 0 0\n"
                     "AddResource green RGBColour 0 255 0\n"
                     "AddResource blue RGBColour 0 0 255\n"
                     "Init 550 425 2\n"
                     "BackgroundMap bg\n"
                     "AddControl 1 20 20 100 40 TBox red 2 3\n"
                     "AddControl 1 20 80 200 30 TBar gain green\n"
                     "AddControl 1 300 20 100 40 TBox blue 3 0\n"
                     "AddControl 2 20 20 100 40 TBox green 2 3\n";

std::unique_ptr<KEditor> buildEditor(TestEffect& effect)
{
    registerPlatformImages();
    FixtureBuilder builder(&effect);
    XP::MemoryReader reader(kSkin, sizeof(kSkin) - 1);
    return std::unique_ptr<KEditor>(builder.buildEditor(reader));
}

void* asParent(Window w)
{
    return reinterpret_cast<void*>(uintptr_t(w));
}

int openFileCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Differences between a window on the screen and an offscreen image.
int countMismatches(const WindowPixels& screen, const KOffscreenImage& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            uint8_t rgba[4];
            image.getPixel(x, y, rgba);
            n += screen.at(x, y) == screen.asShown(rgba[0], rgba[1], rgba[2]) ? 0 : 1;
        }
    return n;
}

class X11ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mHost.valid()) GTEST_SKIP() << "no X display with XTEST";
        mEditor = buildEditor(mEffect);
        ASSERT_NE(mEditor, nullptr);
        window().setViewFactory(x11ViewFactory());
        mParent = mHost.makeWindow(kWidth + 50, kHeight + 50);
        mHost.moveOut();
        hostErrors() = 0;
    }

    void TearDown() override
    {
        if (mEditor != nullptr)
        {
            mEditor->close();
            mEditor.reset();
        }
        if (mHost.valid())
        {
            mHost.destroyWindows();
            EXPECT_EQ(hostErrors(), 0);
        }
    }

    KEditorWindow& window() { return *mEditor->getWindow(); }
    KEditorSkin& skin() { return *mEditor->getSkin(); }
    KX11View* view() { return dynamic_cast<KX11View*>(window().getView()); }
    template <typename T = BoxControl> T& control(int i)
    {
        return *static_cast<T*>(skin().getControls().get(i));
    }

    bool open() { return mEditor->open(asParent(mParent)); }
    void idle() { mEditor->idle(); }
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        return X11Test::pumpUntil([this] { idle(); }, done, timeout);
    }
    // Idles until the view has shown a frame after everything asked so far.
    bool showFrame()
    {
        const uint32_t before = view()->getPresents();
        window().requestRedraw();
        const bool shown = pumpUntil([&] { return view()->getPresents() > before; });
        view()->sync();
        return shown;
    }
    // Lets the view read what the server has sent it so far.
    void drain()
    {
        view()->sync();
        idle();
    }

    Host& mHost = Host::shared();
    TestEffect mEffect;
    std::unique_ptr<KEditor> mEditor;
    Window mParent = 0;
};

TEST_F(X11ViewTest, OpenMakesOneMappedChildOfTheEditorsSize)
{
    ASSERT_TRUE(open());
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(mEditor->isOpen());
    const std::vector<Window> children = mHost.children(mParent);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], view()->getWindowId());
    const XWindowAttributes a = mHost.attributes(children[0]);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, kWidth);
    EXPECT_EQ(a.height, kHeight);
    EXPECT_EQ(a.map_state, IsViewable);
    // The editor talks to the server on a connection of its own.
    EXPECT_NE(view()->getDisplay(), mHost.display());

    // Opening again in the same parent keeps the one view.
    KEditorView* first = window().getView();
    ASSERT_TRUE(open());
    EXPECT_EQ(window().getView(), first);
    EXPECT_EQ(mHost.children(mParent).size(), 1u);
}

TEST_F(X11ViewTest, CloseRemovesTheChildAndReopenStartsAfresh)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    skin().setPage(2);
    ASSERT_TRUE(showFrame());

    mEditor->close();
    EXPECT_FALSE(window().hasView());
    EXPECT_TRUE(mHost.children(mParent).empty());
    // A request after closing asks for nothing.
    window().requestRedraw();
    EXPECT_FALSE(window().isRedrawPending());

    ASSERT_TRUE(open());
    EXPECT_EQ(mHost.children(mParent).size(), 1u);
    EXPECT_EQ(skin().getPage(), 1);
    ASSERT_TRUE(showFrame());
    WindowPixels screen(mHost.display(), view()->getWindowId(), kWidth, kHeight);
    ASSERT_TRUE(screen.valid());
    // Page 1 again, repainted in full: background frame 0 outside the controls.
    const Rgba bg = platformBackground(0, 500, 400);
    EXPECT_EQ(screen.at(500, 400), screen.asShown(bg.r, bg.g, bg.b));
}

TEST_F(X11ViewTest, WindowShowsExactlyTheHeadlessFrame)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    {
        WindowPixels screen(mHost.display(), view()->getWindowId(), kWidth, kHeight);
        ASSERT_TRUE(screen.valid());
        EXPECT_EQ(countMismatches(screen, *window().getImage()), 0);
    }

    // An incremental frame: the bar grows after a click; the screen follows
    // and still equals a headless editor drawn from the same state.
    mHost.click(view()->getWindowId(), 20 + 150, 90);
    ASSERT_TRUE(pumpUntil([&] { return mEffect.mHost.mLog.size() >= 3; }));
    ASSERT_TRUE(showFrame());
    WindowPixels screen(mHost.display(), view()->getWindowId(), kWidth, kHeight);
    ASSERT_TRUE(screen.valid());
    EXPECT_EQ(countMismatches(screen, *window().getImage()), 0);

    std::unique_ptr<KEditor> headless = buildEditor(mEffect);
    ASSERT_TRUE(headless->openHeadless());
    headless->idle();
    EXPECT_EQ(countMismatches(screen, *headless->getWindow()->getImage()), 0);
    EXPECT_EQ(screen.at(20 + 100, 90), screen.asShown(0, 255, 0));
}

TEST_F(X11ViewTest, ExposeRedrawsTheWindow)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    const uint32_t frames = window().getFrameCount();
    // Another top-level window over the editor, then gone again: the server
    // asks the editor to repaint what was covered.
    Window cover = mHost.makeWindow(200, 200);
    mHost.destroyWindow(cover);
    ASSERT_TRUE(pumpUntil([&] { return window().getFrameCount() > frames; }));
    view()->sync();
    WindowPixels screen(mHost.display(), view()->getWindowId(), kWidth, kHeight);
    EXPECT_EQ(countMismatches(screen, *window().getImage()), 0);
}

// Clicks and drags on control 0 (at 20, 20), with modifier keys held.
struct PointerCase
{
    const char* name;
    KeySym key; // 0 = none
    unsigned int button;
    bool drag;
    std::vector<std::string> expected;
};

class X11PointerTest : public X11ViewTest, public ::testing::WithParamInterface<PointerCase>
{
};

TEST_P(X11PointerTest, ReachesTheControlInItsOwnPixels)
{
    const PointerCase& c = GetParam();
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    const Window w = view()->getWindowId();
    mHost.moveTo(w, 30, 25);
    if (c.key != 0) mHost.key(c.key, true);
    mHost.button(true, c.button);
    if (c.drag) mHost.moveTo(w, 60, 130);
    mHost.button(false, c.button);
    if (c.key != 0) mHost.key(c.key, false);
    drain();
    EventLog& log = control(0).mLog;
    auto isButton = [](const std::string& e)
    { return e.rfind("down", 0) == 0 || e.rfind("up", 0) == 0; };
    if (c.expected.empty())
    {
        // No press or release arrives: give the server time to prove it.
        pumpUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(std::count_if(log.begin(), log.end(), isButton), 0);
        return;
    }
    ASSERT_TRUE(pumpUntil([&] { return !log.empty() && log.back() == c.expected.back(); }));
    // Plain moves before the press land in the log too; compare from the press.
    auto press = std::find_if(log.begin(), log.end(),
                              [](const std::string& e) { return e.rfind("down", 0) == 0; });
    ASSERT_NE(press, log.end());
    EXPECT_EQ(std::vector<std::string>(press, log.end()), c.expected);
    EXPECT_EQ(skin().getCapture(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, X11PointerTest,
    ::testing::Values(
        PointerCase{"Click", 0, 1, false, {"down 10 5", "up 10 5"}},
        PointerCase{"ShiftClick", XK_Shift_L, 1, false, {"down 10 5 s", "up 10 5 s"}},
        PointerCase{"ControlClick", XK_Control_L, 1, false, {"down 10 5 c", "up 10 5 c"}},
        // A drag far outside the control stays with it; a move
        // passes shift in both flag positions (the log shows
        // the second as "c").
        PointerCase{"Drag", 0, 1, true, {"down 10 5", "move 40 110", "up 40 110"}},
        PointerCase{
            "ShiftDrag", XK_Shift_L, 1, true, {"down 10 5 s", "move 40 110 s c", "up 40 110 s"}},
        PointerCase{"RightButtonIgnored", 0, 3, false, {}},
        PointerCase{"WheelIgnored", 0, 4, false, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(X11ViewTest, ClickOnABarIsOneHostEditGesture)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    mHost.click(view()->getWindowId(), 20 + 100, 95);
    ASSERT_TRUE(pumpUntil([&] { return mEffect.mHost.mLog.size() >= 3; }));
    // The gesture opens by reporting the value it starts from.
    EXPECT_EQ(mEffect.mHost.mLog,
              (std::vector<std::string>{"begin 0", "auto 0 0", "auto 0 0.5", "end 0"}));
    EXPECT_DOUBLE_EQ(mEffect.get(TestEffect::kGain), 0.5);
}

// The host destroys its window while the button is still held on a
// control: the press never sees its release, and its gesture ends all the
// same.
TEST_F(X11ViewTest, APressWhoseWindowIsDestroyedEndsItsGesture)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    mHost.moveTo(view()->getWindowId(), 20 + 100, 95);
    mHost.button(true);
    ASSERT_TRUE(pumpUntil([&] { return mEffect.mHost.mLog.size() >= 2; }));
    EXPECT_EQ(mEffect.mHost.mLog.front(), "begin 0");
    mHost.destroyWindow(mParent);
    const bool ended = pumpUntil([&] { return mEffect.mHost.mLog.back() == "end 0"; });
    mHost.button(false);
    EXPECT_TRUE(ended);
    drain();
    EXPECT_EQ(std::count(mEffect.mHost.mLog.begin(), mEffect.mHost.mLog.end(), "end 0"), 1);
}

// The server's current cursor image, as the pointer shows it now.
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

// The image of a cursor-font shape, shown over a scratch window of the host.
std::vector<unsigned long> fontCursorImage(Host& host, unsigned int shape)
{
    Display* display = host.display();
    Window w = host.makeWindow(20, 20);
    Cursor cursor = XCreateFontCursor(display, shape);
    XDefineCursor(display, w, cursor);
    host.moveTo(w, 10, 10);
    std::vector<unsigned long> pixels = cursorImage(display);
    host.destroyWindow(w);
    XFreeCursor(display, cursor);
    return pixels;
}

TEST_F(X11ViewTest, CursorFollowsTheControlUnderThePointerAndChangesOnlyWhenItMust)
{
    int event = 0, error = 0;
    const bool fixes = XFixesQueryExtension(mHost.display(), &event, &error) != 0;
    std::vector<unsigned long> hand, beam;
    if (fixes)
    {
        hand = fontCursorImage(mHost, XC_hand2);
        beam = fontCursorImage(mHost, XC_xterm);
        mHost.moveOut();
    }

    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    const Window w = view()->getWindowId();
    KX11View& v = *view();

    mHost.moveTo(w, 30, 25); // enters over control 0: a hand
    ASSERT_TRUE(pumpUntil([&] { return v.getShape() == KX11View::kShapeHand; }));
    const uint32_t changes = v.getShapeChanges();
    v.sync();
    if (fixes)
    {
        EXPECT_EQ(cursorImage(mHost.display()), hand);
    }

    mHost.moveTo(w, 40, 30); // still over it: nothing new is sent
    mHost.moveTo(w, 50, 35);
    drain();
    EXPECT_EQ(v.getShapeChanges(), changes);

    mHost.moveTo(w, 310, 30); // control 2: a text beam
    ASSERT_TRUE(pumpUntil([&] { return v.getShape() == KX11View::kShapeText; }));
    v.sync();
    if (fixes)
    {
        EXPECT_EQ(cursorImage(mHost.display()), beam);
    }

    mHost.moveTo(w, 500, 400); // over no control: the arrow
    ASSERT_TRUE(pumpUntil([&] { return v.getShape() == KX11View::kShapeArrow; }));

    mHost.moveTo(w, 30, 25);
    ASSERT_TRUE(pumpUntil([&] { return v.getShape() == KX11View::kShapeHand; }));
    mHost.moveOut(); // leaving shows the arrow
    ASSERT_TRUE(pumpUntil([&] { return v.getShape() == KX11View::kShapeArrow; }));
    EXPECT_EQ(v.getShapeChanges(), changes + 4);
}

TEST_F(X11ViewTest, HostDestroyingItsWindowFirstLeavesNoErrorAndNoWindow)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    mHost.destroyWindow(mParent);
    // The view learns of it at the next idle; frames asked for afterwards
    // are not sent to a window that is gone.
    skin().invalidateAll();
    ASSERT_TRUE(pumpUntil([&] { return view()->isWindowGone(); }));
    skin().invalidateAll();
    idle();
    view()->sync();
    EXPECT_EQ(view()->getConnection().getErrorCount(), 0u);
    mEditor->close();
    EXPECT_EQ(hostErrors(), 0);

    // The editor opens again in a new window.
    mParent = mHost.makeWindow(kWidth, kHeight);
    ASSERT_TRUE(open());
    EXPECT_EQ(mHost.children(mParent).size(), 1u);
}

TEST_F(X11ViewTest, HostClosingRightAfterDestroyingItsWindowLeavesNoError)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    // No idle in between: the view has not seen the window go.
    skin().invalidateAll();
    mHost.destroyWindow(mParent);
    mEditor->close();
    EXPECT_FALSE(window().hasView());
    EXPECT_EQ(hostErrors(), 0);
}

TEST_F(X11ViewTest, HostDestroyingItsWindowDuringAFrameLeavesNoError)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    // The view draws into a window it still believes in: the server refuses
    // the image on the editor's own connection, never the host's.
    mHost.destroyWindow(mParent);
    ASSERT_TRUE(window().drawFrame());
    view()->sync();
    EXPECT_GE(view()->getConnection().getErrorCount(), 1u);
    const int error = view()->getConnection().getLastError();
    EXPECT_TRUE(error == BadDrawable || error == BadWindow) << error;
    idle();
    EXPECT_TRUE(view()->isWindowGone());
    mEditor->close();
    EXPECT_EQ(hostErrors(), 0);
}

TEST_F(X11ViewTest, ParentThatDoesNotExistFailsTheOpen)
{
    // An id the server never gave out (the client id bits of no client).
    const Window bogus = 0x1fffff00;
    EXPECT_FALSE(mEditor->open(asParent(bogus)));
    EXPECT_FALSE(mEditor->isOpen());
    EXPECT_FALSE(window().hasView());
    EXPECT_FALSE(window().isOpen());
    EXPECT_EQ(hostErrors(), 0);
    // The editor still opens in a real window afterwards.
    EXPECT_TRUE(open());
}

TEST_F(X11ViewTest, NoReachableServerFailsTheOpenAndTheEffectCarriesOn)
{
    for (const char* value : {static_cast<const char*>(nullptr), "", ":31999"})
    {
        ZindraTest::DisplayVariable display(value);
        EXPECT_FALSE(open()) << (value ? value : "(unset)");
        EXPECT_FALSE(mEditor->isOpen());
        EXPECT_FALSE(window().isOpen());
    }
    mEffect.set(TestEffect::kGain, 0.3);
    EXPECT_NEAR(mEffect.get(TestEffect::kGain), 0.3, 1e-6);
    EXPECT_TRUE(open());
}

TEST_F(X11ViewTest, RequestsFromAnotherThreadAreDrawnOnTheIdleThreadInBatches)
{
    ASSERT_TRUE(open());
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> requests{0};
    std::thread other(
        [&]
        {
            while (!stop.load())
            {
                skin().invalidate();
                requests.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    // Twelve idles, each once at least two more requests have come in since
    // the one before, however slowly the other thread runs.
    int idles = 0;
    for (; idles < 12; ++idles)
    {
        const uint32_t seen = requests.load();
        ASSERT_TRUE(X11Test::pumpUntil([] {}, [&] { return requests.load() >= seen + 2; }))
            << idles;
        idle();
    }
    stop.store(true);
    other.join();
    EXPECT_GT(requests.load(), uint32_t(idles));
    EXPECT_GE(view()->getPresents(), uint32_t(idles / 2));
    EXPECT_LE(view()->getPresents(), uint32_t(idles));
}

TEST_F(X11ViewTest, HundredOpenCloseCyclesLeaveNothingBehind)
{
    const int files = openFileCount();
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        ASSERT_TRUE(open()) << cycle;
        idle();
        // Every tenth time the host destroys its window before closing.
        if (cycle % 10 == 9)
        {
            mHost.destroyWindow(mParent);
            mParent = mHost.makeWindow(kWidth, kHeight);
        }
        // A request just before closing is dropped with the window's frame.
        skin().invalidate();
        mEditor->close();
        ASSERT_TRUE(mHost.children(mParent).empty()) << cycle;
    }
    EXPECT_EQ(openFileCount(), files);
    EXPECT_EQ(hostErrors(), 0);
}

TEST_F(X11ViewTest, RequestJustBeforeTheEditorIsDestroyedTouchesNothing)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showFrame());
    skin().invalidate();
    std::thread other([&] { mEditor->refresh(); });
    other.join();
    mEditor.reset();
    // Whatever the server still sends the gone editor goes nowhere.
    mHost.moveTo(mParent, 30, 25);
    mHost.moveOut();
    EXPECT_TRUE(mHost.children(mParent).empty());
}

} // namespace
