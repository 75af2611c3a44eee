// Several processes on one set at once.
#include "tests/store/IsamTest.h"

#include "store/isam/ISCHECK.h"
#include "store/isam/IsamFile.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>

using namespace isamtest;
using testsupport::TempDir;

namespace {

constexpr int kProcesses = 8;

// Builds an empty set with 16-byte records and one unique 8-byte key before each test. The parent
// closes it again, so each process opens the set for itself.
struct Concurrency : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    KeyDescription primary = Key(0, {{0, 8, CHARTYPE}});
    void SetUp() override {
        int fd = isbuild(base.c_str(), 16, &primary, ISINOUT);
        ASSERT_GE(fd, 0);
        isclose(fd);
        iscleanup();
    }
    void TearDown() override { iscleanup(); }
    // Starts n children together and returns their exit statuses.
    std::vector<int> RunAll(int n, const std::function<int(int)> &body) {
        // Creates all children before releasing any. Each waits in Await until its Go, so their
        // work overlaps instead of running one after the other. The lambda takes `i` by value
        // because the loop goes on changing it.
        std::vector<std::unique_ptr<Child>> children;
        for (int i = 0; i < n; ++i)
            children.push_back(std::make_unique<Child>([&, i](Child &c) {
                c.Await();
                return body(i);
            }));
        for (auto &c : children)
            c->Go();
        // Collected in order of creation, so status[i] belongs to the child that ran body(i).
        std::vector<int> status;
        for (auto &c : children)
            status.push_back(c->Wait());
        return status;
    }
    void ExpectClean() {
        std::string report;
        EXPECT_EQ(isam::CheckFileSet(base, &report), 0) << report;
    }
};

// The key must have at least eight bytes to read, as exactly eight are copied. The value goes to
// bytes 8 to 11, and bytes 12 to 15 stay zero.
std::string Rec(const char *key, uint32_t value) {
    std::string r(key, 8);
    r.resize(16, '\0');
    PutBE(r, 8, 4, value);
    return r;
}

// Each process reads, adds one and rewrites 1000 times. This only adds up if the lock taken by the
// read holds until the rewrite.
TEST_F(Concurrency, CounterUnderAutomaticLocking) {
    {
        int fd = isopen(base.c_str(), ISINOUT);
        ASSERT_EQ(iswrite(fd, Rec("COUNTER.", 0).data()), 0);
        isclose(fd);
        iscleanup();
    }
    std::vector<int> status = RunAll(kProcesses, [&](int) {
        int fd = isopen(base.c_str(), ISINOUT | ISAUTOLOCK);
        if (fd < 0)
            return 2;
        for (int i = 0; i < 1000; ++i) {
            std::string r = Rec("COUNTER.", 0);
            // Must succeed even while another process has the record: a failure ends the child
            // with status 3. The different statuses tell which call failed.
            if (isread(fd, r.data(), ISEQUAL) != 0)
                return 3;
            PutBE(r, 8, 4, BE(r, 8, 4) + 1);
            if (isrewrite(fd, r.data()) != 0)
                return 4;
        }
        isclose(fd);
        return 0;
    });
    EXPECT_EQ(status, std::vector<int>(kProcesses, 0));
    int fd = isopen(base.c_str(), ISINOUT);
    std::string r = Rec("COUNTER.", 0);
    ASSERT_EQ(isread(fd, r.data(), ISEQUAL), 0);
    // 8 processes times 1000 rounds. An update lost between a read and a rewrite would leave a
    // smaller number.
    EXPECT_EQ(BE(r, 8, 4), 8000u);
    isclose(fd);
}

TEST_F(Concurrency, DistinctInsertsAllArriveInOrder) {
    constexpr int kEach = 2000;
    std::vector<int> status = RunAll(kProcesses, [&](int p) {
        int fd = isopen(base.c_str(), ISINOUT);
        if (fd < 0)
            return 2;
        char key[16];
        for (int i = 0; i < kEach; ++i) {
            // Process 3 writes 3, 11, 19 and so on. Together the processes cover 0 to 15999 once
            // each and keep inserting next to each other's keys.
            snprintf(key, sizeof key, "%08d", i * kProcesses + p); // interleaved keys
            if (iswrite(fd, Rec(key, static_cast<uint32_t>(p)).data()) != 0)
                return 3;
        }
        isclose(fd);
        return 0;
    });
    EXPECT_EQ(status, std::vector<int>(kProcesses, 0));
    int fd = isopen(base.c_str(), ISINPUT);
    char rec[16];
    int expected = 0;
    // Record numbers start at 1, so entry 0 stays unused. 16000 records with different numbers
    // from 1 to 16000 leave no gap and no number given out twice.
    std::vector<bool> numbers(kProcesses * kEach + 1, false);
    for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT, ++expected) {
        char key[16];
        snprintf(key, sizeof key, "%08d", expected);
        ASSERT_EQ(std::string(rec, 8), key); // every key, strictly ascending
        ASSERT_GE(isrecnum, 1);
        ASSERT_LE(isrecnum, kProcesses * kEach);
        ASSERT_FALSE(numbers[isrecnum]);
        numbers[isrecnum] = true;
    }
    EXPECT_EQ(expected, kProcesses * kEach);
    isclose(fd);
    ExpectClean();
}

TEST_F(Concurrency, SameKeyFromEveryProcessOnceOnly) {
    std::vector<int> status = RunAll(kProcesses, [&](int p) {
        int fd = isopen(base.c_str(), ISINOUT);
        if (fd < 0)
            return 2;
        const int r = iswrite(fd, Rec("SAMEKEY.", static_cast<uint32_t>(p)).data());
        // 0 for the one process whose write went in, 100 for a refused duplicate, 3 for any other
        // error.
        return r == 0 ? 0 : iserrno == EDUPL ? 100 : 3;
    });
    // Any of the processes may be the first, so only the sorted statuses can be compared: one 0,
    // then seven times 100.
    std::sort(status.begin(), status.end());
    std::vector<int> want(kProcesses, 100);
    want[0] = 0;
    EXPECT_EQ(status, want);
    ExpectClean();
}

TEST_F(Concurrency, ScannersSeeStrictlyAscendingKeysDuringWrites) {
    {
        int fd = isopen(base.c_str(), ISINOUT);
        char key[16];
        // Only the even keys exist at first, while the writers pick from 0 to 399, so inserts,
        // deletes and rewrites all find both present and missing keys.
        for (int k = 0; k < 400; k += 2) {
            snprintf(key, sizeof key, "%08d", k);
            ASSERT_EQ(iswrite(fd, Rec(key, 0).data()), 0);
        }
        isclose(fd);
        iscleanup();
    }
    constexpr int kWriters = 4, kScanners = 4;
    std::vector<int> status = RunAll(kWriters + kScanners, [&](int p) {
        int fd = isopen(base.c_str(), ISINOUT);
        if (fd < 0)
            return 2;
        // Seeded with the process number, so each writer makes its own sequence of changes, the
        // same in every run.
        std::mt19937 rng(static_cast<uint32_t>(p));
        if (p < kWriters) {
            // Deletes and re-inserts, so keys come back under other record numbers.
            char key[16];
            for (int i = 0; i < 600; ++i) {
                snprintf(key, sizeof key, "%08d", static_cast<int>(rng() % 400));
                std::string r = Rec(key, static_cast<uint32_t>(i));
                const int what = static_cast<int>(rng() % 3);
                int result = what == 0 ? iswrite(fd, r.data())
                             : what == 1 ? isdelete(fd, r.data())
                                         : isrewrite(fd, r.data());
                // Inserting a key that is there, or deleting or rewriting one that isn't, is
                // expected here. Any other error ends the child with status 3.
                if (result != 0 && iserrno != EDUPL && iserrno != ENOREC)
                    return 3;
            }
            return 0;
        }
        char rec[16];
        for (int scan = 0; scan < 6; ++scan) {
            std::string previous;
            for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT) {
                std::string key(rec, 8);
                // An equal key counts as a failure too: it would mean that the scan gave a key
                // twice after it was deleted and inserted again.
                if (!previous.empty() && key <= previous)
                    return 10;
                previous = key;
            }
            // Tells a scan that reached the end from one that broke off with an error.
            if (iserrno != EENDFILE)
                return 4;
        }
        return 0;
    });
    EXPECT_EQ(status, std::vector<int>(kWriters + kScanners, 0));
    ExpectClean();
}

} // namespace

namespace {

// Two opens of the same set in one process, each with its own position, make the order of events
// exact where the test above leaves it to chance.
TEST_F(Concurrency, ScanDoesNotRepeatAKeyThatCameBackUnderAnotherNumber) {
    int scanner = isopen(base.c_str(), ISINOUT);
    int writer = isopen(base.c_str(), ISINOUT);
    for (const char *k : {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"})
        ASSERT_EQ(iswrite(writer, Rec(k, 0).data()), 0);
    char rec[16];
    ASSERT_EQ(isread(scanner, rec, ISFIRST), 0);
    ASSERT_EQ(isread(scanner, rec, ISNEXT), 0);
    ASSERT_EQ(std::string(rec, 8), "BBBBBBBB");
    // BBBBBBBB goes; another record takes its number; BBBBBBBB comes back as record 5.
    ASSERT_EQ(isdelete(writer, Rec("BBBBBBBB", 0).data()), 0);
    // Takes the freed number 2, so the key inserted next has to get a new number, 4.
    ASSERT_EQ(iswrite(writer, Rec("DDDDDDDD", 0).data()), 0);
    ASSERT_EQ(isrecnum, 2);
    ASSERT_EQ(iswrite(writer, Rec("BBBBBBBB", 1).data()), 0);
    ASSERT_EQ(isrecnum, 4);
    // The scanner stood on BBBBBBBB as record 2. A position ordered by key and then number would
    // put the same key under number 4 after it and give it again.
    ASSERT_EQ(isread(scanner, rec, ISNEXT), 0);
    EXPECT_EQ(std::string(rec, 8), "CCCCCCCC");
    // Going back from CCCCCCCC does find the key under its new number.
    ASSERT_EQ(isread(scanner, rec, ISPREV), 0);
    EXPECT_EQ(std::string(rec, 8), "BBBBBBBB");
}

} // namespace

namespace {

// A reader keeps what it has cached of the index across another process's changes only where
// the file still holds it: it sees every change, and a change to records alone keeps its nodes.
TEST_F(Concurrency, ReaderKeepsOnlyTheNodesNobodyChanged) {
    auto key = [](int k) {
        char b[16];
        snprintf(b, sizeof b, "%08d", k);
        return std::string(b, 8);
    };
    std::map<int, uint32_t> model;
    {
        int fd = isopen(base.c_str(), ISINOUT);
        for (int k = 0; k < 3000; ++k) {
            model[k] = 0;
            ASSERT_EQ(iswrite(fd, Rec(key(k).c_str(), 0).data()), 0);
        }
        isclose(fd);
        iscleanup();
    }
    // Works in two stages, each started by a Go and reported by a Say, so the reader scans only
    // while the writer is idle.
    Child writer([&](Child &c) {
        int fd = isopen(base.c_str(), ISINOUT);
        c.Await();
        // The key stays the same and only the value changes, so the index has nothing to update.
        if (isrewrite(fd, Rec(key(1500).c_str(), 7).data()) != 0) // a record, no node
            return 1;
        c.Say();
        c.Await();
        for (int k = 1000; k < 1400; ++k) // leaves emptied, nodes freed and changed
            if (isdelete(fd, Rec(key(k).c_str(), 0).data()) != 0)
                return 2;
        for (int k = 5000; k < 5300; ++k)
            if (iswrite(fd, Rec(key(k).c_str(), 9).data()) != 0)
                return 3;
        c.Say();
        isclose(fd);
        return 0;
    });
    int fd = isopen(base.c_str(), ISINOUT);
    auto scan = [&] {
        std::map<int, uint32_t> found;
        std::string rec(16, '\0');
        for (int mode = ISFIRST; isread(fd, rec.data(), mode) == 0; mode = ISNEXT)
            found[atoi(rec.substr(0, 8).c_str())] = BE(rec, 8, 4);
        EXPECT_EQ(iserrno, EENDFILE);
        return found;
    };
    // Also fills the reader's cache, which the checks on the root node below need.
    ASSERT_EQ(scan(), model);
    isam::IsamFile *f = isam::LookupFile(fd);
    ASSERT_NE(f, nullptr);
    const uint32_t root = f->indexes[0]->root;
    const isam::NodeBuffer *rootBefore = isam::CachedNode(f, root);
    ASSERT_NE(rootBefore, nullptr);
    writer.Go();
    ASSERT_EQ(writer.Hear(), 'r');
    model[1500] = 7;
    EXPECT_EQ(scan(), model);
    // Compares addresses, not contents: a root dropped and read again could hold the same bytes
    // and still have cost a read.
    EXPECT_EQ(isam::CachedNode(f, root), rootBefore); // the same node, kept
    writer.Go();
    ASSERT_EQ(writer.Hear(), 'r');
    for (int k = 1000; k < 1400; ++k)
        model.erase(k);
    for (int k = 5000; k < 5300; ++k)
        model[k] = 9;
    // By now 400 keys are gone and 300 new ones follow the old end. A stale cached node would show
    // as deleted keys still found or new ones missing.
    EXPECT_EQ(scan(), model);
    // The last key deleted, looked up by search and not by scan.
    std::string rec = Rec(key(1399).c_str(), 0);
    EXPECT_EQ(isread(fd, rec.data(), ISEQUAL), -1);
    EXPECT_EQ(iserrno, ENOREC);
    EXPECT_EQ(writer.Wait(), 0);
    isclose(fd);
    ExpectClean();
}

} // namespace
