#pragma once
// Helpers for the record engine tests.
#include "store/isam/isam.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace isamtest {

inline KeyDescription Key(int flags, std::initializer_list<KeyPart> parts) {
    KeyDescription k{};
    k.flags = static_cast<int16_t>(flags);
    for (const KeyPart &p : parts)
        k.parts[k.partCount++] = p;
    return k;
}

inline std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

inline uint32_t BE(const std::string &s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

inline void PutBE(std::string &s, size_t at, int n, uint32_t v) {
    for (int i = n - 1; i >= 0; --i) {
        s[at + i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

// A child process that runs `body` once the parent calls Go(); its exit status is the
// body's result. The child is forked before the parent opens anything, so it shares no
// open files with it.
class Child {
public:
    explicit Child(std::function<int(Child &)> body) {
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild_[1]);
            close(toParent_[0]);
            int r = body(*this);
            _exit(r);
        }
        close(toChild_[0]);
        close(toParent_[1]);
    }
    ~Child() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        close(toChild_[1]);
        close(toParent_[0]);
    }
    // Parent side
    void Go(char c = 'g') { (void)!write(toChild_[1], &c, 1); }
    char Hear() {
        char c = 0;
        return read(toParent_[0], &c, 1) == 1 ? c : 0;
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // As Wait, but gives up after `ms` milliseconds with -1 (the child then still runs).
    int WaitFor(int ms) {
        for (int waited = 0; waited <= ms; waited += 20) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                waited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20 * 1000);
        }
        return -1;
    }
    void Kill() { kill(pid_, SIGKILL); }
    // Every byte the child has said so far, after it has ended.
    std::string HearAll() {
        std::string out;
        char buffer[256];
        ssize_t n;
        while ((n = read(toParent_[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    // Child side
    char Await() {
        char c = 0;
        return read(toChild_[0], &c, 1) == 1 ? c : 0;
    }
    void Say(char c = 'r') { (void)!write(toParent_[1], &c, 1); }
    // Whether the parent has said something, without waiting.
    bool Told() {
        struct pollfd p = {toChild_[0], POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

private:
    int toChild_[2] = {-1, -1}, toParent_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool waited_ = false;
};

} // namespace isamtest
