// Shared reads served without the access lock, beside a writer in another process: every
// record a call returns was current at some instant of the call.
#include "tests/store/IsamTest.h"

#include "store/isam/ISCHECK.h"
#include "store/isam/IsamFile.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <set>
#include <sys/mman.h>
#include <vector>

using namespace isamtest;
using testsupport::TempDir;

namespace {

constexpr int kChecked = 300; // keys 0, 10, 20, ...; fillers 5, 15, ... between them

// What the writer tells the readers, in memory shared by the processes.
struct Board {
    std::atomic<uint32_t> started;          // sequence number of the write under way or done last
    std::atomic<uint32_t> latest[kChecked]; // of the last write of each checked key that ended
    std::atomic<uint32_t> gone[kChecked];   // odd while the key is deleted, to come back
    std::atomic<uint64_t> digest[2];        // the readers' final scans
};

// A record of `length` bytes: key 8 digits, sequence number 4 bytes, the rest made from both.
std::string Rec(int key, uint32_t seq, int length) {
    char b[16];
    snprintf(b, sizeof b, "%08d", key);
    std::string r(b, 8);
    r.resize(length);
    PutBE(r, 8, 4, seq);
    for (int i = 12; i < length; ++i)
        r[i] = static_cast<char>((seq * 31 + static_cast<uint32_t>(key) + static_cast<uint32_t>(i)) & 0xFF);
    return r;
}

// Whether the record is one the writer wrote whole: its bytes follow from its key and number.
bool Whole(const std::string &r, int *key, uint32_t *seq) {
    *key = atoi(r.substr(0, 8).c_str());
    *seq = BE(r, 8, 4);
    return r == Rec(*key, *seq, static_cast<int>(r.size()));
}

// Records of 32 bytes, and of four pages each (a new process reads most of those for the first
// time).
struct SharedReads : ::testing::TestWithParam<int> {
    const int length = GetParam();
    TempDir dir;
    std::string base = dir.file("set");
    Board *board = nullptr;
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN); // a reader that failed early has closed its pipe
        void *p = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        board = new (p) Board{};
        KeyDescription primary = Key(0, {{0, 8, CHARTYPE}});
        int fd = isbuild(base.c_str(), length, &primary, ISINOUT);
        ASSERT_GE(fd, 0);
        for (int k = 0; k < kChecked; ++k)
            ASSERT_EQ(iswrite(fd, Rec(k * 10, 0, length).data()), 0);
        isclose(fd);
        iscleanup();
    }
    void TearDown() override {
        iscleanup();
        munmap(board, sizeof(Board));
    }

    // Rewrites checked records and adds and removes fillers between them until told to stop:
    // those of every `parts`-th checked key from `part` on, beside writers of the other parts.
    int Write(Child &c, int part = 0, int parts = 1) {
        int fd = isopen(base.c_str(), ISINOUT);
        if (fd < 0)
            return 2;
        std::mt19937 rng(5 + part);
        auto pick = [&] { return static_cast<int>(rng() % (kChecked / parts)) * parts + part; };
        std::set<int> fillers;
        c.Say();
        while (!c.Told()) {
            const int k = pick();
            const uint32_t seq = board->started.fetch_add(1, std::memory_order_acq_rel) + 1;
            if (rng() % 2) { // in place
                if (isrewrite(fd, Rec(k * 10, seq, length).data()) != 0)
                    return 3;
            } else { // into another slot, perhaps one a filler had
                board->gone[k].fetch_add(1, std::memory_order_acq_rel);
                if (isdelete(fd, Rec(k * 10, 0, length).data()) != 0 ||
                    iswrite(fd, Rec(k * 10, seq, length).data()) != 0)
                    return 3;
                board->gone[k].fetch_add(1, std::memory_order_acq_rel);
            }
            board->latest[k].store(seq, std::memory_order_release);
            const int filler = pick() * 10 + 5;
            const bool there = fillers.count(filler) != 0;
            std::string rec = Rec(filler, 0, length);
            if ((there ? isdelete(fd, rec.data()) : iswrite(fd, rec.data())) != 0)
                return 4;
            if (there)
                fillers.erase(filler);
            else
                fillers.insert(filler);
        }
        isclose(fd);
        return 0;
    }

    // Point reads and whole scans while the writer writes; then, once it has stopped, one scan
    // whose digest goes on the board. 0 when every record was whole and current.
    int Read(Child &c, int which, bool unlocked) {
        isam::SetUnlockedReads(unlocked);
        // Every few reads wait a little after their first look, so that writes fall inside them.
        isam::SetUnlockedReadPause([] {
            static unsigned calls = 0;
            if (++calls % 8 == 0)
                usleep(50);
        });
        int fd = isopen(base.c_str(), ISINOUT);
        if (fd < 0)
            return 2;
        std::mt19937 rng(17 + which);
        std::string rec(static_cast<size_t>(length), '\0');
        uint32_t before[kChecked];
        // The record of one call: whole, not older than the last write that ended before the
        // call, not newer than the last write begun before its end.
        auto current = [&](const std::string &r, bool checkedOnly) {
            int key;
            uint32_t seq;
            if (!Whole(r, &key, &seq))
                return false;
            if (key % 10 != 0)
                return !checkedOnly;
            const uint32_t after = board->started.load(std::memory_order_acquire);
            return seq >= before[key / 10] && seq <= after;
        };
        auto note = [&] {
            for (int k = 0; k < kChecked; ++k)
                before[k] = board->latest[k].load(std::memory_order_acquire);
        };
        for (int round = 0; round < 5000; ++round) {
            const int k = static_cast<int>(rng() % kChecked);
            rec = Rec(k * 10, 0, length);
            note();
            const uint32_t goneBefore = board->gone[k].load(std::memory_order_acquire);
            if (isread(fd, rec.data(), ISEQUAL) != 0) {
                // Missing only while the writer moved it at some instant of the call.
                if (iserrno != ENOREC ||
                    (goneBefore % 2 == 0 && board->gone[k].load(std::memory_order_acquire) == goneBefore))
                    return 10;
            } else if (!current(rec, true) || atoi(rec.substr(0, 8).c_str()) != k * 10) {
                return 11;
            }
            if (round % 250 != 0)
                continue;
            // A whole scan: keys in order, each record current.
            int previous = -1;
            note();
            for (int mode = ISFIRST; isread(fd, rec.data(), mode) == 0; mode = ISNEXT) {
                const int key = atoi(rec.substr(0, 8).c_str());
                if (key <= previous || !current(rec, false))
                    return 12;
                previous = key;
                note();
            }
            if (iserrno != EENDFILE)
                return 13;
        }
        uint64_t served = 0, again = 0;
        isam::UnlockedReadCounts(&served, &again);
        if ((served > 0) != unlocked)
            return 14;
        c.Say();
        c.Await(); // the writer has stopped
        uint64_t digest = 1469598103934665603ull;
        for (int mode = ISFIRST; isread(fd, rec.data(), mode) == 0; mode = ISNEXT)
            for (char ch : rec)
                digest = (digest ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
        board->digest[which].store(digest);
        isclose(fd);
        return 0;
    }

    // A reader with unlocked reads and one without, beside writers of one part each of the
    // checked keys (true: a writer with unlocked reads switched off): both readers see only
    // current records, and end with the same scan of the set.
    void ReadersBesideWriters(std::initializer_list<bool> writersOff) {
        const int parts = static_cast<int>(writersOff.size());
        std::vector<std::unique_ptr<Child>> writers;
        for (bool off : writersOff) {
            const int part = static_cast<int>(writers.size());
            writers.push_back(std::make_unique<Child>([&, part, off](Child &c) {
                if (off)
                    isam::SetUnlockedReads(false);
                c.Await();
                return Write(c, part, parts);
            }));
        }
        Child unlocked([&](Child &c) {
            c.Await();
            return Read(c, 0, true);
        });
        Child locked([&](Child &c) {
            c.Await();
            return Read(c, 1, false);
        });
        for (auto &w : writers)
            w->Go();
        for (auto &w : writers)
            ASSERT_EQ(w->Hear(), 'r');
        unlocked.Go();
        locked.Go();
        const bool readersDone = unlocked.Hear() == 'r' && locked.Hear() == 'r';
        for (auto &w : writers)
            w->Go();
        for (auto &w : writers)
            EXPECT_EQ(w->Wait(), 0);
        unlocked.Go();
        locked.Go();
        EXPECT_EQ(unlocked.Wait(), 0);
        EXPECT_EQ(locked.Wait(), 0);
        ASSERT_TRUE(readersDone);
        EXPECT_EQ(board->digest[0].load(), board->digest[1].load());
        std::string report;
        EXPECT_EQ(isam::CheckFileSet(base, &report), 0) << report;
    }
};

TEST_P(SharedReads, UnlockedAndLockedReadersSeeOnlyCurrentRecordsAndAgree) { ReadersBesideWriters({false}); }

// The same beside two writers, one of which keeps nothing of the lock file's change word (as
// code from before it): every change of either falls inside some reads.
TEST_P(SharedReads, UnlockedReadersStayCurrentBesideAWriterOfOlderCode) { ReadersBesideWriters({false, true}); }

// Turn by turn, so that no change falls inside a read: every read right after another
// process's change, whether it changed index nodes or only a record, is served without the
// lock and sees that change; the reader's own changes in between go on from what it read.
TEST_P(SharedReads, ReadsAfterAnotherProcesssChangeAreServedUnlockedAndSeeIt) {
    constexpr int kRounds = 1500;
    struct Turn {
        int key;      // the key the change was about
        uint32_t seq; // the record it now holds, 0 when it was deleted
    };
    auto *turn = static_cast<Turn *>(
        mmap(nullptr, sizeof(Turn), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(turn, MAP_FAILED);
    Child writer([&](Child &c) {
        int fd = isopen(base.c_str(), ISINOUT);
        if (fd < 0)
            return 2;
        std::mt19937 rng(9);
        std::set<int> fillers;
        for (uint32_t seq = 1; c.Await() == 'g'; ++seq) {
            if (seq % 2) { // a record rewritten in place: no node changes
                const int k = static_cast<int>(rng() % kChecked) * 10;
                if (isrewrite(fd, Rec(k, seq, length).data()) != 0)
                    return 3;
                *turn = Turn{k, seq};
            } else { // a key added or taken away
                const int filler = static_cast<int>(rng() % kChecked) * 10 + 5;
                const bool there = fillers.erase(filler) != 0;
                if (!there)
                    fillers.insert(filler);
                std::string r = Rec(filler, there ? 0 : seq, length);
                if ((there ? isdelete(fd, r.data()) : iswrite(fd, r.data())) != 0)
                    return 4;
                *turn = Turn{filler, there ? 0 : seq};
            }
            c.Say();
        }
        isclose(fd);
        return 0;
    });
    Child reader([&](Child &c) {
        int fd = isopen(base.c_str(), ISINOUT);
        if (fd < 0)
            return 2;
        std::string rec(static_cast<size_t>(length), '\0');
        uint64_t reads = 0, served = 0, again = 0, servedBefore = 0;
        isam::UnlockedReadCounts(&servedBefore, &again);
        for (uint32_t round = 0; c.Await() == 'g'; ++round) {
            const Turn t = *turn;
            rec = Rec(t.key, 0, length);
            const int r = isread(fd, rec.data(), ISEQUAL);
            ++reads;
            if (t.seq == 0 ? r != -1 || iserrno != ENOREC : r != 0 || rec != Rec(t.key, t.seq, length))
                return 10;
            // The neighbours in key order are there too.
            if (isread(fd, rec.data(), ISNEXT) != 0 && iserrno != EENDFILE)
                return 11;
            ++reads;
            if (round % 7 == 0 && t.seq != 0 && isrewrite(fd, Rec(t.key, t.seq, length).data()) != 0)
                return 12;
            c.Say();
        }
        isam::UnlockedReadCounts(&served, &again);
        isclose(fd);
        return served - servedBefore == reads ? 0 : 13;
    });
    for (int round = 0; round < kRounds; ++round) {
        writer.Go();
        if (writer.Hear() != 'r')
            break;
        reader.Go();
        if (reader.Hear() != 'r')
            break;
    }
    writer.Go('s');
    reader.Go('s');
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(reader.Wait(), 0);
    munmap(turn, sizeof(Turn));
    std::string report;
    EXPECT_EQ(isam::CheckFileSet(base, &report), 0) << report;
}

INSTANTIATE_TEST_SUITE_P(RecordLengths, SharedReads, ::testing::Values(32, 16384));

} // namespace
