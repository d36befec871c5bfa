#pragma once
// A wait-free hand-over of a plain record from any thread to the audio
// thread: a triple buffer. The poster fills its own slot and swaps it with
// the middle slot; the audio thread, when the middle slot is marked fresh,
// swaps it with its own. Neither side ever waits for the other, and the
// audio thread always gets the newest record whole.
//
// Several threads may post (the host's and the editor's both apply
// parameters); they are serialised among themselves by a lock that the
// audio thread never touches.

#include <atomic>
#include <cstdint>
#include <mutex>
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

    // Any thread but the audio thread.
    void post(const T& record)
    {
        std::lock_guard<std::mutex> guard(mPostLock);
        mSlots[mBack] = record;
        const uint32_t previous = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel);
        mBack = previous & kIndexMask;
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
    uint32_t mBack = 1;  // posters, under mPostLock
    std::mutex mPostLock;
};

} // namespace Kovra
