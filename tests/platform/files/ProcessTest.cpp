/*
 * Starts real programs and checks which arguments reach them, then checks how a document's type
 * leads to the program that opens it. DesktopCommand carries the second part: ParseExecLine fills
 * it from an Exec line, RegisteredProgram and DefaultApplication from desktop entries, and Argv
 * puts the document in to make an argument vector. Driver keeps a log of launches, and TestDesktop
 * supplies the config and data folders that the lookups read.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "platform/files/Desktop.h"
#include "platform/files/Process.h"
#include "platform/testing/Driver.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDesktop.h"

using testsupport::TempDir;

namespace {

// A program that writes its arguments, one a line, into a file.
std::string ArgsProgram(const TempDir &dir, const std::string &name, const std::string &out) {
    // The quotes around $@ in the script keep each argument whole, so a space inside one does not
    // split its line. The file must be made executable before it can be started.
    std::string path = dir.file(name);
    testsupport::WriteFileBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::string WaitForFile(const std::string &path) {
    // The shell creates the output file before its loop writes anything, so an empty file counts
    // as not ready. After 200 tries of 10 ms an empty string comes back and the caller's
    // comparison fails.
    for (int i = 0; i < 200; ++i) {
        std::string s = testsupport::ReadFileBytes(path);
        if (!s.empty())
            return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

TEST(Process, SpawnPassesTheArgumentVectorWithoutAShellAndLogsIt) {
    platform::testing::Driver d;
    TempDir dir;
    std::string out = dir.file("args.txt");
    std::string program = ArgsProgram(dir, "prog", out);
    // A shell would split a b, expand $HOME, drop the quotes and run rm; here each comes out as
    // written. The first element is the program itself and is not printed.
    const std::vector<std::string> argv{program, "a b", "$HOME", "\"q\"", "; rm -rf x"};
    EXPECT_EQ(0, platform::Spawn(platform::P_WAIT, program, argv));
    EXPECT_EQ("a b\n$HOME\n\"q\"\n; rm -rf x\n", testsupport::ReadFileBytes(out));
    // Without waiting: the process id, and the program runs all the same.
    std::string out2 = dir.file("args2.txt");
    std::string program2 = ArgsProgram(dir, "prog2", out2);
    EXPECT_GT(platform::Spawn(platform::P_NOWAIT, program2, {program2, "x"}), 0);
    EXPECT_EQ("x\n", WaitForFile(out2));
    // Failures: a missing program, a folder, a file that is no program.
    errno = 0;
    EXPECT_EQ(-1, platform::Spawn(platform::P_NOWAIT, dir.file("missing"), {dir.file("missing"), "y"}));
    EXPECT_EQ(ENOENT, errno);
    testsupport::WriteFileBytes(dir.file("data.bin"), std::string("\x01\x02\x03garbage", 10));
    // With execute permission the start fails on the content, with ENOEXEC; without it the error
    // would be EACCES.
    chmod(dir.file("data.bin").c_str(), 0755);
    EXPECT_EQ(-1, platform::Spawn(platform::P_NOWAIT, dir.file("data.bin"), {dir.file("data.bin")}));
    EXPECT_EQ(ENOEXEC, errno);
    // Failed starts are logged too: 0 and 1 ran, 2 is the missing program and 3 the data file.
    ASSERT_EQ(4u, d.Launches().size());
    EXPECT_EQ(argv, d.Launches()[0].argv);
    EXPECT_TRUE(d.Launches()[1].ok);
    EXPECT_EQ(platform::P_NOWAIT, d.Launches()[1].mode);
    EXPECT_FALSE(d.Launches()[2].ok);
    EXPECT_EQ((std::vector<std::string>{dir.file("missing"), "y"}), d.Launches()[2].argv);
}

TEST(Process, RunForOutputAndPathSearch) {
    std::string out;
    EXPECT_TRUE(platform::RunForOutput("/bin/echo", {"echo", "one two"}, out));
    EXPECT_EQ("one two\n", out);
    EXPECT_FALSE(platform::RunForOutput("/no/such/program", {"x"}, out));
    EXPECT_EQ("/bin/sh", platform::FindInPath("/bin/sh"));
    EXPECT_NE(std::string::npos, platform::FindInPath("sh").find("/sh"));
    // A name that is not found comes back as given, so the result alone is no proof that the
    // program exists.
    EXPECT_EQ("no-such-program-here", platform::FindInPath("no-such-program-here"));
}

TEST(Desktop, ExecLinesSplitByTheDesktopEntryRules) {
    struct Case {
        const char *exec;
        std::vector<std::string> argv; // for the document "D"
    } cases[] = {
        {"/usr/bin/view %f", {"/usr/bin/view", "D"}},
        {"/usr/bin/view --new %U --x", {"/usr/bin/view", "--new", "D", "--x"}},
        {"/usr/bin/view", {"/usr/bin/view", "D"}},
        {"\"/opt/my view/bin\" -a %i %c %k %u", {"/opt/my view/bin", "-a", "D"}},
        {"/bin/v \"a \\\"b\\\"\" 100%% %F", {"/bin/v", "a \"b\"", "100%", "D"}},
        {"/bin/v\\sx %f", {"/bin/v", "x", "D"}},
    };
    // %f, %F, %u and %U give way to the document, which goes last if there is no such code; %i, %c
    // and %k vanish, and %% becomes %. \s turns into a space before the line is split, so
    // /bin/v\sx is two arguments.
    for (const Case &c : cases) {
        platform::DesktopCommand cmd;
        ASSERT_TRUE(platform::ParseExecLine(c.exec, cmd)) << c.exec;
        EXPECT_EQ(c.argv, cmd.Argv("D")) << c.exec;
    }
    platform::DesktopCommand cmd;
    EXPECT_FALSE(platform::ParseExecLine("", cmd));
    EXPECT_FALSE(platform::ParseExecLine("\"/bin/unclosed %f", cmd));
}

TEST(Desktop, TheRegisteredProgramIsTheDefaultApplicationOfTheFileType) {
    testsupport::TestDesktop desktop;
    // Without a MIME database, the built-in patterns.
    EXPECT_EQ("application/pdf", platform::MimeTypeOf("/x/MANUEL.PDF"));
    EXPECT_EQ("text/html", platform::MimeTypeOf("a.htm"));
    EXPECT_EQ("", platform::MimeTypeOf("a.zzz"));
    platform::DesktopCommand cmd;
    EXPECT_FALSE(platform::RegisteredProgram("/x/a.pdf", cmd));
    desktop.Entry("viewer.desktop", "/opt/viewer --page 1 %f");
    desktop.Entry("other.desktop", "/opt/other %f");
    testsupport::WriteFileBytes(desktop.dir().file("config/mimeapps.list"), "[Default Applications]\ntext/html=missing.desktop;other.desktop\napplication/pdf=viewer.desktop\n");
    ASSERT_TRUE(platform::RegisteredProgram("/x/Doc A.pdf", cmd));
    EXPECT_EQ((std::vector<std::string>{"/opt/viewer", "--page", "1", "/x/Doc A.pdf"}), cmd.Argv("/x/Doc A.pdf"));
    EXPECT_EQ(desktop.dir().file("data/applications/viewer.desktop"), cmd.entry);
    // The first entry of a list that exists.
    ASSERT_TRUE(platform::DefaultApplication("text/html", cmd));
    EXPECT_EQ("/opt/other", cmd.program);
    EXPECT_FALSE(platform::DefaultApplication("x-scheme-handler/mailto", cmd));
    // The database's patterns, once there is one.
    mkdir(desktop.dir().file("data/mime").c_str(), 0755);
    testsupport::WriteFileBytes(desktop.dir().file("data/mime/globs2"),
                                "# comment\n50:application/pdf:*.pdf\n60:text/x-special:*.special.pdf\n");
    // Both patterns fit this name, without regard to case; the one with weight 60 is taken over
    // the one with 50.
    EXPECT_EQ("text/x-special", platform::MimeTypeOf("a.special.PDF"));
    EXPECT_EQ("application/pdf", platform::MimeTypeOf("b.pdf"));
    // The built-in patterns no longer count once globs2 is there, so .htm has no type now.
    EXPECT_EQ("", platform::MimeTypeOf("c.htm"));
    // A desktop's own list comes before the plain one; the older cache comes last.
    setenv("XDG_CURRENT_DESKTOP", "Test:Other", 1);
    // The file's prefix is the first name in XDG_CURRENT_DESKTOP, in lower case. mimeapps.list
    // still names viewer.desktop for PDF, so getting the other program shows that this list is
    // asked first.
    testsupport::WriteFileBytes(desktop.dir().file("config/test-mimeapps.list"),
                                "[Default Applications]\napplication/pdf=other.desktop\n");
    ASSERT_TRUE(platform::DefaultApplication("application/pdf", cmd));
    EXPECT_EQ("/opt/other", cmd.program);
    testsupport::WriteFileBytes(desktop.dir().file("data/applications/mimeinfo.cache"),
                                "[MIME Cache]\nimage/png=viewer.desktop;\n");
    // Neither list names image/png, so the search gets as far as the cache.
    ASSERT_TRUE(platform::DefaultApplication("image/png", cmd));
    EXPECT_EQ("/opt/viewer", cmd.program);
    // Entry ids cannot leave the applications folders.
    testsupport::WriteFileBytes(desktop.dir().file("config/mimeapps.list"), "[Default Applications]\napplication/x-bad=../../etc/passwd\n");
    EXPECT_FALSE(platform::DefaultApplication("application/x-bad", cmd));
}
