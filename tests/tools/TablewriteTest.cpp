// tools/tablewrite: GROUP and USERS tables from a listing, and back.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "foundation/CheckConstant.h"
#include "foundation/Crypt.h"
#include "store/Table.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace {

// Builds the value from the highest byte down, so the result does not depend on the host's byte
// order. Two-byte fields pass through int16_t to keep their sign: FF FF gives -1, not 65535.
int32_t LE(const char *r, int offset, int width = 4) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(r[offset + i]);
    return width == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

// Reads the record with the given key through the table classes, as the program does.
bool ReadRecord(const std::string &base, int preset, int group, int user, char *record) {
    // The buffer must hold 148 bytes, the length of a USERS record, even when a shorter GROUP
    // record is read. The key fields are filled in first, Start looks for them, and Read then
    // overwrites the buffer with the record found.
    ioIsam table;
    if (table.Open(base.c_str(), 2) < 0)
        return false;
    table.key.Preset(preset);
    std::memset(record, 0, 148);
    // GROUP is keyed by the group at offset 4. USERS has the user at 4 and the group at 8, the
    // reverse of the order in a listing line.
    if (preset == 0) {
        std::memcpy(record + 4, &group, 4);
    } else {
        std::memcpy(record + 4, &user, 4);
        std::memcpy(record + 8, &group, 4);
    }
    return table.Start(0, record, 5) == 0 && table.Read(record, 5) == 0;
}

// Users stand out of order and names mix bare words, quotes and escapes, so the tests can see
// sorting and requoting in the dump.
const char kListing[] = "# a course\n"
                        "group 1 \"Day course\"\n"
                        "group 2 Evening Reserved36=-4\n"
                        "\n"
                        "user 2 7 ANNA Password=\" secret \" LevelNo=2 TrainingState=1 Score=9000\n"
                        "user 2 3 \"Bob \\\"B\\\" \\x41\" ListMark=-1 DiagMode=1\n"
                        "user 1 1 CARL\n";

// Names that begin with a dot are skipped, which also drops "." and "..". A folder that cannot be
// opened gives an empty set.
std::set<std::string> FolderNames(const std::string &folder) {
    std::set<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Files(const std::string &folder) {
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = testsupport::ReadFileBytes(e.path().string());
    return files;
}

} // namespace

TEST(Tablewrite, RecordsHaveTheirLayoutAndBlankDefaults) {
    TempDir dir;
    const std::string folder = testsupport::MakeTables(dir.file("course/FR"), kListing);
    char g[148];
    ASSERT_TRUE(ReadRecord(folder + "/GROUP", 0, 2, 0, g));
    // A record begins with its own length: 96 for a group, 148 for a user.
    EXPECT_EQ(LE(g, 0), 96);
    EXPECT_EQ(LE(g, 4), 2);
    EXPECT_STREQ(g + 8, "Evening");
    EXPECT_EQ(LE(g, 36), -4);
    ASSERT_TRUE(ReadRecord(folder + "/GROUP", 0, 1, 0, g));
    EXPECT_STREQ(g + 8, "Day course");

    char u[148];
    ASSERT_TRUE(ReadRecord(folder + "/USERS", 1, 1, 1, u));
    // The blank trainee record with the numbers and the name of the line.
    const int blank[][2] = {{0, 148}, {4, 1}, {8, 1}, {36, 1}, {40, 1}, {44, 1}, {48, 0},
                            {56, 0},  {64, -1}, {68, 0}, {72, 0}, {116, 1}};
    for (const auto &f : blank)
        EXPECT_EQ(LE(u, f[0]), f[1]) << "offset " << f[0];
    EXPECT_EQ(LE(u, 112, 2), 0) << "DiagMode";
    EXPECT_STREQ(u + 12, "CARL");
    EXPECT_EQ(u[90], 0) << "no password";

    ASSERT_TRUE(ReadRecord(folder + "/USERS", 1, 2, 7, u));
    EXPECT_EQ(LE(u, 36), 2);
    EXPECT_EQ(LE(u, 68), 1);
    EXPECT_EQ(LE(u, 72), 9000);
    // Stored scrambled with the check constant; blanks dropped, upper case.
    const size_t n = strnlen(u + 90, 22);
    ASSERT_EQ(n, 6u);
    EXPECT_NE(std::string(u + 90, n), "SECRET");
    TCrypt crypt(CheckConstant());
    EXPECT_STREQ(crypt.Unscramble(u + 90, static_cast<uint32_t>(n)), "SECRET");

    ASSERT_TRUE(ReadRecord(folder + "/USERS", 1, 2, 3, u));
    EXPECT_STREQ(u + 12, "Bob \"B\" A");
    EXPECT_EQ(LE(u, 88, 2), -1);
    EXPECT_EQ(LE(u, 112, 2), 1);
}

// The dump is in a fixed form: groups before users, users by group and then number, names always
// quoted, fields at their defaults left out. Dumping the rebuilt tables must therefore give the
// identical text, with the password passing through as plain text and being scrambled again.
TEST(Tablewrite, DumpGivesAListingThatBuildsTheSameTables) {
    TempDir dir;
    const std::string first = testsupport::MakeTables(dir.file("one"), kListing);
    const std::string dump = testsupport::DumpTables(first);
    EXPECT_EQ(dump, "group 1 \"Day course\"\n"
                    "group 2 \"Evening\" Reserved36=-4\n"
                    "user 1 1 \"CARL\"\n"
                    "user 2 3 \"Bob \\\"B\\\" A\" ListMark=-1 DiagMode=1\n"
                    "user 2 7 \"ANNA\" LevelNo=2 TrainingState=1 Score=9000 Password=\"SECRET\"\n");
    const std::string second = testsupport::MakeTables(dir.file("two"), dump);
    EXPECT_EQ(testsupport::DumpTables(second), dump);
    // A course folder holds the tables' own files and nothing else.
    const std::set<std::string> own = {"GROUP.dat", "GROUP.idx", "GROUP.lck",
                                       "USERS.dat", "USERS.idx", "USERS.lck"};
    EXPECT_EQ(FolderNames(first), own);
    EXPECT_EQ(FolderNames(second), own);
    // Rebuilding a folder replaces its tables.
    testsupport::MakeTables(first, "group 9 Only\n");
    EXPECT_EQ(testsupport::DumpTables(first), "group 9 \"Only\"\n");
    // A folder without tables dumps as an empty listing rather than as an error.
    EXPECT_EQ(testsupport::DumpTables(dir.file("none")), "");
}

// The length limits follow from the record layout, with one byte kept for the NUL: UserName from
// 12 to 36 holds 23 characters, GroupName from 8 to 36 holds 27. Reserved120 fills the last 28
// bytes of the 148. ListMark has two signed bytes, so 40000 exceeds its highest value, 32767.
TEST(Tablewrite, RefusesBadListingsWithTheLine) {
    struct Case {
        const char *listing;
        const char *message;
    } cases[] = {
        {"group 1 A\nuser 1 300 X\n", ":2: user number must be 0 to 255"},
        {"group -1 A\n", ":1: group number must be 0 to 255"},
        {"user 1 1 X Foo=1\n", "unknown field Foo"},
        {"user 1 1 X UserNo=3\n", "UserNo is given by its place"},
        {"user 1 1 ABCDEFGHIJKLMNOPQRSTUVWX\n", "UserName holds at most 23 characters"},
        {"group 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ12\n", "GroupName holds at most 27 characters"},
        {"user 1 1 X Password=ABCDEFGHIJKLMNOPQRSTUV\n", "Password holds at most 21"},
        {"user 1 1 X LevelNo=two\n", "LevelNo takes a 32-bit number"},
        {"user 1 1 X ListMark=40000\n", "ListMark takes a 16-bit number"},
        {"user 1 1 X Reserved120=00\n", "Reserved120 takes 28 bytes"},
        {"user 1 1 \"X\n", "unclosed"},
        {"user 1 1\n", "user GROUP USER NAME expected"},
        {"grp 1 A\n", "\"group\" or \"user\" expected"},
        {"user 1 1 A\nuser 1 1 B\n", "user 1 1 is listed twice"},
        {"group 4 A\ngroup 4 B\n", "group 4 is listed twice"},
    };
    for (const Case &c : cases) {
        // A fresh folder for each case keeps one refused listing from influencing the next.
        TempDir dir;
        const testsupport::ToolResult r = testsupport::RunTablewrite(c.listing, dir.file("t"));
        EXPECT_EQ(r.status, 1) << c.listing;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.listing << r.errors;
    }
}

TEST(Tablewrite, ARefusedListingLeavesTheFolderAsItWas) {
    TempDir dir;
    const std::string folder = testsupport::MakeTables(dir.file("course"), kListing);
    // The bytes are compared as well as the names, so a new GROUP table left beside the old USERS
    // table would be noticed.
    const auto before = Files(folder);
    // GROUP builds; USERS fails on its second record.
    const testsupport::ToolResult r =
        testsupport::RunTablewrite("group 9 Only\nuser 9 1 A\nuser 9 1 B\n", folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("user 9 1 is listed twice"), std::string::npos) << r.errors;
    EXPECT_EQ(Files(folder), before);
}
