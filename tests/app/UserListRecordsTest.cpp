// The trainee and group records as the tables hold them: layout, blanks, key presets, and a
// rewrite that keeps every byte the program does not set; damaged tables in the user list.
#include "tests/app/UserListFixture.h"

#include "tests/support/TempDir.h"

using namespace userlist;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

TEST(Records, FieldsLieAtTheirOffsetsLittleEndian) {
    // The offsets below only mean something for records of exactly these sizes, so this is checked
    // at compile time. The operand of sizeof is not evaluated, so no record is built here.
    static_assert(sizeof(UserRecord().bytes) == 148 && sizeof(GroupRecord().bytes) == 96);
    UserRecord u;
    // Each entry pairs a byte offset with a pointer to the setter that must write there, so one
    // loop covers the four-byte numbers. The two-byte fields and the texts do not fit this
    // signature and are checked separately below.
    struct Field {
        size_t offset;
        void (UserRecord::*set)(int32_t);
    } fields[] = {{0, &UserRecord::SetRecordSize},  {4, &UserRecord::SetUserNo},       {8, &UserRecord::SetGroupNo},
                  {36, &UserRecord::SetLevelNo},    {40, &UserRecord::SetStartLevel},  {44, &UserRecord::SetReserved44},
                  {48, &UserRecord::SetStepNo},     {52, &UserRecord::SetRetryState},  {56, &UserRecord::SetTotalSteps},
                  {60, &UserRecord::SetFirstStep},  {64, &UserRecord::SetEvalCounter}, {68, &UserRecord::SetTrainingState},
                  {72, &UserRecord::SetScore},      {76, &UserRecord::SetMaxScore},    {84, &UserRecord::SetStepStart},
                  {116, &UserRecord::SetHighestLevel}};
    for (const Field &f : fields) {
        // Cleared before each setter, otherwise the bytes of the previous field would be counted
        // too.
        std::memset(u.bytes, 0, sizeof u.bytes);
        (u.*f.set)(0x01020304);
        // The four bytes of 0x01020304 all differ and none is zero, so this shows their order, low
        // byte 04 first, and the count after it shows that the setter wrote nowhere else.
        EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), std::string(u.Data() + f.offset, 4)) << f.offset;
        EXPECT_EQ(4, std::count_if(u.bytes, u.bytes + 148, [](uint8_t b) { return b != 0; })) << f.offset;
    }
    std::memset(u.bytes, 0, sizeof u.bytes);
    // As a two-byte number -2 is 0xFFFE, stored as FE at 88 and FF at 89. Mode 0x0102 likewise
    // becomes 02 and 01.
    u.SetListMark(-2);
    u.SetDiagMode(0x0102);
    EXPECT_EQ(0xFE, u.bytes[88]);
    EXPECT_EQ(0xFF, u.bytes[89]);
    EXPECT_EQ(0x02, u.bytes[112]);
    EXPECT_EQ(0x01, u.bytes[113]);
    // Texts: cut to their field with a NUL, the rest of the field zeroed.
    u.SetUserName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The name field runs from byte 12 to byte 35. Of the 26 letters, 23 fit, up to W at byte 34,
    // and byte 35 takes the NUL. Byte 36 already belongs to the level number, so it must stay
    // zero.
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVW", std::string(u.Data() + 12));
    EXPECT_EQ(0, u.bytes[35]);
    EXPECT_EQ(0, u.bytes[36]);
    GroupRecord g;
    g.SetGroupName("Groupe du soir, salle B, 2e \xE9tage");
    // The name starts at byte 8 here and its NUL is at byte 35, which leaves 27 characters of the
    // 33 given.
    EXPECT_EQ(27u, std::strlen(g.Data() + 8));
    EXPECT_EQ(0, g.bytes[35]);
    g.SetGroupNo(7);
    EXPECT_EQ(7, g.bytes[4]);
}

TEST(Records, BlanksAndKeyPresets) {
    UserRecord u = UserRecord::Blank();
    EXPECT_EQ(148, u.RecordSize());
    EXPECT_EQ(1, u.UserNo());
    EXPECT_EQ(1, u.GroupNo());
    EXPECT_EQ(1, u.LevelNo());
    EXPECT_EQ(1, u.StartLevel());
    EXPECT_EQ(1, u.Reserved44());
    EXPECT_EQ(-1, u.EvalCounter());
    EXPECT_EQ(1, u.HighestLevel());
    EXPECT_EQ(0, u.DiagMode());
    EXPECT_FALSE(u.HasPassword());
    int nonZero = 0;
    for (size_t i = 0; i < 148; ++i)
        nonZero += u.bytes[i] != 0;
    // 148 fits in one byte, as does each 1, so this total also proves that no field beyond those
    // checked above has a preset value.
    EXPECT_EQ(11, nonZero); // 148, 1, 1, 1, 1, 1, four bytes of -1, 1
    GroupRecord g = GroupRecord::Blank();
    EXPECT_EQ(96, g.RecordSize());
    EXPECT_EQ(1, g.GroupNo());
    EXPECT_EQ(2, std::count_if(g.bytes, g.bytes + 96, [](uint8_t b) { return b != 0; }));

    TableKey group, user;
    // Preset returns the number of key parts. It is asserted because the lines after it read those
    // parts.
    ASSERT_EQ(1, group.Preset(kGroupKeyPreset));
    EXPECT_EQ(GroupRecord::kGroupNo, static_cast<size_t>(group.parts[0].start));
    EXPECT_EQ(4, group.parts[0].length);
    // The trainee key has two parts, the group number first and the trainee number second, so the
    // number 1 can occur once in each group.
    ASSERT_EQ(2, user.Preset(kUserKeyPreset));
    EXPECT_EQ(UserRecord::kGroupNo, static_cast<size_t>(user.parts[0].start));
    EXPECT_EQ(UserRecord::kUserNo, static_cast<size_t>(user.parts[1].start));
}

// Adds nothing to the fixture. It gives the tests that work on table files a suite of their own.
struct RecordFiles : UserListTest {};

TEST_F(RecordFiles, ARewriteKeepsEveryByteTheProgramDoesNotSet) {
    // The fields the program leaves alone get values that are easy to tell apart, so a byte lost
    // or moved by the rewrite shows up in the comparison.
    Tables("group 2 G\n"
           "user 2 5 \"ZO\\xC9\" Reserved44=9 TrainingLog=77 StepStart=12345 ListMark=3 Password=abc DiagMode=4 "
           "Reserved114=ABCD Reserved120=0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C\n");
    const std::string dat = folder.Path(std::string(kTables) + "/USERS.dat");
    const std::string before = ReadFileBytes(dat);
    ASSERT_GE(before.size(), 148u);
    UserRecord u = UserRecord::Blank();
    // These two fields are the search key: Start looks for group 2, trainee 5 in this buffer, and
    // Read then overwrites the whole buffer with the stored record.
    u.SetGroupNo(2);
    u.SetUserNo(5);
    gUserTable->Key().Preset(kUserKeyPreset);
    ASSERT_EQ(0, gUserTable->Open("DATA\\PROD\\FR\\USERS", 2));
    ASSERT_EQ(0, gUserTable->Start(0, u.Data(), 5));
    ASSERT_EQ(0, gUserTable->Read(u.Data(), 5));
    EXPECT_EQ(std::string(before.data(), 148), std::string(u.Data(), 148)); // read as stored
    // What a training start and an answer set.
    u.SetLevelNo(2);
    u.SetReserved44(2);
    u.SetDiagMode(1);
    u.SetScore(9000);
    u.SetStepNo(3);
    ASSERT_EQ(0, gUserTable->Rewrite(u.Data()));
    // Closed before the file is read back, so the comparison sees the file as the program leaves
    // it.
    gUserTable->Close();
    const std::string after = ReadFileBytes(dat);
    // An equal size shows that the record was replaced in place and not appended.
    ASSERT_EQ(before.size(), after.size());
    std::string expected = before;
    // Builds the expected file by patching the old bytes, low byte first: the score 9000 is 0x2328
    // and becomes 28 23 00 00. The mode must be put with width 2, or the reserved bytes from 114
    // on would be cleared in the expectation.
    auto put = [&](size_t offset, int32_t v, int width) {
        for (int b = 0; b < width; ++b)
            expected[offset + b] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * b));
    };
    put(UserRecord::kLevelNo, 2, 4);
    put(UserRecord::kReserved44, 2, 4);
    put(UserRecord::kDiagMode, 1, 2);
    put(UserRecord::kScore, 9000, 4);
    put(UserRecord::kStepNo, 3, 4);
    EXPECT_EQ(expected, after);
    // The same result seen through the table dump. The password reads ABC there although the
    // listing gave abc.
    EXPECT_NE(testsupport::DumpTables(folder.Path(kTables)).find(
                  "TrainingLog=77 StepStart=12345 ListMark=3 Password=\"ABC\" DiagMode=1 Reserved114=ABCD "
                  "Reserved120=0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C"),
              std::string::npos)
        << testsupport::DumpTables(folder.Path(kTables));
}

namespace {

// Damage of the kinds the record store's own tests use, on one file set of the course.
struct Damage {
    const char *name;
    const char *extension;
    bool detected; // the engine refuses the set (a data file of garbage reads as records)
    // Changes the bytes of a good file in place. The caller keeps the good copy for mending.
    std::function<void(std::string &)> apply;
};

const std::vector<Damage> &Damages() {
    static const std::vector<Damage> list = {
        {"truncated index", ".idx", true, [](std::string &b) { b.resize(b.size() / 2); }},
        {"node size 0", ".idx", true, [](std::string &b) { b[6] = b[7] = '\xFF'; }},
        {"empty index", ".idx", true, [](std::string &b) { b.clear(); }},
        {"short data file", ".dat", true, [](std::string &b) { b.resize(b.size() - 10); }},
        {"data file of garbage", ".dat", false,
         [](std::string &b) {
             // The XOR changes each byte but keeps the length, so the file size gives no hint of
             // the damage.
             for (char &c : b)
                 c = static_cast<char>(c ^ 0x5A);
         }},
    };
    return list;
}

} // namespace

TEST_F(RecordFiles, DamagedTablesGiveAClearBoxAndAdmitNobody) {
    Tables("group 1 A\ngroup 2 B\nuser 1 1 ANNA\nuser 1 2 BOB\nuser 2 1 CARL\n");
    // The logs are cleared first so that the boxes counted afterwards belong to this showing.
    // Hiding is needed because the tables are read again when the list is shown.
    auto showAgain = [&] {
        d.ClearLogs();
        UsrList->Hide();
        ShowList();
    };
    for (const char *table : {"GROUP", "USERS"}) {
        for (const Damage &damage : Damages()) {
            SCOPED_TRACE(std::string(table) + ": " + damage.name);
            const std::string file = folder.Path(std::string(kTables) + "/" + table + damage.extension);
            const std::string good = ReadFileBytes(file);
            std::string bad = good;
            damage.apply(bad);
            ASSERT_TRUE(WriteFileBytes(file, bad));
            showAgain();
            // One clear box naming the table, and the program goes on.
            ASSERT_EQ(damage.detected ? 1u : d.Boxes().size(), d.Boxes().size());
            // For detected damage the count has just been fixed at one. For garbage in the data
            // file either no box or one is accepted.
            EXPECT_LE(d.Boxes().size(), 1u);
            for (const auto &b : d.Boxes()) {
                EXPECT_EQ(16, b.icon);
                EXPECT_NE(b.text.find(table), std::string::npos) << b.text;
            }
            // With no readable groups the tree keeps its root node alone.
            if (damage.detected && std::string(table) == "GROUP") {
                EXPECT_EQ(1u, d.State("UsrList.TreeView").items.size());
            }
            if (damage.detected && std::string(table) == "USERS") {
                // Nothing to choose: the keys and a click admit nobody and ask nothing.
                EXPECT_TRUE(List().items.empty());
                d.Key("UsrList.ListView", VK_HOME);
                d.Key("UsrList.ListView", VK_RETURN);
                Press("UsrList.ListView", {100, 60});
                EXPECT_EQ(1u, d.Boxes().size());
                EXPECT_EQ(0, StartMessages());
            }
            // Mended, the same program lists again.
            ASSERT_TRUE(WriteFileBytes(file, good));
            // The good bytes must be back before the next round, because each round takes its good
            // copy from the file. The tree then has the root and two groups, and the list shows
            // the two trainees of group 1.
            showAgain();
            EXPECT_TRUE(d.Boxes().empty());
            EXPECT_EQ(3u, d.State("UsrList.TreeView").items.size());
            EXPECT_EQ((std::vector<std::string>{"ANNA", "BOB"}), Names());
        }
    }
    // A table that does not open admits nobody, even from rows an earlier filling left.
    ASSERT_TRUE(WriteFileBytes(folder.Path(std::string(kTables) + "/USERS.idx"), ""));
    // The list is not shown again here, so it still has the rows of the last good filling while
    // the table itself fails to open. A click on such a row must not even ask for the trainee's
    // name.
    gUserTable->Key().Preset(kUserKeyPreset);
    EXPECT_LT(gUserTable->Open("DATA\\PROD\\FR\\USERS", 2), 0);
    d.ClearLogs();
    ClickRow(0);
    EXPECT_TRUE(d.Boxes().empty());
    EXPECT_EQ(0, StartMessages());
}
