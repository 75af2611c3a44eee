/*
 * Runs the file calls against real files in a temporary folder, and the error and message box
 * calls against their own texts and log. File calls report failure through their return value,
 * with the reason in GetLastError(), and find names with either separator and without regard to
 * case. The box log and its presenter are shared by the whole process, so the last test clears the
 * log before and after use.
 */
#include "platform/files/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/SystemBox.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(FileAttributes, ReadOnlyComesFromThePermissionBits) {
    TempDir dir;
    const std::string path = dir.file("f.dat");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributes(path));
    // The reason is read right after the failing call, before another call can replace it.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributes(path));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444)); // read-only even for root
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(IsReadOnly(path));
    EXPECT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributes(dir.path()));
    EXPECT_TRUE(GetFileAttributes("/dev/null") & FILE_ATTRIBUTE_DEVICE);
}

TEST(FileSystem, FoldersAreCreatedAndSearched) {
    TempDir dir;
    EXPECT_TRUE(CreateFolder(dir.file("MSG")));
    EXPECT_FALSE(CreateFolder(dir.file("MSG")));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_FALSE(CreateFolder(dir.file("no/such/parent")));
    EXPECT_TRUE(CreateFolder(dir.path() + "\\msg\\FR")); // found without regard to case
    EXPECT_TRUE(CreateFolder(dir.path() + "\\MSG\\de"));
    ASSERT_TRUE(WriteFileBytes(dir.file("MSG/Common.msg"), "1234"));
    ASSERT_TRUE(WriteFileBytes(dir.file("MSG/readme"), ""));

    auto names = [](const std::vector<FoundEntry> &entries) {
        std::string out;
        for (const FoundEntry &e : entries)
            out += e.name + ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) ? "/ " : " ");
        return out;
    };
    // Sorted without regard to case: in plain byte order FR would come before de. *.* also takes
    // readme, which has no dot.
    EXPECT_EQ("Common.msg de/ FR/ readme ",
              names(FindEntries(dir.path() + "\\msg\\*.*", FILE_ATTRIBUTE_DIRECTORY)));
    // Folders are listed only when the mask asks for them, so 0 leaves de and FR out.
    EXPECT_EQ("Common.msg readme ", names(FindEntries(dir.path() + "/MSG/*", 0)));
    auto msg = FindEntries(dir.path() + "/MSG/*.MSG", 0);
    ASSERT_EQ(1u, msg.size());
    EXPECT_EQ(4, msg[0].size);
    EXPECT_TRUE(FindEntries(dir.path() + "/none/*.*", FILE_ATTRIBUTE_DIRECTORY).empty());

    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"A.MSG", "?.msg", true}, {"AB.MSG", "?.msg", false}, {"x", "*.*", true},
        {"x.cnv", "*.CNV", true}, {"x.cnv", "*.c", false},     {"abc", "a*c", true},
    };
    // ? stands for exactly one character, so it takes A but not AB, and the pattern has to use up
    // the whole name: *.c stops short of x.cnv.
    for (const Case &c : cases)
        EXPECT_EQ(c.match, MatchesPattern(c.name, c.pattern)) << c.name << " " << c.pattern;

    EXPECT_TRUE(DeleteFile(dir.file("msg/README")));
    EXPECT_FALSE(FileExists(dir.file("MSG/readme")));
}

TEST(Errors, CodesHaveTheirOwnTextsAndErrnoMapsOntoThem) {
    EXPECT_EQ("The system cannot find the file specified.", ErrorText(2));
    EXPECT_EQ("The data is invalid.", ErrorText(13));
    EXPECT_EQ("The media is write protected.", ErrorText(19));
    EXPECT_FALSE(ErrorText(3).empty());
    EXPECT_FALSE(ErrorText(5).empty());
    EXPECT_FALSE(ErrorText(32).empty());
    // A code without a text gives an empty string, not a fallback message.
    EXPECT_TRUE(ErrorText(107).empty());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ErrorFromErrno(ENOENT));
    EXPECT_EQ(ERROR_ACCESS_DENIED, ErrorFromErrno(EACCES));
    EXPECT_EQ(ERROR_WRITE_PROTECT, ErrorFromErrno(EROFS));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, ErrorFromErrno(EBUSY));
}

namespace {
int gShown = 0;
int AnswerNo(const char *, const char *, uint32_t, uint32_t) {
    ++gShown;
    return BOX_RESULT_NO;
}
} // namespace

TEST(SystemBox, DefaultRecordsEachBoxAndAPresenterCanTakeOver) {
    // The log outlives a test, so boxes shown earlier in this process would spoil the count.
    ClearSystemBoxLog();
    EXPECT_EQ(BOX_RESULT_OK, ShowSystemBox("C:\\X.INI", "caption", BOX_ICON_ERROR, BOX_OK));
    auto log = SystemBoxLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("C:\\X.INI", log[0].text);
    EXPECT_EQ("caption", log[0].caption);
    EXPECT_EQ(BOX_ICON_ERROR, log[0].icon);
    EXPECT_EQ(BOX_OK, log[0].buttons);

    SystemBoxPresenter old = SetSystemBoxPresenter(&AnswerNo);
    // Setting a presenter hands back the one before, here the recording default.
    EXPECT_EQ(&RecordSystemBox, old);
    EXPECT_EQ(BOX_RESULT_NO, ShowSystemBox("t", "c", BOX_ICON_QUESTION, BOX_YES_NO));
    EXPECT_EQ(1, gShown);
    SetSystemBoxPresenter(nullptr);
    // Still one entry: the second box went to AnswerNo, which records nothing.
    EXPECT_EQ(1u, SystemBoxLog().size());
    ClearSystemBoxLog();
}
