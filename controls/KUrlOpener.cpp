#include "controls/KUrlOpener.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace Kovra
{

namespace
{
// How often a worker looks whether its opener has ended.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
} // namespace

KUrlOpener::~KUrlOpener()
{
    mStop.store(true);
    for (Worker& worker : mWorkers)
        if (worker.thread.joinable()) worker.thread.join();
}

bool KUrlOpener::isOpenable(const char* address)
{
    if (address == nullptr) return false;
    const std::size_t length = strnlen(address, kMaxAddressLength + 1);
    if (length < kMinAddressLength || length > kMaxAddressLength) return false;
    if (address[0] == '-') return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

void KUrlOpener::setProgram(const char* program)
{
    mProgram = program != nullptr && program[0] != '\0' ? program : kDefaultProgram;
}

void KUrlOpener::joinFinished()
{
    for (Worker& worker : mWorkers)
        if (worker.thread.joinable() && worker.done.load()) worker.thread.join();
}

bool KUrlOpener::open(const char* address)
{
    if (!isOpenable(address)) return false;
    joinFinished();
    for (Worker& worker : mWorkers)
    {
        if (worker.thread.joinable()) continue;
        worker.done.store(false);
        try
        {
            worker.thread =
                std::thread(&KUrlOpener::run, mProgram, std::string(address), &worker.done, &mStop);
        }
        catch (const std::system_error&)
        {
            // No thread: nothing is opened.
            worker.done.store(true);
            return false;
        }
        return true;
    }
    return false;
}

bool KUrlOpener::isIdle() const
{
    for (const Worker& worker : mWorkers)
        if (!worker.done.load()) return false;
    return true;
}

bool KUrlOpener::waitIdle(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!isIdle() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    joinFinished();
    return isIdle();
}

void KUrlOpener::run(std::string program, std::string address, std::atomic<bool>* done,
                     const std::atomic<bool>* stop)
{
    char* argv[] = {program.data(), address.data(), nullptr};

    posix_spawnattr_t attributes;
    const bool haveAttributes = posix_spawnattr_init(&attributes) == 0;
    if (haveAttributes)
    {
        // The opener starts with no blocked signals and every signal at its
        // default, whatever the host arranged for its own threads, and in a
        // process group of its own, so an interrupt meant for the host does
        // not reach the browser.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETPGROUP);
    }
    pid_t child = -1;
    const int started = posix_spawnp(&child, program.c_str(), nullptr,
                                     haveAttributes ? &attributes : nullptr, argv, environ);
    if (haveAttributes) posix_spawnattr_destroy(&attributes);

    if (started == 0)
    {
        // Reap the opener when it ends. ECHILD means the host reaps its
        // children itself (or ignores them): nothing is left to wait for.
        for (;;)
        {
            int status = 0;
            const pid_t reaped = waitpid(child, &status, WNOHANG);
            if (reaped == child) break;
            if (reaped < 0 && errno != EINTR) break;
            if (stop->load()) break;
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    done->store(true);
}

} // namespace Kovra
