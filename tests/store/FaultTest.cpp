// Failed writes and killed writers: a call either happens whole or not at all.
#include "tests/store/IsamTest.h"

#include "store/isam/ISCHECK.h"
#include "store/isam/IsamFile.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <regex>

using namespace isamtest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Makes the writes of a call fail one after another, and kills writer processes at random moments,
// then compares the files with what a whole or an undone call would leave. The WriteFaults fixture
// keeps images of a sound, closed set; its tests can put these back, arm a fault with
// SetWriteFault, make the call and disarm the fault before looking. KillRounds instead runs child
// processes against one set and replays their random operations in a model, so that the files can
// be judged without asking the dead writer. CheckFileSet then confirms the structure.
constexpr int kLength = 32; // key 8 bytes, group 4, text 20

// 8 + 1 + 3 + 20 characters make exactly 32 bytes. The remainders keep the numbers within their
// width, and a group of -1 becomes 999. Rec(151, 3) is 00000151g003text followed by 16 spaces.
// Where data() of the temporary is passed to a call, it stays valid until that full expression
// ends.
std::string Rec(int key, int group, const char *text = "text") {
    char r[64];
    snprintf(r, sizeof r, "%08dg%03d%-20.20s", key % 100000000, (group % 1000 + 1000) % 1000, text);
    return std::string(r, kLength);
}

struct WriteFaults : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("set");
    KeyDescription primary = Key(0, {{0, 8, CHARTYPE}});
    KeyDescription byGroup = Key(ISDUPS | COMPRESS, {{8, 4, CHARTYPE}});
    std::string idx, dat;
    // Keys 0, 2 up to 598 leave the odd ones free for inserts. Deleting 20 records leaves freed
    // slots, and the images are read only after the set is closed.
    void SetUp() override {
        int fd = isbuild(base.c_str(), kLength, &primary, ISINOUT);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(isaddindex(fd, &byGroup), 0);
        for (int k = 0; k < 600; k += 2) { // ascending: full leaves, so inserts split
            std::string r = Rec(k, k % 7);
            ASSERT_EQ(iswrite(fd, r.data()), 0);
        }
        for (int n = 40; n < 60; ++n)
            ASSERT_EQ(isdelrec(fd, n), 0);
        isclose(fd);
        iscleanup();
        idx = ReadFileBytes(base + ".idx");
        dat = ReadFileBytes(base + ".dat");
    }
    // A test that stops on a failed assertion must not leave a fault armed for the next one.
    void TearDown() override {
        isam::SetWriteFault(0, 0);
        iscleanup();
    }
};

TEST_F(WriteFaults, FailedWriteLeavesFilesAndDictionaryAsBefore) {
    struct Call {
        const char *name;
        int mode;
        std::function<int(int)> run;
    };
    KeyDescription wide = Key(ISDUPS, {{8, 24, CHARTYPE}});
    // Key 200 was built with group 200 % 7 = 4, so a rewrite with group 5 moves it to another
    // place in byGroup. Keys 151 and 153 are odd and thus new, and 9999 lies past the last key.
    const std::vector<Call> calls = {
        {"write with a split", ISINOUT, [](int fd) { return iswrite(fd, Rec(151, 3).data()); }},
        {"write into a freed slot", ISINOUT, [](int fd) { return iswrite(fd, Rec(9999, 3).data()); }},
        {"rewrite moving the secondary key", ISINOUT,
         [](int fd) { return isrewrite(fd, Rec(200, 5, "new").data()); }},
        {"delete", ISINOUT, [](int fd) { return isdelete(fd, Rec(300, 0).data()); }},
        {"delete by number", ISINOUT, [](int fd) { return isdelrec(fd, 2); }},
        {"unique id", ISINOUT, [](int fd) {
             int32_t v;
             return isuniqueid(fd, &v);
         }},
        {"re-use off", ISINOUT, [](int fd) { return issetreuse(fd, 1); }},
        {"add an index", ISINOUT, [&](int fd) { return isaddindex(fd, &wide); }},
        {"remove an index", ISINOUT, [&](int fd) { return isdelindex(fd, &byGroup); }},
        {"exclusive write", ISINOUT | ISEXCLLOCK, [](int fd) { return iswrite(fd, Rec(153, 1).data()); }},
    };
    for (const Call &c : calls) {
        for (int error : {ENOSPC, EIO}) {
            int k = 0;
            // The loop has no limit of its own: a call with five writes fails at k = 0 to 4 and
            // works at k = 5, which ends it.
            for (;; ++k) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(error) + " at write " +
                             std::to_string(k));
                ASSERT_TRUE(WriteFileBytes(base + ".idx", idx));
                ASSERT_TRUE(WriteFileBytes(base + ".dat", dat));
                int fd = isopen(base.c_str(), c.mode);
                ASSERT_GE(fd, 0) << iserrno;
                // Armed after the open, so only the writes of the call itself are counted.
                isam::SetWriteFault(error, k);
                const int r = c.run(fd);
                isam::SetWriteFault(0, 0);
                if (r == 0) { // fewer writes than k: every fault point was tried
                    isclose(fd);
                    break;
                }
                EXPECT_EQ(iserrno, error);
                EXPECT_EQ(ReadFileBytes(base + ".idx"), idx);
                EXPECT_EQ(ReadFileBytes(base + ".dat"), dat);
                isam::IsamFile *f = isam::LookupFile(fd);
                ASSERT_NE(f, nullptr);
                // The open's copy of the dictionary, the first 1024 bytes of the index file, has
                // to go back along with the files, or the retry below would start from stale
                // values.
                EXPECT_EQ(std::string(f->dict.begin(), f->dict.end()), idx.substr(0, 1024));
                // The same call goes through now, on the same open.
                EXPECT_EQ(c.run(fd), 0) << iserrno;
                isclose(fd);
                std::string report;
                EXPECT_EQ(isam::CheckFileSet(base, &report), 0) << report;
            }
            EXPECT_GT(k, 0) << c.name; // at least one write was failed
        }
    }
}

// The journal of a change lasts as long as some open of the set may need it.
TEST_F(WriteFaults, JournalGoesOnceEveryOpenHasClosed) {
    const std::string journal = base + ".jnl";
    auto present = [&] { return access(journal.c_str(), F_OK) == 0; };
    // Created before the set is opened here, and opens it only when told, so each process holds an
    // open of its own.
    Child holder([&](Child &c) {
        c.Await();
        int fd = isopen(base.c_str(), ISINOUT);
        c.Say(fd >= 0 ? 'o' : 'x');
        c.Await();
        isclose(fd);
        return 0;
    });
    int fd = isopen(base.c_str(), ISINOUT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(isrewrite(fd, Rec(200, 5, "new").data()), 0);
    ASSERT_EQ(isdelete(fd, Rec(300, 0).data()), 0);
    EXPECT_TRUE(present()); // those changes went over old contents
    holder.Go();
    ASSERT_EQ(holder.Hear(), 'o');
    isclose(fd);
    EXPECT_TRUE(present()); // the other process may still write
    holder.Go();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_FALSE(present());
    // 202 % 7 is 6, so this rewrite keeps the group and changes only the text; in either mode the
    // only open's close removes the journal.
    for (int mode : {int{ISINOUT}, ISINOUT | ISEXCLLOCK}) {
        fd = isopen(base.c_str(), mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(isrewrite(fd, Rec(202, 6, "again").data()), 0);
        isclose(fd);
        EXPECT_FALSE(present()) << mode;
    }
}

TEST_F(WriteFaults, FailedClusterAndCopyLeaveTheSetsAsBefore) {
    for (int k = 0;; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(WriteFileBytes(base + ".idx", idx));
        ASSERT_TRUE(WriteFileBytes(base + ".dat", dat));
        int fd = isopen(base.c_str(), ISINOUT | ISEXCLLOCK);
        ASSERT_GE(fd, 0);
        isam::SetWriteFault(EIO, k);
        const int r = iscluster(fd, &byGroup);
        isam::SetWriteFault(0, 0);
        // On success the result is a file number to read and close; on failure fd itself has to
        // stay usable.
        if (r >= 0) {
            char rec[kLength];
            ASSERT_EQ(isread(r, rec, ISFIRST), 0);
            isclose(r);
            break;
        }
        EXPECT_EQ(iserrno, EIO);
        EXPECT_EQ(ReadFileBytes(base + ".idx"), idx);
        EXPECT_EQ(ReadFileBytes(base + ".dat"), dat);
        char rec[kLength];
        EXPECT_EQ(isread(fd, rec, ISFIRST), 0) << iserrno; // the old open still works
        isclose(fd);
    }
    std::string report;
    EXPECT_EQ(isam::CheckFileSet(base, &report), 0) << report;
    // Copying into a set that holds records already: a failed copy adds none of them.
    const std::string other = dir.file("other");
    int src = isopen(base.c_str(), ISINOUT);
    int dst = isbuildlike(src, other.c_str());
    ASSERT_GE(dst, 0);
    // Key 99999 is not in the source, whose keys end at 598, so the later copy meets no duplicate.
    ASSERT_EQ(iswrite(dst, Rec(99999, 1).data()), 0);
    const std::string oidx = ReadFileBytes(other + ".idx"), odat = ReadFileBytes(other + ".dat");
    // Writes count from 0, so three go through before the fourth fails and there is something to
    // take back.
    isam::SetWriteFault(ENOSPC, 3);
    EXPECT_EQ(iscopyrecords(dst, src, &primary), -1);
    isam::SetWriteFault(0, 0);
    EXPECT_EQ(iserrno, ENOSPC);
    EXPECT_EQ(ReadFileBytes(other + ".idx"), oidx);
    EXPECT_EQ(ReadFileBytes(other + ".dat"), odat);
    EXPECT_EQ(iscopyrecords(dst, src, &primary), 0) << iserrno;
    isclose(dst);
    isclose(src);
    EXPECT_EQ(isam::CheckFileSet(other, &report), 0) << report;
}

// A writer is killed at random moments. What it reported done is there afterwards; what
// it was doing is there whole or not at all; other processes never wait long. A writer with
// the set to itself leaves its cut change for the next open to find.
void KillRounds(bool exclusive) {
    TempDir dir;
    const std::string base = dir.file("set");
    KeyDescription primary = Key(0, {{0, 8, CHARTYPE}});
    KeyDescription byGroup = Key(ISDUPS | COMPRESS, {{8, 4, CHARTYPE}});
    {
        int fd = isbuild(base.c_str(), kLength, &primary, ISINOUT);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(isaddindex(fd, &byGroup), 0);
        isclose(fd);
        iscleanup();
    }
    // A reader that times every call while the writers come and go.
    Child survivor([&](Child &c) {
        if (exclusive) { // the writers have the set to themselves
            c.Await();
            return 0;
        }
        int fd = isopen(base.c_str(), ISINPUT);
        if (fd < 0)
            return 2;
        char rec[kLength];
        std::chrono::duration<double> worst{};
        // Each turn times one step, including the jump back to the first record at the end. That
        // jump may fail while the set is still empty, so its result is not looked at.
        while (!c.Told()) {
            auto start = std::chrono::steady_clock::now();
            int r = isread(fd, rec, ISNEXT);
            if (r != 0 && iserrno != EENDFILE)
                return 3;
            if (r != 0)
                isread(fd, rec, ISFIRST);
            worst = std::max<std::chrono::duration<double>>(worst, std::chrono::steady_clock::now() - start);
            usleep(200);
        }
        return worst < std::chrono::seconds(1) ? 0 : 1;
    });
    std::map<int, int> model; // key -> group
    std::mt19937 rng(4242);
    // The op sequence of a round, decided from the model the writer starts from.
    struct Op {
        int kind; // 0 write, 1 rewrite, 2 delete
        int key, group;
    };
    // Key and group are drawn in that order, and a third number only if the key exists. The draws
    // thus depend on the model, and a replay needs the same seed and the same starting model.
    // Absent keys are written and present ones rewritten or deleted, so each call is expected to
    // work.
    auto nextOp = [](std::mt19937 &r, const std::map<int, int> &m) {
        Op op{0, static_cast<int>(r() % 300), static_cast<int>(r() % 50)};
        if (m.count(op.key))
            op.kind = 1 + static_cast<int>(r() % 2);
        return op;
    };
    auto apply = [](std::map<int, int> &m, const Op &op) {
        if (op.kind == 2)
            m.erase(op.key);
        else
            m[op.key] = op.group;
    };
    // A killed writer may leave a file whose length does not match its count; only report lines of
    // that kind are let through.
    const std::regex cutLeftover("(index|data) file has [0-9]+ bytes for [0-9]+ (nodes|slots)\n");
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const uint32_t seed = rng();
        const int lifeUs = 2000 + static_cast<int>(rng() % 30000);
        Child writer([&](Child &c) {
            int fd = isopen(base.c_str(), ISINOUT | (exclusive ? ISEXCLLOCK : 0));
            if (fd < 0)
                return 2;
            std::mt19937 r(seed);
            std::map<int, int> m = model;
            c.Say('o');
            for (;;) {
                const Op op = nextOp(r, m);
                std::string rec = Rec(op.key, op.group);
                int result = op.kind == 0   ? iswrite(fd, rec.data())
                             : op.kind == 1 ? isrewrite(fd, rec.data())
                                            : isdelete(fd, rec.data());
                if (result != 0)
                    return 3;
                apply(m, op);
                // Said only after the call returned, so each dot is a finished call. A kill
                // between the two leaves a finished call unreported, which withInFlight covers.
                c.Say('.');
            }
        });
        ASSERT_EQ(writer.Hear(), 'o');
        usleep(lifeUs);
        writer.Kill();
        writer.Wait();
        // Hear has already taken the o, so what is left is one byte per finished call.
        const size_t done = writer.HearAll().size();
        std::mt19937 r(seed);
        for (size_t i = 0; i < done; ++i)
            apply(model, nextOp(r, model));
        // With 12 dots, operations 0 to 11 go into the model and number 12 is the one that may
        // have been cut; withInFlight is the state if it went through.
        const Op inFlight = nextOp(r, model);
        std::map<int, int> withInFlight = model;
        apply(withInFlight, inFlight);
        // Reopen (which puts back a cut change) and read everything, by both indexes.
        auto start = std::chrono::steady_clock::now();
        int fd = isopen(base.c_str(), ISINOUT);
        ASSERT_GE(fd, 0) << iserrno;
        std::map<int, int> found;
        char rec[kLength + 1] = {};
        int previous = -1;
        for (int mode = ISFIRST; isread(fd, rec, mode) == 0; mode = ISNEXT) {
            const int key = atoi(std::string(rec, 8).c_str());
            // Strictly rising keys show order and uniqueness at once.
            EXPECT_GT(key, previous);
            previous = key;
            found[key] = atoi(std::string(rec + 9, 3).c_str());
        }
        EXPECT_EQ(iserrno, EENDFILE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_EQ(isstart(fd, &byGroup, 0, rec, ISFIRST), 0);
        size_t inGroups = 0;
        while (isread(fd, rec, ISNEXT) == 0)
            ++inGroups;
        EXPECT_EQ(inGroups, found.size());
        isclose(fd);
        iscleanup();
        ASSERT_TRUE(found == model || found == withInFlight)
            << "after " << done << " calls: " << found.size() << " records, expected " << model.size()
            << " or " << withInFlight.size();
        // The next writer starts from what is really there, with or without the cut call.
        model = found;
        std::string report;
        const int problems = isam::CheckFileSet(base, &report);
        EXPECT_GE(problems, 0);
        EXPECT_TRUE(std::regex_replace(report, cutLeftover, "").empty()) << report;
    }
    survivor.Go();
    EXPECT_EQ(survivor.Wait(), 0);
}

TEST(KilledWriter, CompletedCallsSurviveAndNobodyWaits) { KillRounds(false); }
TEST(KilledWriter, ExclusiveWritersCutChangeIsUndoneAtTheNextOpen) { KillRounds(true); }

} // namespace
