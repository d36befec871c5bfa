#pragma once
// Lets a host thread change what only the audio thread may touch (the
// engine's buffers, the MIDI queue) even while the host keeps processing on
// another thread, without a lock on the audio path.
//
// The plug-in contract has hosts suspend processing before they change the
// sample rate, but some change it, or suspend and resume, from their GUI
// thread while audio still runs. Here every such change is a Request, run
// through run():
// - when no block is under way, the calling thread takes the processing
//   state for a moment and adopts the request itself, at once: a plain
//   suspend, rate change and resume costs what it always did;
// - while a block is under way, the request waits in a slot, and the audio
//   thread adopts it at the start of its next block (or of its next
//   processEvents), before touching anything else. run() returns once it
//   has been adopted, so whatever the request hands back (old buffers) is
//   freed by the caller, off the audio thread.
// The audio thread never waits: a block that finds a host thread adopting a
// request at that very moment is skipped (silence), which only a host
// processing against the contract can meet, and during a reset anyway. Two
// threads processing the same instance at once meet the same way: the
// second one's block is skipped instead of racing.
//
// Threads: run() from any thread but the audio thread; callers must not run
// requests at the same time as each other (the owner serialises them).
// enterBlock() and leaveBlock() on the audio thread, around every block and
// every processEvents.

#include <atomic>
#include <cstdint>
#include <thread>

namespace Kovra
{

class AudioThreadHandoff
{
public:
    class Request
    {
    public:
        virtual ~Request() = default;
        // Makes the change. onAudioThread: adopted at the start of a block,
        // with processing under way.
        virtual void adopt(bool onAudioThread) = 0;

    private:
        friend class AudioThreadHandoff;
        std::atomic<bool> mDone{false};
    };

    AudioThreadHandoff() = default;
    AudioThreadHandoff(const AudioThreadHandoff&) = delete;
    AudioThreadHandoff& operator=(const AudioThreadHandoff&) = delete;

    // Host thread: adopts `request` here and now, or has the audio thread
    // adopt it at its next block start; returns when it has been adopted.
    void run(Request& request)
    {
        request.mDone.store(false, std::memory_order_relaxed);
        // Release: whatever the request carries is complete for its adopter.
        mPending.store(&request, std::memory_order_release);
        for (;;)
        {
            if (request.mDone.load(std::memory_order_acquire)) return;
            uint32_t idle = kIdle;
            if (mState.compare_exchange_strong(idle, kHostThread, std::memory_order_acquire,
                                               std::memory_order_relaxed))
            {
                // No block under way, and none can start until the state is
                // idle again. If the slot is empty, the audio thread took
                // the request in a block that has ended since, and finished it.
                if (Request* pending = mPending.exchange(nullptr, std::memory_order_acquire))
                    pending->adopt(false);
                mState.store(kIdle, std::memory_order_release);
                return;
            }
            // A block is under way: it ends in bounded time, and the next
            // one starts with the request.
            std::this_thread::yield();
        }
    }

    // Audio thread, at the start of a block: adopts a waiting request and
    // answers true, or false when a host thread holds the state this moment
    // (skip the block; leaveBlock() must not follow).
    bool enterBlock()
    {
        uint32_t idle = kIdle;
        if (!mState.compare_exchange_strong(idle, kAudioThread, std::memory_order_acquire,
                                            std::memory_order_relaxed)) [[unlikely]]
            return false;
        if (mPending.load(std::memory_order_relaxed) != nullptr) [[unlikely]]
        {
            if (Request* pending = mPending.exchange(nullptr, std::memory_order_acquire))
            {
                pending->adopt(true);
                // Release: what the request got back is complete for run().
                pending->mDone.store(true, std::memory_order_release);
            }
        }
        return true;
    }
    // Audio thread, at the end of a block that entered.
    void leaveBlock() { mState.store(kIdle, std::memory_order_release); }

    // A request waits for the audio thread (tests, diagnostics).
    bool hasPending() const { return mPending.load(std::memory_order_acquire) != nullptr; }

private:
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kAudioThread = 1;
    static constexpr uint32_t kHostThread = 2;

    std::atomic<uint32_t> mState{kIdle};
    std::atomic<Request*> mPending{nullptr};
};

} // namespace Kovra
