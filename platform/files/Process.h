#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Starting other programs: never through a shell, always with an argument vector.
namespace platform {

// Modes of the runtime's spawn calls.
constexpr int P_WAIT = 0;   // wait for the program; the result is its exit code
constexpr int P_NOWAIT = 1; // do not wait; the result is its process id
constexpr int P_DETACH = 4; // do not wait, and keep nothing of it

// Starts the program at `path` (no search of PATH) with `argv` as its arguments (argv[0]
// included). Every start, failed or not, goes to the test driver's launch log. Returns the
// exit code (P_WAIT) or the process id, or -1 with errno set (ENOENT, ENOEXEC, ...) when the
// program could not be started. Children that were not waited for are collected later.
intptr_t Spawn(int mode, const std::string &path, const std::vector<std::string> &argv);

// Runs a program and returns what it wrote on its standard output (its input is empty);
// false when it could not be started or did not end with 0.
bool RunForOutput(const std::string &path, const std::vector<std::string> &argv, std::string &out);

// A program name as the desktop gives it: an absolute path stays; a bare name is looked up in
// PATH (the name itself when not found there).
std::string FindInPath(std::string_view name);

} // namespace platform
