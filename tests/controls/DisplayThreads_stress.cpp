// The display controls' thread meeting under load: an audio-like thread
// feeds the published history (now and then setting it up anew with another
// number of columns) and writes the published level and count, a host thread
// automates the slider's parameter, and the GUI thread runs drawing passes
// and drags over every meter, the slider and both waveform views. Run under
// ThreadSanitizer.

#include "controls/DisplayFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace DisplayTest;

TEST(DisplayThreads, HistoryAndLevelsFedWhileTheEditorDraws)
{
    PublishingEffect effect;
    DisplayEditor editor(effect, fullSkin());
    ASSERT_TRUE(editor.valid());
    KHistory& history = effect.history();
    history.setup(120, 120 * 8, 1.0);

    std::atomic<bool> stop{false};
    std::atomic<int> columnsSeen{0};
    std::thread audio(
        [&]
        {
            double phase = 0.0;
            for (int n = 0; !stop.load(std::memory_order_relaxed); ++n)
            {
                phase += 0.05;
                const double a = std::sin(phase);
                history.push(a, 0.5 * a);
                if (n % 64 == 0)
                {
                    effect.setLevel(0.6 + 0.5 * std::sin(phase * 0.01));
                    effect.setCeiling(0.5 + 0.5 * std::cos(phase * 0.01));
                    effect.setCount(n / 64 % 12);
                    editor.editor().refresh();
                }
                // Another ring now and then, while views may draw the old one.
                if (n % 40000 == 39999) history.setup(n % 80000 < 40000 ? 90 : 150, 1200.0, 1.0);
            }
            columnsSeen.store(history.getColumnCount());
        });
    std::thread host(
        [&]
        {
            for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
            {
                effect.setPos((i % 101) / 100.0);
                std::this_thread::yield();
            }
        });

    const Rect zoom = kRects[kZoomWave];
    const Rect slide = kRects[kSlider];
    for (int frame = 0; frame < 1500; ++frame)
    {
        editor.frame();
        switch (frame % 50)
        {
        case 0:
            editor.down(zoom.x + 20, zoom.y + zoom.h - 8);
            break;
        case 10:
            editor.move(zoom.x + 20 + frame % 100, zoom.y);
            break;
        case 20:
            editor.up(zoom.x, zoom.y);
            break;
        case 25:
            editor.down(slide.x + 5, slide.y + slide.h / 2);
            break;
        case 30:
            editor.move(slide.x + 5, slide.y + frame % 110);
            break;
        case 35:
            editor.up(slide.x + 5, slide.y);
            break;
        case 40:
            editor.skin().invalidateAll();
            break;
        default:
            break;
        }
    }
    stop.store(true);
    audio.join();
    host.join();
    EXPECT_GT(columnsSeen.load(), 0);
    EXPECT_GT(editor.window().getFrameCount(), 0u);
}
