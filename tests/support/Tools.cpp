/*
 * Runs a program as a child process and returns its exit status and both outputs. RunTool finds
 * the program in the build folder, RunToolOn writes an input file first, and MakeBmp and MakeWav
 * add a test expectation; all of them end in RunProgram. Output goes through scratch files rather
 * than pipes, so a child that writes a lot cannot block on a full pipe while the parent waits for
 * it.
 */
#include "tests/support/Tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempDir.h"

extern char **environ;

#include <cstdlib>

namespace testsupport {

namespace {

// A scratch file for one captured output; removed on destruction.
struct Capture {
    std::string path;
    bool made = false;
    Capture() {
        const char *base = std::getenv("TMPDIR");
        path = std::string(base && *base ? base : "/tmp") + "/sorbane-run-XXXXXX";
        // mkstemp both creates the file and puts its final name into path, which the destructor
        // later unlinks.
        int fd = ::mkstemp(path.data());
        made = fd >= 0;
        if (made)
            ::close(fd);
    }
    ~Capture() {
        if (made)
            ::unlink(path.c_str());
    }
};

} // namespace

ToolRun RunProgram(const std::vector<std::string> &args) {
    ToolRun result;
    if (args.empty())
        return result;
    Capture out, err;
    if (!out.made || !err.made)
        return result;
    // argv points into these strings, so words must not change before the spawn.
    std::vector<std::string> words = args;
    std::vector<char *> argv;
    for (auto &a : words)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.path.c_str(), O_WRONLY | O_TRUNC, 0600);
    pid_t pid;
    // posix_spawn takes argv[0] as a path and does not search PATH, so callers pass a full path.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
    }
    result.output = ReadFileBytes(out.path);
    result.errors = ReadFileBytes(err.path);
    return result;
}

ToolRun RunTool(const std::string &name, const std::vector<std::string> &args) {
    std::vector<std::string> all{ToolPath(name)};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all);
}

ToolRun RunToolOn(const std::string &name, const std::string &input, const std::string &source,
                  const std::vector<std::string> &args) {
    std::error_code ec;
    // For `a/b/in.txt` this makes `a/b`. A failure is not looked at here, since the write below
    // then fails too.
    std::filesystem::create_directories(std::filesystem::path(input).parent_path(), ec);
    if (!WriteFileBytes(input, source))
        return ToolRun{};
    return RunTool(name, args);
}

std::string MakeBmp(const std::string &output, const std::string &source,
                    const std::vector<std::string> &damages) {
    std::string input = output + ".txt";
    std::vector<std::string> args;
    // Each damage gets its own switch: two of them, a and b, give `--damage a --damage b` ahead of
    // the two paths.
    for (const std::string &d : damages) {
        args.push_back("--damage");
        args.push_back(d);
    }
    args.push_back(input);
    args.push_back(output);
    ToolRun r = RunToolOn("bmpwrite", input, source, args);
    EXPECT_EQ(r.status, 0) << r.errors;
    return output;
}

std::string MakeWav(const std::string &output, const std::vector<std::string> &switches) {
    std::vector<std::string> args = switches;
    args.push_back(output);
    ToolRun r = RunTool("wavwrite", args);
    EXPECT_EQ(r.status, 0) << r.errors;
    return output;
}

} // namespace testsupport
