// Temporary files that an interruption must not leave behind. Once install() has run,
// SIGINT, SIGTERM and SIGHUP remove every file registered here and end the program with
// 128 + the signal's number (130, 143, 129), the status a shell reports for them.
//
// The handler may run between any two instructions of the program, so it does only what
// is safe there: unlink() on paths held in fixed slots, and _exit(). The slots are the
// program's one piece of global state; a signal handler has no other way to reach them.
#pragma once

#include <signal.h>

#include <string>

namespace ZindraTool
{

class InterruptCleanup
{
public:
    static constexpr int kSlots = 8;

    // Sets the handlers of the three signals.
    static void install();
    // Registers `path` for removal; false when all slots are taken (the file then stays
    // after an interruption, and nothing else changes).
    static bool add(const std::string& path);
    // Unregisters `path`; call after renaming or removing the file, never before.
    static void remove(const std::string& path);
    // The paths registered now, for tests.
    static int count();

    // Holds the three signals back while it lives, so that a file is never created
    // without being registered: create and add() inside one.
    class Deferred
    {
    public:
        Deferred();
        ~Deferred();
        Deferred(const Deferred&) = delete;
        Deferred& operator=(const Deferred&) = delete;

    private:
        sigset_t mBefore;
    };
};

} // namespace ZindraTool
