// Read filters, index masks, index selection, lock mode and lock check.
#include "tests/store/IsamTest.h"

#include <gtest/gtest.h>

using namespace isamtest;
using testsupport::TempDir;

namespace {

struct ReadControl : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    KeyDescription primary = Key(0, {{0, 4, CHARTYPE}});
    KeyDescription second = Key(ISDUPS, {{4, 2, CHARTYPE}});
    int fd = -1;
    void SetUp() override {
        fd = isbuild(base.c_str(), 8, &primary, ISINOUT | ISMASKED);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(isaddindex(fd, &second), 0);
        struct W {
            const char *rec;
            int32_t mask;
        };
        for (W w : {W{"AAAAzz..", 0}, W{"BBBBxx..", 2}, W{"CCCCyy..", 0}, W{"DDDDxx..", 0}}) {
            ASSERT_EQ(issetmask(fd, w.mask), 0);
            char rec[9];
            std::memcpy(rec, w.rec, 8);
            ASSERT_EQ(iswrite(fd, rec), 0);
        }
        issetmask(fd, 0);
    }
    void TearDown() override { iscleanup(); }
    std::string Scan(int mode = ISFIRST) {
        std::string out;
        char rec[9] = {};
        for (int m = mode; isread(fd, rec, m) == 0; m = ISNEXT)
            out += rec[0];
        return out;
    }
};

int gRefusedKey = 'B';
int gSetError = 0;
int Filter(int, char *record, int) {
    if (gSetError)
        iserrno = gSetError;
    return record[0] != gRefusedKey;
}

TEST_F(ReadControl, FilterSkipsRefusedRecordsAndCanFailTheRead) {
    ASSERT_EQ(issetfilter(fd, Filter), 0);
    EXPECT_EQ(Scan(), "ACD");
    char rec[9] = "BBBB";
    EXPECT_EQ(isread(fd, rec, ISEQUAL), -1); // an equal read takes no other record
    EXPECT_EQ(iserrno, ENOREC);
    std::memcpy(rec, "AAAB", 4);
    ASSERT_EQ(isread(fd, rec, ISGREAT), 0); // a greater read moves on past it
    EXPECT_EQ(rec[0], 'C');
    gSetError = 4711;
    EXPECT_EQ(isread(fd, rec, ISFIRST), 0); // accepted records pass whatever it says
    gRefusedKey = 'A';
    EXPECT_EQ(isread(fd, rec, ISFIRST), -1);
    EXPECT_EQ(iserrno, 4711);
    gSetError = 0;
    gRefusedKey = 'B';
    ASSERT_EQ(issetfilter(fd, nullptr), 0);
    EXPECT_EQ(Scan(), "ABCD");
}

TEST_F(ReadControl, MasksKeepRecordsOutOfIndexes) {
    char rec[9] = {};
    ASSERT_EQ(isstart(fd, &second, 0, rec, ISFIRST), 0);
    EXPECT_EQ(Scan(ISNEXT), "DCA"); // BBBB is not in index 1; xx, yy, zz
    // Rewriting with a clear mask enters it; deleting finds it where it is.
    std::memcpy(rec, "BBBBxx..", 8);
    ASSERT_EQ(isstart(fd, &primary, 0, rec, ISEQUAL), 0);
    ASSERT_EQ(isread(fd, rec, ISCURR), 0);
    EXPECT_EQ(isgetmask(fd), 2);
    ASSERT_EQ(issetmask(fd, 0), 0);
    ASSERT_EQ(isrewrite(fd, rec), 0);
    ASSERT_EQ(isstart(fd, &second, 0, rec, ISFIRST), 0);
    EXPECT_EQ(Scan(ISNEXT), "DBCA"); // after DDDD among the equal keys
    ASSERT_EQ(isdelete(fd, rec), 0);
    ASSERT_EQ(isstart(fd, &second, 0, rec, ISFIRST), 0);
    EXPECT_EQ(Scan(ISNEXT), "DCA");
}

TEST_F(ReadControl, SelectingIndexesAndRecords) {
    int index = -1;
    int32_t number = -1;
    ASSERT_EQ(isselectindex(fd, 2, 0), 0); // index 1
    EXPECT_EQ(Scan(), "DCA");
    ASSERT_EQ(isgetcurrent(fd, &index, &number), 0);
    EXPECT_EQ(index, 2);
    ASSERT_EQ(isselectat(fd, 1, 3), 0); // primary index, record 3 current
    char rec[9] = {};
    ASSERT_EQ(isread(fd, rec, ISCURR), 0);
    EXPECT_EQ(rec[0], 'C');
    EXPECT_EQ(std::string(iscurrentkey(fd), 4), "CCCC");
    ASSERT_EQ(isselectindex(fd, 0, 1), 0); // record-number order, keeping record 3
    EXPECT_EQ(iscurrentkey(fd), nullptr);
    ASSERT_EQ(isread(fd, rec, ISNEXT), 0);
    EXPECT_EQ(rec[0], 'D');
    EXPECT_EQ(isselectindex(fd, 3, 0), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    EXPECT_EQ(isselectindex(fd, -1, 0), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    EXPECT_EQ(issetrecnum(fd, 9), -1);
    EXPECT_EQ(iserrno, ENOREC);
    ASSERT_EQ(isselectindex(fd, 2, 0), 0);
    EXPECT_EQ(issetrecnum(fd, 2), -1); // masked out of index 1
    EXPECT_EQ(iserrno, ENOREC);
}

TEST_F(ReadControl, LockCheckAndLockModes) {
    ASSERT_EQ(islockcheck(fd, 1), 0);
    char rec[9] = "AAAAzz..";
    EXPECT_EQ(isrewrite(fd, rec), -1); // not locked by this open
    EXPECT_EQ(iserrno, ENOCURR);
    ASSERT_EQ(isread(fd, rec, ISEQUAL | ISLOCK), 0);
    EXPECT_EQ(isrewrite(fd, rec), 0) << iserrno;
    EXPECT_EQ(isdelrec(fd, 2), -1);
    EXPECT_EQ(iserrno, ENOCURR);
    ASSERT_EQ(islockcheck(fd, 0), 0);
    EXPECT_EQ(isdelrec(fd, 2), 0);
    // Lock modes: exclusive is refused, automatic to manual releases the record locks.
    EXPECT_EQ(issetlockmode(fd, ISEXCLLOCK), -1);
    EXPECT_EQ(iserrno, EBADARG);
    ASSERT_EQ(issetlockmode(fd, ISAUTOLOCK), 0);
    ASSERT_EQ(isread(fd, rec, ISFIRST), 0); // locks record 1
    // Another open of the set (its own files) finds record 1 locked, then free.
    int other = isopen((dir.path() + "/./set").c_str(), ISINOUT | ISMASKED);
    ASSERT_GE(other, 0);
    char r[9];
    EXPECT_EQ(isread(other, r, ISFIRST | ISLOCK), -1);
    EXPECT_EQ(iserrno, ELOCKED);
    ASSERT_EQ(issetlockmode(fd, ISMANULOCK), 0);
    EXPECT_EQ(isread(other, r, ISFIRST | ISLOCK), 0) << iserrno;
}

} // namespace

#include "store/isam/ISENTRY.h"

namespace {

// Operations that no call of the call set reaches: the user area, the free-number count and
// the whole-file record lock.
TEST_F(ReadControl, UserAreaFreeCountAndWholeFileLock) {
    uint8_t area[isam::kUserAreaSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(isam::RunCall(fd, isam::kOpWrite, [&](isam::IsamFile *f) { isam::UserArea(f, 1, area); }), 0);
    const std::string idx = testsupport::ReadFileBytes(base + ".idx");
    EXPECT_EQ(idx.substr(1024 - 16, 10), std::string(reinterpret_cast<char *>(area), 10));
    uint8_t back[isam::kUserAreaSize] = {};
    int other = isopen(base.c_str(), ISINPUT | ISMASKED);
    ASSERT_EQ(isam::RunCall(other, isam::kOpRead, [&](isam::IsamFile *f) { isam::UserArea(f, 0, back); }), 0);
    EXPECT_EQ(std::memcmp(area, back, sizeof area), 0);
    EXPECT_EQ(isam::RunCall(other, isam::kOpRead, [&](isam::IsamFile *f) { isam::UserArea(f, 2, back); }), -1);
    EXPECT_EQ(iserrno, EBADARG);
    ASSERT_EQ(isdelrec(fd, 1), 0);
    ASSERT_EQ(isdelrec(fd, 3), 0);
    uint32_t free = 0;
    int nodes = 0;
    ASSERT_EQ(isam::RunCall(fd, isam::kOpRead, [&](isam::IsamFile *f) {
                  free = isam::CountFreeNumbers(f, f->recordList,
                                                [](const uint8_t *, void *n) { ++*static_cast<int *>(n); }, &nodes);
              }),
              0);
    EXPECT_EQ(free, 2u);
    EXPECT_EQ(nodes, 1);
    // The whole-file lock: refused while another open of the process holds a record.
    char rec[9] = "DDDD";
    ASSERT_EQ(isread(other, rec, ISEQUAL | ISLOCK), 0);
    bool granted = true;
    isam::RunCall(fd, isam::kOpRead, [&](isam::IsamFile *f) { granted = isam::LockWholeFile(f); });
    EXPECT_FALSE(granted);
    isclose(other);
    isam::RunCall(fd, isam::kOpRead, [&](isam::IsamFile *f) { granted = isam::LockWholeFile(f); });
    EXPECT_TRUE(granted);
    EXPECT_EQ(isdelrec(fd, 4), 0); // held by this open: free to delete
}

} // namespace

// isbuild refuses masks or variable lengths on a set without records, so a file that claims
// them is damaged: its open is refused instead of reading slots that are not there.
TEST(ReadControlKeyOnly, FlagsOfASetWithoutRecordsThatItCannotHaveAreDamage) {
    for (int flag : {0x01, 0x04}) {
        SCOPED_TRACE(flag);
        TempDir dir;
        std::string base = dir.file("keys");
        KeyDescription key = Key(0, {{0, 4, CHARTYPE}});
        int fd = isbuild(base.c_str(), 0, &key, ISINOUT);
        ASSERT_GE(fd, 0) << iserrno;
        char rec[8] = "KKKK";
        ASSERT_EQ(iswrite(fd, rec), 0) << iserrno;
        isclose(fd);
        iscleanup();
        std::string idx = testsupport::ReadFileBytes(base + ".idx");
        idx[1019] = static_cast<char>(idx[1019] | flag);
        testsupport::WriteFileBytes(base + ".idx", idx);
        for (int mode : {int(ISINOUT | ISMASKED), int(ISINOUT | ISOPENVAR), int(ISINOUT)}) {
            fd = isopen(base.c_str(), mode);
            EXPECT_LT(fd, 0);
            if (fd >= 0) {
                isread(fd, rec, ISFIRST);
                isclose(fd);
            } else {
                EXPECT_TRUE(iserrno == EBADFILE || iserrno == EBADARG) << iserrno;
            }
        }
        iscleanup();
    }
}
