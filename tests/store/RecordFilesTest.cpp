// Byte layout of freshly built record files, the link file, and damaged files.
#include "tests/store/IsamTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace isamtest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Node 1 as the dictionary table lays it out.
std::string Dictionary(int entries, int recordLength, uint32_t keyNode, uint32_t lastNode,
                       uint32_t counter, int flags = 0) {
    // The node starts as 1024 zero bytes and only the fields below are set, so a field not named
    // here, such as the free node head at offset 29, is expected to be zero in a fresh file.
    std::string d(1024, '\0');
    // The last two bytes, 0x03FF = 1023, are the node size less one. The damage cases write the
    // same offset 6: 0xFFFF stands for size 0 and 2047 for size 2048.
    const std::string head = Bytes({0xFE, 0x53, 0x02, 0x02, 0x04, 0x04, 0x03, 0xFF});
    d.replace(0, head.size(), head);
    PutBE(d, 8, 2, entries);
    d[10] = 0x07;
    d[11] = 0x04;
    PutBE(d, 13, 2, recordLength);
    PutBE(d, 15, 4, keyNode);
    PutBE(d, 37, 4, lastNode);
    PutBE(d, 41, 4, counter);
    PutBE(d, 45, 4, 1);
    d[54] = 0x08;
    PutBE(d, 1018, 2, flags);
    // Four characters replace four at the very end, 1020 to 1023, so the node keeps its length of
    // 1024 and the nodes appended after it stay aligned.
    d.replace(1020, 4, "wvqe");
    return d;
}

// The used length at offset 0 counts its own 6-byte header too: a 12-byte entry gives 18. The
// entries follow at offset 6, which puts the first one at byte 1030 of the file.
std::string KeyNode(const std::string &entries) {
    std::string n(1024, '\0');
    PutBE(n, 0, 2, 6 + entries.size());
    n.replace(6, entries.size(), entries);
    n[1021] = '\xFF';
    n[1022] = '\xFE';
    return n;
}

// A tree node's used length counts its own two bytes, so an empty one holds 2, not 0. The level
// byte at offset 1022 stays 0, which marks a leaf.
std::string EmptyLeaf() {
    std::string n(1024, '\0');
    n[1] = 2;
    return n;
}

// dir is declared before base because base is initialized from it. TearDown runs before the
// members are destroyed, so a set left open by a failed ASSERT is closed while its directory still
// exists.
struct Fixture : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    void TearDown() override { iscleanup(); }
};

using RecordFiles = Fixture;

TEST_F(RecordFiles, FreshFilesHaveTheLaidOutBytes) {
    struct Case {
        const char *name;
        int recordLength;
        KeyDescription key;
        std::string idx;
    };
    // An entry is its own length (2 bytes), root node (4), flags (1), then the parts. A part takes
    // 5 bytes (length, offset, type), so one part gives 7 + 5 = 12. With NULLKEY each part has a
    // null byte before its type: 7 + 5 * 6 = 37. Descending order adds 0x80 to the type, and
    // ISDUPS adds 0x80 to the first length byte. Without a primary key the entry is the bare 7
    // bytes with root 0, no leaf follows, and the last node is 2 instead of 3.
    const std::vector<Case> cases = {
        {"one index", 16, Key(0, {{0, 4, LONGTYPE}}),
         Dictionary(1, 16, 2, 3, 1) + KeyNode(Bytes({0, 12, 0, 0, 0, 3, 0, 0, 4, 0, 0, 2})) +
             EmptyLeaf()},
        {"no primary key", 8, Key(0, {}),
         Dictionary(1, 8, 2, 2, 1) + KeyNode(Bytes({0, 7, 0, 0, 0, 0, 0}))},
        {"duplicates", 16, Key(ISDUPS | COMPRESS, {{2, 6, CHARTYPE}}),
         Dictionary(1, 16, 2, 3, 1) +
             KeyNode(Bytes({0, 12, 0, 0, 0, 3, 0x07, 0x80, 6, 0, 2, 0})) + EmptyLeaf()},
        {"several parts, null keys", 32,
         Key(NULLKEY, {{0, 4, LONGTYPE | ISDESC}, {4, 2, INTTYPE | (0x2A << 8)}, {6, 8, DOUBLETYPE},
                       {14, 4, FLOATTYPE}, {18, 10, STRINGTYPE}}),
         Dictionary(1, 32, 2, 3, 1) +
             KeyNode(Bytes({0, 37, 0, 0, 0, 3, 0x10,  //
                            0, 4, 0, 0, 0, 0x82,       //
                            0, 2, 0, 4, 0x2A, 0x01,    //
                            0, 8, 0, 6, 0, 3,          //
                            0, 4, 0, 14, 0, 4,         //
                            0, 10, 0, 18, 0, 7})) +
             EmptyLeaf()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, because isbuild refuses a name whose files already
        // exist.
        TempDir d;
        std::string b = d.file("t");
        KeyDescription key = c.key;
        int fd = isbuild(b.c_str(), c.recordLength, &key, ISINOUT);
        ASSERT_GE(fd, 0) << iserrno;
        EXPECT_EQ(ReadFileBytes(b + ".idx"), c.idx);
        EXPECT_EQ(ReadFileBytes(b + ".dat"), "");
        // The lock file holds only the counter, big-endian; building the set already drew the
        // first number, 4.
        EXPECT_EQ(ReadFileBytes(b + ".lck"), Bytes({0, 0, 0, 4}));
        ASSERT_EQ(isclose(fd), 0);
        // Loading gives the description back, and a read finds the file empty.
        fd = isopen(b.c_str(), ISINOUT);
        ASSERT_GE(fd, 0) << iserrno;
        char record[64] = {};
        EXPECT_EQ(isread(fd, record, ISNEXT), -1);
        EXPECT_EQ(iserrno, c.key.partCount ? EENDFILE : EENDFILE);
        // A set without a primary key has no index to position on. With one, isstart is expected
        // to succeed even on an empty set, although isread has just reported the end.
        if (c.key.partCount) {
            EXPECT_EQ(isstart(fd, &key, 0, record, ISFIRST), 0) << iserrno;
        }
        ASSERT_EQ(isclose(fd), 0);
        EXPECT_EQ(ReadFileBytes(b + ".lck"), Bytes({0, 0, 0, 5})); // the next open drew 5
    }
}

TEST_F(RecordFiles, LinkFileRedirectsTheWholeSet) {
    struct Case {
        const char *name;
        std::string link;
        std::string target; // "" = the base itself
    };
    // The NUL case passes its length of 12 explicitly (5 + 1 + 4 + 2), since construction from a
    // plain literal would stop at the NUL and lose the tail that must be ignored.
    const std::vector<Case> cases = {
        {"CR LF", "other\r\nignored\r\n", "other"},
        {"no line end", "other", "other"},
        {"empty", "", ""},
        {"NUL ends the line", std::string("other\0junk\r\n", 12), "other"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        std::string b = d.file("t");
        std::string link = c.link;
        // Only the leading name is swapped for its full path in this case's directory; the line
        // end and whatever follows it stay, as they are what the case is about.
        if (!c.target.empty())
            link.replace(0, c.target.size(), d.file(c.target));
        ASSERT_TRUE(WriteFileBytes(b + ".lnk", link));
        KeyDescription key = Key(0, {{0, 4, LONGTYPE}});
        int fd = isbuild(b.c_str(), 8, &key, ISINOUT);
        ASSERT_GE(fd, 0) << iserrno;
        ASSERT_EQ(isclose(fd), 0);
        const std::string real = c.target.empty() ? b : d.file(c.target);
        struct stat st;
        for (const char *ext : {".idx", ".dat", ".lck"})
            EXPECT_EQ(stat((real + ext).c_str(), &st), 0) << ext;
        // With an empty link the base is the real set, so its index file does exist and this check
        // would fail.
        if (!c.target.empty()) {
            EXPECT_NE(stat((b + ".idx").c_str(), &st), 0);
        }
        // Rename and erase go through the link too, the new name included.
        ASSERT_TRUE(WriteFileBytes(d.file("n.lnk"), d.file("moved") + "\n"));
        ASSERT_EQ(isrename(b.c_str(), d.file("n").c_str()), 0) << iserrno;
        EXPECT_EQ(stat((d.file("moved") + ".idx").c_str(), &st), 0);
        EXPECT_EQ(stat((d.file("moved") + ".dat").c_str(), &st), 0);
        // n.lnk is still in place after the rename, so erasing n reaches the files named moved.
        ASSERT_EQ(iserase(d.file("n").c_str()), 0) << iserrno;
        EXPECT_NE(stat((d.file("moved") + ".idx").c_str(), &st), 0);
    }
}

TEST_F(RecordFiles, BuildRefusesBadArgumentsAndExistingFiles) {
    KeyDescription key = Key(0, {{0, 4, LONGTYPE}});
    struct Case {
        const char *name;
        int recordLength, maxLength;
        KeyDescription key;
        int mode, error;
    };
    // Each row is meant to break one rule. The first part ends at 2 + 4 = 6 in a record of 4; the
    // long key fits its record of 400 but sums to 200 + 100 = 300 bytes; nine parts are one too
    // many; a maximum length equal to the record length is not enough.
    const std::vector<Case> cases = {
        {"part beyond record", 4, 0, Key(0, {{2, 4, LONGTYPE}}), ISINOUT, EBADKEY},
        {"length not a multiple", 8, 0, Key(0, {{0, 3, INTTYPE}}), ISINOUT, EBADKEY},
        {"bad type", 8, 0, Key(0, {{0, 2, 8}}), ISINOUT, EBADKEY},
        {"flags too high", 8, 0, Key(64, {{0, 2, CHARTYPE}}), ISINOUT, EBADKEY},
        {"nine parts", 16, 0,
         Key(0, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0},
                 {7, 1, 0}, {8, 1, 0}}),
         ISINOUT, EBADKEY},
        {"key too long", 400, 0, Key(0, {{0, 200, 0}, {200, 100, 0}}), ISINOUT, EBADKEY},
        {"max length not above", 8, 8, key, ISINOUT | ISVARLEN, EBADARG},
        {"max length too big", 8, 0x7F00, key, ISINOUT | ISVARLEN, EBADARG},
        {"no data with masks", 0, 0, key, ISINOUT | ISMASKED, EBADARG},
        {"no data with automatic locks", 0, 0, key, ISINOUT | ISAUTOLOCK, EBADARG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        KeyDescription k = c.key;
        EXPECT_EQ(isbuildvar(d.file("t").c_str(), c.recordLength, c.maxLength, &k, c.mode), -1);
        EXPECT_EQ(iserrno, c.error);
    }
    // isbuild has no maximum record length, so it cannot make a variable-length set.
    EXPECT_EQ(isbuild(base.c_str(), 8, &key, ISINOUT | ISVARLEN), -1);
    EXPECT_EQ(iserrno, EBADARG);
    int fd = isbuild(base.c_str(), 8, &key, ISINOUT);
    ASSERT_GE(fd, 0);
    // Closed first, so the refusals below come from the files on disk and not from an open set.
    isclose(fd);
    EXPECT_EQ(isbuild(base.c_str(), 8, &key, ISINOUT), -1);
    EXPECT_EQ(iserrno, EEXIST);
    EXPECT_EQ(iserrio, 33);
    // iserrio tells what stood in the way: 33 while the index file exists, 34 once it is gone and
    // the rest of the set still blocks the build.
    unlink((base + ".idx").c_str());
    EXPECT_EQ(isbuild(base.c_str(), 8, &key, ISINOUT), -1);
    EXPECT_EQ(iserrno, EEXIST);
    EXPECT_EQ(iserrio, 34);
    EXPECT_EQ(isopen(dir.file("missing").c_str(), ISINOUT), -1);
    EXPECT_EQ(iserrno, ENOENT);
    EXPECT_EQ(iserrio, 17);
}

TEST_F(RecordFiles, OpenModesFollowTheFilesOwnLayout) {
    KeyDescription key = Key(0, {{0, 4, LONGTYPE}});
    char rec[16] = "AAAA";
    // Fixed length: slot = length + 1, manual locking added.
    int fd = isbuild(base.c_str(), 10, &key, ISINOUT);
    ASSERT_GE(fd, 0);
    isclose(fd);
    fd = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(fd, 0);
    int mode = 0;
    isgetmode(fd, &mode);
    EXPECT_EQ(mode, ISINOUT | ISMANULOCK);
    ASSERT_EQ(iswrite(fd, rec), 0) << iserrno;
    // Read before isclose, so the record must already have reached the file: one slot of 10 + 1
    // bytes.
    EXPECT_EQ(ReadFileBytes(base + ".dat").size(), 11u);
    isclose(fd);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT | ISMASKED), -1); // no masks in this file
    EXPECT_EQ(iserrno, EBADARG);
    EXPECT_EQ(isopen(base.c_str(), ISINOUT | ISVARLEN), -1);
    EXPECT_EQ(iserrno, EBADARG);

    // Variable length without the dictionary mark: only 0x8000 opens it as such.
    std::string var = dir.file("var");
    fd = isbuildvar(var.c_str(), 10, 100, &key, ISINOUT | ISVARLEN);
    ASSERT_GE(fd, 0) << iserrno;
    isclose(fd);
    EXPECT_EQ(isopen(var.c_str(), ISINOUT), -1);
    EXPECT_EQ(iserrno, EBADARG);
    fd = isopen(var.c_str(), ISINOUT | ISOPENVAR);
    ASSERT_GE(fd, 0) << iserrno;
    ASSERT_EQ(iswrite(fd, rec), 0);
    // The slot follows the record written, not the maximum of 100: 17 bytes for a record of 10.
    EXPECT_EQ(ReadFileBytes(var + ".dat").size(), 17u);
    isclose(fd);

    // Index masks come from the file: opening without them is refused, not misread.
    std::string masked = dir.file("masked");
    fd = isbuild(masked.c_str(), 10, &key, ISINOUT | ISMASKED);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(iswrite(fd, rec), 0);
    isclose(fd);
    // Masks make the slot 4 bytes longer than the plain one: 15 instead of 11.
    EXPECT_EQ(ReadFileBytes(masked + ".dat").size(), 15u);
    EXPECT_EQ(isopen(masked.c_str(), ISINOUT), -1);
    EXPECT_EQ(iserrno, EBADARG);
    fd = isopen(masked.c_str(), ISINOUT | ISMASKED);
    ASSERT_GE(fd, 0);
    char out[16] = {};
    EXPECT_EQ(isread(fd, out, ISFIRST), 0);
    EXPECT_STREQ(out, "AAAA");
    isclose(fd);

    // A read-only open creates no lock file.
    std::string ro = dir.file("ro");
    fd = isbuild(ro.c_str(), 10, &key, ISINOUT);
    isclose(fd);
    // isbuild left a lock file behind; removing it means that one found at the end could only come
    // from the read-only open.
    unlink((ro + ".lck").c_str());
    fd = isopen(ro.c_str(), ISINPUT | ISREADONLY);
    ASSERT_GE(fd, 0) << iserrno;
    EXPECT_EQ(isread(fd, out, ISFIRST), -1);
    EXPECT_EQ(iserrno, EENDFILE);
    isclose(fd);
    struct stat st;
    EXPECT_NE(stat((ro + ".lck").c_str(), &st), 0);
}

TEST_F(RecordFiles, DamagedFilesFailWithAnErrorNumber) {
    KeyDescription key = Key(COMPRESS, {{0, 8, CHARTYPE}});
    int fd = isbuild(base.c_str(), 16, &key, ISINOUT);
    ASSERT_GE(fd, 0);
    char rec[17] = {};
    for (int i = 0; i < 200; ++i) {
        // 7919 and 1000 share no factor, so the 200 keys are distinct and arrive out of order: 0,
        // 919, 838 and so on. Each is exactly 8 characters, filling the key.
        snprintf(rec, sizeof rec, "k%07d", i * 7919 % 1000);
        ASSERT_EQ(iswrite(fd, rec), 0) << iserrno;
    }
    isclose(fd);
    const std::string good = ReadFileBytes(base + ".idx");
    // More than four nodes means the tree has grown past a single leaf, so the cases below find a
    // root with children and separate leaves to damage.
    ASSERT_GT(good.size(), 4096u);
    struct Damage {
        const char *name;
        std::function<void(std::string &)> apply;
    };
    // Node n starts at byte (n - 1) * 1024: the dictionary at 0, the key node at 1024, the root,
    // node 3, at 2048. Offsets below 1024 are those Dictionary fills in; 1030 is the first key
    // entry's length and 1032 its root node. Truncating by 1500 bytes removes one whole node and
    // cuts into another.
    const std::vector<Damage> damages = {
        {"node size 0", [](std::string &s) { PutBE(s, 6, 2, 0xFFFF); }},
        {"node size 2048", [](std::string &s) { PutBE(s, 6, 2, 2047); }},
        {"duplicate width", [](std::string &s) { s[11] = 9; }},
        {"key node beyond file", [](std::string &s) { PutBE(s, 15, 4, 999999); }},
        {"last node huge", [](std::string &s) { PutBE(s, 37, 4, 0x7FFFFFF0); }},
        {"free node head beyond", [](std::string &s) { PutBE(s, 29, 4, 5000); }},
        {"key node used 0", [](std::string &s) { PutBE(s, 1024, 2, 0); }},
        {"key node used 1024", [](std::string &s) { PutBE(s, 1024, 2, 1024); }},
        {"entry length 3", [](std::string &s) { PutBE(s, 1030, 2, 3); }},
        {"root beyond file", [](std::string &s) { PutBE(s, 1032, 4, 77777); }},
        {"root used huge", [](std::string &s) { PutBE(s, 2048, 2, 0xFFFF); }},
        {"root level huge", [](std::string &s) { s[2048 + 1022] = 100; }},
        {"child points at root", [](std::string &s) {
             // first entry of the root: counts (2) + stored key + pointer
             for (size_t i = 2048 + 2; i + 4 < 3072; ++i)
                 if (BE(s, i, 4) >= 4 && BE(s, i, 4) < 40) {
                     // The first four bytes that read as a number from 4 to 39 are taken for a
                     // child's node number. Making it 3 turns the root into its own child, a loop
                     // that a descent must notice rather than follow forever.
                     PutBE(s, i, 4, 3);
                     break;
                 }
         }},
        {"counts too long", [](std::string &s) {
             // Picks leaves, whose level byte is 0, with more than 20 bytes used. Offset 2, just
             // after the used length, is the first entry's count, and 120 is far beyond the 8-byte
             // key.
             for (size_t n = 3; n * 1024 < s.size(); ++n)
                 if (s[(n - 1) * 1024 + 1022] == 0 && BE(s, (n - 1) * 1024, 2) > 20)
                     s[(n - 1) * 1024 + 2] = 120;
         }},
        {"truncated", [](std::string &s) { s.resize(s.size() - 1500); }},
        {"all zero", [](std::string &s) { s.assign(s.size(), '\0'); }},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        std::string bad = good;
        d.apply(bad);
        // Only the index is put back for each case; the data file keeps whatever earlier cases did
        // to it.
        ASSERT_TRUE(WriteFileBytes(base + ".idx", bad));
        int f = isopen(base.c_str(), ISINOUT);
        // A refusal by isopen counts as detection. Otherwise err stays 0 until the first failing
        // call below, and later errors do not replace it.
        int err = f < 0 ? iserrno : 0;
        if (f >= 0) {
            // Work the file until it fails; every failure must carry an error number.
            int ok = 0;
            // Reaching the end is a normal answer, so EENDFILE is not taken as a sign of damage.
            for (int mode : {ISFIRST, ISNEXT, ISLAST, ISPREV})
                if (isread(f, rec, mode) == 0)
                    ++ok;
                else if (!err && iserrno != EENDFILE)
                    err = iserrno;
            // Stored keys are below 1000, so 5000 is new and the write has to insert into the
            // damaged index.
            snprintf(rec, sizeof rec, "k%07d", 5000);
            if (iswrite(f, rec) != 0 && !err)
                err = iserrno;
            // Key 7 is not among the records: i * 7919 % 1000 first gives 7 at i = 753, past the
            // 200 written.
            snprintf(rec, sizeof rec, "k%07d", 7);
            if (isdelete(f, rec) != 0 && !err)
                err = iserrno;
            isclose(f);
        }
        // An err of 0 fails as well, so damage that goes unnoticed through the open and all these
        // calls is a test failure.
        EXPECT_TRUE(err == EBADFILE || err == EBADKEY) << "error " << err;
    }
}

TEST_F(RecordFiles, LockSlotCounterStaysClearOfItsOwnBytes) {
    KeyDescription key = Key(0, {{0, 4, LONGTYPE}});
    int fd = isbuild(base.c_str(), 8, &key, ISINOUT);
    isclose(fd);
    struct Case {
        std::string counter;
        uint32_t drawn;
    };
    // An open draws the stored counter plus one, but never below 4, since bytes 0 to 3 hold the
    // counter itself: 2 gives 3, raised to 4, while 7 gives 8. From 0x1FFFFFFF on it starts again
    // at 4, and an empty file counts as 0.
    const std::vector<Case> cases = {{Bytes({0, 0, 0, 0}), 4},  {Bytes({0, 0, 0, 2}), 4},
                                     {Bytes({0, 0, 0, 7}), 8},  {Bytes({0x1F, 0xFF, 0xFF, 0xFF}), 4},
                                     {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4}, {"", 4}};
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteFileBytes(base + ".lck", c.counter));
        fd = isopen(base.c_str(), ISINOUT);
        ASSERT_GE(fd, 0);
        isclose(fd);
        EXPECT_EQ(BE(ReadFileBytes(base + ".lck"), 0, 4), c.drawn);
    }
}

TEST_F(RecordFiles, RenameAndEraseRespectOtherSetsAndOpens) {
    KeyDescription key = Key(0, {{0, 4, LONGTYPE}});
    char rec[8] = "AAAA";
    for (const char *n : {"a", "b"}) {
        int fd = isbuild(dir.file(n).c_str(), 8, &key, ISINOUT);
        ASSERT_GE(fd, 0);
        // The first byte sets the two records apart, so the comparisons below would notice if one
        // set's data replaced the other's.
        rec[0] = n[0];
        iswrite(fd, rec);
        isclose(fd);
    }
    const std::string a = ReadFileBytes(dir.file("a.dat")), b = ReadFileBytes(dir.file("b.dat"));
    EXPECT_EQ(isrename(dir.file("a").c_str(), dir.file("b").c_str()), -1);
    EXPECT_EQ(iserrno, EEXIST);
    EXPECT_EQ(ReadFileBytes(dir.file("a.dat")), a);
    EXPECT_EQ(ReadFileBytes(dir.file("b.dat")), b);
    // The set is held open here by the same process, and that alone must make the erase fail with
    // EFLOCKED.
    int fd = isopen(dir.file("a").c_str(), ISINOUT);
    EXPECT_EQ(iserase(dir.file("a").c_str()), -1);
    EXPECT_EQ(iserrno, EFLOCKED);
    isclose(fd);
    ASSERT_EQ(isrename(dir.file("a").c_str(), dir.file("c").c_str()), 0) << iserrno;
    EXPECT_EQ(ReadFileBytes(dir.file("c.dat")), a);
    ASSERT_EQ(iserase(dir.file("c").c_str()), 0);
    struct stat st;
    EXPECT_NE(stat(dir.file("c.idx").c_str(), &st), 0);
    EXPECT_NE(stat(dir.file("c.dat").c_str(), &st), 0);
    // The set was renamed to c and erased under that name, yet the lock file remains under the old
    // name a.
    EXPECT_EQ(stat(dir.file("a.lck").c_str(), &st), 0); // the lock file stays
    EXPECT_EQ(iserase(""), -1);
    EXPECT_EQ(iserrno, EBADARG);
}

} // namespace
