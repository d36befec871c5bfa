// The scratch rule of the 32-bit processing path: a block no larger than the
// largest so far allocates nothing, the host's announced block size is
// allocated ahead, and a block whose scratch cannot be had passes as silence
// instead of throwing on the audio thread. Allocations are counted by
// replacing the global operator new of this test program.

#include "KEffectTestSupport.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

using namespace KovraTest;

namespace
{

using ZindraTest::gAllocationCount;
using ZindraTest::gLastAllocationSize;

// Counts the allocations made while it lives; `fail` makes each one fail.
struct Counting
{
    explicit Counting(bool fail = false)
    {
        gAllocationCount.store(0);
        gLastAllocationSize.store(0);
        ZindraTest::gFailAllocations.store(fail);
        ZindraTest::gCountAllocations.store(true);
    }
    ~Counting()
    {
        ZindraTest::gCountAllocations.store(false);
        ZindraTest::gFailAllocations.store(false);
    }
};

// Stereo host buffers large enough for every block of these tests.
struct HostBuffers
{
    static constexpr int kFrames = 8192;
    HostBuffers()
    {
        for (int c = 0; c < 2; ++c)
        {
            mIn[c].assign(kFrames, 0.25f);
            mOut[c].assign(kFrames, 0.0f);
            mInputs[c] = mIn[c].data();
            mOutputs[c] = mOut[c].data();
        }
    }
    // Runs one block through the record's 32-bit entry and returns the
    // number of allocations it made.
    int process(AudioEffect& effect, int frames)
    {
        AEffect* record = effect.getAeffect();
        Counting counting;
        record->processReplacing(record, mInputs, mOutputs, frames);
        return int(gAllocationCount.load());
    }
    std::vector<float> mIn[2];
    std::vector<float> mOut[2];
    float* mInputs[2];
    float* mOutputs[2];
};

TEST(KEffectBuffers, GrowOnceThenSmallerBlocksAllocateNothing)
{
    TestEffect effect(nullptr);
    HostBuffers host;

    EXPECT_EQ(host.process(effect, 512), 1);
    EXPECT_EQ(gLastAllocationSize.load(),
              2048 * sizeof(double)); // two inputs and two outputs of 512
    EXPECT_EQ(effect.buffers().mCapacity, 2048);

    for (int frames : {256, 512, 1, 0, 300})
    {
        EXPECT_EQ(host.process(effect, frames), 0) << frames;
        // Every channel has its own area of the scratch, in channel order.
        const double* channels[] = {effect.mInputs[0], effect.mInputs[1], effect.mOutputs[0],
                                    effect.mOutputs[1]};
        for (int c = 0; c + 1 < 4; ++c)
            EXPECT_GE(channels[c + 1] - channels[c], frames);
        EXPECT_EQ(effect.mFrames, frames);
        if (frames > 0)
        {
            EXPECT_EQ(host.mOut[1][size_t(frames - 1)], 0.5f);
        }
    }
}

TEST(KEffectBuffers, TheAnnouncedBlockSizeIsAllocatedAhead)
{
    TestEffect effect(nullptr);
    HostBuffers host;
    dispatch(effect, effSetBlockSize, 0, 512);
    EXPECT_EQ(effect.getBlockSize(), 512);

    EXPECT_EQ(host.process(effect, 512), 0);
    EXPECT_EQ(host.process(effect, 100), 0);
    // A host that announced 512 and then sends 8192: the scratch grows once.
    EXPECT_EQ(host.process(effect, 8192), 1);
    EXPECT_EQ(host.process(effect, 8192), 0);
    EXPECT_EQ(host.process(effect, 512), 0);
    EXPECT_EQ(host.mOut[0][8191], 0.5f);
}

TEST(KEffectBuffers, ABlockWithoutMemoryPassesAsSilence)
{
    TestEffect effect(nullptr);
    HostBuffers host;
    host.mOut[0].assign(HostBuffers::kFrames, 7.0f);
    host.mOut[1].assign(HostBuffers::kFrames, 7.0f);
    {
        AEffect* record = effect.getAeffect();
        Counting failing(true);
        EXPECT_NO_THROW(record->processReplacing(record, host.mInputs, host.mOutputs, 4096));
    }
    EXPECT_EQ(effect.mBlocks, 0);
    EXPECT_EQ(host.mOut[0][0], 0.0f);
    EXPECT_EQ(host.mOut[1][4095], 0.0f);
    EXPECT_EQ(host.mOut[1][4096], 7.0f);

    // Memory is back: the next block processes normally.
    EXPECT_EQ(host.process(effect, 4096), 1);
    EXPECT_EQ(effect.mBlocks, 1);
    EXPECT_EQ(host.mOut[0][0], 0.5f);
}

TEST(KEffectBuffers, ImpossibleBlocksTouchNothing)
{
    TestEffect effect(nullptr);
    HostBuffers host;
    host.mOut[0][0] = 7.0f;
    // Four channels of INT_MAX frames cannot be counted in 32 bits; negative
    // blocks do nothing at all.
    EXPECT_EQ(host.process(effect, INT_MAX), 0);
    EXPECT_EQ(host.process(effect, -1), 0);
    EXPECT_EQ(host.process(effect, INT_MIN), 0);
    EXPECT_EQ(effect.mBlocks, 0);
    EXPECT_EQ(host.mOut[0][0], 7.0f);
}

TEST(ProcessBuffers, RefusedShapesKeepTheLastOne)
{
    Kovra::ProcessBuffers buffers;
    ASSERT_TRUE(buffers.prepare(1, 2, 10));
    double* const output = buffers.mOutputs[1];
    EXPECT_EQ(output - buffers.mStorage, 20);

    EXPECT_FALSE(buffers.prepare(-1, 2, 10));
    EXPECT_FALSE(buffers.prepare(1, 2, -10));
    EXPECT_FALSE(buffers.prepare(INT_MAX, INT_MAX, 1));
    EXPECT_FALSE(buffers.reserve(2, 2, INT_MAX));
    EXPECT_EQ(buffers.mNumInputs, 1);
    EXPECT_EQ(buffers.mFrames, 10);
    EXPECT_EQ(buffers.mOutputs[1], output);

    // Reserving ahead: the storage grows now, a later prepare only points.
    ASSERT_TRUE(buffers.reserve(2, 2, 100));
    {
        Counting counting;
        ASSERT_TRUE(buffers.prepare(2, 2, 100));
        EXPECT_EQ(gAllocationCount.load(), 0);
    }
    EXPECT_EQ(buffers.mOutputs[1] - buffers.mStorage, 300);
}

} // namespace
