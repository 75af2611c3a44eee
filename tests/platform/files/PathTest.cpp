/*
 * Checks how a program's path becomes a Linux path, and how the INI file's name is derived from
 * the program's. ResolvePath goes component by component through real folders: an exact name wins,
 * then one that differs only in case, and from the first component not found the rest stays as
 * given. The working folder and the program path belong to the whole process, so tests that change
 * them put them back.
 */
#include "platform/files/Path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempDir.h"

using platform::ResolvePath;
using testsupport::TempDir;

namespace {

// Void because ASSERT_EQ leaves the function with a plain return; a failure therefore ends this
// helper, not the test that called it.
void MakeFolder(const std::string &path) { ASSERT_EQ(0, ::mkdir(path.c_str(), 0777)) << path; }
void Touch(const std::string &path) { ASSERT_TRUE(testsupport::WriteFileBytes(path, "x")) << path; }

} // namespace

TEST(ResolvePath, KeepsExactCaseAndFindsOtherCasePerComponent) {
    TempDir dir;
    const std::string root = dir.path();
    MakeFolder(root + "/Msg");
    MakeFolder(root + "/Msg/FR");
    Touch(root + "/Msg/FR/Common.msg");
    Touch(root + "/Msg/FR/exact.MSG");

    EXPECT_EQ(root + "/Msg/FR/Common.msg", ResolvePath(root + "\\MSG\\fr\\COMMON.MSG"));
    EXPECT_EQ(root + "/Msg/FR/Common.msg", ResolvePath(root + "/msg/Fr/common.Msg"));
    EXPECT_EQ(root + "/Msg/FR/exact.MSG", ResolvePath(root + "/Msg/FR/exact.MSG"));
    // A missing file keeps the name as given inside the folders found.
    EXPECT_EQ(root + "/Msg/FR/New.TXT", ResolvePath(root + "\\msg\\fr\\New.TXT"));
    // Below a missing component everything stays as given.
    EXPECT_EQ(root + "/Msg/NONE/sub/X", ResolvePath(root + "\\msg\\NONE\\sub\\X"));
}

TEST(ResolvePath, ExactEntryWinsOverOtherCaseAndChoiceIsStable) {
    TempDir dir;
    // Needs a file system that tells case apart. D is 0x44 and d is 0x64, so DATA comes first in
    // byte order.
    Touch(dir.file("data"));
    Touch(dir.file("DATA"));
    EXPECT_EQ(dir.file("DATA"), ResolvePath(dir.path() + "/DATA"));
    EXPECT_EQ(dir.file("data"), ResolvePath(dir.path() + "/data"));
    // Neither matches exactly: the first in byte order.
    EXPECT_EQ(dir.file("DATA"), ResolvePath(dir.path() + "/Data"));
}

TEST(ResolvePath, RelativePathsDriveLettersAndSeparators) {
    TempDir dir;
    MakeFolder(dir.file("Sub"));
    Touch(dir.file("Sub/File.txt"));
    const auto old = std::filesystem::current_path();
    ASSERT_EQ(0, ::chdir(dir.path().c_str()));

    struct Case {
        const char *in, *out;
    } cases[] = {
        {"sub\\FILE.TXT", "Sub/File.txt"},
        {"\\sub\\file.txt", "Sub/File.txt"}, // '\' at the start is not the Linux root
        {"sub\\\\file.txt", "Sub/File.txt"}, // empty components dropped
        {"SUB\\", "Sub/"},
        {".\\sub\\..\\SUB\\file.TXT", "./Sub/../Sub/File.txt"},
        {"C:\\DATA\\X.TXT", "C:/DATA/X.TXT"}, // drive kept as text
        {"\\\\", "."},
        {"", ""},
    };
    // . and .. are kept, not folded: the path that goes into sub and out again still names Sub
    // twice. Two backslashes hold only empty components, which leaves the current folder.
    for (const Case &c : cases)
        EXPECT_EQ(c.out, ResolvePath(c.in)) << c.in;
    // Left before dir is destroyed at the end. A leading / does mean the root, unlike a leading
    // backslash.
    std::filesystem::current_path(old);
    EXPECT_EQ("/", ResolvePath("/"));
}

TEST(ProgramPath, IniNameReplacesOnlyTheFileNamesExtension) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"C:\\X\\PROG.EXE", "C:\\X\\PROG.INI"},
        {"C:\\X.V2\\PROG", "C:\\X.V2\\PROG.INI"},
        {"/opt/sorbane.d/bin/sorbane", "/opt/sorbane.d/bin/sorbane.INI"},
        {"/opt/bin/sorbane.bin", "/opt/bin/sorbane.INI"},
        {"PROG", "PROG.INI"},
    };
    // Only a dot after the last separator starts an extension: X.V2\PROG has its dot in the
    // folder, so .INI is added and nothing replaced.
    for (const Case &c : cases)
        EXPECT_EQ(c.out, platform::IniPathFor(c.in)) << c.in;
}

TEST(ProgramPath, DefaultsToTheExecutableAndCanBeReplaced) {
    const std::string self = platform::ProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ('/', self.front());
    EXPECT_EQ(0, ::access(self.c_str(), X_OK));
    platform::SetProgramPath("/tmp/x/prog");
    EXPECT_EQ("/tmp/x/prog", platform::ProgramPath());
    EXPECT_EQ("/tmp/x/prog.INI", platform::ProgramIniPath());
    platform::SetProgramPath("");
    EXPECT_EQ(self, platform::ProgramPath());
}
