// The editor's thread meetings under load: an audio-like thread asking for
// refreshes and a parameter thread writing values while the GUI thread runs
// idle passes that read those values and draw. Run under ThreadSanitizer.

#include "skin/EditorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace EditorTest;

TEST(EditorThreads, RefreshesAndParameterWritesWhileDrawing)
{
    TestEffect effect;
    HeadlessEditor editor(effect, fixtureHeader() + "RefreshThrottleMs 0\n"
                                                    "AddCheck Midi Param MidiMode > 0.5\n"
                                                    "Condition Midi\n"
                                                    "AddControl 1 0 0 40 10 TBar gain red\n"
                                                    "EndCondition\n"
                                                    "AddControl 0 0 15 40 10 TBar freq green\n");
    ASSERT_TRUE(editor.valid());
    ASSERT_TRUE(editor.open());
    KEditor& ed = editor.editor();

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            while (!stop.load())
                ed.refresh();
        });
    std::thread parameters(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                effect.set(TestEffect::kGain, (i % 11) / 10.0);
                effect.set(TestEffect::kMidiMode, (i / 7) % 2);
                effect.set(TestEffect::kFreq, (i % 13) / 12.0);
                editor.skin().invalidate();
            }
        });
    for (int frame = 0; frame < 2000; ++frame)
    {
        ed.idle();
        if (frame % 500 == 0) editor.skin().invalidateAll();
    }
    stop.store(true);
    audio.join();
    parameters.join();
    EXPECT_GT(editor.window().getFrameCount(), 0u);
}
