// The LV2 plug-in and its editor on their own threads, as hosts run them: an
// audio thread runs "Zindra" block after block with MIDI notes and control
// values the host changes between blocks, while the GUI thread opens the
// editor (with instance access to that very instance), idles it, sends it
// port events and closes it again, over and over. The editor reads the audio
// instance's published pitch graph and held notes and switches its graph on
// and off; the ThreadSanitizer build runs this (label stress).

#include "Lv2Host.h"

#include <X11/Xlib.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace ZindraTest
{
namespace
{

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

void writeNothing(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

TEST(Lv2Threads, AudioAndEditorOnTheirOwnThreads)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) GTEST_SKIP() << "no X display";
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 480, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    const LV2UI_Descriptor* ui = uiDescriptor();
    ASSERT_NE(ui, nullptr);

    Lv2Instance audio("https://zindra.example.org/lv2/zindra", 44100, 256);
    ASSERT_TRUE(audio);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audioThread(
        [&]
        {
            double phase = 0;
            for (int b = 0; !stop.load(); ++b)
            {
                // What the host changes between blocks, on this thread.
                audio.control("MidiMode") = float((b / 40) % 2);
                audio.control("MinFreq") = float(60 + (b % 7) * 40);
                audio.control("MaxFreq") = float(900 - (b % 5) * 200);
                audio.control("enabled") = (b / 25) % 4 == 3 ? 0.0f : 1.0f;
                if (b % 9 == 0) audio.midi().midi(b % 256, 0x90, uint8_t(57 + b % 12), 100);
                if (b % 9 == 4) audio.midi().midi(0, 0x80, uint8_t(57 + (b - 4) % 12), 0);
                for (int i = 0; i < 256; ++i)
                {
                    phase += 2 * M_PI * (200.0 + 20 * std::sin(b * 0.01)) / 44100.0;
                    audio.inputs()[0][size_t(i)] = float(0.3 * std::sin(phase));
                    audio.inputs()[1][size_t(i)] = audio.inputs()[0][size_t(i)];
                }
                audio.run(256);
                blocks.fetch_add(1);
            }
        });

    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))};
    LV2_Feature access{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(audio.instance())};
    const LV2_Feature* features[] = {&parentFeature, &access, nullptr};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    int opened = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle handle =
            ui->instantiate(ui, "https://zindra.example.org/lv2/zindra", ZINDRA_LV2_BUNDLE,
                            &writeNothing, nullptr, &widget, features);
        ASSERT_NE(handle, nullptr);
        ++opened;
        auto* idle =
            static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
        for (int i = 0; i < 60; ++i)
        {
            const float value = float(i % 2);
            ui->port_event(handle, uint32_t(8 + i % 12), sizeof value, 0, &value);
            const float midi = float((i / 20) % 2);
            ui->port_event(handle, 20, sizeof midi, 0, &midi);
            idle->idle(handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ui->cleanup(handle);
    }
    stop = true;
    audioThread.join();
    EXPECT_GT(opened, 1);
    EXPECT_GT(blocks.load(), 10);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

} // namespace
} // namespace ZindraTest
