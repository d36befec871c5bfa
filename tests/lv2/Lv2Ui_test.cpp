// The LV2 editor (ZindraLv2Ui.so) in a test host, as Ardour and jalv drive
// it: opened in the host's X window with ui:parent, ui:resize, ui:touch and
// instance access; a dial dragged with the pointer (XTEST) writes its port
// through the write function inside touch begin and end; a port event from
// the host moves the dial; with the audio instance running on its own
// thread the pitch graph fills, and without instance access it stays empty.

#include "Lv2Host.h"
#include "platform/X11TestHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace ZindraTest
{
namespace
{

using X11Test::Host;
using X11Test::pumpUntil;
using X11Test::WindowPixels;

constexpr const char* kStereo = "https://zindra.example.org/lv2/zindra";

const LV2UI_Descriptor* uiDescriptor()
{
    static const LV2UI_Descriptor* descriptor = []() -> const LV2UI_Descriptor*
    {
        const std::string path = std::string(ZINDRA_LV2_BUNDLE) + "/ZindraLv2Ui.so";
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) return nullptr;
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
        return entry != nullptr ? entry(0) : nullptr;
    }();
    return descriptor;
}

// What the UI told the host, in order.
struct Message
{
    enum Kind
    {
        kTouchOn,
        kTouchOff,
        kWrite
    } kind;
    uint32_t port;
    float value;
};

class UiHost
{
public:
    UiHost(Window parent, LV2_Handle instance)
    {
        mResize = {this, &UiHost::resize};
        mTouch = {this, &UiHost::touch};
        mFeatures.push_back({LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))});
        mFeatures.push_back({LV2_UI__resize, &mResize});
        mFeatures.push_back({LV2_UI__touch, &mTouch});
        if (instance != nullptr) mFeatures.push_back({LV2_INSTANCE_ACCESS_URI, instance});
        for (LV2_Feature& f : mFeatures)
            mList.push_back(&f);
        mList.push_back(nullptr);
    }
    const LV2_Feature* const* features() const { return mList.data(); }

    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer)
    {
        auto* self = static_cast<UiHost*>(controller);
        if (size == sizeof(float) && format == 0)
            self->messages.push_back({Message::kWrite, port, *static_cast<const float*>(buffer)});
        else
            ++self->badWrites;
    }
    static int resize(LV2UI_Feature_Handle handle, int width, int height)
    {
        auto* self = static_cast<UiHost*>(handle);
        self->width = width;
        self->height = height;
        return 0;
    }
    static void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
    {
        static_cast<UiHost*>(handle)->messages.push_back(
            {grabbed ? Message::kTouchOn : Message::kTouchOff, port, 0});
    }

    std::vector<Message> messages;
    int badWrites = 0;
    int width = 0, height = 0;

private:
    LV2UI_Resize mResize{};
    LV2UI_Touch mTouch{};
    std::vector<LV2_Feature> mFeatures;
    std::vector<const LV2_Feature*> mList;
};

// One open editor; closed at the end.
class OpenUi
{
public:
    OpenUi(UiHost& host, const char* plugin = kStereo)
    {
        const LV2UI_Descriptor* d = uiDescriptor();
        if (d == nullptr) return;
        mDescriptor = d;
        mHandle = d->instantiate(d, plugin, ZINDRA_LV2_BUNDLE, &UiHost::write, &host, &mWidget,
                                 host.features());
        if (mHandle != nullptr)
            mIdle =
                static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
    }
    ~OpenUi()
    {
        if (mHandle != nullptr) mDescriptor->cleanup(mHandle);
    }
    explicit operator bool() const { return mHandle != nullptr && mIdle != nullptr; }
    Window window() const { return Window(reinterpret_cast<uintptr_t>(mWidget)); }
    int idle() const { return mIdle->idle(mHandle); }
    void portEvent(uint32_t port, float value) const
    {
        mDescriptor->port_event(mHandle, port, sizeof value, 0, &value);
    }

private:
    const LV2UI_Descriptor* mDescriptor = nullptr;
    LV2UI_Handle mHandle = nullptr;
    LV2UI_Widget mWidget = nullptr;
    const LV2UI_Idle_Interface* mIdle = nullptr;
};

class Lv2Ui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Host::shared().valid()) GTEST_SKIP() << "no X display with XTEST";
        ASSERT_NE(uiDescriptor(), nullptr);
        mParent = Host::shared().makeWindow(760, 480);
    }
    void TearDown() override
    {
        if (Host::shared().valid()) Host::shared().destroyWindows();
        Host::shared().moveOut();
    }
    // Pixels of a region of the editor, as a flat list.
    static std::vector<uint32_t> region(Window w, int x, int y, int width, int height)
    {
        WindowPixels pixels(Host::shared().display(), w, x + width, y + height);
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

    Window mParent = 0;
};

TEST_F(Lv2Ui, OpensInTheParentStatesItsSizeAndClosesWithoutATrace)
{
    UiHost host(mParent, nullptr);
    {
        OpenUi ui(host);
        ASSERT_TRUE(ui);
        EXPECT_EQ(host.width, 710);
        EXPECT_EQ(host.height, 425);
        const std::vector<Window> children = Host::shared().children(mParent);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0], ui.window());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ui.idle(), 0);
    }
    EXPECT_TRUE(Host::shared().children(mParent).empty());
    EXPECT_EQ(X11Test::hostErrors(), 0);

    // No parent window, no write function, another plug-in: refused.
    UiHost orphan(0, nullptr);
    const LV2UI_Descriptor* d = uiDescriptor();
    LV2UI_Widget widget = nullptr;
    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ(d->instantiate(d, kStereo, ZINDRA_LV2_BUNDLE, &UiHost::write, &orphan, &widget, none),
              nullptr);
    EXPECT_EQ(
        d->instantiate(d, kStereo, ZINDRA_LV2_BUNDLE, nullptr, &host, &widget, host.features()),
        nullptr);
    EXPECT_EQ(d->instantiate(d, "urn:other", ZINDRA_LV2_BUNDLE, &UiHost::write, &host, &widget,
                             host.features()),
              nullptr);
    EXPECT_EQ(d->extension_data("urn:nothing"), nullptr);
}

// A drag on the MinFreq dial (its box at 290, 90, 40 x 40) with MaxFreq held
// low by the host: MinFreq is written inside its touch gesture, and MaxFreq,
// which the editor moves with it, inside one of its own.
TEST_F(Lv2Ui, DialDragWritesThePortsInsideTouch)
{
    UiHost host(mParent, nullptr);
    OpenUi ui(host);
    ASSERT_TRUE(ui);
    ui.portEvent(1, 45.0f); // MaxFreq
    Host& x = Host::shared();
    auto idle = [&] { ui.idle(); };
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(50));
    x.moveTo(ui.window(), 310, 110);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    x.button(true);
    ASSERT_TRUE(pumpUntil(idle, [&] { return !host.messages.empty(); }));
    for (int dy = 4; dy <= 40; dy += 4)
    {
        x.moveTo(ui.window(), 310, 110 - dy);
        pumpUntil(
            idle, [] { return false; }, std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(pumpUntil(idle,
                          [&]
                          {
                              for (const Message& m : host.messages)
                                  if (m.kind == Message::kWrite && m.port == 0 && m.value > 45.0f)
                                      return true;
                              return false;
                          }));
    x.button(false);
    ASSERT_TRUE(pumpUntil(idle,
                          [&] {
                              return host.messages.back().kind == Message::kTouchOff &&
                                     host.messages.back().port == 0;
                          }));

    // Every write lies inside a touch of its own port.
    std::map<uint32_t, bool> touched;
    int minWrites = 0, maxWrites = 0;
    float lastMin = 0;
    ASSERT_EQ(host.messages.front().kind, Message::kTouchOn);
    EXPECT_EQ(host.messages.front().port, 0u);
    for (const Message& m : host.messages)
    {
        if (m.kind == Message::kTouchOn) touched[m.port] = true;
        if (m.kind == Message::kTouchOff) touched[m.port] = false;
        if (m.kind != Message::kWrite) continue;
        EXPECT_TRUE(touched[m.port]) << "write outside touch on port " << m.port;
        if (m.port == 0)
        {
            EXPECT_GE(m.value, lastMin);
            lastMin = m.value;
            ++minWrites;
        }
        else if (m.port == 1)
        {
            ++maxWrites;
            EXPECT_GE(m.value, 45.0f);
        }
        else
            ADD_FAILURE() << "write to port " << m.port;
    }
    EXPECT_GT(minWrites, 0);
    EXPECT_GT(maxWrites, 0);
    EXPECT_GT(lastMin, 45.0f);
    EXPECT_FALSE(touched[0]);
    EXPECT_FALSE(touched[1]);
    EXPECT_EQ(host.badWrites, 0);
}

TEST_F(Lv2Ui, PortEventMovesTheDialAndWritesNothingBack)
{
    // Including a value between steps and MaxFreq below MinFreq, which the
    // model turns into a step and moves MinFreq along: the host's doing.
    UiHost host(mParent, nullptr);
    OpenUi ui(host);
    ASSERT_TRUE(ui);
    auto idle = [&] { ui.idle(); };
    // Gate's dial box at 420, 90.
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(100));
    const std::vector<uint32_t> before = region(ui.window(), 420, 90, 40, 40);
    ASSERT_FALSE(before.empty());
    ui.portEvent(2, -12.0f);
    EXPECT_TRUE(pumpUntil(idle, [&] { return region(ui.window(), 420, 90, 40, 40) != before; }));
    ui.portEvent(2, -50.0f);
    EXPECT_TRUE(pumpUntil(idle, [&] { return region(ui.window(), 420, 90, 40, 40) == before; }));
    ui.portEvent(4, 52.0f); // CorThrsh, 5-cent steps
    ui.portEvent(0, 300.0f);
    ui.portEvent(1, 100.0f);
    // Events the editor has no control for change nothing.
    ui.portEvent(26, 0.0f); // lv2:enabled
    ui.portEvent(999, 1.0f);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(host.messages.empty());
}

// The Detection radio of the new formats' column ("Classic" at 562, 92, 66 x
// 15, "Precise" below it): a click writes port 25 inside its touch, and a
// port event from the host moves the radio back without a write.
TEST_F(Lv2Ui, DetectionRadioWritesItsPortInsideTouchAndFollowsThePort)
{
    UiHost host(mParent, nullptr);
    OpenUi ui(host);
    ASSERT_TRUE(ui);
    auto idle = [&] { ui.idle(); };
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(100));
    const std::vector<uint32_t> precise = region(ui.window(), 562, 92, 66, 35);
    ASSERT_FALSE(precise.empty());
    Host& x = Host::shared();
    x.moveTo(ui.window(), 572, 99);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    x.button(true);
    x.button(false);
    ASSERT_TRUE(pumpUntil(
        idle,
        [&] { return !host.messages.empty() && host.messages.back().kind == Message::kTouchOff; }));
    // The gesture opens with the value unchanged, as every edit does.
    ASSERT_GE(host.messages.size(), 3u);
    EXPECT_EQ(host.messages.front().kind, Message::kTouchOn);
    const Message& last = host.messages[host.messages.size() - 2];
    EXPECT_EQ(last.kind, Message::kWrite);
    EXPECT_EQ(last.value, 0.0f) << "Classic";
    for (size_t i = 0; i < host.messages.size(); ++i)
    {
        EXPECT_EQ(host.messages[i].port, 25u);
        if (i > 0 && i + 1 < host.messages.size())
        {
            EXPECT_EQ(host.messages[i].kind, Message::kWrite);
        }
    }
    EXPECT_TRUE(pumpUntil(idle, [&] { return region(ui.window(), 562, 92, 66, 35) != precise; }));

    host.messages.clear();
    ui.portEvent(25, 1.0f);
    EXPECT_TRUE(pumpUntil(idle, [&] { return region(ui.window(), 562, 92, 66, 35) == precise; }));
    EXPECT_TRUE(host.messages.empty());
}

// A control-click puts a note button back to its default without an edit
// gesture; the port must still follow, or the audio would not.
TEST_F(Lv2Ui, QuietResetOfANoteButtonWritesItsPort)
{
    UiHost host(mParent, nullptr);
    OpenUi ui(host);
    ASSERT_TRUE(ui);
    ui.portEvent(8, 0.0f); // Note00 (A) off; its button at 175, 90
    auto idle = [&] { ui.idle(); };
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(host.messages.empty());
    Host& x = Host::shared();
    x.moveTo(ui.window(), 185, 100);
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    x.key(XK_Control_L, true);
    x.button(true);
    x.button(false);
    x.key(XK_Control_L, false);
    ASSERT_TRUE(pumpUntil(idle, [&] { return !host.messages.empty(); }));
    pumpUntil(
        idle, [] { return false; }, std::chrono::milliseconds(30));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].kind, Message::kWrite);
    EXPECT_EQ(host.messages[0].port, 8u);
    EXPECT_EQ(host.messages[0].value, 1.0f);
}

// The audio instance runs on its own thread while the editor, on this one,
// shows its pitch graph (the graph panel at 15, 25, 148 x 360); without
// instance access the graph stays as drawn at first.
TEST_F(Lv2Ui, PitchGraphFollowsTheAudioInstanceThroughInstanceAccess)
{
    Lv2Instance audio(kStereo, 44100, 512);
    ASSERT_TRUE(audio);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            audio.inputs()[size_t(c)][size_t(i)] = 0.0f;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> frames{0};
    std::thread audioThread(
        [&]
        {
            double phase = 0;
            while (!stop.load())
            {
                for (int i = 0; i < 512; ++i)
                {
                    phase += 2 * M_PI * 220.0 / 44100.0;
                    const float x = float(0.4 * std::sin(phase));
                    audio.inputs()[0][size_t(i)] = x;
                    audio.inputs()[1][size_t(i)] = x;
                }
                audio.run(512);
                frames += 512;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    for (bool access : {false, true})
    {
        SCOPED_TRACE(access ? "instance access" : "no instance access");
        UiHost host(mParent, access ? lilv_instance_get_handle(audio.instance()) : nullptr);
        OpenUi ui(host);
        ASSERT_TRUE(ui);
        auto idle = [&] { ui.idle(); };
        pumpUntil(
            idle, [] { return false; }, std::chrono::milliseconds(100));
        const std::vector<uint32_t> empty = region(ui.window(), 15, 25, 148, 360);
        const int64_t start = frames.load();
        // About a second of audio.
        const bool changed = pumpUntil(
            idle, [&] { return region(ui.window(), 15, 25, 148, 360) != empty; },
            std::chrono::milliseconds(access ? 5000 : 1500));
        EXPECT_EQ(changed, access);
        EXPECT_GT(frames.load(), start);
    }
    stop = true;
    audioThread.join();
}

} // namespace
} // namespace ZindraTest
