// Index nodes, splits, reading in every mode, duplicates and record-number re-use.
#include "tests/store/IsamTest.h"

#include "store/isam/ISCHECK.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <random>

using namespace isamtest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

// Each test gets a fresh temporary folder. `dir` is declared before `base` because the initializer
// of `base` calls it, and TearDown closes whatever a failed assertion left open.
struct BTree : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    void TearDown() override { iscleanup(); }
    // Nodes are numbered from 1 and take 1024 bytes each, so node 3 starts at byte 2048. The file
    // is read afresh on each call, so a copy taken before a write stays as it was.
    std::string Node(uint32_t n) { return ReadFileBytes(base + ".idx").substr((n - 1) * 1024, 1024); }
    // Checks the set at `base` only. Tests that build their sets in a folder of their own call
    // CheckFileSet on that path instead.
    void ExpectClean() {
        std::string report;
        EXPECT_EQ(isam::CheckFileSet(base, &report), 0) << report;
    }
};

// Two digits keep byte order equal to number order for k from 0 to 99. With a 4-byte pointer an
// entry takes 100 bytes, so a node is full after ten.
std::string Wide(int k) { // a 96-byte key
    char text[16];
    snprintf(text, sizeof text, "k%02d", k);
    std::string s(text);
    s.resize(96, '.');
    return s;
}

// Plain leaf entries: key, then the 4-byte pointer.
std::string PlainEntries(const std::vector<std::pair<std::string, uint32_t>> &entries) {
    // The expected bytes leave out the node's own 2-byte length, which is why callers compare from
    // offset 2.
    std::string out;
    for (auto &[key, ptr] : entries) {
        std::string p(4, '\0');
        PutBE(p, 0, 4, ptr);
        out += key + p;
    }
    return out;
}

// Pins the exact bytes of a split in the middle: which node gets which entries, which numbers are
// given out and what the root holds afterwards.
TEST_F(BTree, FullLeafSplitsInTheMiddleAndTheRootKeepsItsNumber) {
    KeyDescription key = Key(0, {{0, 96, CHARTYPE}});
    int fd = isbuild(base.c_str(), 100, &key, ISINOUT);
    ASSERT_GE(fd, 0);
    char rec[100];
    // Only even numbers go in, which leaves a gap at 9 between the fifth entry (8) and the sixth
    // (10).
    for (int k = 0; k < 20; k += 2) {
        memcpy(rec, Wide(k).data(), 96);
        ASSERT_EQ(iswrite(fd, rec), 0) << iserrno;
    }
    std::string leaf = Node(3);
    // The length counts its own two bytes: 2 + 10 * 100 = 1002. An eleventh entry would need 1102,
    // more than the 1024 bytes of a node.
    EXPECT_EQ(BE(leaf, 0, 2), 1002u); // ten entries of 100 bytes fill it
    memcpy(rec, Wide(9).data(), 96);
    ASSERT_EQ(iswrite(fd, rec), 0);
    EXPECT_EQ(isrecnum, 11);
    const std::string idx = ReadFileBytes(base + ".idx");
    // The split adds two nodes, not one: node 3 stays the root, so both halves of its old content
    // need a node, 4 and 5.
    ASSERT_EQ(idx.size(), 5 * 1024u);
    EXPECT_EQ(BE(idx, 37, 4), 5u); // last node number
    EXPECT_EQ(BE(idx, 33, 4), 11u); // last record number
    // Root (node 3): level 1, the separator twice, for the sibling and the moved old leaf.
    const std::string root = Node(3);
    // Two entries of 100 bytes and the 2-byte length. The second entry repeats key 9 although node
    // 5 holds keys up to 18, so the last separator is no upper bound for the keys under it.
    EXPECT_EQ(BE(root, 0, 2), 202u);
    EXPECT_EQ(root.substr(2, 200), PlainEntries({{Wide(9), 4}, {Wide(9), 5}}));
    // Byte 1022 holds the node's level: 0 in a leaf, 1 in the node just above the leaves.
    EXPECT_EQ(root[1022], 1);
    // Node 4, the new sibling: the first five entries and the new key.
    const std::string sib = Node(4);
    // Six entries: 2 + 6 * 100. Key 9 sorts after 8, so it ends the lower half and becomes the
    // separator in the root.
    EXPECT_EQ(BE(sib, 0, 2), 602u);
    EXPECT_EQ(sib.substr(2, 600),
              PlainEntries({{Wide(0), 1}, {Wide(2), 2}, {Wide(4), 3}, {Wide(6), 4}, {Wide(8), 5},
                            {Wide(9), 11}}));
    EXPECT_EQ(sib[1022], 0);
    // Node 5: the old leaf's last five entries.
    const std::string old = Node(5);
    EXPECT_EQ(BE(old, 0, 2), 502u);
    EXPECT_EQ(old.substr(2, 500), PlainEntries({{Wide(10), 6}, {Wide(12), 7}, {Wide(14), 8},
                                                {Wide(16), 9}, {Wide(18), 10}}));
    // Reading walks across the leaves in key order.
    std::vector<int> order;
    // The first read uses ISFIRST and the later ones ISNEXT, until a read fails. atoi starts after
    // the 'k' and stops at the first dot, so "k08....." gives 8.
    for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT)
        order.push_back(atoi(rec + 1));
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 6, 8, 9, 10, 12, 14, 16, 18}));
    isclose(fd);
    ExpectClean();
}

// The eleventh key sorts after all ten in the full leaf. The split then happens at the end and not
// in the middle, so a load in ascending order leaves full nodes behind it.
TEST_F(BTree, FillingInKeyOrderLeavesTheNewKeyAlone) {
    KeyDescription key = Key(0, {{0, 96, CHARTYPE}});
    int fd = isbuild(base.c_str(), 100, &key, ISINOUT);
    char rec[100];
    for (int k = 0; k <= 10; ++k) {
        memcpy(rec, Wide(k).data(), 96);
        ASSERT_EQ(iswrite(fd, rec), 0);
    }
    EXPECT_EQ(BE(Node(4), 0, 2), 1002u); // the full node moved whole
    // The whole used part of the node: the length 102 as bytes 0 and 102, then the one entry, for
    // record 11.
    EXPECT_EQ(Node(5).substr(0, 102), Bytes({0, 102}) + PlainEntries({{Wide(10), 11}}));
    // Both separators are key 9, the highest key in node 4, although node 5 holds key 10.
    EXPECT_EQ(Node(3).substr(2, 200), PlainEntries({{Wide(9), 4}, {Wide(9), 5}}));
    isclose(fd);
    ExpectClean();
}

// Ten wide keys fill a node, so a few hundred make a tree of three levels whose higher nodes
// split while their last entry lies below the keys under it.
TEST_F(BTree, HigherNodesSplitInOrderUnderEveryLoadOrder) {
    // 0 loads in ascending order, 1 in blocks of eight turned round (7 down to 0, then 15 down to
    // 8), 2 shuffled with a fixed seed, so a failure can be repeated.
    for (int order : {0, 1, 2}) {
        SCOPED_TRACE(order);
        TempDir d;
        std::string b = d.file("deep");
        KeyDescription key = Key(0, {{0, 96, CHARTYPE}});
        int fd = isbuild(b.c_str(), 100, &key, ISINOUT);
        ASSERT_GE(fd, 0);
        // At ten entries a node, 600 keys need at least 60 leaves, those at least 6 nodes above
        // them, and those a root: three levels.
        std::vector<int> keys(600);
        for (int i = 0; i < 600; ++i)
            keys[i] = i;
        if (order == 1) // several writers, each in key order, a little out of step
            for (int i = 0; i + 8 <= 600; i += 8)
                std::reverse(keys.begin() + i, keys.begin() + i + 8);
        if (order == 2)
            std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
        char rec[100] = {};
        for (int k : keys) {
            snprintf(rec, sizeof rec, "%08d", k);
            // Overwrites the terminating zero that snprintf left at byte 8 and fills the key up to
            // byte 95.
            memset(rec + 8, '.', 88);
            ASSERT_EQ(iswrite(fd, rec), 0) << k;
        }
        int expected = 0;
        // `expected` is both the next key wanted and the number read so far. A missing, repeated
        // or misplaced key fails at once, and a scan that stops early shows in the total.
        for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT, ++expected) {
            char want[9];
            snprintf(want, sizeof want, "%08d", expected);
            ASSERT_EQ(std::string(rec, 8), want);
        }
        EXPECT_EQ(expected, 600);
        // Looks up every 37th key directly, from 0 to 592, as a scan alone would not show that a
        // search from the root goes down into the right node.
        for (int k = 0; k < 600; k += 37) {
            snprintf(rec, sizeof rec, "%08d", k);
            memset(rec + 8, '.', 88);
            EXPECT_EQ(isread(fd, rec, ISEQUAL), 0) << k;
        }
        isclose(fd);
        std::string report;
        EXPECT_EQ(isam::CheckFileSet(b, &report), 0) << report;
    }
}

// Follows the read position past both ends, through failed searches, isstart and a delete. The
// record is nothing but its key, so what was read tells the position.
TEST_F(BTree, ReadingAcrossTheEndsOfAnIndex) {
    KeyDescription key = Key(0, {{0, 4, CHARTYPE}});
    int fd = isbuild(base.c_str(), 4, &key, ISINOUT);
    char rec[5] = {};
    // Written out of key order, so that key order (A, B, C, D) and record-number order (B, D, A,
    // C) can be told apart further down.
    for (const char *k : {"BBBB", "DDDD", "AAAA", "CCCC"}) {
        memcpy(rec, k, 4);
        ASSERT_EQ(iswrite(fd, rec), 0);
    }
    isclose(fd);
    // A new open has no position from the writes: the first step finds nothing before it, and the
    // next one starts at AAAA.
    fd = isopen(base.c_str(), ISINOUT);
    struct Step {
        int mode;
        const char *key; // nullptr: fails
        int error;
        const char *give = nullptr; // key put in the record before the call
    };
    // The rows depend on their order, as each starts where the one before left the position.
    // Running off the end moves it past the last key: after DDDD, ISNEXT fails twice and ISPREV
    // then gives DDDD again, not CCCC. The same holds at the front with AAAA.
    const std::vector<Step> steps = {
        {ISPREV, nullptr, EENDFILE},  {ISNEXT, "AAAA", 0},         {ISNEXT, "BBBB", 0},
        {ISCURR, "BBBB", 0},          {ISLAST, "DDDD", 0},         {ISNEXT, nullptr, EENDFILE},
        {ISNEXT, nullptr, EENDFILE},  {ISPREV, "DDDD", 0},         {ISPREV, "CCCC", 0},
        {ISFIRST, "AAAA", 0},         {ISPREV, nullptr, EENDFILE}, {ISNEXT, "AAAA", 0},
        {ISEQUAL, "CCCC", 0, "CCCC"}, {ISEQUAL, nullptr, ENOREC, "BBBC"},
        {ISGREAT, "CCCC", 0, "BBBC"}, {ISGTEQ, "BBBB", 0, "BBBB"}, {ISGREAT, "CCCC", 0, "BBBB"},
        {ISGTEQ, nullptr, ENOREC, "EEEE"}, {ISGREAT, nullptr, ENOREC, "DDDD"},
        {8, nullptr, EBADARG},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE(i);
        // The filler is no key of the file, so a read that succeeds without filling the record
        // can't pass on the key left by the step before.
        memcpy(rec, s.give ? s.give : "????", 4);
        int r = isread(fd, rec, s.mode);
        if (s.key) {
            ASSERT_EQ(r, 0) << iserrno;
            EXPECT_EQ(std::string(rec, 4), s.key);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(iserrno, s.error);
        }
    }
    // A failed equal read leaves the searched key's place: next gives the next higher key.
    memcpy(rec, "AAAA", 4);
    // Puts the position on AAAA first. If the failed search for BBBC left it there, the next read
    // would give BBBB and not CCCC.
    ASSERT_EQ(isread(fd, rec, ISEQUAL), 0);
    memcpy(rec, "BBBC", 4);
    EXPECT_EQ(isread(fd, rec, ISEQUAL), -1);
    EXPECT_EQ(isread(fd, rec, ISNEXT), 0);
    EXPECT_EQ(std::string(rec, 4), "CCCC");
    // isstart: a partial key, an empty result, record-number order.
    KeyDescription none = Key(0, {});
    memcpy(rec, "CCxx", 4);
    // Only the first two bytes count, so "CCxx" matches CCCC. The start reads nothing itself: the
    // ISNEXT after it gives the record found.
    ASSERT_EQ(isstart(fd, &key, 2, rec, ISEQUAL), 0);
    ASSERT_EQ(isread(fd, rec, ISNEXT), 0);
    EXPECT_EQ(std::string(rec, 4), "CCCC");
    // The key has four bytes, so a length of 5 is refused.
    EXPECT_EQ(isstart(fd, &key, 5, rec, ISEQUAL), -1);
    EXPECT_EQ(iserrno, EBADARG);
    // Bytes 1 to 3 are a valid part, but the file has no index on them.
    KeyDescription wrong = Key(0, {{1, 3, CHARTYPE}});
    EXPECT_EQ(isstart(fd, &wrong, 0, rec, ISFIRST), -1);
    EXPECT_EQ(iserrno, EBADKEY);
    ASSERT_EQ(isstart(fd, &none, 0, rec, ISFIRST), 0);
    std::string numbers;
    // Begins with ISNEXT because isstart leaves the position before the first record. Beginning
    // with ISFIRST would not test that.
    for (int mode = ISNEXT; isread(fd, rec, mode) == 0;)
        numbers += std::string(rec, 1);
    EXPECT_EQ(numbers, "BDAC");
    ASSERT_EQ(isstart(fd, &key, 0, rec, ISFIRST), 0);
    EXPECT_EQ(isdelcurr(fd), -1); // no current record after a start at the first key
    EXPECT_EQ(iserrno, ENOCURR);
    ASSERT_EQ(isread(fd, rec, ISNEXT), 0);
    EXPECT_EQ(std::string(rec, 4), "AAAA");
    // Deleting the current record keeps its place in the order, so the ISNEXT after it goes on
    // with BBBB.
    ASSERT_EQ(isdelcurr(fd), 0);
    ASSERT_EQ(isread(fd, rec, ISNEXT), 0); // the record after the deleted one
    EXPECT_EQ(std::string(rec, 4), "BBBB");
    isclose(fd);
    ExpectClean();
}

// Keys compare as unsigned bytes wherever they differ: in a first eight bytes, in the last,
// past them; whole and by a leading part of nine bytes.
TEST_F(BTree, KeysSortAsUnsignedBytesAtEveryPosition) {
    // Eight bytes and three more, so that keys can differ inside the first eight bytes, in the
    // last of them and after them.
    constexpr int kLength = 11;
    KeyDescription key = Key(0, {{0, kLength, CHARTYPE}});
    int fd = isbuild(base.c_str(), kLength, &key, ISINOUT);
    ASSERT_GE(fd, 0);
    std::vector<std::string> keys;
    // Five positions times five values give 25 keys. 0x7F and 0x80 lie on either side of the sign
    // bit: compared as signed chars, 0x80 and 0xFF would wrongly sort before 'A'.
    for (int at : {0, 6, 7, 8, 10})
        for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::string k(kLength, 'A');
            k[at] = static_cast<char>(value);
            if (std::find(keys.begin(), keys.end(), k) == keys.end())
                keys.push_back(k);
        }
    std::mt19937 rng(3);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (const std::string &k : keys)
        ASSERT_EQ(iswrite(fd, const_cast<char *>(k.data())), 0) << iserrno;
    std::sort(keys.begin(), keys.end()); // std::string compares its chars as unsigned
    char rec[kLength];
    std::vector<std::string> scanned;
    for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT)
        scanned.emplace_back(rec, kLength);
    EXPECT_EQ(scanned, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        memcpy(rec, keys[i].data(), kLength);
        ASSERT_EQ(isread(fd, rec, ISEQUAL), 0);
        memcpy(rec, keys[i].data(), kLength);
        if (i + 1 < keys.size()) {
            // ISGREAT has to step over the key itself to its neighbour in the sorted list. The
            // last key has none, so there the read must fail.
            ASSERT_EQ(isread(fd, rec, ISGREAT), 0);
            EXPECT_EQ(std::string(rec, kLength), keys[i + 1]);
        } else {
            EXPECT_EQ(isread(fd, rec, ISGREAT), -1);
        }
        // The first key that has this one's first nine bytes.
        memcpy(rec, keys[i].data(), kLength);
        // The five keys that differ only at byte 10 share nine 'A's, so each of them must lead to
        // the smallest, the one with 0x00 there. The other keys already differ within nine bytes
        // and lead to themselves.
        ASSERT_EQ(isstart(fd, &key, 9, rec, ISEQUAL), 0);
        ASSERT_EQ(isread(fd, rec, ISNEXT), 0);
        const auto first = std::find_if(keys.begin(), keys.end(),
                                        [&](const std::string &k) { return k.compare(0, 9, keys[i], 0, 9) == 0; });
        EXPECT_EQ(std::string(rec, kLength), *first);
        // Goes back to the whole key (length 0) before the exact reads of the next turn.
        ASSERT_EQ(isstart(fd, &key, 0, rec, ISFIRST), 0);
    }
    isclose(fd);
    ExpectClean();
}

// The fifth byte of each record is a tag outside the key, which shows in what order records with
// equal keys come back.
TEST_F(BTree, DuplicatesKeepInsertionOrder) {
    for (int flags : {int(ISDUPS), ISDUPS | COMPRESS}) {
        SCOPED_TRACE(flags);
        TempDir d;
        std::string b = d.file("dups");
        KeyDescription key = Key(flags, {{0, 4, CHARTYPE}});
        int fd = isbuild(b.c_str(), 6, &key, ISINOUT);
        char rec[7] = {};
        for (const char *r : {"KEYYa", "KEYYb", "AAAAc", "KEYYd", "ZZZZe"}) {
            // Six bytes: the four of the key, the tag and the literal's terminating zero.
            memcpy(rec, r, 6);
            ASSERT_EQ(iswrite(fd, rec), 0);
        }
        std::string order;
        for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT)
            order += rec[4];
        EXPECT_EQ(order, "cabde");
        if (flags == ISDUPS) { // plain leaf: key, duplicate number, pointer
            // Offset 2048 is node 3, the only leaf of so small a set.
            const std::string leaf = ReadFileBytes(b + ".idx").substr(2048, 1024);
            for (int i = 0; i < 3; ++i) {
                // An entry takes 4 + 4 + 4 = 12 bytes. i + 1 skips the entry of AAAA, and the
                // three KEYY entries carry the duplicate numbers 0, 1 and 2.
                EXPECT_EQ(leaf.substr(2 + 12 * (i + 1), 4), "KEYY");
                EXPECT_EQ(BE(leaf, 2 + 12 * (i + 1) + 4, 4), static_cast<uint32_t>(i));
            }
        }
        memcpy(rec, "KEYY", 4);
        ASSERT_EQ(isread(fd, rec, ISEQUAL), 0);
        // Among equal keys an equal read gives the one inserted first.
        EXPECT_EQ(rec[4], 'a');
        EXPECT_EQ(isrewrite(fd, rec), -1); // no unique primary key
        EXPECT_EQ(iserrno, ENOPRIMARY);
        // Record 2 is KEYYb, the middle one of the three duplicates. The other two must keep their
        // order.
        ASSERT_EQ(isdelrec(fd, 2), 0);
        order.clear();
        for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT)
            order += rec[4];
        EXPECT_EQ(order, "cade");
        isclose(fd);
        std::string report;
        EXPECT_EQ(isam::CheckFileSet(b, &report), 0) << report;
    }
}

TEST_F(BTree, FreedRecordNumbersAreHandedOutAgain) {
    KeyDescription key = Key(0, {{0, 4, LONGTYPE}});
    int fd = isbuild(base.c_str(), 4, &key, ISINOUT);
    char rec[4];
    // Writes a record that is nothing but its key and returns the record number that iswrite left
    // in isrecnum.
    auto write = [&](uint32_t k) {
        std::string s(4, '\0');
        PutBE(s, 0, 4, k);
        memcpy(rec, s.data(), 4);
        EXPECT_EQ(iswrite(fd, rec), 0) << iserrno;
        return isrecnum;
    };
    for (uint32_t k = 1; k <= 6; ++k)
        EXPECT_EQ(write(k * 10), static_cast<int32_t>(k));
    const std::string dat = ReadFileBytes(base + ".dat");
    ASSERT_EQ(isdelrec(fd, 3), 0);
    // A slot in the data file is the 4-byte record and one flag byte, so record 3 starts at 2 * 5
    // = 10. Deleting it clears the flag and leaves the record's bytes alone.
    EXPECT_EQ(ReadFileBytes(base + ".dat").substr(10, 5), dat.substr(10, 4) + '\0');
    // A number inside the file whose record is deleted gives ENOREC. Numbers outside the file,
    // such as 0 and 10 at the end of this test, give EBADARG.
    EXPECT_EQ(isreadrec(fd, rec, 3), -1);
    EXPECT_EQ(iserrno, ENOREC);
    EXPECT_EQ(write(70), 3);
    ASSERT_EQ(isdelrec(fd, 2), 0);
    ASSERT_EQ(isdelrec(fd, 5), 0);
    EXPECT_EQ(write(80), 5); // last freed, first used
    EXPECT_EQ(write(90), 2);
    // The free numbers are used up, so the file grows past its highest number, 6.
    EXPECT_EQ(write(100), 7);
    // Re-use off: new numbers only; on again: the deleted slots, lowest first.
    ASSERT_EQ(isdelrec(fd, 4), 0);
    ASSERT_EQ(isdelrec(fd, 1), 0);
    // A 1 turns re-use off and a 0 turns it on. Records 4 and 1 are free here, yet key 110 gets
    // the new number 8.
    ASSERT_EQ(issetreuse(fd, 1), 0);
    EXPECT_EQ(write(110), 8);
    ASSERT_EQ(issetreuse(fd, 0), 0);
    EXPECT_EQ(write(120), 1);
    EXPECT_EQ(write(130), 4);
    EXPECT_EQ(write(140), 9);
    EXPECT_EQ(isreadrec(fd, rec, 0), -1);
    EXPECT_EQ(iserrno, EBADARG);
    EXPECT_EQ(isreadrec(fd, rec, 10), -1);
    EXPECT_EQ(iserrno, EBADARG);
    isclose(fd);
    ExpectClean();
}

TEST_F(BTree, EqualKeysOfNativeTypesAreFoundByEqualReads) {
    // Two native shorts in one part: equal first values compare as -1 both ways.
    KeyDescription key = Key(0, {{0, 4, NINTTYPE}});
    int fd = isbuild(base.c_str(), 4, &key, ISINOUT);
    char rec[4];
    // The second value equals the record number the write gets, so isrecnum alone shows below
    // which record was found.
    for (int16_t second : {1, 2, 3}) {
        int16_t v[2] = {5, second};
        memcpy(rec, v, 4);
        ASSERT_EQ(iswrite(fd, rec), 0) << second;
    }
    int16_t dup[2] = {5, 2};
    memcpy(rec, dup, 4);
    // The index allows no duplicates, so {5, 2} must be recognised as already there although the
    // first values are equal in all three keys.
    EXPECT_EQ(iswrite(fd, rec), -1);
    EXPECT_EQ(iserrno, EDUPL);
    for (int16_t second : {1, 2, 3}) {
        int16_t v[2] = {5, second};
        memcpy(rec, v, 4);
        ASSERT_EQ(isread(fd, rec, ISEQUAL), 0) << second;
        EXPECT_EQ(isrecnum, second);
    }
    memcpy(rec, dup, 4);
    ASSERT_EQ(isdelete(fd, rec), 0) << iserrno;
    isclose(fd);
    ExpectClean();
}

// A part of length 0 is a valid key description: every record has the same empty key, kept in
// the order of insertion when duplicates are allowed. Enough records to split nodes.
TEST_F(BTree, KeysOfLengthZeroKeepInsertionOrder) {
    for (int flags : {0, int(ISDUPS), ISDUPS | COMPRESS}) {
        SCOPED_TRACE(flags);
        TempDir d;
        std::string b = d.file("empty");
        KeyDescription key = Key(flags, {{2, 0, CHARTYPE}});
        int fd = isbuild(b.c_str(), 4, &key, ISINOUT);
        ASSERT_GE(fd, 0) << iserrno;
        // Without ISDUPS the set can hold a single record, since a second one would have the same
        // empty key.
        const int count = (flags & ISDUPS) ? 400 : 1;
        char rec[5] = {};
        for (int i = 0; i < count; ++i) {
            snprintf(rec, sizeof rec, "%04d", i);
            ASSERT_EQ(iswrite(fd, rec), 0) << i << " " << iserrno;
        }
        if (!(flags & ISDUPS)) {
            EXPECT_EQ(iswrite(fd, rec), -1);
            EXPECT_EQ(iserrno, EDUPL);
        }
        // Deletes records 2, 5, 8 and so on. Record n holds the value n - 1, so the values 1, 4, 7
        // go, those with remainder 1 by 3.
        for (int n = 2; n <= count; n += 3)
            ASSERT_EQ(isdelrec(fd, n), 0) << n << " " << iserrno;
        int seen = 0, last = -1;
        for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT) {
            const int v = atoi(rec);
            // With equal keys throughout, rising values prove the order of insertion. `last`
            // starts at -1 so that the value 0 passes.
            EXPECT_GT(v, last);
            EXPECT_NE(v % 3, 1);
            last = v;
            ++seen;
        }
        EXPECT_EQ(iserrno, EENDFILE);
        // 400 records lose 133 and leave 267. A single record loses none.
        EXPECT_EQ(seen, count - count / 3);
        // With an empty key any record content matches, and the first inserted record is the one
        // found.
        ASSERT_EQ(isread(fd, rec, ISEQUAL), 0);
        EXPECT_EQ(std::string(rec, 4), "0000");
        isclose(fd);
        std::string report;
        EXPECT_EQ(isam::CheckFileSet(b, &report), 0) << report;
    }
}

// Random inserts, rewrites and deletes against a model of the file.
TEST_F(BTree, RandomChangesMatchAModel) {
    for (int flags : {0, int(COMPRESS), ISDUPS | COMPRESS, int(ISDUPS)}) {
        SCOPED_TRACE(flags);
        TempDir d;
        std::string b = d.file("rand");
        KeyDescription key = Key(flags, {{0, 24, CHARTYPE}});
        int fd = isbuild(b.c_str(), 32, &key, ISINOUT);
        ASSERT_GE(fd, 0);
        std::mt19937 rng(1234 + flags);
        std::map<int32_t, std::string> model; // record number -> record
        // Builds 24 bytes of key and an 8-digit tag. The random width pads some numbers with
        // zeros, so 7 may become "7" or "00007": different keys, many with the same beginning and
        // all with trailing blanks.
        auto makeRecord = [&](int32_t tag) {
            char r[33];
            int k = static_cast<int>(rng() % 700);
            snprintf(r, sizeof r, "%0*d", 1 + static_cast<int>(rng() % 8), k);
            std::string s(r);
            s.resize(24, ' ');
            char t[9];
            snprintf(t, sizeof t, "%08d", tag);
            return s + t;
        };
        auto hasKey = [&](const std::string &r) {
            for (auto &[n, m] : model)
                if (m.compare(0, 24, r, 0, 24) == 0)
                    return true;
            return false;
        };
        const bool dups = flags & ISDUPS;
        for (int batch = 0; batch < 12; ++batch) {
            for (int op = 0; op < 300; ++op) {
                const int what = static_cast<int>(rng() % 10);
                char rec[33];
                // Half of the steps insert, three in ten rewrite and two in ten delete. An empty
                // model forces an insert, since there is no record to pick and the modulo below
                // would divide by zero.
                if (what < 5 || model.empty()) {
                    std::string r = makeRecord(op);
                    memcpy(rec, r.data(), 32);
                    // Worked out before the write, as the model must predict the refusal and not
                    // follow it.
                    const bool refuse = !dups && hasKey(r);
                    int result = iswrite(fd, rec);
                    ASSERT_EQ(result, refuse ? -1 : 0) << iserrno;
                    if (refuse)
                        ASSERT_EQ(iserrno, EDUPL);
                    else
                        model[isrecnum] = r;
                } else {
                    auto it = model.begin();
                    std::advance(it, rng() % model.size());
                    if (what < 8) {
                        std::string r = makeRecord(op);
                        bool refuse = false;
                        // The record's own entry is left out: rewriting a record with the key it
                        // already has is no duplicate.
                        if (!dups)
                            for (auto &[n, m] : model)
                                if (n != it->first && m.compare(0, 24, r, 0, 24) == 0)
                                    refuse = true;
                        memcpy(rec, r.data(), 32);
                        // Works by record number, so it also serves the runs with duplicates,
                        // where isrewrite finds no unique primary key.
                        ASSERT_EQ(isrewrec(fd, it->first, rec), refuse ? -1 : 0) << iserrno;
                        if (!refuse)
                            it->second = r;
                    } else {
                        ASSERT_EQ(isdelrec(fd, it->first), 0) << iserrno;
                        model.erase(it);
                    }
                }
            }
            // Scan order: by key, equal keys in record order of insertion is not modelled,
            // so compare the sorted lists of (key, record).
            std::vector<std::pair<std::string, std::string>> want, got;
            for (auto &[n, m] : model)
                want.emplace_back(m.substr(0, 24), m);
            std::stable_sort(want.begin(), want.end(),
                             [](auto &a, auto &x) { return a.first < x.first; });
            char rec[33];
            for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT)
                got.emplace_back(std::string(rec, 24), std::string(rec, 32));
            ASSERT_EQ(iserrno, EENDFILE);
            ASSERT_EQ(got.size(), want.size());
            // First only the keys, position by position, which proves the scan order. The full
            // sort after it then compares the records regardless of the order among equal keys.
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i].first, want[i].first) << i;
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want);
            // Backwards too.
            size_t back = 0;
            for (int mode = ISLAST; isread(fd, rec, mode) == 0; mode = ISPREV)
                ++back;
            ASSERT_EQ(back, want.size());
            std::string report;
            // Runs after each batch of 300 changes with the set still open, so damage shows close
            // to the change that caused it.
            ASSERT_EQ(isam::CheckFileSet(b, &report), 0) << report;
        }
        isclose(fd);
    }
}

} // namespace
