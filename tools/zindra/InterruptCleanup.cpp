/*
 * Keeps a fixed table of paths shared between ordinary code and a signal handler, where each
 * slot's flag, written in fenced order with its path, tells the handler which paths to unlink.
 */
#include "tools/zindra/InterruptCleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace ZindraTool
{

namespace
{

struct Slot
{
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};

Slot gSlots[InterruptCleanup::kSlots];

extern "C" void onInterrupt(int signal)
{
    for (Slot& slot : gSlots)
        if (slot.used != 0) unlink(slot.path);
    _exit(128 + signal);
}

} // namespace

void InterruptCleanup::install()
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // One signal at a time: a second one waits until the first has cleaned up.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool InterruptCleanup::add(const std::string& path)
{
    // Equal length is refused too, since the terminating null needs the last byte.
    if (path.size() >= PATH_MAX) return false;
    for (Slot& slot : gSlots)
    {
        if (slot.used != 0) continue;
        // The slot is still marked free here, so a handler running mid-copy skips it.
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        // The path is complete before the handler may look at it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return true;
    }
    return false;
}

void InterruptCleanup::remove(const std::string& path)
{
    for (Slot& slot : gSlots)
        if (slot.used != 0 && path == slot.path)
        {
            // Clearing the flag is enough: the old path stays until add() reuses the slot. The
            // loop runs on, so a path registered twice is freed twice.
            slot.used = 0;
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
}

InterruptCleanup::Deferred::Deferred()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &mBefore);
}

InterruptCleanup::Deferred::~Deferred()
{
    // Restoring the saved mask, rather than unblocking, lets an inner Deferred end without
    // releasing signals an outer one holds.
    pthread_sigmask(SIG_SETMASK, &mBefore, nullptr);
}

int InterruptCleanup::count()
{
    int used = 0;
    for (const Slot& slot : gSlots)
        used += slot.used != 0 ? 1 : 0;
    return used;
}

} // namespace ZindraTool
