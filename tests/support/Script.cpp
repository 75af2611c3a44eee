/*
 * Turns script source text into compiled scripts by running ldeasm as a child process, each helper
 * building on the one before it.
 */
#include "tests/support/Script.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace testsupport {

ToolResult RunLdeasm(const std::string &source, const std::string &output) {
    const std::string input = output + ".txt";
    ToolResult result = RunToolOn("ldeasm", input, source, {"-o", output, input});
    // The source goes whether or not the tool succeeded; result already holds its status and
    // messages.
    unlink(input.c_str());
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
