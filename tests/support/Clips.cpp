/*
 * Makes video clips by running clipwrite, with the output path after the caller's switches, and
 * compares colours within a tolerance.
 */
#include "tests/support/Clips.h"

#include <gtest/gtest.h>

#include "tests/support/Tools.h"

namespace testsupport {

std::string MakeClip(const std::string &output, const std::vector<std::string> &switches) {
    std::vector<std::string> args = switches;
    args.push_back(output);
    ToolRun r = RunTool("clipwrite", args);
    EXPECT_EQ(r.status, 0) << r.errors;
    return output;
}

// With slack 12, 0x0000FF and 0x0A00F5 match (differences 10, 0 and 10); the top byte is ignored.
bool Near(unsigned a, unsigned b, unsigned slack) {
    for (int shift = 0; shift < 24; shift += 8) {
        int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > static_cast<int>(slack))
            return false;
    }
    return true;
}

} // namespace testsupport
