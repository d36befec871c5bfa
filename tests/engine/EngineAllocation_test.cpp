// The per-sample path allocates nothing: this executable replaces the global
// allocation functions with counting ones and runs the engine through every
// kind of work the audio thread does (tracking, correction, splices and
// fades, MIDI, adopting posted settings, bypass, graph recording, the voice
// controls' grains, cross-overs and mix), in both detections and across
// switches between them.

#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kovra;

class EngineAllocation : public testing::TestWithParam<DetectionMode>
{
};

TEST_P(EngineAllocation, ProcessAllocatesNothing)
{
    const double fs = 44100;
    const std::vector<double> voice = ZindraTest::VoiceSignal::render(fs);
    auto engine = std::make_unique<CorrectionEngine>();
    engine->setSampleRate(fs);
    EngineSettings s;
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    s.bendRange = 100;
    s.vibratoDepth = 50;
    s.detection = GetParam();
    engine->postSettings(s);
    engine->setGraphEnabled(true);

    ZindraTest::gCountAllocations = true;
    double sum = 0;
    for (std::size_t n = 0; n < voice.size(); ++n)
    {
        if (n % 20000 == 0)
        {
            s.midiMode = !s.midiMode;
            s.threshold = s.midiMode ? 300 : 50;
            s.transpose = s.midiMode ? 7 : 0;
            s.keepFormants = n % 40000 == 0;
            s.formantShift = n % 60000 == 0 ? -3 : 0;
            s.mix = n % 80000 == 0 ? 50 : 100;
            // The second half switches detection with every record.
            if (n >= voice.size() / 2)
                s.detection = s.detection == DetectionMode::Classic ? DetectionMode::Precise
                                                                    : DetectionMode::Classic;
            engine->postSettings(s);
        }
        if (n % 7000 == 0)
        {
            engine->midiEvent(0x90, static_cast<uint8_t>(60 + n % 12), 100);
            engine->midiEvent(0xB0, 1, static_cast<uint8_t>(n % 128));
            engine->midiEvent(0xE0, 0, static_cast<uint8_t>(n % 128));
        }
        if (n % 30000 == 0) engine->midiEvent(0xB0, 123, 0);
        if (n == voice.size() / 2) engine->setBypass(true);
        if (n == voice.size() * 3 / 4) engine->setBypass(false);
        sum += engine->process(voice[n]);
    }
    ZindraTest::gCountAllocations = false;

    EXPECT_EQ(ZindraTest::gAllocationCount.load(), 0);
    EXPECT_TRUE(std::isfinite(sum));
    EXPECT_GT(engine->pitchHistory().columnCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothDetections, EngineAllocation,
                         testing::Values(DetectionMode::Classic, DetectionMode::Precise),
                         [](const testing::TestParamInfo<DetectionMode>& p)
                         { return p.param == DetectionMode::Classic ? "Classic" : "Precise"; });
