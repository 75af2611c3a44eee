/*
 * Starts the program as a child process and talks to it over two pipes, one for each direction. A
 * command is one line; the reply is a status line, any number of value lines and a closing "end".
 * Do() waits for the whole reply before it returns, and pending_ keeps bytes that arrived but do
 * not yet form a line. Quit() collects the process and sets pid_ to -1, after which Do() throws
 * and another Quit() returns at once.
 */
#include "tests/app/support/Remote.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/testing/Remote.h"

extern char **environ;

namespace apptest {

RemoteProgram::RemoteProgram(const std::string &course, const std::vector<std::string> &arguments) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the original pipe ends out of the child, which gets only the copies made
    // as 3 and 4. Otherwise it could hold the write end of its own input and miss the end of file.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    std::vector<std::string> env;
    // Inherited entries with these names are dropped, so a value from the test's own environment
    // can't compete with the ones added below.
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("SORBANE_REMOTE=", 0) != 0 && std::string(*e).rfind("SORBANE_PROGRAM_PATH=", 0) != 0)
            env.push_back(*e);
    env.push_back(std::string(platform::testing::kRemoteVariable) + "=3,4");
    env.push_back("SORBANE_PROGRAM_PATH=" + course + "/sorbane");
    // These pointers refer to the strings inside env, so env must not grow or change from here
    // until the spawn. The same holds for words and argv.
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{std::string(SORBANE_BINARY_DIR) + "/app/sorbane"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child changes folder; the test process stays where it is.
    posix_spawn_file_actions_addchdir_np(&actions, course.c_str());
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 3);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 4);
    // A failed start is not thrown: pid_ becomes -1, Running() answers false and the first Do()
    // throws.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    // The parent then closes its copies of the child's ends. If it kept the write end, reading
    // after the child's exit would wait instead of reporting the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    to_ = toChild[1];
    from_ = fromChild[0];
}

RemoteProgram::~RemoteProgram() {
    // This must come before the pipes are closed, as "quit" is sent through them.
    Quit();
    if (to_ >= 0)
        ::close(to_);
    if (from_ >= 0)
        ::close(from_);
}

std::vector<std::string> RemoteProgram::Do(const std::string &command) {
    if (pid_ <= 0 || to_ < 0)
        throw std::runtime_error("the program does not run");
    std::string line = command + "\n";
    // A pipe may take only part of the line, so the loop goes on from the byte reached.
    for (size_t done = 0; done < line.size();) {
        ssize_t n = ::write(to_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the program is gone");
        done += static_cast<size_t>(n);
    }
    std::vector<std::string> reply;
    bool first = true;
    std::string status;
    char buffer[4096];
    // The 60 seconds cover the whole reply; poll() waits in slices of one second so that the limit
    // is checked in between.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
        // With "ok\nx=1\nen" buffered, two lines are taken and "en" waits until "d\n" arrives.
        size_t newline = pending_.find('\n');
        if (newline == std::string::npos) {
            pollfd p{from_, POLLIN, 0};
            if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0)
                throw std::runtime_error("no reply to " + command);
            // A hang-up also leads to the read, so output still in the pipe is used before a read
            // of 0 bytes reports the end.
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("the program is gone");
            pending_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        std::string got = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        if (got == "end")
            break;
        if (first)
            status = got;
        else
            reply.push_back(platform::testing::UnescapeLine(got));
        first = false;
    }
    // The error is thrown only after "end" was read, so the next command does not meet leftovers
    // of this reply.
    if (status != "ok")
        throw std::runtime_error(command + ": " + platform::testing::UnescapeLine(status));
    return reply;
}

std::string RemoteProgram::Value(const std::vector<std::string> &state, const std::string &name) {
    // The "=" is part of the comparison, so "Score" does not match "ScoreMax=5". The first match
    // counts, and a missing name gives the same empty text as an empty value.
    for (const std::string &line : state)
        if (line.rfind(name + "=", 0) == 0)
            return line.substr(name.size() + 1);
    return "";
}

int RemoteProgram::Quit() {
    if (pid_ <= 0)
        return -1;
    try {
        Do("quit");
    } catch (const std::exception &) {
        // Gone already: its status tells.
    }
    int status = -1;
    // Up to 1000 tries, 10 ms apart, make the 10 seconds; after them the process is killed and
    // collected with a blocking wait.
    for (int waited = 0; waited < 10000; waited += 10) {
        int s = 0;
        if (::waitpid(pid_, &s, WNOHANG) == pid_) {
            // An end by a signal has no exit status and is returned as -1 too.
            status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

} // namespace apptest
