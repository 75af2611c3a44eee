/*
 * Launches the server tool as a child process, reads its port from a pipe on its standard output,
 * and ends the child when the object goes away. The constructor reports no error of its own: if
 * the pipe, the spawn or the first line fails, port() stays 0, which callers check before
 * connecting. pid_ is positive only while there is a child to wait for, and Stop() and Running()
 * both rely on that.
 */
#pragma once
// Runs the table server built under tools/ for a test: started on port 0, stopped at the end.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/TempDir.h"

extern char **environ;

namespace tablestest {

class ServerProcess {
public:
    // Starts the server on 127.0.0.1 and a free port, serving root; extra options follow.
    ServerProcess(const std::string &root, std::vector<std::string> options = {}) {
        std::vector<std::string> args = {testsupport::ToolPath("tableserver"), "--port", "0"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(root);
        // The pointers lead into the strings of args, so args must not change from here until the
        // spawn.
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both pipe ends close on exec; only the copy made here as descriptor 1 stays open in the
        // server.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        // Once the parent's write end is closed too, a server that dies early gives end of file,
        // and the loop below ends before its deadline.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // First line: "listening on ADDRESS PORT".
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c[256];
            const ssize_t n = ::read(out[0], c, sizeof c);
            if (n <= 0)
                break;
            line.append(c, static_cast<size_t>(n));
        }
        ::close(out[0]);
        char address[64] = {};
        if (std::sscanf(line.c_str(), "listening on %63s %d", address, &port_) != 2)
            port_ = 0;
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    int port() const { return port_; }
    bool Running() const {
        return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    // SIGTERM, then SIGKILL when it has not ended within three seconds; its exit status.
    int Stop() {
        // A repeated call returns the status saved by the first. It is the raw wait status, so 0
        // means a normal exit with code 0.
        if (pid_ <= 0)
            return status_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status_ = status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = -1;
};

} // namespace tablestest
