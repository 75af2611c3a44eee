#pragma once
#include <string>

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;

private:
    std::string path_;
};

// Bytes of a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string &path);
// Writes bytes as the whole file; false on failure.
bool WriteFileBytes(const std::string &path, const std::string &bytes);

// Path of a program built under tools/ (for tests that run a tool).
std::string ToolPath(const std::string &name);

} // namespace testsupport
