#pragma once
// Hands web addresses to the desktop's opener program ("xdg-open"), which
// shows them with the user's default handler.
//
// Each opening runs on a short-lived worker thread: the worker starts the
// opener with posix_spawnp, the address as its one and only argument (no
// shell ever reads the address), and then waits for the opener to end so
// that no finished child is left behind as a zombie. The editor thread
// never waits for the opener or the browser it starts: open() returns as
// soon as the worker runs. Finished workers are joined at the next open()
// and at destruction.
//
// The opener may keep running as long as the browser it started (some
// desktops' fallback does). When the owner is destroyed meanwhile, its
// workers stop waiting and end; an opener still running then is no longer
// waited for.
//
// Threads: open(), setProgram(), isIdle() and waitIdle() belong to one
// thread (the editor's); the workers share nothing with it but their done
// and stop flags.

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace Kovra
{

class KUrlOpener
{
public:
    // The desktop's opener program, found along PATH.
    static constexpr const char* kDefaultProgram = "xdg-open";
    // Openings that may run at once; a further one opens nothing.
    static constexpr int kMaxWorkers = 4;
    // An address is at least this long ("http://x") ...
    static constexpr std::size_t kMinAddressLength = 8;
    // ... and at most this long; browsers and desktops accept far less.
    static constexpr std::size_t kMaxAddressLength = 2048;

    KUrlOpener() = default;
    // Stops the workers' waiting and joins them.
    ~KUrlOpener();
    KUrlOpener(const KUrlOpener&) = delete;
    KUrlOpener& operator=(const KUrlOpener&) = delete;

    // An address the opener may be given: 8 to 2048 characters, no control
    // characters, and not starting with "-" (the opener would take it for an
    // option).
    static bool isOpenable(const char* address);

    // Starts a worker that opens `address`; false when the address is not
    // openable, every worker is busy or no thread could be started.
    bool open(const char* address);

    // The program started for each address (tests point it at a fake opener).
    void setProgram(const char* program);
    const std::string& getProgram() const { return mProgram; }

    // Every worker has finished (its opener ended and was reaped).
    bool isIdle() const;
    // Joins the workers; false if some are still busy after `timeoutMs`.
    bool waitIdle(int timeoutMs);

private:
    struct Worker
    {
        std::thread thread;
        std::atomic<bool> done{true};
    };

    static void run(std::string program, std::string address, std::atomic<bool>* done,
                    const std::atomic<bool>* stop);
    void joinFinished();

    std::string mProgram = kDefaultProgram;
    Worker mWorkers[kMaxWorkers];
    std::atomic<bool> mStop{false};
};

} // namespace Kovra
