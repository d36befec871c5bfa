// A rate prepared off the audio thread and adopted by a running engine:
// the adoption allocates and frees nothing, the old buffers go to the
// prepared engine, and afterwards the engine processes exactly as one set
// to that rate directly, in both detections.

#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Kovra;

class EngineRateAdoption : public testing::TestWithParam<DetectionMode>
{
};

TEST_P(EngineRateAdoption, AdoptingAPreparedRateAllocatesNothingAndSoundsTheSame)
{
    EngineSettings s;
    s.detection = GetParam();
    s.noteEnabled = {true, false, true, true, false, true, false, true, true, false, true, false};
    const std::vector<double> voice = ZindraTest::VoiceSignal::render(96000);

    auto running = std::make_unique<CorrectionEngine>();
    running->setSampleRate(44100);
    running->applySettings(s);
    for (int n = 0; n < 20000; ++n)
        running->process(voice[size_t(n)]);

    auto prepared = std::make_unique<CorrectionEngine>();
    prepared->setSampleRate(96000);
    ZindraTest::gCountAllocations = true;
    running->adoptRateOf(*prepared, false);
    ZindraTest::gCountAllocations = false;
    EXPECT_EQ(ZindraTest::gAllocationCount.load(), 0);
    EXPECT_EQ(running->sampleRate(), 96000.0);
    prepared.reset(); // frees the 44.1 kHz buffers here, not in the engine

    auto direct = std::make_unique<CorrectionEngine>();
    direct->setSampleRate(96000);
    running->applySettings(s);
    direct->applySettings(s);
    EXPECT_EQ(running->nominalDelay(), direct->nominalDelay());
    size_t mismatches = 0;
    for (double x : voice)
        mismatches += running->process(x) != direct->process(x);
    EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothDetections, EngineRateAdoption,
                         testing::Values(DetectionMode::Classic, DetectionMode::Precise));
