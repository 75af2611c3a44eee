// The engine frame: file numbers, status values, error texts, unique ids.
#include "tests/store/IsamTest.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace isamtest;
using testsupport::TempDir;

namespace {

// Checks the small state the engine keeps around its files: the table of file numbers, iserrno and
// isrecnum, the direction of an open, the lock of an exclusive open and the unique id counter. The
// fixture builds an empty set of 8-byte records with a 4-byte number as key and closes it, so that
// a test begins with no file open and its first isopen gets number 0. Tests may leave files open,
// since TearDown ends with iscleanup.
struct Frame : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    KeyDescription key = Key(0, {{0, 4, LONGTYPE}});
    void SetUp() override {
        int fd = isbuild(base.c_str(), 8, &key, ISINOUT);
        ASSERT_GE(fd, 0);
        isclose(fd);
    }
    void TearDown() override { iscleanup(); }
};

TEST_F(Frame, FileNumbersAreReusedLowestFirst) {
    std::vector<int> fds;
    for (int i = 0; i < 12; ++i) {
        fds.push_back(isopen(base.c_str(), ISINOUT));
        EXPECT_EQ(fds.back(), i);
    }
    // Closed as 7 and then 3, yet 3 comes back first: the lowest free number wins, not the latest
    // one. With both taken again, 12 is next.
    ASSERT_EQ(isclose(fds[7]), 0);
    ASSERT_EQ(isclose(fds[3]), 0);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT), 3);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT), 7);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT), 12);
    // Closing every open but one keeps the shared files working for it.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(isclose(i), 0);
    char rec[8] = "ABCD";
    EXPECT_EQ(iswrite(12, rec), 0) << iserrno;
    EXPECT_EQ(isclose(12), 0);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT), 0); // the table starts again
}

TEST_F(Frame, UnknownNumbersAndWrongDirections) {
    char rec[8] = "ABCD";
    for (int bad : {-1, 0, 5, 100000}) {
        // Cleared so that an ENOTOPEN from the round before cannot satisfy the first check.
        iserrno = 0;
        EXPECT_EQ(isclose(bad), -1);
        EXPECT_EQ(iserrno, ENOTOPEN);
        EXPECT_EQ(isread(bad, rec, ISFIRST), -1);
        EXPECT_EQ(iserrno, ENOTOPEN);
        EXPECT_EQ(isrecnumptr(bad), &isrecnum);
        EXPECT_EQ(iserrnoptr(bad), &iserrno);
    }
    int out = isopen(base.c_str(), ISOUTPUT);
    ASSERT_GE(out, 0);
    EXPECT_EQ(isread(out, rec, ISFIRST), -1);
    EXPECT_EQ(iserrno, EBADARG);
    // This is the record that the input open reads below, as record number 1.
    EXPECT_EQ(iswrite(out, rec), 0);
    int in = isopen(base.c_str(), ISINPUT);
    EXPECT_EQ(iswrite(in, rec), -1);
    EXPECT_EQ(iserrno, EBADARG);
    EXPECT_EQ(isread(in, rec, ISFIRST), 0);
    // An open file has a record number of its own; the unknown numbers above fall back on the
    // global.
    EXPECT_NE(isrecnumptr(in), &isrecnum);
    EXPECT_EQ(*isrecnumptr(in), 1);
    isclose(out);
    isclose(in);
    EXPECT_EQ(isread(in, rec, ISFIRST), -1);
    EXPECT_EQ(iserrno, ENOTOPEN);
}

TEST_F(Frame, ExclusiveOpensExcludeEachOtherInOneProcess) {
    // Locks count between opens of one process too: a shared open keeps an exclusive one out, and
    // the reverse.
    int a = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(a, 0);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT | ISEXCLLOCK), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    isclose(a);
    int x = isopen(base.c_str(), ISINOUT | ISEXCLLOCK);
    ASSERT_GE(x, 0);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    // The same set under another spelling of its name is still the same set.
    EXPECT_EQ(isopen((dir.path() + "/./set").c_str(), ISINOUT | ISEXCLLOCK), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    isclose(x);
}

// The system's text serves for numbers from 0 to 99, the engine's own for 100 to 134; outside both
// ranges the answer is an empty string, not a null pointer.
TEST_F(Frame, ErrorTexts) {
    EXPECT_STREQ(IsamErrorText(100), "illegal duplicate");
    EXPECT_STREQ(IsamErrorText(107), "record is locked");
    EXPECT_STREQ(IsamErrorText(113), "file is locked");
    EXPECT_STREQ(IsamErrorText(127), "no primary key");
    EXPECT_STREQ(IsamErrorText(134), "out of room in lock table");
    EXPECT_STREQ(IsamErrorText(2), strerror(2));
    EXPECT_STREQ(IsamErrorText(0), strerror(0));
    EXPECT_STREQ(IsamErrorText(99), strerror(99));
    for (int n : {-1, 135, 150, 4000})
        EXPECT_STREQ(IsamErrorText(n), "") << n;
}

TEST_F(Frame, UniqueIds) {
    int fd = isopen(base.c_str(), ISINOUT);
    int32_t v = 0;
    for (int32_t want : {1, 2, 3}) {
        ASSERT_EQ(isuniqueid(fd, &v), 0);
        EXPECT_EQ(v, want);
    }
    // The largest 32-bit value is still handed out, and the one after it wraps to 1, not to 0 or a
    // negative number.
    ASSERT_EQ(issetunique(fd, 2147483647), 0);
    isclose(fd);
    fd = isopen(base.c_str(), ISINOUT); // the counter lives in the file
    ASSERT_EQ(isuniqueid(fd, &v), 0);
    EXPECT_EQ(v, 2147483647);
    ASSERT_EQ(isuniqueid(fd, &v), 0);
    EXPECT_EQ(v, 1);
    int in = isopen(base.c_str(), ISINPUT);
    EXPECT_EQ(isuniqueid(in, &v), -1);
    EXPECT_EQ(iserrno, EBADARG);
}

TEST_F(Frame, FailedWriteLeavesNothingBehind) {
    int fd = isopen(base.c_str(), ISINOUT);
    char rec[8] = "ABCD";
    ASSERT_EQ(iswrite(fd, rec), 0);
    const std::string idx = testsupport::ReadFileBytes(base + ".idx");
    const std::string dat = testsupport::ReadFileBytes(base + ".dat");
    // The same key again: the refusal has to leave both files byte for byte as they were.
    EXPECT_EQ(iswrite(fd, rec), -1);
    EXPECT_EQ(iserrno, EDUPL);
    EXPECT_EQ(testsupport::ReadFileBytes(base + ".idx"), idx);
    EXPECT_EQ(testsupport::ReadFileBytes(base + ".dat"), dat);
    rec[0] = 'Z';
    ASSERT_EQ(iswrite(fd, rec), 0);
    EXPECT_EQ(isrecnum, 2); // the refused write's number is handed out again
}

} // namespace
