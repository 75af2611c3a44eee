#pragma once
// Test catalogues made with tools/msgwrite.
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace testsupport {

struct ToolResult {
    int status = -1;     // exit status; -1 when the program did not run or ended by a signal
    std::string errors;  // what it wrote on standard error
};

// Runs tools/msgwrite on `source` (written to OUTPUT.txt beside the output) with the damage
// switches given, writing the catalogue at `output`.
ToolResult RunMsgwrite(const std::string &source, const std::string &output,
                       const std::vector<std::string> &damages = {});

// The same, failing the current test when the tool does not succeed; returns `output`.
std::string MakeCatalogue(const std::string &output, const std::string &source,
                          const std::vector<std::string> &damages = {});

} // namespace testsupport
