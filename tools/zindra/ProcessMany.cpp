// zindra process IN... --out-dir DIR: every input through the plug-in, as many at once as
// the machine has cores. Each file runs in a process of its own (this program again, as
// "process IN DIR/NAME" with the options given), so a file that fails, even one that
// brings its plug-in down, cannot stop or spoil the others. Each run writes through a
// temporary file and renames it when complete; what a run that died left behind is
// removed. One line per file as it finishes, then a summary; the exit status is 0 only
// when every file succeeded.
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/Commands.h"
#include "tools/zindra/PluginFormat.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace ZindraTool
{

namespace
{

volatile sig_atomic_t gStop = 0;

// The signal that asked the runs to stop; 0 while none has.
void onSignal(int signal)
{
    gStop = signal;
}

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first line a failed run wrote to its standard error, without the program's prefix.
std::string firstLine(int fd)
{
    std::string text;
    char buffer[512];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t got; text.size() < 4096 && (got = ::read(fd, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    text = text.substr(0, text.find('\n'));
    const std::string prefix = "zindra: error: ";
    if (text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
    return text;
}

// Removes the temporary files a run writing `output` may have left ("OUT.partial-XXXXXX").
void removeLeftovers(const std::string& folder, const std::string& output)
{
    const std::string prefix = baseName(output) + ".partial-";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            unlink((folder + "/" + entry->d_name).c_str());
    closedir(dir);
}

struct Job
{
    std::string input;
    std::string output;
    int log = -1; // the run's standard error, an unlinked temporary file
    double started = 0.0;
};

} // namespace

int runProcessMany(const Options& options)
{
    std::string error;
    struct stat folder
    {
    };
    if (stat(options.outDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return fail("output folder " + options.outDir + " does not exist");
    const std::string dir = options.outDir.back() == '/' && options.outDir.size() > 1
                                ? options.outDir.substr(0, options.outDir.size() - 1)
                                : options.outDir;

    // Every input has an output of its own that is not an input.
    std::vector<Job> jobs;
    std::map<std::string, std::string> seen;
    for (const std::string& input : options.inputs)
    {
        const std::string name = baseName(input);
        if (name.empty()) return fail("no file name in " + input);
        const auto [where, fresh] = seen.emplace(name, input);
        if (!fresh)
            return fail(input + " and " + where->second + " would both be written to " + dir + "/" +
                        name);
        const std::string output = dir + "/" + name;
        if (sameFile(input, output))
            return fail("the output " + output + " would replace its input");
        jobs.push_back({input, output});
    }
    // The plug-in is found once for all runs, so a missing one is one error, not many.
    const std::string plugin = findPlugin(options, error);
    if (plugin.empty()) return fail(error);
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return fail("cannot find the zindra program itself");

    // A signal stops new runs; the running ones get it too (from the terminal, or from
    // here when it came to this process alone), clean up and end.
    struct sigaction stop
    {
    }, oldInt{}, oldTerm{}, oldHup{};
    stop.sa_handler = onSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, &oldInt);
    sigaction(SIGTERM, &stop, &oldTerm);
    sigaction(SIGHUP, &stop, &oldHup);
    bool passedOn = false;

    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parallel = std::min(cores, jobs.size());
    const double begin = now();
    std::map<pid_t, size_t> running;
    size_t next = 0, finished = 0, failed = 0;
    const auto start = [&](size_t index)
    {
        Job& job = jobs[index];
        char logName[] = "/tmp/zindra-run-XXXXXX";
        job.log = mkstemp(logName);
        if (job.log >= 0) unlink(logName);
        std::vector<std::string> args = {self, "process", job.input, job.output};
        args.insert(args.end(), options.passOn.begin(), options.passOn.end());
        if (options.plugin.empty())
        {
            args.push_back("--plugin");
            args.push_back(plugin);
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (job.log >= 0) posix_spawn_file_actions_adddup2(&actions, job.log, 2);
        pid_t pid = -1;
        job.started = now();
        const int failure = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failure != 0) return std::string("cannot start a run: ") + std::strerror(failure);
        running[pid] = index;
        return std::string();
    };
    const auto report = [&](size_t index, bool ok, const std::string& reason)
    {
        ++finished;
        failed += ok ? 0 : 1;
        const Job& job = jobs[index];
        if (ok)
            std::printf("[%zu/%zu] %s -> %s (%.1f s)\n", finished, jobs.size(), job.input.c_str(),
                        job.output.c_str(), now() - job.started);
        else
            std::printf("[%zu/%zu] %s failed: %s\n", finished, jobs.size(), job.input.c_str(),
                        reason.c_str());
        std::fflush(stdout);
    };

    while (finished < jobs.size())
    {
        while (!gStop && next < jobs.size() && running.size() < parallel)
        {
            const size_t index = next++;
            const std::string problem = start(index);
            if (!problem.empty()) report(index, false, problem);
        }
        if (running.empty())
        {
            if (gStop) break;
            continue;
        }
        if (gStop && !passedOn)
        {
            for (const auto& [child, index] : running)
                kill(child, gStop);
            passedOn = true;
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0)
        {
            if (errno == EINTR) continue;
            break;
        }
        const auto found = running.find(pid);
        if (found == running.end()) continue;
        const size_t index = found->second;
        running.erase(found);
        Job& job = jobs[index];
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::string reason;
        if (!ok)
        {
            if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 128))
            {
                const int signal =
                    WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status) - 128;
                reason = std::string("stopped by signal ") + strsignal(signal);
                removeLeftovers(dir, job.output);
            }
            else
            {
                reason = job.log >= 0 ? firstLine(job.log) : "";
                if (reason.empty()) reason = "exit status " + std::to_string(WEXITSTATUS(status));
            }
        }
        if (job.log >= 0) close(job.log);
        job.log = -1;
        report(index, ok, reason);
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);

    const size_t skipped = jobs.size() - finished;
    std::printf("%zu of %zu files processed in %.1f s", finished - failed, jobs.size(),
                now() - begin);
    if (failed > 0) std::printf(", %zu failed", failed);
    if (skipped > 0) std::printf(", %zu not started (interrupted)", skipped);
    std::printf("\n");
    std::fflush(stdout);
    if (gStop)
    {
        std::fprintf(stderr, "zindra: error: interrupted; %zu of %zu files not processed\n",
                     failed + skipped, jobs.size());
        return 128 + gStop;
    }
    if (failed > 0 || skipped > 0)
        return fail(std::to_string(failed + skipped) + " of " + std::to_string(jobs.size()) +
                    " files not processed");
    return 0;
}

} // namespace ZindraTool
