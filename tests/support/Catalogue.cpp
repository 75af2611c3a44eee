#include "tests/support/Catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testsupport {

ToolResult RunMsgwrite(const std::string &source, const std::string &output,
                       const std::vector<std::string> &damages)
{
    ToolResult result;
    std::string input = output + ".txt";
    std::string errors = output + ".err";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(output).parent_path(), ec);
    if (!WriteFileBytes(input, source))
        return result;
    std::string tool = ToolPath("msgwrite");
    std::vector<std::string> args{tool};
    for (const auto &d : damages) {
        args.push_back("--damage");
        args.push_back(d);
    }
    args.push_back(input);
    args.push_back(output);
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.errors = ReadFileBytes(errors);
    return result;
}

std::string MakeCatalogue(const std::string &output, const std::string &source,
                          const std::vector<std::string> &damages)
{
    ToolResult r = RunMsgwrite(source, output, damages);
    EXPECT_EQ(r.status, 0) << r.errors;
    return output;
}

} // namespace testsupport
