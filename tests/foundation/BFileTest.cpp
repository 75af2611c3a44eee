/*
 * Checks TBFile, and the ioBFile it is given, against real files in temporary folders. The tests
 * prepare a file, open it with a numeric mode, and compare returned counts and flags with the
 * bytes on disk. In these calls 32 opens only an existing file, 144 creates a missing one, and 160
 * reads and writes an existing one. Tests with relative paths hold an InTempFolder, as the current
 * folder belongs to the whole process.
 */
#include "foundation/BFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Runs the test body inside a temporary current folder.
class InTempFolder {
public:
    InTempFolder() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
    }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // folder before dir_ goes.
    ~InTempFolder() { std::filesystem::current_path(old_); }
    const TempDir &dir() const { return dir_; }

private:
    TempDir dir_;
    std::filesystem::path old_;
};

// Asks the system directly with no translation of separators, so a folder created as A\B is looked
// up as A/B.
bool IsDir(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Adding 0x80 turns a text mode into its binary twin: 19 (0x13) gives "w+t" and 0x93 gives "w+b".
// A null result concerns the bare number only: 32 has no stream mode here, yet TBFile opens files
// with it in the tests below.
TEST(TBFile, StreamModesOfTheModeWord) {
    struct Case {
        int mode;
        const char *stream;
    } cases[] = {
        {1, "rt"},    {41, "rt"},   {0x81, "rb"},  {2, "wt"},   {50, "wt"},  {3, "r+t"},
        {35, "r+t"},  {0xA3, "r+b"}, {19, "w+t"},  {0x93, "w+b"}, {10, "at"}, {58, "at"},
        {11, "a+t"},  {59, "a+t"},  {0, nullptr},  {17, nullptr}, {32, nullptr},
        {57, nullptr}, {0x80, nullptr},
    };
    for (const Case &c : cases) {
        const char *got = StreamModeOf(c.mode);
        if (c.stream)
            EXPECT_STREQ(c.stream, got) << c.mode;
        else
            EXPECT_EQ(nullptr, got) << c.mode;
    }
}

TEST(TBFile, SplitsPathsAndRefusesOverLongOnesWithoutChangingAnything) {
    InTempFolder here;
    // The two roots differ: the folder of "C:\X.TXT" is "C:" without its separator, while that of
    // "/X.TXT" keeps the slash.
    struct Case {
        const char *path, *name, *folder, *full;
    } cases[] = {
        {"C:\\DATA\\X.TXT", "X.TXT", "C:\\DATA", "C:\\DATA\\X.TXT"},
        {"C:\\X.TXT", "X.TXT", "C:", "C:\\X.TXT"},
        {"X.TXT", "X.TXT", "", "X.TXT"},
        {"/tmp/none/X.TXT", "X.TXT", "/tmp/none", "/tmp/none/X.TXT"},
        {"/X.TXT", "X.TXT", "/", "/X.TXT"},
    };
    for (const Case &c : cases) {
        TBFile f;
        EXPECT_FALSE(f.Open(c.path, 32, 64)) << c.path; // existing only: fails, creates nothing
        EXPECT_STREQ(c.name, f.Name()) << c.path;
        EXPECT_STREQ(c.folder, f.Folder()) << c.path;
        EXPECT_STREQ(c.full, f.FullPath()) << c.path;
        // The name parts are filled in although the open failed, and missing tells that the file
        // was not there.
        EXPECT_EQ(1, f.missing);
    }
    EXPECT_FALSE(IsDir("C:"));

    ASSERT_TRUE(WriteFileBytes("kept.txt", "abc"));
    TBFile f(new ioBFile, "kept.txt", 32, 64);
    ASSERT_EQ(1, f.opened);
    const std::string folder(250, 'f');
    // 250 characters of folder, one separator and 8 of name make 259; one more "n" makes the 260
    // that is refused.
    const std::string at259 = folder + "\\" + std::string(259 - folder.size() - 1, 'n');
    const std::string at260 = at259 + "n";
    // Mode 144 could create the file, so a missing file can't be the cause of this failure. The
    // refusal comes before the old file is let go, which the next checks show.
    EXPECT_FALSE(f.Open(at260.c_str(), 144, 64));
    EXPECT_STREQ("kept.txt", f.FullPath());
    EXPECT_EQ(1, f.opened);
    char buf[4] = {};
    EXPECT_EQ(3, f.Read(buf, 3, 1)); // still open on the old file
    EXPECT_STREQ("abc", buf);
    // 259 characters pass the length test; the open itself then fails on the missing file.
    EXPECT_FALSE(f.Open(at259.c_str(), 32, 64));
    // A path that passes the length test replaces the old one even though its open fails.
    EXPECT_EQ(at259, f.FullPath());
    // A folder of 256 characters is refused.
    const std::string longFolder = std::string(256, 'g') + "\\x";
    // The whole path has only 258 characters, within the limit just shown, so it is the folder's
    // own length that is refused.
    EXPECT_FALSE(f.Open(longFolder.c_str(), 144, 64));
    EXPECT_EQ(at259, f.FullPath());
}

TEST(TBFile, CreatesMissingFoldersOnlyWhenNotExistingOnly) {
    InTempFolder here;
    TBFile existing;
    // Mode 32 wants an existing file, so a failed open must leave no folders behind.
    EXPECT_FALSE(existing.Open("A\\B\\F.DAT", 32, 64));
    EXPECT_FALSE(IsDir("A"));
    TBFile created;
    ASSERT_TRUE(created.Open("A\\B\\F.DAT", 144, 64));
    EXPECT_TRUE(IsDir("A"));
    EXPECT_TRUE(IsDir("A/B"));
    // missing describes the state before the open: it stays 1 although the file has just been
    // created, and is 0 when the file is opened again below.
    EXPECT_EQ(1, created.missing);
    EXPECT_TRUE(created.Write("xy", 2, 1));
    // Closing comes before the comparison because written bytes may still be in the buffer.
    EXPECT_TRUE(created.Close());
    EXPECT_EQ("xy", ReadFileBytes("A/B/F.DAT"));
    // Later opens find the folders and file without regard to case.
    TBFile again;
    ASSERT_TRUE(again.Open("a\\b\\f.dat", 160, 64));
    EXPECT_EQ(0, again.missing);
    EXPECT_EQ(2, again.Size());
    // A folder is not a file.
    TBFile folder;
    EXPECT_FALSE(folder.Open("A\\B", 160, 64));
}

TEST(TBFile, ReadOnlyFilesAreOpenedForReadingAndNotEmptied) {
    TempDir dir;
    const std::string path = dir.file("ro.txt");
    ASSERT_TRUE(WriteFileBytes(path, "keep\r\n"));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    // The open succeeds in all four modes, but the write, append and truncate bits are taken out
    // of f.mode. Writes then fail, and modes that would otherwise empty the file leave its bytes
    // as they were.
    for (int mode : {16, 144, 11, 32}) {
        TBFile f(new ioBFile, path.c_str(), mode, 64);
        ASSERT_EQ(1, f.opened) << mode;
        EXPECT_EQ(1, f.readOnly);
        EXPECT_EQ(0, f.mode & (BF_WRITE | BF_APPEND | BF_TRUNCATE)) << mode;
        EXPECT_FALSE(f.Write("x", 1, 1)) << mode;
        EXPECT_EQ("keep\r\n", ReadFileBytes(path)) << mode;
    }
}

TEST(TBFile, TextModeLinesAndDirectionChanges) {
    TempDir dir;
    const std::string path = dir.file("t.txt");
    {
        TBFile f(new ioBFile, path.c_str(), 16, 64);
        ASSERT_EQ(1, f.opened);
        EXPECT_TRUE(f.Printf("%s=%d\n", "Unit", 3));
        EXPECT_TRUE(f.Close());
    }
    // Text mode writes the line end as two bytes, so the 7 characters printed become 8 on disk.
    EXPECT_EQ("Unit=3\r\n", ReadFileBytes(path));

    ASSERT_TRUE(WriteFileBytes(path, "a\n\nb"));
    TBFile f(new ioBFile, path.c_str(), 32, 64);
    char buf[16];
    EXPECT_EQ(2, f.ReadLine(buf, sizeof buf, '\n'));
    EXPECT_STREQ("a", buf);
    EXPECT_EQ(1, f.ReadLine(buf, sizeof buf, '\n'));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(1, f.ReadLine(buf, sizeof buf, '\n'));
    EXPECT_STREQ("b", buf);
    EXPECT_EQ(0, f.ReadLine(buf, sizeof buf, '\n'));

    // A long line comes back in pieces.
    ASSERT_TRUE(WriteFileBytes(path, "abcdef\n"));
    ASSERT_TRUE(f.Open(path.c_str(), 32, 64));
    // A buffer of 4 holds three characters and the terminator. The piece "abc" counts 3 as no
    // delimiter was reached, and "def" with its line end then counts 4.
    EXPECT_EQ(3, f.ReadLine(buf, 4, '\n'));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(4, f.ReadLine(buf, 8, '\n'));
    EXPECT_STREQ("def", buf);

    // Writing then reading without a seek reads what follows the written bytes.
    ASSERT_TRUE(WriteFileBytes(path, "0123456789"));
    ASSERT_TRUE(f.Open(path.c_str(), 160, 64));
    // The position runs on through each change of direction: "ab" covers 0 and 1, the read takes 2
    // to 4, "XY" covers 5 and 6, and "789" stays.
    EXPECT_TRUE(f.Write("ab", 2, 1));
    EXPECT_EQ(3, f.Read(buf, 3, 1));
    EXPECT_EQ(std::string("234"), std::string(buf, 3));
    EXPECT_TRUE(f.Write("XY", 2, 1));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ("ab234XY789", ReadFileBytes(path));
}

TEST(TBFile, ReadsWholeItemsSeeksAndReportsClosedFiles) {
    TempDir dir;
    const std::string path = dir.file("b.dat");
    ASSERT_TRUE(WriteFileBytes(path, std::string(30, 'z')));
    TBFile f(new ioBFile, path.c_str(), 160, 64);
    ASSERT_EQ(1, f.opened);
    EXPECT_EQ(30, f.Size());
    char buf[16];
    // Three items of 4 bytes are asked for, starting 10 bytes before the end. Only two fit, so 8
    // is returned and the remaining 2 bytes are not counted.
    EXPECT_EQ(8, f.ReadAt(buf, 3, 4, -10, 2)); // two whole items
    EXPECT_TRUE(f.Seek(5, 0));
    EXPECT_EQ(30, f.Size()); // the position survives
    EXPECT_EQ(4, f.Read(buf, 4, 1));
    EXPECT_TRUE(f.Seek(-2, 1));
    // 7 is no valid origin for a seek, so nothing is read.
    EXPECT_EQ(0, f.ReadAt(buf, 1, 1, 5, 7));
    EXPECT_TRUE(f.Close());
    // From here on the file is closed, and each call must answer 0 or false, a second Close()
    // included.
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(0, f.Read(buf, 1, 1));
    EXPECT_FALSE(f.Write("x", 1, 1));
    EXPECT_FALSE(f.Printf("x"));
    EXPECT_FALSE(f.Seek(0, 0));
    EXPECT_EQ(0, f.Size());
    EXPECT_FALSE(f.Flush());
}

TEST(TBFile, ModesThatCreateOrDeleteBeforeOpening) {
    TempDir dir;
    const std::string path = dir.file("m.txt");
    ioBFile io;
    EXPECT_FALSE(io.Open(path.c_str(), 0x23, 64)); // existing only, read and write: missing
    // Modes 0x23 and 3 both use "r+t", which by itself needs an existing file. Without the 0x20
    // bit the missing file is made first, so the same path now opens.
    ASSERT_TRUE(io.Open(path.c_str(), 3, 64));     // created empty first
    EXPECT_TRUE(io.Close());
    EXPECT_FALSE(io.Close());
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    ASSERT_TRUE(io.Open(path.c_str(), 26 | BF_BINARY, 64)); // deleted, then appended
    // Appending alone would have given "oldnew"; the check for "new" below proves that the old
    // file was deleted.
    ASSERT_EQ(3u, io.Handle()->Write("new", 3));
    EXPECT_TRUE(io.Close());
    EXPECT_EQ("new", ReadFileBytes(path));
    ASSERT_TRUE(io.Open(path.c_str(), 0x81 | BF_AT_END, 64));
    // BF_AT_END places the position behind the last byte already at the open, here at 3.
    EXPECT_EQ(3, io.Handle()->Tell());
    EXPECT_FALSE(io.Open(path.c_str(), 0x80, 64)); // no stream mode
}

// Buffered data can fail long after Write() reported success. A file size limit of 16 bytes forces
// that without needing a full disk.
TEST(TBFile, AWriteThatFailsAtFlushOrCloseIsAFailure) {
    TempDir dir;
    const std::string path = dir.file("big.dat");
    struct rlimit old;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old));
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The signal is
    // ignored because its default action would end the process instead of letting the write fail.
    small.rlim_cur = 16;
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    {
        TBFile f(new ioBFile, path.c_str(), 144, 64);
        ASSERT_EQ(1, f.opened);
        EXPECT_TRUE(f.Write(std::string(100, 'x').data(), 100, 1)); // only buffered
        // Now the 100 buffered bytes have to reach the disk and pass the limit. The failed close
        // keeps the file open with lastError set, and further writes are refused.
        EXPECT_FALSE(f.Close());
        EXPECT_NE(0, f.lastError);
        EXPECT_TRUE(f.IsOpen());
        EXPECT_FALSE(f.Write("y", 1, 1));
    }
    // The block above ends first, so f is destroyed while the limit still holds. Limit and signal
    // belong to the process and must be put back for the tests that follow.
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &old));
    ::signal(SIGXFSZ, SIG_DFL);
}
