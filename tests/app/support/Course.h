#pragma once
// Course folders for the application's tests, built with tools/coursewrite.
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace apptest {

// A course source kept in the tree: tests/app/courses/<name>.
std::string CourseSource(const std::string &name);

// Source files by relative path ("MSG/EN/COMMON.MSG.src" -> text), written under a folder;
// returns the folder.
std::string WriteSource(const std::string &folder, const std::map<std::string, std::string> &files);

// A course built into its own temporary folder from source folders (later ones add to and
// replace files of earlier ones); the test fails when coursewrite does.
class Course {
public:
    using Files = std::map<std::string, std::string>;
    // The course "basic" with nothing added.
    Course();
    // "basic" with these source files added or replaced.
    explicit Course(const Files &overlay);
    // Other source folders, then these source files.
    Course(const std::vector<std::string> &sources, const Files &overlay);

    const std::string &path() const { return path_; }
    std::string file(const std::string &relative) const { return path_ + "/" + relative; }
    // Removes a file (or folder) of the built course.
    void Remove(const std::string &relative) const;
    // Writes a file of the built course as it is given (no conversion).
    void Write(const std::string &relative, const std::string &bytes) const;

private:
    testsupport::TempDir dir_;
    std::string path_;
};

} // namespace apptest
