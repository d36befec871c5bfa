// The audio thread's entries of Zindra.so allocate nothing, also for blocks
// longer than the host announced. This executable replaces the global
// allocation functions with counting ones; the module binds to them like to
// any other definition the process supplies, which the creation (it does
// allocate) confirms.

#include "plugin/PluginSignals.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ZindraTest;

TEST(PluginAllocation, AudioEntriesAllocateNothing)
{
    TestHost host;
    std::unique_ptr<PluginInstance> plugin;
    ASSERT_GT(allocationsDuring([&] { plugin = std::make_unique<PluginInstance>(host); }), 0);
    plugin->start(44100.0f, 512);
    plugin->setProgram(4); // "MIDI Fun": MIDI notes rebuild the note map

    const size_t frames = 8 * 8192;
    const std::vector<float> input = sine(450, 44100, frames);
    std::vector<std::vector<float>> in(2, input), out(2, std::vector<float>(frames));
    std::vector<std::vector<double>> inWide(2, std::vector<double>(8192, 0.1));
    std::vector<std::vector<double>> outWide(2, std::vector<double>(8192));
    double* wideIn[2] = {inWide[0].data(), inWide[1].data()};
    double* wideOut[2] = {outWide[0].data(), outWide[1].data()};
    EventList events;
    for (int i = 0; i < 600; ++i)
        events.add(i * 13, i % 2 == 0 ? 0x90 : 0x80, uint8_t(60 + i % 12), 100);
    events.add(100, 0xE0, 0, 96); // pitch bend
    events.add(200, 0xB0, 1, 90); // modulation wheel
    VstEvents* list = events.list();

    AEffect* e = plugin->effect();
    const long during = allocationsDuring(
        [&]
        {
            for (size_t at = 0; at < frames; at += 8192)
            {
                e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
                float* inputs[2] = {in[0].data() + at, in[1].data() + at};
                float* outputs[2] = {out[0].data() + at, out[1].data() + at};
                e->processReplacing(e, inputs, outputs, 8192); // sixteen announced blocks
                e->processDoubleReplacing(e, wideIn, wideOut, 8192);
            }
        });
    EXPECT_EQ(during, 0);
}
