#include "tests/support/Tables.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace testsupport {

namespace {

// Runs a tool with its standard output and error going to files; its exit status or -1.
int Run(std::vector<std::string> args, const std::string &out, const std::string &err) {
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

ToolResult RunTablewrite(const std::string &listing, const std::string &folder) {
    ToolResult result;
    const std::string input = folder + ".listing";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ec);
    if (!WriteFileBytes(input, listing))
        return result;
    result.status = Run({ToolPath("tablewrite"), input, folder}, folder + ".out", folder + ".err");
    result.errors = ReadFileBytes(folder + ".err");
    return result;
}

std::string MakeTables(const std::string &folder, const std::string &listing) {
    const ToolResult r = RunTablewrite(listing, folder);
    EXPECT_EQ(r.status, 0) << r.errors;
    return folder;
}

std::string DumpTables(const std::string &folder) {
    const std::string out = folder + ".dump";
    if (Run({ToolPath("tablewrite"), "--dump", folder}, out, folder + ".dump-err") != 0)
        return std::string();
    return ReadFileBytes(out);
}

} // namespace testsupport
