// Adding and removing indexes, clustering, building a like set and copying records.
#include "tests/store/IsamTest.h"

#include "store/isam/ISCHECK.h"
#include "store/isam/ISENTRY.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace isamtest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

// Records of 16 bytes: a 4-byte primary key, a 4-byte group, 8 bytes of text.
std::string Rec(const char *key, const char *group, const char *text = "........") {
    std::string r = std::string(key, 4) + std::string(group, 4) + std::string(text, 8);
    return r;
}

struct IndexMaintenance : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    KeyDescription primary = Key(0, {{0, 4, CHARTYPE}});
    KeyDescription byGroup = Key(ISDUPS | COMPRESS, {{4, 4, CHARTYPE}});
    void TearDown() override { iscleanup(); }

    int Build(int mode = ISINOUT) {
        int fd = isbuild(base.c_str(), 16, &primary, mode);
        EXPECT_GE(fd, 0) << iserrno;
        for (auto [k, g] : std::vector<std::pair<const char *, const char *>>{
                 {"DDDD", "g2.."}, {"AAAA", "g1.."}, {"CCCC", "g2.."}, {"BBBB", "g3.."},
                 {"EEEE", "g1.."}}) {
            std::string r = Rec(k, g);
            EXPECT_EQ(iswrite(fd, r.data()), 0) << iserrno;
        }
        return fd;
    }
    // Keys read in the order of an index, from its first entry.
    std::string Order(int fd, KeyDescription *key) {
        char rec[17] = {};
        EXPECT_EQ(isstart(fd, key, 0, rec, ISFIRST), 0) << iserrno;
        std::string out;
        while (isread(fd, rec, ISNEXT) == 0)
            out += rec[0];
        return out;
    }
    void ExpectClean(const std::string &b) {
        std::string report;
        EXPECT_EQ(isam::CheckFileSet(b, &report), 0) << report;
    }
};

TEST_F(IndexMaintenance, AddedIndexHoldsEveryLiveRecordAndIsKept) {
    int fd = Build();
    ASSERT_EQ(isdelrec(fd, 3), 0); // CCCC goes
    ASSERT_EQ(isaddindex(fd, &byGroup), 0) << iserrno;
    EXPECT_EQ(Order(fd, &byGroup), "AEDB"); // g1: A, E (record order), g2: D, g3: B
    // Later writes keep it up to date; the file reopens with it.
    std::string r = Rec("FFFF", "g0..");
    ASSERT_EQ(iswrite(fd, r.data()), 0);
    isclose(fd);
    fd = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Order(fd, &byGroup), "FAEDB");
    EXPECT_EQ(Order(fd, &primary), "ABDEF");
    isclose(fd);
    ExpectClean(base);
}

TEST_F(IndexMaintenance, AddedIndexLeavesOutNullKeysAndMaskedRecords) {
    int fd = isbuild(base.c_str(), 16, &primary, ISINOUT | ISMASKED);
    ASSERT_GE(fd, 0);
    struct W {
        const char *key, *group;
        int32_t mask;
    };
    for (W w : {W{"AAAA", "g1..", 0}, W{"BBBB", "    ", 0}, W{"CCCC", "g2..", 2}, W{"DDDD", "g3..", 0}}) {
        ASSERT_EQ(issetmask(fd, w.mask), 0);
        std::string r = Rec(w.key, w.group);
        ASSERT_EQ(iswrite(fd, r.data()), 0) << iserrno;
    }
    // Null key: every byte the part's null byte (a blank).
    KeyDescription nullable = Key(NULLKEY, {{4, 4, CHARTYPE | (' ' << 8)}});
    ASSERT_EQ(isaddindex(fd, &nullable), 0) << iserrno;
    EXPECT_EQ(Order(fd, &nullable), "AD"); // BBBB null, CCCC masked out of index 1
    char rec[17] = {};
    std::memcpy(rec, "CCCC", 4);
    ASSERT_EQ(isstart(fd, &primary, 0, rec, ISEQUAL), 0);
    ASSERT_EQ(isread(fd, rec, ISCURR), 0);
    EXPECT_EQ(isgetmask(fd), 2);
    // With index masks the same description may be added again.
    EXPECT_EQ(isaddindex(fd, &nullable), 0) << iserrno;
    isclose(fd);
}

TEST_F(IndexMaintenance, AddIndexRefusals) {
    int fd = Build();
    KeyDescription none = Key(0, {});
    KeyDescription bad = Key(0, {{14, 4, CHARTYPE}});
    KeyDescription uniqueGroup = Key(0, {{4, 4, CHARTYPE}});
    const std::string idx = ReadFileBytes(base + ".idx");
    struct Case {
        const char *name;
        KeyDescription *key;
        int error;
    };
    for (Case c : {Case{"no parts", &none, EPRIMKEY}, Case{"beyond the record", &bad, EBADKEY},
                   Case{"existing index", &primary, EKEXISTS},
                   Case{"duplicates in a unique index", &uniqueGroup, EDUPL}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isaddindex(fd, c.key), -1);
        EXPECT_EQ(iserrno, c.error);
        EXPECT_EQ(ReadFileBytes(base + ".idx"), idx); // nothing half-made on disk
    }
    EXPECT_EQ(Order(fd, &primary), "ABCDE");
    // 15 indexes at most through isaddindex, 16 in all.
    for (int i = 0; i < 14; ++i) {
        KeyDescription k = Key(ISDUPS, {{int16_t(8 + i % 8), 1, CHARTYPE}, {0, int16_t(1 + i / 8), CHARTYPE}});
        ASSERT_EQ(isaddindex(fd, &k), 0) << i << " " << iserrno;
    }
    KeyDescription more = Key(ISDUPS, {{1, 1, CHARTYPE}});
    EXPECT_EQ(isaddindex(fd, &more), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    isclose(fd);
    ExpectClean(base);
    // A file without data records takes no further index.
    KeyDescription k = Key(0, {{0, 4, CHARTYPE}});
    int keys = isbuild(dir.file("keys").c_str(), 0, &k, ISINOUT);
    ASSERT_GE(keys, 0);
    KeyDescription other = Key(0, {{1, 2, CHARTYPE}});
    EXPECT_EQ(isaddindex(keys, &other), -1);
    EXPECT_EQ(iserrno, EBADARG);
}

TEST_F(IndexMaintenance, FileWithoutPrimaryKeyGetsIndexAndStaysInRecordOrder) {
    KeyDescription none = Key(0, {});
    int fd = isbuild(base.c_str(), 16, &none, ISINOUT);
    ASSERT_GE(fd, 0);
    for (const char *k : {"CCCC", "AAAA", "BBBB"}) {
        std::string r = Rec(k, "g...");
        ASSERT_EQ(iswrite(fd, r.data()), 0);
    }
    EXPECT_EQ(isaddindex(fd, &none), -1);
    EXPECT_EQ(iserrno, EPRIMKEY);
    ASSERT_EQ(isaddindex(fd, &primary), 0) << iserrno;
    char rec[17] = {};
    std::string order; // still record-number order until a start picks the index
    for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT)
        order += rec[0];
    EXPECT_EQ(order, "CAB");
    EXPECT_EQ(Order(fd, &primary), "ABC");
    isclose(fd);
    fd = isopen(base.c_str(), ISINOUT);
    EXPECT_EQ(Order(fd, &primary), "ABC");
    ExpectClean(base);
    // Its only index can go again; then no index is left to remove.
    ASSERT_EQ(isdelindex(fd, &primary), 0) << iserrno;
    EXPECT_EQ(Order(fd, &none), "CAB");
    EXPECT_EQ(isdelindex(fd, &primary), -1);
    EXPECT_EQ(iserrno, EPRIMKEY);
    isclose(fd);
    ExpectClean(base);
}

TEST_F(IndexMaintenance, DeletedIndexGivesItsNodesBack) {
    int fd = Build();
    // Enough records for a tree of several levels in the second index.
    KeyDescription wide = Key(ISDUPS, {{4, 12, CHARTYPE}});
    for (int i = 0; i < 400; ++i) {
        char r[17];
        snprintf(r, sizeof r, "%04dg%03d%08d", 1000 + i, i % 7, i);
        ASSERT_EQ(iswrite(fd, r), 0);
    }
    const size_t before = ReadFileBytes(base + ".idx").size();
    ASSERT_EQ(isaddindex(fd, &wide), 0) << iserrno;
    const size_t grown = ReadFileBytes(base + ".idx").size();
    EXPECT_GT(grown, before + 3 * 1024);
    ASSERT_EQ(isstart(fd, &wide, 0, nullptr, ISFIRST), 0);
    ASSERT_EQ(isdelindex(fd, &wide), 0) << iserrno;
    ExpectClean(base);
    // Its nodes are used again: adding it once more does not grow the file.
    ASSERT_EQ(isaddindex(fd, &wide), 0) << iserrno;
    EXPECT_EQ(ReadFileBytes(base + ".idx").size(), grown);
    KeyDescription none = Key(0, {}), unknown = Key(0, {{1, 2, CHARTYPE}});
    EXPECT_EQ(isdelindex(fd, &none), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    EXPECT_EQ(isdelindex(fd, &unknown), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    // Any index can go, the primary one too; the next one becomes index 0.
    ASSERT_EQ(isdelindex(fd, &primary), 0) << iserrno;
    char rec[17] = {};
    ASSERT_EQ(isread(fd, rec, ISFIRST), 0) << iserrno; // the current index is still valid
    EXPECT_EQ(std::string(rec + 4, 4), "g000");
    EXPECT_EQ(isdelindex(fd, &wide), -1); // the only index left
    EXPECT_EQ(iserrno, EPRIMKEY);
    isclose(fd);
    ExpectClean(base);
}

TEST_F(IndexMaintenance, IndexChangesNeedTheSetToThemselvesAndGiveItBack) {
    int fd = Build();
    isclose(fd);
    iscleanup();
    // Forked before this process opens anything, so it shares none of its files: on each
    // request it opens the set shared (timed) and then exclusively.
    Child prober([&](Child &c) {
        while (c.Await() == 'p') {
            auto start = std::chrono::steady_clock::now();
            int s = isopen(base.c_str(), ISINOUT);
            const bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(1);
            isclose(s);
            int x = isopen(base.c_str(), ISINOUT | ISEXCLLOCK);
            const int xerr = iserrno;
            isclose(x);
            iscleanup();
            c.Say(s < 0 ? 'f' : !quick ? 'w' : x >= 0 ? 'x' : xerr == EFLOCKED ? 'k' : '?');
        }
        return 0;
    });
    auto probe = [&] {
        prober.Go('p');
        return prober.Hear();
    };
    Child holder([&](Child &c) {
        int h = isopen(base.c_str(), ISINOUT);
        c.Say(h >= 0 ? 'r' : 'x');
        c.Await();
        isclose(h);
        return 0;
    });
    ASSERT_EQ(holder.Hear(), 'r');
    // Another process has the set open: refused, and this open keeps its shared lock.
    fd = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(isaddindex(fd, &byGroup), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    holder.Go();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(probe(), 'k');
    // Another open in this process would not see the new index either.
    int second = isopen(base.c_str(), ISINOUT);
    EXPECT_EQ(isaddindex(fd, &byGroup), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    isclose(second);
    // Success and failure both end with the shared lock: other processes open at once,
    // and an exclusive open elsewhere is still refused.
    KeyDescription uniqueGroup = Key(0, {{4, 4, CHARTYPE}});
    EXPECT_EQ(isaddindex(fd, &uniqueGroup), -1);
    EXPECT_EQ(iserrno, EDUPL);
    EXPECT_EQ(probe(), 'k') << "after a failed add";
    EXPECT_EQ(isaddindex(fd, &byGroup), 0) << iserrno;
    EXPECT_EQ(probe(), 'k') << "after adding";
    ASSERT_EQ(isdelindex(fd, &byGroup), 0) << iserrno;
    EXPECT_EQ(probe(), 'k') << "after removing";
    isclose(fd);
    EXPECT_EQ(probe(), 'x') << "after closing";
    prober.Go('q');
    EXPECT_EQ(prober.Wait(), 0);
}

TEST_F(IndexMaintenance, ClusterRewritesTheSetInKeyOrder) {
    int fd = Build();
    ASSERT_EQ(isaddindex(fd, &byGroup), 0);
    EXPECT_EQ(iscluster(fd, &primary), -1); // not exclusive
    EXPECT_EQ(iserrno, ENOTEXCL);
    isclose(fd);
    fd = isopen(base.c_str(), ISINOUT | ISEXCLLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(isdelrec(fd, 1), 0); // DDDD
    // The dictionary's own values come along: ids given out are not given out again.
    ASSERT_EQ(issetunique(fd, 77), 0);
    uint8_t area[isam::kUserAreaSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, back[isam::kUserAreaSize] = {};
    ASSERT_EQ(isam::RunCall(fd, isam::kOpWrite, [&](isam::IsamFile *f) { isam::UserArea(f, 1, area); }), 0);
    ASSERT_EQ(issetreuse(fd, 1), 0);
    const int clustered = iscluster(fd, &primary);
    ASSERT_GE(clustered, 0) << iserrno;
    int32_t id = 0;
    EXPECT_EQ(isuniqueid(clustered, &id), 0);
    EXPECT_EQ(id, 77);
    ASSERT_EQ(isam::RunCall(clustered, isam::kOpRead, [&](isam::IsamFile *f) { isam::UserArea(f, 0, back); }), 0);
    EXPECT_EQ(std::memcmp(area, back, sizeof area), 0);
    EXPECT_EQ(BE(ReadFileBytes(base + ".idx"), 1018, 2) & 0x02, 0x02u); // re-use stays off
    int mode = 0;
    isgetmode(clustered, &mode);
    EXPECT_EQ(mode, ISINOUT | ISEXCLLOCK);
    // Record numbers follow the key now; the secondary index came along.
    char rec[17] = {};
    std::string numbered;
    KeyDescription none = Key(0, {});
    ASSERT_EQ(isstart(clustered, &none, 0, rec, ISFIRST), 0);
    while (isread(clustered, rec, ISNEXT) == 0)
        numbered += rec[0];
    EXPECT_EQ(numbered, "ABCE");
    EXPECT_EQ(Order(clustered, &byGroup), "AECB");
    isclose(clustered);
    ExpectClean(base);
    // Nothing of the temporary sets stays behind.
    std::vector<std::string> names;
    for (const char *ext : {"idx", "dat", "lck"})
        names.push_back(std::string("set.") + ext);
    struct stat st;
    char tmp[32];
    snprintf(tmp, sizeof tmp, "ist%05ld", static_cast<long>(getpid()));
    for (const char *ext : {".idx", ".dat", ".lck"})
        EXPECT_NE(stat(dir.file(std::string(tmp) + ext).c_str(), &st), 0) << ext;
    // A set without data records cannot be clustered.
    KeyDescription k = Key(0, {{0, 4, CHARTYPE}});
    int keys = isbuild(dir.file("keys").c_str(), 0, &k, ISINOUT | ISEXCLLOCK);
    EXPECT_EQ(iscluster(keys, &k), -1);
    EXPECT_EQ(iserrno, EBADARG);
}

// An index without a record's key (a null key here) still clusters every record: those it
// leaves out follow the others.
TEST_F(IndexMaintenance, ClusterKeepsRecordsTheIndexLeavesOut) {
    int fd = Build(ISINOUT | ISEXCLLOCK);
    std::string r = Rec("FFFF", "    ");
    ASSERT_EQ(iswrite(fd, r.data()), 0);
    KeyDescription groupOrNull = Key(NULLKEY | ISDUPS, {{4, 4, int16_t(CHARTYPE | (' ' << 8))}});
    ASSERT_EQ(isaddindex(fd, &groupOrNull), 0) << iserrno;
    const int clustered = iscluster(fd, &groupOrNull);
    ASSERT_GE(clustered, 0) << iserrno;
    KeyDescription none = Key(0, {});
    EXPECT_EQ(Order(clustered, &none), "AEDCBF");
    EXPECT_EQ(Order(clustered, &primary), "ABCDEF");
    isclose(clustered);
    ExpectClean(base);
}

TEST_F(IndexMaintenance, FailedClusterLeavesTheOriginalInPlace) {
    int fd = Build(ISINOUT | ISEXCLLOCK);
    const std::string idx = ReadFileBytes(base + ".idx"), dat = ReadFileBytes(base + ".dat");
    // The temporary name is taken: the copy cannot be built.
    char tmp[32];
    snprintf(tmp, sizeof tmp, "ist%05ld.idx", static_cast<long>(getpid()));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file(tmp), "in the way"));
    EXPECT_EQ(iscluster(fd, &primary), -1);
    EXPECT_EQ(iserrno, EEXIST);
    // The description matches no index: the copy fails and is removed.
    unlink(dir.file(tmp).c_str());
    KeyDescription unknown = Key(0, {{2, 2, CHARTYPE}});
    EXPECT_EQ(iscluster(fd, &unknown), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    struct stat st;
    EXPECT_NE(stat(dir.file(tmp).c_str(), &st), 0);
    // The old open goes on working on the untouched set.
    EXPECT_EQ(ReadFileBytes(base + ".idx"), idx);
    EXPECT_EQ(ReadFileBytes(base + ".dat"), dat);
    EXPECT_EQ(Order(fd, &primary), "ABCDE");
    isclose(fd);
}

TEST_F(IndexMaintenance, BuildLikeAndCopyRecords) {
    int fd = Build();
    ASSERT_EQ(isaddindex(fd, &byGroup), 0);
    const std::string other = dir.file("other");
    int like = isbuildlike(fd, other.c_str());
    ASSERT_GE(like, 0) << iserrno;
    char rec[17] = {};
    EXPECT_EQ(isread(like, rec, ISFIRST), -1); // empty, with both indexes
    EXPECT_EQ(iserrno, EENDFILE);
    // Null: the source's current index gives the order, and with it the record numbers.
    ASSERT_EQ(isstart(fd, &byGroup, 0, rec, ISFIRST), 0);
    ASSERT_EQ(iscopyrecords(like, fd, nullptr), 0) << iserrno;
    KeyDescription none = Key(0, {});
    EXPECT_EQ(Order(like, &none), "AEDCB");
    EXPECT_EQ(Order(like, &primary), "ABCDE");
    EXPECT_EQ(Order(like, &byGroup), "AEDCB");
    // Copying again meets the unique primary key: refused with the destination's error,
    // and the destination is as it was.
    const std::string idx = ReadFileBytes(other + ".idx"), dat = ReadFileBytes(other + ".dat");
    EXPECT_EQ(iscopyrecords(like, fd, &primary), -1);
    EXPECT_EQ(iserrno, EDUPL);
    EXPECT_EQ(ReadFileBytes(other + ".idx"), idx);
    EXPECT_EQ(ReadFileBytes(other + ".dat"), dat);
    KeyDescription unknown = Key(0, {{2, 2, CHARTYPE}});
    EXPECT_EQ(iscopyrecords(like, fd, &unknown), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    EXPECT_EQ(iscopyrecords(fd, fd, &primary), -1); // into itself
    EXPECT_EQ(iserrno, EBADARG);
    int in = isopen(other.c_str(), ISINPUT);
    EXPECT_EQ(iscopyrecords(in, fd, &primary), -1);
    EXPECT_EQ(iserrno, EBADARG);
    isclose(in);
    isclose(like);
    isclose(fd);
    ExpectClean(other);
    ExpectClean(base);
    // A set without primary key is built like with its first index as primary key.
    KeyDescription empty = Key(0, {});
    int bare = isbuild(dir.file("bare").c_str(), 16, &empty, ISINOUT);
    ASSERT_EQ(isaddindex(bare, &byGroup), 0);
    int bareLike = isbuildlike(bare, dir.file("bareLike").c_str());
    ASSERT_GE(bareLike, 0) << iserrno;
    std::string r = Rec("AAAA", "g1..");
    ASSERT_EQ(iswrite(bareLike, r.data()), 0);
    ASSERT_EQ(isread(bareLike, rec, ISFIRST), 0); // index 0 is current
    EXPECT_NE(iscurrentkey(bareLike), nullptr);
}

} // namespace
