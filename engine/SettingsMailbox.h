#pragma once
// A wait-free hand-over of a plain record from any thread to the audio
// thread: a triple buffer. The poster fills its own slot and swaps it with
// the middle slot; the audio thread, when the middle slot is marked fresh,
// swaps it with its own. Neither side ever waits for the other, and the
// audio thread always gets the newest record whole.
//
// Several threads may post (the host's and the editor's both apply
// parameters, and some hosts automate from their audio thread), so nobody
// may wait here: a post that finds another one under way gives up at once
// and says so. The poster under way then sees the newer request through its
// caller's own bookkeeping and posts again (see Zindra::applyParameters).

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace Kovra
{

template <typename T> class SettingsMailbox
{
    static_assert(std::is_trivially_copyable_v<T>, "the record is copied as plain data");

public:
    SettingsMailbox() = default;
    SettingsMailbox(const SettingsMailbox&) = delete;
    SettingsMailbox& operator=(const SettingsMailbox&) = delete;

    // Any thread. Wait-free: false, with nothing changed, when another post
    // is under way. The flag's operations are sequentially consistent, so a
    // poster that fails here is seen by the one under way when that one
    // looks again at its caller's request count after finishing.
    bool tryPost(const T& record)
    {
        if (mPosting.test_and_set(std::memory_order_seq_cst)) return false;
        mSlots[mBack] = record;
        const uint32_t previous = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel);
        mBack = previous & kIndexMask;
        mPosting.clear(std::memory_order_seq_cst);
        return true;
    }

    // Audio thread: takes the newest record if one was posted since the last
    // take. Wait-free: one load, and one exchange when there is news.
    bool take()
    {
        if ((mMiddle.load(std::memory_order_relaxed) & kFresh) == 0) return false;
        const uint32_t previous = mMiddle.exchange(mFront, std::memory_order_acq_rel);
        mFront = previous & kIndexMask;
        return true;
    }

    // Audio thread: the record taken last.
    const T& current() const { return mSlots[mFront]; }

private:
    static constexpr uint32_t kFresh = 4;
    static constexpr uint32_t kIndexMask = 3;

    T mSlots[3] = {};
    std::atomic<uint32_t> mMiddle{2};
    uint32_t mFront = 0; // audio thread
    uint32_t mBack = 1;  // the poster holding mPosting
    std::atomic_flag mPosting = ATOMIC_FLAG_INIT;
};

} // namespace Kovra
