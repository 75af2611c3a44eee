// The user list in the real program on a course made by coursewrite: shown at the first tick,
// an admission with a password sends one WM_START_TRAINING to the main window, and damaged
// tables give a clear box while the program goes on.
#include <gtest/gtest.h>

#include <map>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/support/TempDir.h"

using apptest::Course;
using apptest::ProgramRun;

namespace {

const char kTables[] = "group 0 Hidden\n"
                       "group 1 \"Morning group\"\n"
                       "group 2 \"Caf\\xE9 group\"\n"
                       "user 1 1 ANNA Password=abc\n"
                       "user 1 2 BERT StepNo=2 TrainingState=1 TotalSteps=3\n"
                       "user 1 3 CARL TrainingState=-1 StepNo=3 TotalSteps=3\n"
                       "user 2 1 \"ZO\\xC9\"\n";

int StartMessages(platform::testing::Driver &d) {
    int n = 0;
    for (const auto &m : d.Messages())
        n += m.msg == WM_START_TRAINING && m.target.find("SorWin") != std::string::npos;
    return n;
}

void PressRow(platform::testing::Driver &d, int row) {
    TRect r = UsrList->ListView->ItemRect(row);
    d.MouseDown("UsrList.ListView", mbLeft, r.Left + 100, (r.Top + r.Bottom) / 2);
    d.MouseUp("UsrList.ListView", mbLeft, r.Left + 100, (r.Top + r.Bottom) / 2);
}

} // namespace

TEST(UserListProgram, ShowsAtTheFirstTickAndAdmitsWithThePassword) {
    Course course(std::map<std::string, std::string>{{"DATA/DEMO/EN/TABLES.src", kTables}});
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.Advance(3000);
    ASSERT_TRUE(d.State("UsrList").showing);
    EXPECT_EQ("Trainees", d.State("UsrList").caption);
    EXPECT_EQ((std::vector<std::string>{"Test course", "  Morning group", "  Caf\xE9 group"}),
              d.State("UsrList.TreeView").items);
    EXPECT_EQ((std::vector<std::string>{"|||ANNA|", "|||BERT|", "|||CARL|Finished"}), d.State("UsrList.ListView").items);
    EXPECT_EQ("3", d.State("UsrList.lblUsers").caption);
    EXPECT_TRUE(d.Boxes().empty());

    // A wrong password: the box, the list stays; then the right one, trimmed and in any case.
    d.Answer(mrYes);
    d.Answer([&](TCustomForm &) {
        d.Answer(mrOk);
        d.Type("Passwd.Edit", "abd\n");
    });
    PressRow(d, 0);
    ASSERT_EQ(2u, d.Boxes().size());
    EXPECT_EQ("Are you ANNA?", d.Boxes()[0].text);
    EXPECT_EQ("Wrong password.", d.Boxes()[1].text);
    EXPECT_TRUE(d.State("UsrList").showing);
    EXPECT_EQ(0, StartMessages(d));

    d.Answer(mrYes);
    d.Answer([&](TCustomForm &) { d.Type("Passwd.Edit", " Abc \n"); });
    const size_t boxes = d.Boxes().size();
    PressRow(d, 0);
    EXPECT_EQ(1, StartMessages(d));
    EXPECT_EQ(1 * 256 + 1, UsrList->Tag);
    ASSERT_GT(d.Boxes().size(), boxes);
    EXPECT_EQ("Are you ANNA?", d.Boxes()[boxes].text);
}

TEST(UserListProgram, DamagedTablesGiveAClearBoxAndTheProgramGoesOn) {
    Course course(std::map<std::string, std::string>{{"DATA/DEMO/EN/TABLES.src", kTables}});
    const std::string idx = course.file("DATA/DEMO/EN/USERS.idx");
    const std::string good = testsupport::ReadFileBytes(idx);
    course.Write("DATA/DEMO/EN/USERS.idx", good.substr(0, good.size() / 2));
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.Advance(3000);
    ASSERT_TRUE(d.State("UsrList").showing);
    ASSERT_EQ(1u, d.Boxes().size());
    EXPECT_NE(d.Boxes()[0].text.find("USERS"), std::string::npos) << d.Boxes()[0].text;
    EXPECT_EQ(16, d.Boxes()[0].icon);
    EXPECT_TRUE(d.State("UsrList.ListView").items.empty());
    // The groups still show, choosing one tries again without a second box, and nobody is admitted.
    EXPECT_EQ(3u, d.State("UsrList.TreeView").items.size());
    d.Key("UsrList.TreeView", VK_DOWN);
    d.Key("UsrList.TreeView", VK_DOWN);
    d.Key("UsrList.ListView", VK_RETURN);
    EXPECT_EQ(1u, d.Boxes().size());
    EXPECT_EQ(0, StartMessages(d));
    d.Advance(5000);
    EXPECT_FALSE(run.Ended());
    // Mended, the next showing lists the trainees.
    course.Write("DATA/DEMO/EN/USERS.idx", good);
    UsrList->Hide();
    UsrList->Show();
    EXPECT_EQ(3u, d.State("UsrList.ListView").items.size());
}
