// The editor of Zindra.clap in a test host's X window, driven as a CLAP host
// drives it: gui create for X11, set_parent, show, the host's timer for
// drawing. A dial dragged with the pointer (XTEST) sends gesture begin, the
// values and gesture end to the host through flush, and the host reads the
// new value; a value the host sets moves the dial.

#include "ClapHost.h"
#include "core/ZindraParameters.h"
#include "platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

namespace ZindraTest
{
namespace
{

using X11Test::pumpUntil;
namespace ZindraParam = Kovra::ZindraParam;
using XHost = X11Test::Host;

class ClapGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XHost::shared().valid()) GTEST_SKIP() << "no X display with XTEST";
        mParent = XHost::shared().makeWindow(760, 480);
    }
    void TearDown() override
    {
        if (XHost::shared().valid()) XHost::shared().destroyWindows();
        XHost::shared().moveOut();
    }
    static std::vector<uint32_t> region(::Window w, int x, int y, int width, int height)
    {
        X11Test::WindowPixels pixels(XHost::shared().display(), w, x + width, y + height);
        std::vector<uint32_t> out;
        if (!pixels.valid()) return out;
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i)
            {
                const X11Test::Pixel p = pixels.at(i, j);
                out.push_back(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
            }
        return out;
    }
    // The editor's window: the one child of the host's window.
    ::Window editorWindow() const
    {
        const std::vector<::Window> children = XHost::shared().children(mParent);
        return children.size() == 1 ? children[0] : 0;
    }
    bool open(ClapInstance& plugin)
    {
        const Plugin* p = plugin.plugin();
        if (plugin.gui == nullptr || plugin.timer == nullptr) return false;
        if (!plugin.gui->create(p, kWindowApiX11, false)) return false;
        Kovra::Clap::Window window{};
        window.api = kWindowApiX11;
        window.x11 = mParent;
        return plugin.gui->set_parent(p, &window) && plugin.gui->show(p);
    }

    ::Window mParent = 0;
};

TEST_F(ClapGui, OpensInTheHostsWindowAtItsFixedSize)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    ASSERT_NE(plugin.gui, nullptr);
    EXPECT_TRUE(plugin.gui->is_api_supported(p, kWindowApiX11, false));
    EXPECT_FALSE(plugin.gui->is_api_supported(p, kWindowApiX11, true));
    EXPECT_FALSE(plugin.gui->is_api_supported(p, "cocoa", false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(plugin.gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, kWindowApiX11);
    EXPECT_FALSE(floating);
    // Another API, a floating window, twice: refused.
    EXPECT_FALSE(plugin.gui->create(p, "win32", false));
    EXPECT_FALSE(plugin.gui->create(p, kWindowApiX11, true));
    EXPECT_FALSE(plugin.gui->create(p, nullptr, false));
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(plugin.gui->get_size(p, &width, &height)) << "before create";

    ASSERT_TRUE(open(plugin));
    EXPECT_FALSE(plugin.gui->create(p, kWindowApiX11, false));
    ASSERT_EQ(host.timers.size(), 1u);
    ASSERT_TRUE(plugin.gui->get_size(p, &width, &height));
    EXPECT_EQ(width, 710u);
    EXPECT_EQ(height, 425u);
    EXPECT_FALSE(plugin.gui->can_resize(p));
    EXPECT_TRUE(plugin.gui->set_size(p, 710, 425));
    EXPECT_FALSE(plugin.gui->set_size(p, 800, 600));
    EXPECT_FALSE(plugin.gui->set_scale(p, 2.0));
    const ::Window editor = editorWindow();
    ASSERT_NE(editor, 0u);
    const XWindowAttributes a = XHost::shared().attributes(editor);
    EXPECT_EQ(a.width, 710);
    EXPECT_EQ(a.height, 425);
    for (int i = 0; i < 5; ++i)
        plugin.timer->on_timer(p, 7);
    EXPECT_TRUE(plugin.gui->hide(p));
    plugin.gui->destroy(p);
    EXPECT_TRUE(XHost::shared().children(mParent).empty());
    EXPECT_EQ(host.timersRemoved, 1);
    EXPECT_EQ(X11Test::hostErrors(), 0);
    // The GUI can come again; a null or foreign window is refused.
    ASSERT_TRUE(plugin.gui->create(p, kWindowApiX11, false));
    EXPECT_FALSE(plugin.gui->set_parent(p, nullptr));
    Kovra::Clap::Window cocoa{};
    cocoa.api = "cocoa";
    cocoa.x11 = mParent;
    EXPECT_FALSE(plugin.gui->set_parent(p, &cocoa));
    plugin.gui->destroy(p);
    plugin.gui->destroy(p);

    // A host without timers gets no editor: it would never draw.
    ClapTestHost timerless;
    timerless.offerTimers = false;
    ClapInstance other(timerless, kClapMono);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other.gui->create(other.plugin(), kWindowApiX11, false));
}

// A drag on the MinFreq dial (its box at 290, 90, 40 x 40): the host gets
// gesture begin, rising values and gesture end for MinFreq, in that order,
// and reads the last value back; MaxFreq held low by the host follows inside
// a gesture of its own.
TEST_F(ClapGui, DialDragSendsGesturesAndTheValue)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    plugin.flushValues({{Id(ZindraParam::kMaxFreq), 45.0}});
    ASSERT_TRUE(open(plugin));
    const ::Window editor = editorWindow();
    ASSERT_NE(editor, 0u);
    EventSink sink;
    // The host flushes when asked, as it does while not processing.
    int flushesSeen = host.flushRequests;
    auto idle = [&]
    {
        plugin.timer->on_timer(p, 7);
        if (host.flushRequests != flushesSeen)
        {
            flushesSeen = host.flushRequests;
            EventBuffer none;
            plugin.params->flush(p, none.list(), sink.list());
        }
    };
    XHost& x = XHost::shared();
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(50));
    x.moveTo(editor, 310, 110);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    x.button(true);
    ASSERT_TRUE(pumpUntil(idle, [&] { return !sink.events.empty(); }));
    for (int dy = 4; dy <= 40; dy += 4)
    {
        x.moveTo(editor, 310, 110 - dy);
        pumpUntil(
            idle, [] { return false; }, std::chrono::milliseconds(10));
    }
    x.button(false);
    ASSERT_TRUE(pumpUntil(idle,
                          [&] {
                              return sink.events.back().type == kEventParamGestureEnd &&
                                     sink.events.back().param == 0;
                          }));

    std::map<Id, bool> inGesture;
    double lastMin = 0;
    int minValues = 0, maxValues = 0;
    ASSERT_EQ(sink.events.front().type, kEventParamGestureBegin);
    EXPECT_EQ(sink.events.front().param, 0u);
    for (const SentEvent& e : sink.events)
    {
        if (e.type == kEventParamGestureBegin)
        {
            EXPECT_FALSE(inGesture[e.param]);
            inGesture[e.param] = true;
        }
        else if (e.type == kEventParamGestureEnd)
        {
            EXPECT_TRUE(inGesture[e.param]);
            inGesture[e.param] = false;
        }
        else
        {
            ASSERT_EQ(e.type, kEventParamValue);
            EXPECT_TRUE(inGesture[e.param]) << "value outside a gesture for " << e.param;
            if (e.param == Id(ZindraParam::kMinFreq))
            {
                EXPECT_GE(e.value, lastMin);
                lastMin = e.value;
                ++minValues;
            }
            else if (e.param == Id(ZindraParam::kMaxFreq))
                ++maxValues;
            else
                ADD_FAILURE() << "value for " << e.param;
        }
    }
    EXPECT_GT(minValues, 0);
    EXPECT_GT(maxValues, 0);
    EXPECT_GT(lastMin, 45.0);
    EXPECT_EQ(plugin.value(Id(ZindraParam::kMinFreq)), lastMin);
    EXPECT_GE(plugin.value(Id(ZindraParam::kMaxFreq)), lastMin);
    EXPECT_GT(host.dirty, 0);
    plugin.gui->destroy(p);
}

// While the host processes, the edits go out with the next block.
TEST_F(ClapGui, HostValueMovesTheDialAndEditsGoOutWithTheBlock)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    ASSERT_TRUE(plugin.activate(44100.0, 256));
    ASSERT_TRUE(open(plugin));
    const ::Window editor = editorWindow();
    ASSERT_NE(editor, 0u);
    std::vector<std::vector<float>> in(2, std::vector<float>(256)), out = in;
    EventSink sink;
    auto idle = [&]
    {
        plugin.timer->on_timer(p, 7);
        plugin.process(in, out, 0, 256, nullptr, &sink);
    };
    // Gate's dial box at 420, 90.
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(100));
    const std::vector<uint32_t> before = region(editor, 420, 90, 40, 40);
    ASSERT_FALSE(before.empty());
    EventBuffer events;
    events.param(0, Id(ZindraParam::kGate), -12.0);
    plugin.process(in, out, 0, 256, &events, &sink);
    EXPECT_TRUE(pumpUntil(idle, [&] { return region(editor, 420, 90, 40, 40) != before; }));
    // The host's own change is not sent back.
    EXPECT_TRUE(sink.events.empty());

    XHost& x = XHost::shared();
    x.moveTo(editor, 440, 110);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    x.button(true);
    x.moveTo(editor, 440, 90);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    x.button(false);
    EXPECT_TRUE(pumpUntil(
        idle,
        [&] { return !sink.events.empty() && sink.events.back().type == kEventParamGestureEnd; }));
    ASSERT_GE(sink.events.size(), 3u);
    EXPECT_EQ(sink.events.front().type, kEventParamGestureBegin);
    EXPECT_EQ(sink.events.front().param, Id(ZindraParam::kGate));
    EXPECT_GT(plugin.value(Id(ZindraParam::kGate)), -12.0);
    plugin.gui->destroy(p);
}

// The Detection radio of the new formats' column ("Classic" at 562, 92, 66 x
// 15): a click sends parameter 25 inside a gesture, and the host's value
// moves the radio back without anything sent.
TEST_F(ClapGui, DetectionRadioSendsItsValueInsideAGestureAndFollowsTheHost)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    ASSERT_TRUE(open(plugin));
    const ::Window editor = editorWindow();
    ASSERT_NE(editor, 0u);
    EventSink sink;
    int flushesSeen = host.flushRequests;
    auto idle = [&]
    {
        plugin.timer->on_timer(p, 7);
        if (host.flushRequests != flushesSeen)
        {
            flushesSeen = host.flushRequests;
            EventBuffer none;
            plugin.params->flush(p, none.list(), sink.list());
        }
    };
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(100));
    const std::vector<uint32_t> precise = region(editor, 562, 92, 66, 35);
    ASSERT_FALSE(precise.empty());
    XHost& x = XHost::shared();
    x.moveTo(editor, 572, 99);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    x.button(true);
    x.button(false);
    ASSERT_TRUE(pumpUntil(
        idle,
        [&] { return !sink.events.empty() && sink.events.back().type == kEventParamGestureEnd; }));
    // The gesture opens with the value unchanged, as every edit does.
    ASSERT_GE(sink.events.size(), 3u);
    EXPECT_EQ(sink.events.front().type, kEventParamGestureBegin);
    const SentEvent& last = sink.events[sink.events.size() - 2];
    EXPECT_EQ(last.type, kEventParamValue);
    EXPECT_EQ(last.value, 0.0) << "Classic";
    for (size_t i = 0; i < sink.events.size(); ++i)
    {
        EXPECT_EQ(sink.events[i].param, Id(Kovra::ZindraControl::kDetection));
        if (i > 0 && i + 1 < sink.events.size())
        {
            EXPECT_EQ(sink.events[i].type, kEventParamValue);
        }
    }
    EXPECT_EQ(plugin.value(Id(Kovra::ZindraControl::kDetection)), 0.0);
    EXPECT_TRUE(pumpUntil(idle, [&] { return region(editor, 562, 92, 66, 35) != precise; }));

    sink.events.clear();
    plugin.flushValues({{Id(Kovra::ZindraControl::kDetection), 1.0}});
    EXPECT_TRUE(pumpUntil(idle, [&] { return region(editor, 562, 92, 66, 35) == precise; }));
    EXPECT_TRUE(sink.events.empty());
    plugin.gui->destroy(p);
}

} // namespace
} // namespace ZindraTest
