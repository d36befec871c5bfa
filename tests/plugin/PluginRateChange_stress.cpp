// A host that changes state from another thread while its audio thread is
// still processing, against the plug-in contract: one thread processes
// blocks in a loop while another changes the sample rate, suspends and
// resumes, announces block sizes, switches programs and loads chunks. The
// sanitizers (ASan, TSan) must report nothing, the output must stay finite,
// and the latency must always be that of a rate the host set, and in the
// end that of the last one.

#include "plugin/Zindra.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace Kovra;

namespace
{

constexpr int kBlock = 256;
constexpr int kChanges = 300;
constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f, 192000.0f, 8000.0f};

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterGetSampleRate) return 44100;
    return 0;
}

VstInt32 latencyOf(float rate)
{
    return VstInt32(std::trunc(0.01 * double(rate) + 1));
}

bool isLatencyOfSomeRate(VstInt32 latency)
{
    for (float rate : kRates)
        if (latency == latencyOf(rate)) return true;
    return false;
}

} // namespace

TEST(PluginRateChange, ChangesFromAnotherThreadWhileProcessing)
{
    auto* effect = new Zindra(&hostCallback);
    AEffect* record = effect->getAeffect();
    auto dispatch = [record](VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                             void* ptr = nullptr, float opt = 0.0f)
    { return record->dispatcher(record, opcode, index, value, ptr, opt); };
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, kBlock);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effSetProgram, 0, 3);

    std::atomic<bool> running{false}, stop{false};
    std::atomic<long> blocks{0}, nonFinite{0}, badLatency{0};
    std::thread audio(
        [&]
        {
            std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
            float* inputs[2] = {inL.data(), inR.data()};
            float* outputs[2] = {outL.data(), outR.data()};
            long n = 0;
            while (!stop.load())
            {
                for (int i = 0; i < kBlock; ++i, ++n)
                {
                    inL[size_t(i)] = float(0.5 * std::sin(0.0627 * double(n)));
                    inR[size_t(i)] = inL[size_t(i)] * 0.5f;
                }
                record->processReplacing(record, inputs, outputs, kBlock);
                for (int i = 0; i < kBlock; ++i)
                    nonFinite += !std::isfinite(outL[size_t(i)]) || !std::isfinite(outR[size_t(i)]);
                // The record's latency is a plain field the host reads.
                badLatency += !isLatencyOfSomeRate(std::atomic_ref<VstInt32>(record->initialDelay)
                                                       .load(std::memory_order_relaxed));
                ++blocks;
                running.store(true);
            }
        });
    while (!running.load())
        std::this_thread::yield();

    float lastRate = 44100.0f;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int change = 0; change < kChanges; ++change)
    {
        switch (next(6))
        {
        case 0:
            lastRate = kRates[next(std::size(kRates))];
            dispatch(effSetSampleRate, 0, 0, nullptr, lastRate);
            break;
        case 1:
            dispatch(effMainsChanged, 0, 0);
            dispatch(effMainsChanged, 0, 1);
            break;
        case 2:
            dispatch(effSetBlockSize, 0, VstIntPtr(1) << next(20));
            break;
        case 3:
            dispatch(effSetProgram, 0, next(10));
            break;
        default:
        {
            void* data = nullptr;
            const bool preset = next(2) == 0;
            const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
            std::vector<uint8_t> chunk(static_cast<uint8_t*>(data),
                                       static_cast<uint8_t*>(data) + size);
            dispatch(effSetChunk, preset ? 1 : 0, size, chunk.data());
            break;
        }
        }
    }
    // A few more blocks at the last rate, then stop.
    const long after = blocks.load() + 3;
    while (blocks.load() < after)
        std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_EQ(badLatency.load(), 0);
    EXPECT_EQ(record->initialDelay, latencyOf(lastRate));
    EXPECT_EQ(effect->engine().sampleRate(), double(lastRate));
    EXPECT_EQ(VstInt32(std::trunc(effect->engine().nominalDelay())), latencyOf(lastRate));
    EXPECT_GT(blocks.load(), 3);
    dispatch(effClose);
}
