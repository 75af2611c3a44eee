#pragma once
// Test catalogues made with tools/msgwrite.
#include "tests/support/TempDir.h"
#include "tests/support/Tools.h"

#include <string>
#include <vector>

namespace testsupport {

// Runs tools/msgwrite on `source` (written to OUTPUT.txt beside the output) with the damage
// switches given, writing the catalogue at `output`.
ToolResult RunMsgwrite(const std::string &source, const std::string &output,
                       const std::vector<std::string> &damages = {});

// The same, failing the current test when the tool does not succeed; returns `output`.
std::string MakeCatalogue(const std::string &output, const std::string &source,
                          const std::vector<std::string> &damages = {});

} // namespace testsupport
