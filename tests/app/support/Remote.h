#pragma once
// The real program as a process of its own, driven through its test driver over a pipe
// (platform/testing/Remote.h): headless screen, virtual clock, answers, logs.
#include <string>
#include <vector>

#include <sys/types.h>

namespace apptest {

class RemoteProgram {
public:
    // Starts build/.../app/sorbane in the course folder (as if installed there) with the
    // command line; the program's start runs at the command "start".
    explicit RemoteProgram(const std::string &course, const std::vector<std::string> &arguments = {});
    ~RemoteProgram(); // "quit", then waits for the process (it is killed after 10 s)
    RemoteProgram(const RemoteProgram &) = delete;
    RemoteProgram &operator=(const RemoteProgram &) = delete;

    bool Running() const { return pid_ > 0; }
    // Sends one command; the reply's lines. Throws std::runtime_error on an "error" reply
    // (with its message) or when the program is gone.
    std::vector<std::string> Do(const std::string &command);
    // The value of "name=" among the lines of a "state" reply.
    static std::string Value(const std::vector<std::string> &state, const std::string &name);
    // Ends the program ("quit") and returns its exit status (-1 when it did not end in time).
    int Quit();

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
};

} // namespace apptest
