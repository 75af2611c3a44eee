// Damaged file sets: every one fails with an error number (or works, where the damage is
// harmless), in bounded time, without a crash and without writing outside the set.
#include "tests/store/IsamTest.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <map>

using namespace isamtest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Builds a sound set, damages copies of its files and lets a child process work each damaged set,
// so that a crash or a hang costs only the child. WorkTheSet drives reads, writes, deletes and
// index changes through one open and boils the outcome down to one error number, which the parent
// compares with the outcomes listed for that damage. FolderContents shows whether anything beside
// the set's own files changed. The last test cuts files while a reader process has them open, in
// steps agreed by messages.
constexpr int kLength = 24;

// A folder that cannot be opened gives an empty map. Whole contents are kept, so comparing two
// maps shows changed bytes as well as added or missing files.
std::map<std::string, std::string> FolderContents(const std::string &path) {
    std::map<std::string, std::string> out;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                out[e->d_name] = ReadFileBytes(path + "/" + e->d_name);
        closedir(d);
    }
    return out;
}

// The first error number met while working the set, 0 when every call worked.
int WorkTheSet(const std::string &base) {
    int first = 0;
    // Keeps only the first failure. End of file, no such record and duplicate are ordinary answers
    // to the calls below and do not count as damage.
    auto note = [&](int r) {
        if (r != 0 && first == 0 && iserrno != EENDFILE && iserrno != ENOREC && iserrno != EDUPL)
            first = iserrno;
    };
    int fd = isopen(base.c_str(), ISINOUT);
    if (fd < 0)
        return iserrno;
    char rec[kLength + 1] = {};
    for (int mode : {ISFIRST, ISNEXT, ISNEXT, ISLAST, ISPREV, ISCURR})
        note(isread(fd, rec, mode));
    // The sound set has 980 records and ends with EENDFILE well before 3000; the limit stops the
    // walk when damaged links lead round in a ring.
    for (int mode = ISFIRST, i = 0; i < 3000 && isread(fd, rec, mode) == 0; mode = ISNEXT, ++i) {
    }
    note(iserrno == EENDFILE ? 0 : -1);
    // Enough writes to use up the free lists and split nodes.
    for (int i = 0; i < 600; ++i) {
        // 8 + 1 + 15 characters fill the 24 bytes and the 25th takes the terminator. The keys,
        // 100000 to 104193, stay clear of the set's own 0 to 1998.
        snprintf(rec, sizeof rec, "%08dx%015d", 100000 + i * 7, i);
        note(iswrite(fd, rec));
    }
    snprintf(rec, sizeof rec, "%08dy%015d", 20, 0);
    note(isrewrite(fd, rec));
    note(isdelete(fd, rec));
    for (int n = 1; n < 300; n += 3)
        note(isdelrec(fd, n));
    KeyDescription k = Key(ISDUPS, {{9, 6, CHARTYPE}});
    note(isaddindex(fd, &k));
    note(isdelindex(fd, &k));
    isclose(fd);
    return first;
}

TEST(DamagedSets, FailCleanlyAndTouchNothingElse) {
    TempDir dir;
    const std::string base = dir.file("set");
    KeyDescription primary = Key(0, {{0, 8, CHARTYPE}});
    // Bytes 9 to 16 are the leading digits of a 15-digit number below 37, so all 1000 records
    // share the key 00000000 and the index is one long run of duplicates.
    KeyDescription byText = Key(ISDUPS | COMPRESS, {{9, 8, CHARTYPE}});
    KeyDescription dropped = Key(ISDUPS, {{8, 16, CHARTYPE}});
    int fd = isbuild(base.c_str(), kLength, &primary, ISINOUT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(isaddindex(fd, &byText), 0);
    char rec[kLength + 1];
    for (int i = 0; i < 1000; ++i) {
        snprintf(rec, sizeof rec, "%08dy%015d", i * 2, i % 37);
        ASSERT_EQ(iswrite(fd, rec), 0);
    }
    ASSERT_EQ(isaddindex(fd, &dropped), 0);
    ASSERT_EQ(isdelindex(fd, &dropped), 0); // the free-node list gets its nodes
    for (int n = 500; n < 520; ++n)
        ASSERT_EQ(isdelrec(fd, n), 0); // and the free-record list some numbers
    isclose(fd);
    iscleanup();
    // A neighbour set that nothing may touch.
    fd = isbuild(dir.file("other").c_str(), kLength, &primary, ISINOUT);
    ASSERT_EQ(iswrite(fd, rec), 0);
    isclose(fd);
    iscleanup();
    const std::string idx = ReadFileBytes(base + ".idx"), dat = ReadFileBytes(base + ".dat");
    const uint32_t root = 3;
    // Nodes are 1024 bytes and numbered from 1, so node 3 starts at byte 2048. Its first entry has
    // the 8-byte key at offset 2 and the child's number at offset 10, here byte 2058.
    const uint32_t firstChild = BE(idx, (root - 1) * 1024 + 2 + 8, 4);
    const uint32_t freeNodes = BE(idx, 29, 4), freeRecords = BE(idx, 25, 4);
    // With an empty list the node number would be 0, and the offsets computed from it below would
    // miss the image.
    ASSERT_GT(freeNodes, 0u);
    ASSERT_GT(freeRecords, 0u);
    ASSERT_EQ(idx[(root - 1) * 1024 + 1022], 1) << "the root should have leaves below it";

    struct Damage {
        const char *name;
        std::function<void(std::string &idx, std::string &dat, std::string &lck)> apply;
        std::vector<int> errors; // accepted outcomes; 0: the set works
    };
    // The field at byte 6 holds the node size less one, so 0xFFFF stands for 0 in 16 bits and 0
    // stands for 1. A used length of 0x0500 is 1280, more than the 1024 of a node. Cycles and
    // loops are made by writing a node's own number into its link.
    const std::vector<Damage> damages = {
        {"truncated index", [](std::string &i, std::string &, std::string &) { i.resize(i.size() - 1500); },
         {EBADFILE}},
        {"node size 0", [](std::string &i, std::string &, std::string &) { PutBE(i, 6, 2, 0xFFFF); },
         {EBADFILE}},
        {"node size 1", [](std::string &i, std::string &, std::string &) { PutBE(i, 6, 2, 0); }, {EBADFILE}},
        {"used length past the node",
         [&](std::string &i, std::string &, std::string &) { PutBE(i, (firstChild - 1) * 1024, 2, 0x0500); },
         {EBADFILE}},
        {"root level zeroed", [&](std::string &i, std::string &, std::string &) { i[(root - 1) * 1024 + 1022] = 0; },
         {EBADFILE}},
        {"child pointer cycle",
         [&](std::string &i, std::string &, std::string &) { PutBE(i, (root - 1) * 1024 + 10, 4, root); },
         {EBADFILE}},
        {"free-node list loop",
         [&](std::string &i, std::string &, std::string &) { PutBE(i, (freeNodes - 1) * 1024 + 2, 4, freeNodes); },
         {EBADFILE}},
        {"free-record list loop",
         [&](std::string &i, std::string &, std::string &) {
             PutBE(i, (freeRecords - 1) * 1024 + 2, 4, freeRecords);
         },
         {EBADFILE}},
        {"free list into a tree node",
         [&](std::string &i, std::string &, std::string &) { PutBE(i, 29, 4, firstChild); }, {EBADFILE}},
        {"short data file", [](std::string &, std::string &d, std::string &) { d.resize(d.size() - 10); },
         {EBADFILE}},
        {"lock counter of 0", [](std::string &, std::string &, std::string &l) { l = Bytes({0, 0, 0, 0}); },
         {0}},
        {"lock counter of 1", [](std::string &, std::string &, std::string &l) { l = Bytes({0, 0, 0, 1}); },
         {0}},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        // Index and data start from the sound images each time; the lock file is taken as the last
        // round left it, unless the damage replaces it.
        std::string i = idx, a = dat, l = ReadFileBytes(base + ".lck");
        d.apply(i, a, l);
        ASSERT_TRUE(WriteFileBytes(base + ".idx", i));
        ASSERT_TRUE(WriteFileBytes(base + ".dat", a));
        ASSERT_TRUE(WriteFileBytes(base + ".lck", l));
        // A journal from the round before belongs to other file contents and must not meet the new
        // ones.
        unlink((base + ".jnl").c_str());
        auto others = FolderContents(dir.path());
        for (const char *ext : {".idx", ".dat", ".lck", ".jnl"})
            others.erase(std::string("set") + ext);
        Child worker([&](Child &c) {
            const int error = WorkTheSet(base);
            // The answer travels as one byte, read back unsigned by the parent; numbers outside 0
            // to 255 become 255.
            c.Say(static_cast<char>(error < 0 || error > 255 ? 255 : error));
            return 0;
        });
        // A hang is a failure too: the worker gets a bounded time.
        const int status = worker.WaitFor(30000);
        // The status stays negative after the kill, so the next check fails too, and if no byte
        // was said the size check ends the test.
        if (status < 0) {
            worker.Kill();
            worker.Wait();
            ADD_FAILURE() << "no answer within 30 seconds";
        }
        EXPECT_EQ(status, 0) << "the worker crashed";
        const std::string said = worker.HearAll();
        ASSERT_EQ(said.size(), 1u);
        const int error = static_cast<uint8_t>(said[0]);
        EXPECT_NE(std::find(d.errors.begin(), d.errors.end(), error), d.errors.end()) << "error " << error;
        auto after = FolderContents(dir.path());
        for (const char *ext : {".idx", ".dat", ".lck", ".jnl"})
            after.erase(std::string("set") + ext);
        EXPECT_EQ(after, others);
    }
    // A link that names the set itself changes nothing; one that names a missing set fails.
    ASSERT_TRUE(WriteFileBytes(base + ".idx", idx));
    ASSERT_TRUE(WriteFileBytes(base + ".dat", dat));
    ASSERT_TRUE(WriteFileBytes(base + ".lnk", base + "\n"));
    EXPECT_EQ(WorkTheSet(base), 0);
    // The set's own files are still in place, so ENOENT shows that the link is followed in
    // preference to them.
    ASSERT_TRUE(WriteFileBytes(base + ".lnk", dir.file("nowhere") + "\n"));
    EXPECT_EQ(isopen(base.c_str(), ISINOUT), -1);
    EXPECT_EQ(iserrno, ENOENT);
    iscleanup();
}

} // namespace

namespace {

// Files cut short under an open: reads that reach past the new end fail with 105, whether the
// dictionary counts what was cut or says nothing at all, and the process goes on to find the
// set damaged at its next open.
TEST(DamagedSets, FilesCutUnderAnOpenFailCleanly) {
    TempDir dir;
    const std::string base = dir.file("set");
    KeyDescription primary = Key(0, {{0, 8, CHARTYPE}});
    struct Cut {
        const char *file;
        bool counted; // the dictionary shows a change the open has not seen
    };
    for (const Cut &cut : {Cut{".dat", true}, Cut{".dat", false}, Cut{".idx", false}}) {
        SCOPED_TRACE(std::string(cut.file) + (cut.counted ? " counted" : ""));
        for (const char *ext : {".idx", ".dat", ".lck"})
            unlink((base + ext).c_str());
        int fd = isbuild(base.c_str(), kLength, &primary, ISINOUT);
        ASSERT_GE(fd, 0);
        char rec[kLength + 1];
        for (int i = 0; i < 20000; ++i) {
            // 7919 shares no factor with 20000, so the keys 0 to 19999 each come once, in
            // scattered order: 0, 7919, 15838, 3757. Reading by key thus jumps about the data file
            // and reaches past the cut.
            snprintf(rec, sizeof rec, "%08dy%015d", (i * 7919) % 20000, i);
            ASSERT_EQ(iswrite(fd, rec), 0);
        }
        isclose(fd);
        iscleanup();
        Child reader([&](Child &c) {
            int rfd = isopen(base.c_str(), ISINOUT);
            char r[kLength + 1];
            // The open and a first read come before the message, so the parent cuts the files
            // under a live open.
            c.Say(rfd >= 0 && isread(rfd, r, ISFIRST) == 0 ? 'r' : 'x');
            c.Await();
            while (isread(rfd, r, ISNEXT) == 0) {
            }
            // Status 2 means the walk ended in another way, a plain end of file included; 3 means
            // the second open did not fail with EBADFILE.
            if (iserrno != EBADFILE)
                return 2;
            isclose(rfd);
            rfd = isopen(base.c_str(), ISINOUT);
            return rfd < 0 && iserrno == EBADFILE ? 0 : 3;
        });
        ASSERT_EQ(reader.Hear(), 'r');
        if (cut.counted) {
            std::string idx = ReadFileBytes(base + ".idx");
            PutBE(idx, 41, 4, BE(idx, 41, 4) + 1);
            ASSERT_TRUE(WriteFileBytes(base + ".idx", idx));
        }
        // 8192 bytes leave 8 index nodes, or at most 341 records of 24 bytes out of 20000.
        ASSERT_EQ(truncate((base + cut.file).c_str(), 8192), 0);
        reader.Go();
        EXPECT_EQ(reader.Wait(), 0);
    }
}

} // namespace
