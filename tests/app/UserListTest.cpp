// The user list on tables made by the table writer: the tree, the rows with their status texts
// and images, the labels, the header's sorting and the author mode's texts.
#include "tests/app/UserListFixture.h"

using namespace userlist;

namespace {

const char kListing[] = "group 0 Zero\n"
                        "group 1 \"Caf\\xE9 du matin\"\n"
                        "group 3 Vide\n"
                        "group 5 Soir\n"
                        "group 9 Fin\n"
                        "user 1 0 NOBODY\n"
                        "user 1 1 ANNA Password=abc ListMark=1\n"
                        "user 1 2 \"ZO\\xC9\" TrainingState=-1\n"
                        "user 1 3 bob TrainingState=1 LevelNo=1 StepNo=3 TotalSteps=4\n"
                        "user 1 4 CARL TrainingState=1 LevelNo=1 StepNo=1 TotalSteps=4\n"
                        "user 1 5 DORA TrainingState=1 LevelNo=2 StepNo=1 TotalSteps=2000\n"
                        "user 5 1 EVE TrainingState=1 LevelNo=2 StepNo=2 TotalSteps=3\n"
                        "user 5 2 FRED TrainingState=1 LevelNo=3 StepNo=9 TotalSteps=3\n"
                        "user 5 3 GUS TrainingState=1 LevelNo=1 StepNo=2 TotalSteps=3\n";

struct UserList : UserListTest {
    void SetUp() override {
        UserListTest::SetUp();
        Tables(kListing);
        std::string at = std::string(kTables) + "/";
        File(at + "SCO003.001", ScoreFile(4, 3, 5)); // bob: step 3 of 3 reached at level 1
        // CARL has no score file; DORA's count is out of range.
        File(at + "SCO005.001", ScoreFile(4, 1, 1));
        File(at + "SCO001.005", ScoreFile(3, 2, 2)); // EVE: level 2 done
        File(at + "SCO002.005", ScoreFile(3, 2, 2)); // FRED: level 3 stays
        File(at + "SCO003.005", ScoreFile(3, 4, 4)); // GUS: level 1 going on
    }
};

} // namespace

TEST_F(UserList, ShowsTheGroupsAndTheFirstGroupsTrainees) {
    ShowList();
    EXPECT_EQ("Liste des stagiaires", d.State("UsrList").caption);
    EXPECT_EQ(std::string("Gestion des stagiaires - ") + kTitle, d.State("UsrList.DCOutHeader").caption);
    EXPECT_EQ("2", d.State("UsrList.DCOutHeader").values["imageindex"]);
    EXPECT_EQ("FF0000", d.State("UsrList.DCOutHeader").values["gradientbegin"]);
    EXPECT_EQ("Groupes", d.State("UsrList.hpFolderList").caption);
    EXPECT_EQ("Groupe :", d.State("UsrList.Label1").caption);
    EXPECT_EQ("Stagiaires :", d.State("UsrList.Label2").caption);
    EXPECT_EQ("Cliquez sur votre nom", d.State("UsrList.StatusBar").values["simpletext"]);
    auto tree = d.State("UsrList.TreeView");
    EXPECT_EQ((std::vector<std::string>{kTitle, "  Caf\xE9 du matin", "  Vide", "  Soir", "  Fin"}), tree.items);
    EXPECT_EQ("2/2,24/24,24/24,24/24,24/24", tree.values["images"]);
    EXPECT_EQ("", tree.values["selected"]); // the filling selects nothing

    auto list = List();
    EXPECT_EQ("||||Stagiaires|\xC9tat", "|" + list.values["columns"]); // three icon columns
    EXPECT_EQ("20,20,20,220,110", list.values["widths"]);
    EXPECT_EQ((std::vector<std::string>{"ANNA", "ZO\xC9", "bob", "CARL", "DORA"}), Names());
    // Finished; new; level 1 done so level 2; no score file; a count out of range.
    EXPECT_EQ((std::vector<std::string>{"", "Termin\xE9", "Niveau 2", "", ""}),
              (std::vector<std::string>{Status(0), Status(1), Status(2), Status(3), Status(4)}));
    EXPECT_EQ("25,28,27,-1,-1", list.values["images.0"]); // mark and password
    EXPECT_EQ("26,-1,-1,-1,-1", list.values["images.1"]);
    EXPECT_EQ("25,-1,-1,-1,-1", list.values["images.2"]);
    EXPECT_EQ("Caf\xE9 du matin", d.State("UsrList.lblGroup").caption);
    EXPECT_EQ(1, d.State("UsrList.lblGroup").tag);
    EXPECT_EQ("5", d.State("UsrList.lblUsers").caption);
}

TEST_F(UserList, ChoosingGroupsRefillsTheListAndTheLabels) {
    ShowList();
    ClickGroup(3); // Soir
    EXPECT_EQ((std::vector<std::string>{"EVE", "FRED", "GUS"}), Names());
    EXPECT_EQ("Niveau 3", Status(0)); // level 2 done
    EXPECT_EQ("Niveau 3", Status(1)); // level 3 is shown as it is
    EXPECT_EQ("Niveau 1", Status(2));
    EXPECT_EQ("Soir", d.State("UsrList.lblGroup").caption);
    EXPECT_EQ("3", d.State("UsrList.lblUsers").caption);
    // A group without trainees before a later group's: empty, and 0 trainees.
    ClickGroup(2);
    EXPECT_TRUE(List().items.empty());
    EXPECT_EQ("Vide", d.State("UsrList.lblGroup").caption);
    EXPECT_EQ("0", d.State("UsrList.lblUsers").caption);
    ClickGroup(3);
    // The last group has no trainee and none follows: the count keeps its text.
    d.Key("UsrList.TreeView", VK_DOWN);
    EXPECT_EQ("Fin", d.State("UsrList.lblGroup").caption);
    EXPECT_TRUE(List().items.empty());
    EXPECT_EQ("3", d.State("UsrList.lblUsers").caption);
    // The root node lists nothing; arrows walk the groups.
    d.Key("UsrList.TreeView", VK_HOME);
    EXPECT_EQ("Fin", d.State("UsrList.lblGroup").caption);
    d.Key("UsrList.TreeView", VK_DOWN);
    EXPECT_EQ("Caf\xE9 du matin", d.State("UsrList.lblGroup").caption);
    EXPECT_EQ(5u, List().items.size());
    // Showing again rebuilds everything from the tables.
    UsrList->Hide();
    ShowList();
    EXPECT_EQ(5u, d.State("UsrList.TreeView").items.size());
    EXPECT_TRUE(d.Boxes().empty());
}

TEST_F(UserList, HeaderClicksSortByNameOrStatus) {
    ShowList();
    struct Case {
        std::vector<int> clicks;
        std::vector<std::string> names;
        int tag;
    } cases[] = {
        {{}, {"ANNA", "ZO\xC9", "bob", "CARL", "DORA"}, 0},
        {{0, 1, 2}, {"ANNA", "ZO\xC9", "bob", "CARL", "DORA"}, 0},  // icon columns do nothing
        {{3}, {"ZO\xC9", "DORA", "CARL", "bob", "ANNA"}, 3},        // first click: descending, any case
        {{3, 3}, {"ANNA", "bob", "CARL", "DORA", "ZO\xC9"}, -3},    // second: ascending
        {{3, 3, 3}, {"ZO\xC9", "DORA", "CARL", "bob", "ANNA"}, 3},  // third: as the first
        // By status: equal statuses keep the order they had (read order at first).
        {{4}, {"ZO\xC9", "bob", "ANNA", "CARL", "DORA"}, 4},
        {{4, 4}, {"ANNA", "CARL", "DORA", "bob", "ZO\xC9"}, -4},
        {{4, 4, 4}, {"ZO\xC9", "bob", "ANNA", "CARL", "DORA"}, 4},
        {{3, 4}, {"ZO\xC9", "bob", "DORA", "CARL", "ANNA"}, 4},     // a new column starts descending
        {{4, 3}, {"ZO\xC9", "DORA", "CARL", "bob", "ANNA"}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.clicks));
        UsrList->ListView->Tag = 0;
        UsrList->FillUsers(UsrList->TreeView->Items()->Item(1));
        for (int column : c.clicks)
            ClickHeader(column);
        EXPECT_EQ(c.names, Names());
        EXPECT_EQ(c.tag, UsrList->ListView->Tag);
    }
    // Accented letters compare without regard to case too.
    TListItem a, b;
    a.SubItems = {"", "", "\xE9mile"};
    b.SubItems = {"", "", "\xC9RIC"};
    int compare = 0;
    UsrList->ListView->Tag = -3;
    UsrList->ListViewCompare(nullptr, &a, &b, 0, compare);
    EXPECT_LT(compare, 0);
    UsrList->ListView->Tag = 3;
    UsrList->ListViewCompare(nullptr, &a, &b, 0, compare);
    EXPECT_GT(compare, 0);
    // The chosen order holds for later fillings and for other groups.
    ClickGroup(3);
    EXPECT_EQ((std::vector<std::string>{"GUS", "FRED", "EVE"}), Names());
    ClickHeader(4); // equal statuses keep the order they had
    EXPECT_EQ((std::vector<std::string>{"FRED", "EVE", "GUS"}), Names());
    EXPECT_EQ(0, StartMessages());
}

TEST_F(UserList, AuthorModeShowsNumbers) {
    gProgramFlags = FLAG_DEBUG;
    ShowList();
    EXPECT_EQ("Caf\xE9 du matin (ID: 1)", d.State("UsrList.lblGroup").caption);
    EXPECT_EQ("ANNA (grp:1 - id:1)", Names().at(0));
    EXPECT_EQ("ZO\xC9 (grp:1 - id:2)", Names().at(1));
    // A finished trainee's status is still recognised.
    EXPECT_EQ("26,-1,-1,-1,-1", List().values["images.1"]);
}

TEST_F(UserList, MissingTablesGiveOneClearBoxAndTheRootAlone) {
    ASSERT_EQ(0, std::remove(folder.Path(std::string(kTables) + "/GROUP.idx").c_str()));
    ShowList();
    EXPECT_EQ((std::vector<std::string>{kTitle}), d.State("UsrList.TreeView").items);
    ASSERT_EQ(1u, d.Boxes().size());
    EXPECT_NE(d.Boxes()[0].text.find("GROUP"), std::string::npos) << d.Boxes()[0].text;
    EXPECT_EQ(16, d.Boxes()[0].icon);
    UsrList->Hide();
    ShowList(); // no second box for the same failure
    EXPECT_EQ(1u, d.Boxes().size());
    EXPECT_TRUE(List().items.empty());
    EXPECT_EQ(0, StartMessages());
}
