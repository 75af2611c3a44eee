#include "tests/support/Tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

extern char **environ;

namespace testsupport {

ToolRun RunTool(const std::string &name, const std::vector<std::string> &args) {
    ToolRun result;
    std::string tool = ToolPath(name);
    std::vector<std::string> all{tool};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    char errorsPath[] = "/tmp/sorbane-tool-XXXXXX";
    int fd = ::mkstemp(errorsPath);
    if (fd < 0)
        return result;
    ::close(fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath, O_WRONLY | O_TRUNC, 0600);
    pid_t pid;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
    }
    result.errors = ReadFileBytes(errorsPath);
    ::unlink(errorsPath);
    return result;
}

std::string MakeBmp(const std::string &output, const std::string &source,
                    const std::vector<std::string> &damages) {
    std::string input = output + ".txt";
    EXPECT_TRUE(WriteFileBytes(input, source));
    std::vector<std::string> args;
    for (const std::string &d : damages) {
        args.push_back("--damage");
        args.push_back(d);
    }
    args.push_back(input);
    args.push_back(output);
    ToolRun r = RunTool("bmpwrite", args);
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
