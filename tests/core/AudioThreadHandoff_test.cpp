// The hand-over of host-thread changes to the audio thread: with no block
// under way the caller adopts its change at once; while a block is under
// way the change waits for the audio thread's next block start and the
// caller returns only once it has been adopted; a block that starts while a
// host thread adopts is skipped rather than waited for.

#include "core/AudioThreadHandoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Kovra::AudioThreadHandoff;

namespace
{

struct Change final : AudioThreadHandoff::Request
{
    std::atomic<int> adoptions{0};
    std::atomic<bool> onAudioThread{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> release{true};
    void adopt(bool audio) override
    {
        onAudioThread = audio;
        inside = true;
        while (!release.load())
            std::this_thread::yield();
        inside = false;
        ++adoptions;
    }
};

} // namespace

TEST(AudioThreadHandoff, WithNoBlockUnderWayTheCallerAdoptsAtOnce)
{
    AudioThreadHandoff handoff;
    Change change;
    handoff.run(change);
    EXPECT_EQ(change.adoptions, 1);
    EXPECT_FALSE(change.onAudioThread);
    // Nothing is left for the next block.
    ASSERT_TRUE(handoff.enterBlock());
    handoff.leaveBlock();
    EXPECT_EQ(change.adoptions, 1);
}

TEST(AudioThreadHandoff, DuringABlockTheAudioThreadAdoptsAtItsNextStart)
{
    AudioThreadHandoff handoff;
    Change change;
    ASSERT_TRUE(handoff.enterBlock()); // this thread is the audio thread, inside a block
    std::atomic<bool> returned{false};
    std::thread host(
        [&]
        {
            handoff.run(change);
            returned = true;
        });
    // The host thread cannot adopt while the block lasts, nor return.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_EQ(change.adoptions, 0);
    EXPECT_FALSE(returned);
    // The block ends and the next one starts: the audio thread may win the
    // race for the idle state, or the host thread may adopt in between.
    handoff.leaveBlock();
    while (!returned)
    {
        if (handoff.enterBlock()) handoff.leaveBlock();
        std::this_thread::yield();
    }
    host.join();
    EXPECT_EQ(change.adoptions, 1);
}

// Blocks back to back, as a host's audio thread runs them: a change posted
// during one is adopted once, mostly by the audio thread at the start of
// the next (the host thread can only slip in between two blocks).
TEST(AudioThreadHandoff, BackToBackBlocksAdoptTheChangeThemselves)
{
    AudioThreadHandoff handoff;
    int onAudioThread = 0;
    for (int round = 0; round < 200; ++round)
    {
        Change change;
        ASSERT_TRUE(handoff.enterBlock());
        std::thread host([&] { handoff.run(change); });
        while (!handoff.hasPending() && change.adoptions == 0)
            std::this_thread::yield();
        handoff.leaveBlock();
        while (!handoff.enterBlock())
            std::this_thread::yield();
        handoff.leaveBlock();
        host.join();
        ASSERT_EQ(change.adoptions, 1);
        onAudioThread += change.onAudioThread ? 1 : 0;
    }
    EXPECT_GT(onAudioThread, 0);
}

TEST(AudioThreadHandoff, ABlockStartingWhileAHostThreadAdoptsIsSkipped)
{
    AudioThreadHandoff handoff;
    Change change;
    change.release = false;
    std::thread host([&] { handoff.run(change); });
    while (!change.inside)
        std::this_thread::yield();
    EXPECT_FALSE(change.onAudioThread);
    EXPECT_FALSE(handoff.enterBlock()); // never waits
    change.release = true;
    host.join();
    ASSERT_TRUE(handoff.enterBlock());
    handoff.leaveBlock();
    EXPECT_EQ(change.adoptions, 1);
}
