// Walks on an exclusive open (whose steps within a leaf take a shortcut) against the same
// calls on a shared open of an identical set (which take the general path).
#include "tests/store/IsamTest.h"

#include <gtest/gtest.h>

#include <random>

using namespace isamtest;
using testsupport::TempDir;

namespace {

constexpr int kLength = 40;
constexpr int kRecords = 3000; // leaves of some dozens of entries: walks cross many leaf ends

struct Rec {
    char b[kLength + 1] = {};
};

// Key at 0 (4 bytes, unique), a duplicated key at 4 (2 bytes), a version at 8.
Rec Make(int key, int version) {
    Rec r;
    std::snprintf(r.b, sizeof r.b, "%04d%02d%06d", key, key % 37, version);
    for (int i = 12; i < kLength; ++i)
        r.b[i] = static_cast<char>('a' + (key + version + i) % 26);
    return r;
}

struct StepRead : ::testing::Test {
    TempDir dir;
    KeyDescription primary = Key(0, {{0, 4, CHARTYPE}});
    KeyDescription second = Key(ISDUPS, {{4, 2, CHARTYPE}});
    int fast = -1, general = -1;
    void SetUp() override {
        for (const char *name : {"fast", "general"}) {
            const std::string base = dir.file(name);
            int fd = isbuild(base.c_str(), kLength, &primary, ISINOUT | ISEXCLLOCK);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(isaddindex(fd, &second), 0);
            std::mt19937 rng(5);
            std::vector<int> keys(kRecords);
            for (int i = 0; i < kRecords; ++i)
                keys[i] = i * 3;
            std::shuffle(keys.begin(), keys.end(), rng);
            for (int k : keys) {
                Rec r = Make(k, 0);
                ASSERT_EQ(iswrite(fd, r.b), 0);
            }
            ASSERT_EQ(isclose(fd), 0);
        }
        fast = isopen(dir.file("fast").c_str(), ISINOUT | ISEXCLLOCK);
        general = isopen(dir.file("general").c_str(), ISINOUT | ISMANULOCK);
        ASSERT_GE(fast, 0);
        ASSERT_GE(general, 0);
    }
    void TearDown() override { iscleanup(); }

    // Runs one call on both opens and compares all that a caller can see afterwards.
    template <class Call> int Both(const char *what, Call &&call, Rec in = {}) {
        Rec a = in, b = in;
        isrecnum = 77;
        iserrno = 0;
        const int ra = call(fast, a.b);
        const int32_t recnumA = isrecnum, errA = iserrno;
        isrecnum = 77;
        iserrno = 0;
        const int rb = call(general, b.b);
        const int32_t recnumB = isrecnum, errB = iserrno;
        SCOPED_TRACE(what);
        EXPECT_EQ(ra, rb);
        EXPECT_EQ(errA, errB);
        EXPECT_EQ(recnumA, recnumB);
        EXPECT_EQ(std::string(a.b, kLength), std::string(b.b, kLength));
        int ia = -1, ib = -1;
        int32_t ca = -1, cb = -1;
        isgetcurrent(fast, &ia, &ca);
        isgetcurrent(general, &ib, &cb);
        EXPECT_EQ(ia, ib);
        EXPECT_EQ(ca, cb);
        const char *ka = iscurrentkey(fast), *kb = iscurrentkey(general);
        EXPECT_EQ(!ka, !kb);
        if (ka && kb) {
            EXPECT_EQ(std::string(ka, 4), std::string(kb, 4));
        }
        return ra;
    }
    int Read(int mode) {
        return Both("read", [&](int fd, char *r) { return isread(fd, r, mode); });
    }
};

TEST_F(StepRead, ScansInBothDirectionsGiveEveryRecordInOrder) {
    for (int pass = 0; pass < 3; ++pass) { // the first passes make the data mapping worth its use
        int n = 0, last = -1;
        Rec r;
        for (int m = ISFIRST; isread(fast, r.b, m) == 0; m = ISNEXT, ++n) {
            const int key = std::atoi(std::string(r.b, 4).c_str());
            ASSERT_GT(key, last);
            ASSERT_EQ(std::string(r.b, kLength), std::string(Make(key, 0).b, kLength));
            ASSERT_EQ(std::string(iscurrentkey(fast), 4), std::string(r.b, 4));
            last = key;
        }
        EXPECT_EQ(iserrno, EENDFILE);
        EXPECT_EQ(n, kRecords);
    }
    // Past the end and back: the end is sticky for ISNEXT, ISPREV comes back to the last.
    ASSERT_EQ(Read(ISLAST), 0);
    EXPECT_EQ(Read(ISNEXT), -1);
    EXPECT_EQ(Read(ISNEXT), -1);
    EXPECT_EQ(Read(ISPREV), 0);
    int n = 1;
    while (Read(ISPREV) == 0)
        ++n;
    EXPECT_EQ(n, kRecords);
    EXPECT_EQ(Read(ISNEXT), 0);
    EXPECT_EQ(Read(ISCURR), 0);
}

// Random runs of steps mixed with the calls that move, change or remove the current entry,
// on both indexes.
TEST_F(StepRead, MixedCallsAgreeWithTheGeneralPath) {
    for (int pass = 0; pass < 2; ++pass)
        for (int m = ISFIRST; Read(m) == 0; m = ISNEXT) {
        }
    std::mt19937 rng(11);
    auto anyKey = [&] { return static_cast<int>(rng() % (kRecords * 3 + 10)); };
    for (int round = 0; round < 4000; ++round) {
        const int op = static_cast<int>(rng() % 100);
        if (op < 40) {
            const int steps = 1 + static_cast<int>(rng() % 90);
            const int mode = rng() % 4 ? ISNEXT : ISPREV;
            for (int i = 0; i < steps && !HasFailure(); ++i)
                Read(mode);
        } else if (op < 48) {
            Read(static_cast<int>(rng() % 4)); // ISFIRST, ISLAST, ISNEXT, ISPREV
            Read(ISCURR);
        } else if (op < 58) {
            const int key = anyKey();
            KeyDescription *k = rng() % 3 ? &primary : &second;
            const int mode = std::vector<int>{ISFIRST, ISLAST, ISEQUAL, ISGREAT, ISGTEQ, ISNEXT, ISPREV,
                                              ISCURR}[rng() % 8];
            Both("isstart", [&](int fd, char *rec) { return isstart(fd, k, 0, rec, mode); }, Make(key, 0));
        } else if (op < 66) {
            Read(ISCURR);
            const int version = static_cast<int>(rng() % 1000);
            Both("isrewcurr", [&](int fd, char *rec) {
                Rec now;
                if (isread(fd, now.b, ISCURR) != 0)
                    return -2;
                Rec changed = Make(std::atoi(std::string(now.b, 4).c_str()), version);
                std::memcpy(rec, changed.b, kLength);
                return isrewcurr(fd, rec);
            });
        } else if (op < 74) {
            Both("isdelcurr", [&](int fd, char *) { return isdelcurr(fd); });
        } else if (op < 82) {
            const int key = anyKey();
            Both("iswrite", [&](int fd, char *rec) { return iswrite(fd, rec); }, Make(key, 1));
        } else if (op < 90) {
            const int key = anyKey();
            Both("isdelete", [&](int fd, char *rec) { return isdelete(fd, rec); }, Make(key, 0));
        } else {
            const int key = anyKey();
            Both("isrewrite", [&](int fd, char *rec) { return isrewrite(fd, rec); },
                 Make(key, static_cast<int>(rng() % 1000)));
        }
        ASSERT_FALSE(HasFailure()) << "round " << round;
    }
}

} // namespace
