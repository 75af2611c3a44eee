/*
 * Builds a course by running the coursewrite tool on a list of source folders, then lets a test
 * change the result in place. The shorter constructors delegate to the one taking sources and
 * overlay. Failures are reported as test expectations and not thrown, so the object exists even
 * when the build failed.
 */
#include "tests/app/support/Course.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Tools.h"

namespace apptest {

namespace fs = std::filesystem;

std::string CourseSource(const std::string &name) {
    return std::string(SORBANE_SOURCE_DIR) + "/tests/app/courses/" + name;
}

std::string WriteSource(const std::string &folder, const std::map<std::string, std::string> &files) {
    for (const auto &[relative, text] : files) {
        fs::path path = fs::path(folder) / relative;
        std::error_code ec;
        // The error code is dropped because a folder that could not be made shows up as a failed
        // write on the next line.
        fs::create_directories(path.parent_path(), ec);
        EXPECT_TRUE(testsupport::WriteFileBytes(path.string(), text)) << path;
    }
    return folder;
}

Course::Course() : Course(std::vector<std::string>{CourseSource("basic")}, Files{}) {}

Course::Course(const Files &overlay) : Course(std::vector<std::string>{CourseSource("basic")}, overlay) {}

Course::Course(const std::vector<std::string> &sources, const Files &overlay) {
    path_ = dir_.file("course");
    std::vector<std::string> args = sources;
    // The overlay goes in as the last source folder, so its files win; the target folder must
    // follow all sources.
    if (!overlay.empty())
        args.push_back(WriteSource(dir_.file("overlay"), overlay));
    args.push_back(path_);
    testsupport::ToolRun run = testsupport::RunTool("coursewrite", args);
    EXPECT_EQ(run.status, 0) << run.errors;
}

void Course::Remove(const std::string &relative) const {
    std::error_code ec;
    // Removing something that does not exist is no error here.
    fs::remove_all(file(relative), ec);
}

void Course::Write(const std::string &relative, const std::string &bytes) const {
    std::error_code ec;
    fs::create_directories(fs::path(file(relative)).parent_path(), ec);
    EXPECT_TRUE(testsupport::WriteFileBytes(file(relative), bytes));
}

} // namespace apptest
