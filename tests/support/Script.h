#pragma once
// Test scene scripts made with tools/ldeasm.
#include "tests/support/Catalogue.h"

#include <string>

namespace testsupport {

// Runs tools/ldeasm on `source` (written to OUTPUT.txt beside the output), writing the
// compiled script at `output`.
ToolResult RunLdeasm(const std::string &source, const std::string &output);

// The same, failing the current test when the tool does not succeed; returns `output`.
std::string MakeScript(const std::string &output, const std::string &source);

// The compiled bytes of a source (through a scratch file in `dir`).
std::string AssembleScript(const std::string &dir, const std::string &source);

} // namespace testsupport
