/*
 * Starts programs with posix_spawn and collects their exit status. Spawn and RunForOutput both go
 * through Start, which checks the path and sets up standard input, signals and arguments. Spawn
 * logs the launch, then either waits or puts the pid on a list that the next Spawn clears of ended
 * children. RunForOutput reads a pipe to its end and then waits for its own child, so it never
 * uses that list.
 */
#include "platform/files/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Observer.h"

// Declared outside the namespace so that it names the C library's variable.
extern char **environ;

namespace platform {

namespace {

// Guards gChildren, which any thread calling Spawn reads and changes.
std::mutex gChildrenLock;
std::vector<pid_t> gChildren; // started without waiting, not yet collected

void CollectEnded() {
    std::lock_guard<std::mutex> lock(gChildrenLock);
    for (auto it = gChildren.begin(); it != gChildren.end();) {
        int status = 0;
        // Asks for each pid by name: waiting for any child could take the status that a P_WAIT or
        // RunForOutput call on another thread is waiting for. 0 means still running, and ECHILD
        // means there is nothing left to collect, so the pid is dropped.
        pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = gChildren.erase(it);
        else
            ++it;
    }
}

// The pointers borrow the strings' storage, so argv must outlive the result and stay unchanged.
// The closing null marks the end of the list for posix_spawn.
std::vector<char *> ArgPointers(const std::vector<std::string> &argv) {
    std::vector<char *> out;
    out.reserve(argv.size() + 1);
    for (const std::string &a : argv)
        out.push_back(const_cast<char *>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// posix_spawn with the standard input from /dev/null and, when outFd >= 0, the standard
// output into it. Returns the pid or -1 with errno.
pid_t Start(const std::string &path, const std::vector<std::string> &argv, int outFd) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // A folder or a file without the execute bit is not a program (posix_spawn would report
    // EACCES for both; the callers tell "not found" from "not a program").
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return -1;
    if (S_ISDIR(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate on descriptor 1 does not inherit close-on-exec, so it survives into the
    // program while the original pipe ends close. With -1 the child shares this process's standard
    // output.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with the default signal dispositions and a mask of its own.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> args = argv;
    // A program expects at least its own name in argv[0], so an empty list gets the path.
    if (args.empty())
        args.push_back(path);
    std::vector<char *> ptrs = ArgPointers(args);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, ptrs.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns its error number instead of setting errno, so it is copied to keep
        // Start's contract.
        errno = rc;
        return -1;
    }
    return pid;
}

} // namespace

intptr_t Spawn(int mode, const std::string &path, const std::vector<std::string> &argv) {
    CollectEnded();
    pid_t pid = Start(path, argv, -1);
    // Saved at once, because building and noting the record may change errno before the failure is
    // returned.
    const int err = errno;
    LaunchRecord record;
    record.argv = argv;
    record.mode = mode;
    record.ok = pid > 0;
    NoteLaunch(record);
    if (pid < 0) {
        errno = err;
        return -1;
    }
    if (mode == P_WAIT) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A normal exit gives 0 to 255; a program ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::lock_guard<std::mutex> lock(gChildrenLock);
    gChildren.push_back(pid);
    return pid;
}

bool RunForOutput(const std::string &path, const std::vector<std::string> &argv, std::string &out) {
    out.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = Start(path, argv, fds[1]);
    // The parent must close its write end, or read would never see the end of the output, even
    // after the child has exited.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        // The pipe is drained before waitpid: a child that fills it would block in write while the
        // parent waited for it to end.
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A nonzero exit returns false, but out keeps whatever was read.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FindInPath(std::string_view name) {
    std::string n(name);
    if (n.empty() || n.find('/') != std::string::npos)
        return n;
    const char *path = std::getenv("PATH");
    // The fixed list applies only when PATH is unset. "/a:/b" gives "/a" and leaves "/b"; the next
    // round finds no colon, takes "/b" and empties the rest, which ends the loop.
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty())
            continue;
        std::string candidate = std::string(dir) + "/" + n;
        struct stat st{};
        // Folders usually carry execute bits too, so access alone would accept one; the
        // regular-file test rules it out.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    // A bare name that comes back without '/' was not found, since every hit contains one.
    return n;
}

} // namespace platform
