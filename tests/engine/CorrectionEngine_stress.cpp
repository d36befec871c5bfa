// The engine's thread meetings: one thread processes audio with MIDI, a
// second posts settings, bypass and the editor's open state, a third reads
// what the engine publishes for the editor. The audio thread must only ever
// adopt whole settings records and the reader only ever see valid values.
// Run under ThreadSanitizer (label stress).

#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Kovra;

TEST(CorrectionEngineThreads, SettingsAndPublishedStateMeetSafely)
{
    const double fs = 44100;
    const std::vector<double> voice = ZindraTest::VoiceSignal::render(fs);
    CorrectionEngine engine;
    engine.setSampleRate(fs);

    // Two records that differ in every value the test checks.
    EngineSettings a;
    a.threshold = 50;
    a.amount = 40;
    a.noteEnabled.fill(false);
    a.noteEnabled[3] = true;
    EngineSettings b;
    b.threshold = 300;
    b.amount = 90;
    b.midiMode = true;
    b.detection = DetectionMode::Precise; // the audio thread switches detection too
    engine.postSettings(a);

    constexpr int kSamples = 400000;
    std::atomic<bool> done{false};

    std::thread poster(
        [&]
        {
            for (int i = 0; !done.load(std::memory_order_relaxed); ++i)
            {
                engine.postSettings(i % 2 ? a : b);
                if (i % 16 == 0) engine.setBypass(i % 32 == 0);
                if (i % 64 == 0) engine.setGraphEnabled(i % 128 != 0);
                std::this_thread::yield();
            }
        });

    std::atomic<long> badReads{0};
    std::thread reader(
        [&]
        {
            NoteMap map;
            while (!done.load(std::memory_order_relaxed))
            {
                const PitchHistory& graph = engine.pitchHistory();
                for (int i = 0; i < graph.capacity(); i += 7)
                {
                    const double d = graph.detected(i);
                    const double c = graph.corrected(i);
                    if (!(d == -1 || (d >= 0 && d <= 12)) || !(c == -1 || (c >= 0 && c <= 12)))
                        badReads.fetch_add(1);
                }
                if (graph.columnCount() < 0) badReads.fetch_add(1);
                for (int k = 0; k < 12; ++k)
                {
                    if (engine.heldNotes(k) < 0) badReads.fetch_add(1);
                    (void)engine.isPitchClassActive(k);
                    (void)engine.isPitchClassActive(k, a);
                }
                (void)engine.midiMode();
                engine.buildNoteMap(b, map);
                if (map.count() < 1 || map.count() > NoteMap::kMaxZones) badReads.fetch_add(1);
            }
        });

    long tornSettings = 0;
    for (int n = 0; n < kSamples; ++n)
    {
        if (n % 500 == 0) engine.midiEvent(0x90, static_cast<uint8_t>(60 + n % 24), 100);
        if (n % 700 == 0) engine.midiEvent(0x80, static_cast<uint8_t>(60 + n % 24), 0);
        if (n % 10000 == 0) engine.midiEvent(0xB0, 123, 0);
        const double y = engine.process(voice[static_cast<std::size_t>(n) % voice.size()]);
        ASSERT_TRUE(std::isfinite(y));
        const bool isA = engine.threshold() == a.threshold * 0.01 &&
                         engine.amount() == a.amount * 0.01 && engine.detection() == a.detection;
        const bool isB = engine.threshold() == b.threshold * 0.01 &&
                         engine.amount() == b.amount * 0.01 && engine.detection() == b.detection;
        if (!isA && !isB) ++tornSettings;
    }
    done = true;
    poster.join();
    reader.join();

    EXPECT_EQ(tornSettings, 0);
    EXPECT_EQ(badReads.load(), 0);
}
