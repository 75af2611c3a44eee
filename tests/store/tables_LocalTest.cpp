// Key presets and the local table class over the record engine.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "store/Table.h"
#include "store/TableKey.h"
#include "tests/store/tables_TestRecords.h"
#include "tests/support/TempDir.h"

using namespace tablestest;
using testsupport::TempDir;

namespace {

// Writes the flags and then each part in use as {start,length,type}, so that a whole key compares
// as one string: preset 1 gives "0: {8,4,2} {4,4,2}". The key length is not in the text, so a test
// that cares about it has to check it separately.
std::string Parts(const KeyDescription &k) {
    std::string s = std::to_string(k.flags) + ":";
    for (int i = 0; i < k.partCount; ++i)
        s += " {" + std::to_string(k.parts[i].start) + "," + std::to_string(k.parts[i].length) +
             "," + std::to_string(k.parts[i].type) + "}";
    return s;
}

} // namespace

TEST(TablesKey, PresetLayouts) {
    struct Case {
        int preset;
        int count;
        const char *layout;
    } cases[] = {
        {0, 1, "0: {4,4,2}"},
        {1, 2, "0: {8,4,2} {4,4,2}"},
        {2, 2, "0: {8,24,7} {4,4,2}"},
        {3, 2, "0: {8,4,2} {12,24,7}"},
        {10, 1, "14: {4,128,7}"},
    };
    for (const Case &c : cases) {
        // The key starts with flags 3 and a part {0,8,0} that is in none of the layouts, so the
        // comparison holds only if Preset replaces the old flags and parts instead of adding to
        // them.
        TableKey key(3);
        key.AddPart(0, 8, 0);
        EXPECT_EQ(key.Preset(c.preset), c.count) << c.preset;
        EXPECT_EQ(Parts(key), c.layout) << c.preset;
        EXPECT_EQ(key.keyLength, 0);
    }
    // These numbers lie just outside the accepted ones: below 0, at both ends of the gap between 3
    // and 10, and above 10. A refused preset must leave the key as it was, down to the last byte,
    // which is why the objects are compared with memcmp.
    for (int bad : {-1, 4, 9, 11}) {
        TableKey key(0);
        key.Preset(1);
        const TableKey before = key;
        EXPECT_EQ(key.Preset(bad), -1);
        EXPECT_EQ(std::memcmp(&key, &before, sizeof key), 0) << bad;
    }
}

TEST(TablesKey, AddPartStopsAtTenAndRoundKeyLength) {
    TableKey key(0);
    for (int i = 0; i < ISAM_MAXPARTS; ++i)
        EXPECT_EQ(key.AddPart(i * 4, 4, LONGTYPE), 0);
    // The copy is taken when the key is full, so the refused eleventh part can be shown to change
    // neither the count nor a part already stored.
    const TableKey full = key;
    EXPECT_EQ(key.AddPart(40, 4, LONGTYPE), -1);
    EXPECT_EQ(std::memcmp(&key, &full, sizeof key), 0);
    key.Clear(14);
    EXPECT_EQ(Parts(key), "14:");

    // Lengths go up to the next multiple of 4 (1 gives 4, 21 gives 24), exact multiples and 0
    // stay, and the result stops at 128, so both 129 and 256 come back as 128.
    const int rounding[][2] = {{21, 24}, {256, 128}, {8, 8}, {0, 0}, {1, 4}, {125, 128}, {129, 128}};
    for (const auto &r : rounding)
        EXPECT_EQ(RoundKeyLength(r[0]), r[1]) << r[0];
}

TEST(TablesIsamCall, ErrorTextsAndMessages) {
    // Engine errors have texts of their own, while a system error number falls through to
    // strerror. A number known to neither, such as 135 or -1, gives an empty string and not a null
    // pointer, so the result can always be printed here.
    EXPECT_STREQ(isamCall::ErrorText(111), "record not found");
    EXPECT_STREQ(isamCall::ErrorText(100), "illegal duplicate");
    EXPECT_STREQ(isamCall::ErrorText(134), "out of room in lock table");
    EXPECT_STREQ(isamCall::ErrorText(135), "");
    EXPECT_STREQ(isamCall::ErrorText(-1), "");
    EXPECT_STREQ(isamCall::ErrorText(ENOENT), std::strerror(ENOENT));

    isamCall table;
    EXPECT_EQ(table.fileNumber, -1);
    EXPECT_EQ(Parts(table.key), "14:");
    // ErrorMessage takes the error from the global iserrno, not from an argument, and keeps it in
    // lastError. It must therefore be called before another engine call changes iserrno.
    iserrno = 111;
    EXPECT_STREQ(table.ErrorMessage("%s", "C:\\data\\USERS"), "C:\\data\\USERS : record not found");
    EXPECT_EQ(table.lastError, 111);
    iserrno = 107;
    // Without a format, the error text alone (called through a pointer: the compilers
    // rightly warn about empty and variable formats in direct calls).
    const char *(isamCall::*message)(const char *, ...) = &isamCall::ErrorMessage;
    const char *empty = "";
    // With an empty or null format the " : " separator goes too, so the message does not begin
    // with a stray colon.
    EXPECT_STREQ((table.*message)(empty), "record is locked");
    EXPECT_STREQ((table.*message)(nullptr), "record is locked");
    // A long caller's text is cut at 1024 characters.
    const std::string longText(3000, 'x');
    // The cut applies to the caller's part alone: 3000 characters become 1024, and the 19
    // characters of " : record is locked" still follow in full, 1043 in all.
    EXPECT_EQ(std::strlen(table.ErrorMessage("%s", longText.c_str())),
              1024 + std::strlen(" : record is locked"));
}

// The member base is initialised from dir, so dir has to be declared first. TearDown closes the
// engine's open files before the members, and with them the folder object, are destroyed.
struct TablesLocal : ::testing::Test {
    TempDir dir;
    std::string base = dir.file("USERS");
    void TearDown() override { iscleanup(); }
};

TEST_F(TablesLocal, OpenSplitsTheWindowsPathAndReadsByPresetKeys) {
    // The program's own path form, relative to the current folder: drive kept as text.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // The records are written out of key order. By group and then user the index gives (1,9),
    // (2,3), (2,7), (5,1), so the order of the reads below can come only from the index.
    ASSERT_TRUE(BuildUsers("C:\\data\\prod\\FR\\USERS", User(2, 7, "ANNA"), User(2, 3, "BOB"),
                           User(1, 9, "CARL"), User(5, 1, "DORA")));
    ioIsam table;
    ASSERT_GE(table.Open("C:\\data\\prod\\FR\\USERS", 2), 0) << iserrno;
    EXPECT_STREQ(table.Drive(), "C:");
    EXPECT_STREQ(table.Folder(), "\\data\\prod\\FR");
    EXPECT_STREQ(table.FileName(), "USERS");
    EXPECT_STREQ(table.Path(), "C:\\data\\prod\\FR\\USERS");
    EXPECT_EQ(table.openMode, 2);
    EXPECT_EQ(table.dataMissing, 0);

    // Preset 1, whole key: equal, greater or equal, next.
    table.key.Preset(1);
    // As the program reads: the key in the record buffer that the read fills.
    User got(2, 7);
    ASSERT_EQ(table.Start(0, got.bytes, ISEQUAL), 0);
    ASSERT_EQ(table.Read(got.bytes, ISEQUAL), 0);
    EXPECT_STREQ(got.bytes + 12, "ANNA");
    User from(2, 1);
    ASSERT_EQ(table.Start(0, from.bytes, ISGTEQ), 0);
    // Read searches with the key that is in the buffer, and the last read left Anna's record (2,7)
    // there. With (2,1) put back, ISGTEQ finds user 3 of group 2, and the two ISNEXT calls give
    // (2,7) and (5,1).
    got = from;
    ASSERT_EQ(table.Read(got.bytes, ISGTEQ), 0);
    EXPECT_EQ(got.UserNo(), 3);
    ASSERT_EQ(table.Read(got.bytes, ISNEXT), 0);
    EXPECT_EQ(got.UserNo(), 7);
    ASSERT_EQ(table.Read(got.bytes, ISNEXT), 0);
    EXPECT_EQ(got.GroupNo(), 5);

    // Preset 0 on the USERS table: an index it does not have.
    table.key.Preset(0);
    EXPECT_EQ(table.Start(0, from.bytes, ISGTEQ), -1);
    EXPECT_EQ(iserrno, EBADKEY);

    // An empty key description refuses without calling the engine.
    table.key.Clear(0);
    // The number is a marker: if it is still in iserrno after the refused call, no engine call has
    // set an error of its own.
    iserrno = 4242;
    EXPECT_EQ(table.Start(0, from.bytes, ISGTEQ), -1);
    EXPECT_EQ(iserrno, 4242);
}

TEST_F(TablesLocal, PathWithAnExtensionOpensTheSameBase) {
    ASSERT_TRUE(BuildUsers(base, User(1, 1, "A")));
    ioIsam table;
    ASSERT_GE(table.Open((base + ".dat").c_str(), ISINOUT), 0) << iserrno;
    // The extension is taken off, so Path gives the base name that the engine expects. Folder
    // comes without a closing slash, here for a path with forward slashes.
    EXPECT_EQ(std::string(table.Path()), base);
    EXPECT_EQ(std::string(table.Folder()), dir.path());
}

TEST_F(TablesLocal, MissingDataFileAndNonFilesFailWithoutTheEngine) {
    ioIsam table;
    iserrno = 4242;
    EXPECT_EQ(table.Open(base.c_str(), ISINOUT), -1);
    EXPECT_EQ(table.dataMissing, 1);
    EXPECT_EQ(iserrno, 4242);
    EXPECT_EQ(table.Open("", ISINOUT), -1);

    // A folder under the data file's name fails as well, but dataMissing goes back to 0, because
    // something does exist there. Only a name that is absent counts as missing.
    std::filesystem::create_directory(base + ".dat");
    EXPECT_EQ(table.Open(base.c_str(), ISINOUT), -1);
    EXPECT_EQ(table.dataMissing, 0);
    EXPECT_EQ(iserrno, 4242);

    // A path too long for the path field is refused, not cut.
    const std::string deep = dir.path() + "/" + std::string(300, 'd') + "/USERS";
    EXPECT_EQ(table.Open(deep.c_str(), ISINOUT), -1);
}

TEST_F(TablesLocal, ClosedTableRefusesEveryOperationQuietly) {
    ioIsam table;
    // With a valid key set, the refusal of Start below must come from the closed table and not
    // from an empty key description.
    table.key.Preset(1);
    User record(1, 1);
    iserrno = 4242;
    EXPECT_EQ(table.Read(record.bytes, ISFIRST), -1);
    EXPECT_EQ(table.Start(0, record.bytes, ISEQUAL), -1);
    EXPECT_EQ(table.Rewrite(record.bytes), -1);
    EXPECT_EQ(table.Flush(), -1);
    EXPECT_EQ(table.Close(), -1);
    EXPECT_EQ(iserrno, 4242);
}

TEST_F(TablesLocal, BuildCreatesFoldersAndRewriteKeepsUnsetBytes) {
    const std::string nested = dir.file("a/b/c/USERS");
    ioIsam table;
    table.key.Clear(0);
    // The table's key becomes the index of a newly built set, so OpenOrBuild refuses a key without
    // parts. The preset has to be set before the call.
    EXPECT_EQ(table.OpenOrBuild(nested.c_str(), kUserSize, ISINOUT), -1); // no key parts
    table.key.Preset(1);
    ASSERT_GE(table.OpenOrBuild(nested.c_str(), kUserSize, ISINOUT), 0) << iserrno;
    // The flag tells that the data file was not there before the call, and it stays 1 although the
    // set was then built and opened.
    EXPECT_EQ(table.dataMissing, 1);
    User anna(2, 7, "ANNA");
    ASSERT_EQ(iswrite(table.fileNumber, anna.bytes), 0);

    User changed = anna;
    // Offset 36 lies outside the key bytes 4 to 11, so the changed record still has Anna's key and
    // Rewrite replaces her record.
    PutLE(changed.bytes, 36, 2);
    ASSERT_EQ(table.Rewrite(changed.bytes), 0);
    User got(2, 7);
    ASSERT_EQ(table.Start(0, got.bytes, ISEQUAL), 0);
    ASSERT_EQ(table.Read(got.bytes, ISEQUAL), 0);
    EXPECT_EQ(std::memcmp(got.bytes, changed.bytes, kUserSize), 0);

    // Reading past the end, and the caller's message for it.
    User none(9, 9);
    // The result of Start is not checked, since the read after it is what must fail and leave
    // ENOREC for the message.
    table.Start(0, none.bytes, ISEQUAL);
    EXPECT_EQ(table.Read(none.bytes, ISEQUAL), -1);
    EXPECT_EQ(iserrno, ENOREC);
    EXPECT_EQ(std::string(table.ErrorMessage("%s", nested.c_str())),
              nested + " : " + isamCall::ErrorText(iserrno));
}

TEST_F(TablesLocal, OneObjectMovesFromTableToTableAndCloses) {
    ASSERT_TRUE(BuildUsers(base, User(1, 1, "FIRST")));
    const std::string other = dir.file("OTHER");
    ASSERT_TRUE(BuildUsers(other, User(1, 1, "SECOND")));
    User got(0, 0);
    {
        // The inner block ends the table's life before the exclusive open below, which could not
        // succeed while the table still held the set open.
        ioIsam table;
        ASSERT_GE(table.Open(base.c_str(), ISINOUT), 0);
        ASSERT_GE(table.Open(other.c_str(), ISINOUT), 0);
        EXPECT_EQ(table.fileNumber, 0); // the first file number was given back
        ASSERT_EQ(table.Read(got.bytes, ISFIRST), 0);
        EXPECT_STREQ(got.bytes + 12, "SECOND");
    }
    // The destructor closed it: the set opens exclusively again.
    EXPECT_GE(isopen(other.c_str(), ISINOUT | ISEXCLLOCK), 0) << iserrno;
}

TEST_F(TablesLocal, HookRunsBeforeEachOperation) {
    // The hook's lambda captures nothing, yet it can use a static local. As a static keeps its
    // value when the test is repeated in one process, it is cleared first.
    static std::string calls;
    calls.clear();
    ASSERT_TRUE(BuildUsers(base, User(1, 1)));
    ioIsam table;
    table.hook = [](int open, isamCall *) { calls += open ? 'o' : 'c'; };
    User record(1, 1);
    table.Read(record.bytes, ISFIRST);                 // closed
    ASSERT_GE(table.Open(base.c_str(), ISINOUT), 0); // its Close runs the hook while closed
    table.key.Preset(1);
    table.Start(0, record.bytes, ISEQUAL);
    table.Read(record.bytes, ISEQUAL);
    table.Rewrite(record.bytes);
    table.Flush();
    table.Close();
    // Read on the closed table and the Close inside Open give "cc". Start, Read, Rewrite, Flush
    // and Close then add five "o", the last one because the hook runs before Close gives up the
    // file.
    EXPECT_EQ(calls, "ccooooo");
}
