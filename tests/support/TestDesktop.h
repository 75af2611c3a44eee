#pragma once
// A desktop of a test's own: its XDG folders in a temporary folder (no desktop name set), the
// default applications it registers, and programs that write their arguments into a file.
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class TestDesktop {
public:
    TestDesktop();
    ~TestDesktop();
    TestDesktop(const TestDesktop &) = delete;
    TestDesktop &operator=(const TestDesktop &) = delete;

    const TempDir &dir() const { return dir_; }
    // A program bin/<name> that writes its arguments, one a line, into <name>.args.
    std::string Program(const std::string &name);
    // What that program got, waiting a bounded time for it to write; empty when it did not.
    std::string ArgsOf(const std::string &name) const;
    // A desktop entry with this Exec line, the default application of the type (or scheme
    // handler, "x-scheme-handler/mailto"); returns the entry's id.
    std::string Register(const std::string &type, const std::string &exec);
    // A desktop entry without registering it.
    void Entry(const std::string &id, const std::string &exec);

private:
    TempDir dir_;
    int entries_ = 0;
};

} // namespace testsupport
