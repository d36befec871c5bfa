// The effect base's thread meetings under load, for ThreadSanitizer: blocks
// on an audio thread; automation, text entry, program changes, names and
// chunks on a host thread; editor reads, editor writes and redraw requests on
// a GUI thread. Beyond freedom from data races it checks that a switch's
// display text read by the editor is always whole: "On" or "Off".

#include "KEffectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace KovraTest;

namespace
{

class ThreadSafeEditor : public KEffectEditor
{
public:
    explicit ThreadSafeEditor(AudioEffect* owner) : KEffectEditor(owner) {}
    void refresh() override { mRefreshes.fetch_add(1); }
    std::atomic<int> mRefreshes{0};
};

// The test effect with counters that several threads may bump, and the
// product's habit of asking for a redraw after applying parameters.
class StressEffect : public TestEffect
{
public:
    StressEffect() : TestEffect(nullptr) {}
    void applyParameters() override
    {
        mApplications.fetch_add(1);
        updateEditor();
    }
    void parameterChanged(int) override { mChanges.fetch_add(1); }
    std::atomic<int> mApplications{0};
    std::atomic<int> mChanges{0};
};

constexpr int kRounds = 20000;

TEST(KEffectStress, ThreadsMeetWithoutRaces)
{
    StressEffect effect;
    auto* editor = new ThreadSafeEditor(&effect);
    effect.setEditor(editor);
    effect.setBlockSize(64);

    void* data = nullptr;
    const int bankSize = effect.getChunk(&data, false);
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(data),
                                    static_cast<uint8_t*>(data) + bankSize);
    std::atomic<bool> hostDone{false};
    std::atomic<bool> tornText{false};
    // The host starts once audio runs, so that the threads meet however the
    // machine schedules them.
    std::atomic<bool> audioRuns{false};

    std::thread audio(
        [&]
        {
            std::vector<float> in(64, 0.5f), out(64 * 2);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {out.data(), out.data() + 64};
            AEffect* record = effect.getAeffect();
            while (!hostDone.load())
            {
                record->processReplacing(record, inputs, outputs, 64);
                audioRuns.store(true);
                if (effect.isBypassed()) break; // never: read only to meet the host's writes
            }
        });

    std::thread gui(
        [&]
        {
            char text[400];
            for (int round = 0; !hostDone.load(); ++round)
            {
                if (round % 100 == 0) effect.editorOpened();
                if (round % 100 == 50) effect.editorClosed();
                for (int i = 0; i < TestEffect::kNumParameters; ++i)
                {
                    const KParamSlot* slot = effect.getParameterStorage(i);
                    const KEffectParameter* parameter = effect.getParameterObject(i);
                    if (slot != nullptr) (void)parameter->getSnappedNormalised(slot);
                    effect.getParameterText(i, text, sizeof(text), true);
                }
                effect.getParameterText(TestEffect::kEnable, text, sizeof(text), true);
                if (std::strcmp(text, "On") != 0 && std::strcmp(text, "Off") != 0)
                    tornText.store(true);
                effect.expandInfoText(text, sizeof(text), "${SRate} ~ ${Inputs}x${Outputs}");
                effect.getProgramName(text);
                if (round % 7 == 0) effect.setParameterFromEditor(TestEffect::kEnable, round % 2);
            }
        });

    // The host thread: every writing operation of the host, round after round.
    char name[] = "Program 0";
    char text[32];
    while (!audioRuns.load())
        std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round)
    {
        effect.setParameter(round % TestEffect::kNumParameters, float(round % 100) / 100.0f);
        effect.string2parameter(TestEffect::kGain, round % 2 ? "-20" : "-60");
        effect.setProgram(round % TestEffect::kNumPrograms);
        name[8] = char('0' + round % 10);
        effect.setProgramName(name);
        effect.getParameterDisplay(TestEffect::kFreq, text);
        if (round % 10 == 0) effect.setChunk(const_cast<uint8_t*>(bank.data()), bankSize, false);
        if (round % 10 == 5)
        {
            void* preset = nullptr;
            const int size = effect.getChunk(&preset, true);
            effect.setChunk(preset, size, true);
            effect.copyProgram((round / 10) % TestEffect::kNumPrograms);
        }
    }
    hostDone.store(true);
    audio.join();
    gui.join();

    EXPECT_FALSE(tornText.load());
    EXPECT_GT(effect.mBlocks, 0);
    EXPECT_GE(effect.mApplications.load(), kRounds);
}

} // namespace
