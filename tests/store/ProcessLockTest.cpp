// Open, access and record locks between real processes.
#include "tests/store/IsamTest.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

using namespace isamtest;
using testsupport::TempDir;

namespace {

// Checks open, erase and record locks, and the visibility of changes, on a small three-record set,
// mostly between this process and a forked child. SetUp builds the set and closes it again, so a
// test can fork its Child before the parent opens anything. The two sides then take turns through
// one-byte messages: Say and Hear report that the child holds its lock, Go and Await let it move
// on. Where the child judges results itself, its exit status carries the verdict, 0 for success.
struct ProcessLocks : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    KeyDescription key = Key(0, {{0, 4, CHARTYPE}});
    void SetUp() override {
        int fd = isbuild(base.c_str(), 8, &key, ISINOUT);
        ASSERT_GE(fd, 0);
        char rec[9] = {};
        // Write order fixes the record numbers: AAAA is 1, BBBB 2 and CCCC 3. Later tests pass 2
        // to isdelrec and compare isrecnum with it.
        for (const char *k : {"AAAA", "BBBB", "CCCC"}) {
            std::memcpy(rec, k, 4);
            std::memcpy(rec + 4, "0000", 4);
            ASSERT_EQ(iswrite(fd, rec), 0);
        }
        isclose(fd);
        iscleanup();
    }
    void TearDown() override { iscleanup(); }
};

TEST_F(ProcessLocks, ExclusiveAgainstSharedOpens) {
    // A shared holder refuses another process's exclusive open, admits a shared one.
    Child child([&](Child &c) {
        // Without this wait the child could open exclusively before the parent holds its shared
        // open, and the refusal would not occur.
        c.Await();
        int x = isopen(base.c_str(), ISINOUT | ISEXCLLOCK);
        // Saved at once, because the next isopen may change iserrno.
        int xerr = iserrno;
        int s = isopen(base.c_str(), ISINOUT);
        return (x == -1 && xerr == EFLOCKED && s >= 0) ? 0 : 1;
    });
    int fd = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(fd, 0);
    child.Go();
    EXPECT_EQ(child.Wait(), 0);
    isclose(fd);
}

TEST_F(ProcessLocks, SharedOpenWaitsForTheExclusiveHolder) {
    Child child([&](Child &c) {
        int x = isopen(base.c_str(), ISINOUT | ISEXCLLOCK);
        c.Say(x >= 0 ? 'r' : 'x');
        // The parent's clock starts only after it hears 'r', when part of these 300 ms may be
        // gone; its lower limit of 200 ms leaves 100 ms for that.
        usleep(300 * 1000);
        isclose(x);
        return 0;
    });
    ASSERT_EQ(child.Hear(), 'r');
    auto start = std::chrono::steady_clock::now();
    int fd = isopen(base.c_str(), ISINOUT);
    EXPECT_GE(fd, 0) << iserrno;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(ProcessLocks, KilledHolderLeavesNoLocks) {
    Child child([&](Child &c) {
        int fd = isopen(base.c_str(), ISINOUT);
        char rec[9] = "AAAA";
        int r = isread(fd, rec, ISEQUAL | ISLOCK);
        c.Say(fd >= 0 && r == 0 ? 'r' : 'x');
        // Keeps the process alive with its open and record lock until the signal ends it, so
        // isclose is never reached.
        pause();
        return 0;
    });
    ASSERT_EQ(child.Hear(), 'r');
    EXPECT_EQ(iserase(base.c_str()), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT | ISEXCLLOCK), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    child.Kill();
    // Kill only sends the signal. Waiting for the child's end ensures its locks are gone before
    // the opens below.
    child.Wait();
    int fd = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(fd, 0) << iserrno;
    char rec[9] = "AAAA";
    EXPECT_EQ(isread(fd, rec, ISEQUAL | ISLOCK), 0) << iserrno;
    // This process's own shared open has to go first, so that the exclusive open tests only what
    // the child left behind.
    isclose(fd);
    fd = isopen(base.c_str(), ISINOUT | ISEXCLLOCK);
    EXPECT_GE(fd, 0) << iserrno;
    isclose(fd);
}

TEST_F(ProcessLocks, RecordLocksBetweenProcesses) {
    Child child([&](Child &c) {
        int fd = isopen(base.c_str(), ISINOUT);
        char rec[9] = "BBBB";
        int r = isread(fd, rec, ISEQUAL | ISLOCK);
        c.Say(r == 0 ? 'r' : 'x');
        c.Await(); // then close: a waiting reader goes on
        usleep(200 * 1000);
        isclose(fd);
        return 0;
    });
    ASSERT_EQ(child.Hear(), 'r');
    int fd = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(fd, 0);
    char rec[9] = "BBBB";
    // Clears the data half, so the "0000" found after the refused read must have come from the
    // file.
    std::memset(rec + 4, 0, 5);
    EXPECT_EQ(isread(fd, rec, ISEQUAL | ISLOCK), -1);
    EXPECT_EQ(iserrno, ELOCKED);
    EXPECT_EQ(std::string(rec, 8), "BBBB0000"); // delivered all the same
    EXPECT_EQ(isrecnum, 2);
    std::memcpy(rec + 4, "1111", 4);
    // No lock is requested here, yet another process's record lock still blocks the change.
    EXPECT_EQ(isrewrite(fd, rec), -1);
    EXPECT_EQ(iserrno, ELOCKED);
    EXPECT_EQ(isdelrec(fd, 2), -1);
    EXPECT_EQ(iserrno, ELOCKED);
    // Other records are free; a locked read without waiting leaves them alone.
    char other[9] = "CCCC";
    EXPECT_EQ(isread(fd, other, ISEQUAL | ISLOCK), 0);
    child.Go();
    auto start = std::chrono::steady_clock::now();
    std::memcpy(rec, "BBBB", 4);
    EXPECT_EQ(isread(fd, rec, ISEQUAL | ISLOCK | ISWAIT), 0) << iserrno;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // The waiting read replaced the "1111" in rec with the stored "0000", so this rewrite shows
    // that the lock permits the change, not that new data arrives.
    EXPECT_EQ(isrewrite(fd, rec), 0) << iserrno;
    EXPECT_EQ(child.Wait(), 0);
    isclose(fd);
}

TEST_F(ProcessLocks, ChangesOfOneProcessReachTheOthersNextCall) {
    Child child([&](Child &c) {
        int fd = isopen(base.c_str(), ISINOUT);
        char rec[9] = {};
        // Reading before the parent's changes means this open has already seen AAAA as first
        // record; the reads after Await must not repeat that old state.
        c.Say(isread(fd, rec, ISFIRST) == 0 ? 'r' : 'x');
        c.Await();
        // The parent added DDDD and deleted AAAA meanwhile.
        int ok = 0;
        if (isread(fd, rec, ISFIRST) == 0 && std::memcmp(rec, "BBBB", 4) == 0)
            ++ok;
        if (isread(fd, rec, ISLAST) == 0 && std::memcmp(rec, "DDDD", 4) == 0)
            ++ok;
        std::memcpy(rec, "EEEE", 4);
        if (iswrite(fd, rec) == 0)
            ++ok;
        isclose(fd);
        return ok == 3 ? 0 : 1;
    });
    ASSERT_EQ(child.Hear(), 'r');
    int fd = isopen(base.c_str(), ISINOUT);
    char rec[9] = "DDDD0000";
    ASSERT_EQ(iswrite(fd, rec), 0);
    std::memcpy(rec, "AAAA", 4);
    ASSERT_EQ(isdelete(fd, rec), 0);
    child.Go();
    EXPECT_EQ(child.Wait(), 0);
    // The reverse direction: this open predates the child's write of EEEE and must still find it
    // as the last key.
    EXPECT_EQ(isread(fd, rec, ISLAST), 0);
    EXPECT_EQ(std::string(rec, 4), "EEEE");
    isclose(fd);
}

TEST_F(ProcessLocks, TwoOpensInOneProcessNeverWaitForEachOther) {
    int a = isopen(base.c_str(), ISINOUT);
    int b = isopen((dir.path() + "/./set").c_str(), ISINOUT); // separate files, same set
    int c = isopen(base.c_str(), ISINOUT);                    // shares a's files
    char rec[9] = "BBBB";
    ASSERT_EQ(isread(a, rec, ISEQUAL | ISLOCK), 0);
    for (int other : {b, c}) {
        std::memcpy(rec, "BBBB", 4);
        auto start = std::chrono::steady_clock::now();
        // The holder is this same thread, so really waiting could never end; ISWAIT must give
        // ELOCKED promptly, here within 2 seconds.
        EXPECT_EQ(isread(other, rec, ISEQUAL | ISLOCK | ISWAIT), -1);
        EXPECT_EQ(iserrno, ELOCKED);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(isdelrec(other, 2), -1);
        EXPECT_EQ(iserrno, ELOCKED);
    }
    // Closing a must release its record lock even though c, which shares its files, stays open.
    isclose(a);
    std::memcpy(rec, "BBBB", 4);
    EXPECT_EQ(isread(b, rec, ISEQUAL | ISLOCK), 0) << iserrno;
    isclose(b);
    isclose(c);
}

} // namespace
