// Zindra.clap on the threads CLAP gives it: an audio thread processes block
// after block with parameter events, modulation and notes in the middle of
// blocks, while the main thread saves and loads state, reads values and
// texts, and opens the editor in an X window, clicks its note buttons (edits
// that go to the host with the audio thread's blocks), ticks its timer and
// closes it again. The ThreadSanitizer build runs this (label stress).

#include "ClapHost.h"
#include "platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace ZindraTest
{
namespace
{

using XHost = X11Test::Host;

TEST(ClapThreads, AudioAndMainThreadMeetOnlyWhereCLAPSays)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    ASSERT_TRUE(plugin.activate(44100.0, 256));
    const std::vector<unsigned char> saved = plugin.saveState();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> sent{0};
    std::thread audio(
        [&]
        {
            std::vector<std::vector<float>> in(2, std::vector<float>(256)), out = in;
            double phase = 0;
            EventSink sink;
            for (int b = 0; !stop.load(); ++b)
            {
                EventBuffer events;
                events.param(uint32_t(b % 200), Id(b % 26), double((b * 37) % 500));
                events.param(100, 6, double(b % 50), kEventParamMod);
                if (b % 9 == 0)
                    events.note(uint32_t(b % 256), kEventNoteOn, int16_t(57 + b % 12), 0.8);
                if (b % 9 == 4) events.note(3, kEventNoteOff, int16_t(57 + (b - 4) % 12), 0.0);
                if (b % 13 == 0) events.midi(200, 0xB0, 1, uint8_t(b % 128));
                for (int i = 0; i < 256; ++i)
                {
                    phase += 2 * M_PI * (200.0 + 20 * std::sin(b * 0.01)) / 44100.0;
                    in[0][size_t(i)] = in[1][size_t(i)] = float(0.3 * std::sin(phase));
                }
                plugin.process(in, out, 0, 256, &events, &sink);
                sent = int(sink.events.size());
                blocks.fetch_add(1);
            }
        });

    XHost* x = XHost::shared().valid() ? &XHost::shared() : nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    int opened = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        ::Window parent = x != nullptr ? x->makeWindow(600, 480) : 0;
        bool open = false;
        if (parent != 0 && plugin.gui->create(p, kWindowApiX11, false))
        {
            Kovra::Clap::Window window{};
            window.api = kWindowApiX11;
            window.x11 = parent;
            open = plugin.gui->set_parent(p, &window);
            opened += open ? 1 : 0;
        }
        const std::vector<::Window> children = open ? x->children(parent) : std::vector<::Window>{};
        for (int i = 0; i < 40; ++i)
        {
            if (open)
            {
                // A note button (the first at 175, 30, 20 x 20 apart by 30).
                if (i % 8 == 0 && children.size() == 1)
                    x->click(children[0], 185, 40 + 30 * (i % 12));
                plugin.timer->on_timer(p, 7);
            }
            double value = 0;
            plugin.params->get_value(p, Id(i % 26), &value);
            plugin.text(Id(i % 26), value);
            if (i % 10 == 0)
            {
                EXPECT_TRUE(plugin.loadState(saved));
            }
            if (i % 10 == 5) plugin.saveState();
            plugin.latency->get(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (open || parent != 0) plugin.gui->destroy(p);
        if (parent != 0) x->destroyWindows();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 10);
    if (x != nullptr)
    {
        EXPECT_GT(opened, 1);
        x->moveOut();
    }
}

} // namespace
} // namespace ZindraTest
