#pragma once
// GROUP and USERS tables for tests, made with tools/tablewrite.
#include <string>

#include "tests/support/Catalogue.h"

namespace testsupport {

// Runs tools/tablewrite on a listing (written beside the folder), building FOLDER/GROUP and
// FOLDER/USERS.
ToolResult RunTablewrite(const std::string &listing, const std::string &folder);
// The same, failing the current test when the tool does not succeed; returns the folder.
std::string MakeTables(const std::string &folder, const std::string &listing);
// The listing that tablewrite --dump prints for a folder; empty when it fails.
std::string DumpTables(const std::string &folder);

} // namespace testsupport
