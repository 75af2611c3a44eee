#include "tests/support/Script.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace testsupport {

ToolResult RunLdeasm(const std::string &source, const std::string &output) {
    ToolResult result;
    const std::string input = output + ".txt";
    const std::string errors = output + ".err";
    if (!WriteFileBytes(input, source))
        return result;
    std::string tool = ToolPath("ldeasm");
    std::vector<std::string> args{tool, "-o", output, input};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid;
    const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.errors = ReadFileBytes(errors);
    unlink(input.c_str());
    unlink(errors.c_str());
    return result;
}

std::string MakeScript(const std::string &output, const std::string &source) {
    const ToolResult r = RunLdeasm(source, output);
    EXPECT_EQ(r.status, 0) << r.errors;
    return output;
}

std::string AssembleScript(const std::string &dir, const std::string &source) {
    const std::string path = dir + "/assembled.lde";
    MakeScript(path, source);
    std::string bytes = ReadFileBytes(path);
    unlink(path.c_str());
    return bytes;
}

} // namespace testsupport
