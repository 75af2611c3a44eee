/*
 * Converts between listing text and table folders, in either direction, by running the tablewrite
 * tool.
 */
#include "tests/support/Tables.h"

#include <gtest/gtest.h>

namespace testsupport {

ToolResult RunTablewrite(const std::string &listing, const std::string &folder) {
    // A folder `x/db` gives `x/db.listing` beside it; with a trailing slash the listing would land
    // inside the folder.
    const std::string input = folder + ".listing";
    return RunToolOn("tablewrite", input, listing, {input, folder});
}

std::string MakeTables(const std::string &folder, const std::string &listing) {
    const ToolResult r = RunTablewrite(listing, folder);
    EXPECT_EQ(r.status, 0) << r.errors;
    return folder;
}

std::string DumpTables(const std::string &folder) {
    const ToolResult r = RunTool("tablewrite", {"--dump", folder});
    return r.status == 0 ? r.output : std::string();
}

} // namespace testsupport
