/*
 * Turns message source text into a catalogue file by running msgwrite, giving each damage its own
 * --damage switch ahead of the input and output paths.
 */
#include "tests/support/Catalogue.h"

#include <gtest/gtest.h>

namespace testsupport {

ToolResult RunMsgwrite(const std::string &source, const std::string &output,
                       const std::vector<std::string> &damages)
{
    const std::string input = output + ".txt";
    std::vector<std::string> args;
    for (const auto &d : damages) {
        args.push_back("--damage");
        args.push_back(d);
    }
    args.push_back(input);
    args.push_back(output);
    return RunToolOn("msgwrite", input, source, args);
}

std::string MakeCatalogue(const std::string &output, const std::string &source,
                          const std::vector<std::string> &damages)
{
    ToolResult r = RunMsgwrite(source, output, damages);
    // A failed expectation does not stop the test, so the path is returned even when the tool
    // failed.
    EXPECT_EQ(r.status, 0) << r.errors;
    return output;
}

} // namespace testsupport
