// Answering steps in the real program: the diagnosis lists, the wager, the points rule, the
// verdict box, the second try, the saved record, score file and history, and the help pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "app/forms/DiagHlp.h"
#include "app/forms/Help02.h"
#include "app/forms/Help04.h"
#include "app/forms/ListUser.h"
#include "app/forms/diagview.h"
#include "app/forms/gamble.h"
#include "app/sorbane.h"
#include "foundation/MsgBox.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

using apptest::Course;
using apptest::CourseSource;
using apptest::ProgramRun;

namespace {

constexpr const char *kTables = "DATA/DEMO/EN";

// The common catalogue's texts of the diagnosis, the wager, the verdicts and the status bar.
const std::map<int, std::string> kCommon = {
    {4, "Welcome to the training."},
    {33, "Do you want to stop the training?"},
    {34, "Do you give up this step?"},
    {46, "Group %1"},
    {55, "Level %1"},
    {57, "Score %1 (%2 %)"},
    {58, "Step %1 of %2"},
    {59, "Bad header: %1 fields in message %2: %3"},
    {60, "End of the training"},
    {61, "The training is over."},
    {62, "Welcome"},
    {63, "Your diagnosis"},
    {64, "Click the diagnosis you make"},
    {65, "Your wager"},
    {66, "How sure are you of this diagnosis?"},
    {67, "%1 points"},
    {70, "Question"},
    {71, "Right answer"},
    {72, "Wrong answer"},
    {73, "%1 gives you a second try for half the points."},
    {74, "%1 closes the step: the answer stays wrong."},
};

// The basic course's common catalogue source with these messages added or replaced.
std::string CommonWith(const std::map<int, std::string> &texts) {
    const std::string basic = testsupport::ReadFileBytes(CourseSource("basic") + "/MSG/EN/COMMON.MSG.src");
    std::string head;
    std::map<int, std::string> entries;
    int current = -1;
    size_t at = 0;
    while (at < basic.size()) {
        size_t end = basic.find('\n', at);
        const std::string line = basic.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? basic.size() : end + 1;
        int n = 0;
        if (std::sscanf(line.c_str(), "[%d]", &n) == 1 && line[0] == '[')
            current = n;
        (current < 0 ? head : entries[current]) += line + "\n";
    }
    for (const auto &[n, text] : texts)
        entries[n] = "[" + std::to_string(n) + "]\n" + text + "\n";
    for (const auto &[n, entry] : entries)
        head += entry;
    return head;
}

// A score file of n steps with the first `answered` steps given results.
std::string ScoreFileBytes(int n, int level1Steps) {
    std::string bytes(static_cast<size_t>(16 + 24 * n), '\0');
    auto put = [&](size_t offset, int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[offset + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    };
    put(0, level1Steps);
    for (int i = 0; i < n; ++i)
        put(static_cast<size_t>(16 + 4 * i), -1);
    return bytes;
}

class AnswerFlow : public ::testing::Test {
protected:
    struct ListSeen {
        std::string caption;
        std::vector<std::string> rows;
        int itemIndex = -2;
    };
    struct WagerSeen {
        std::string text;
        std::vector<std::string> points;
    };

    std::unique_ptr<Course> course;
    std::unique_ptr<ProgramRun> run;
    std::vector<ListSeen> lists;
    std::vector<WagerSeen> wagers;

    platform::testing::Driver &d() { return run->Driver(); }

    // The test course; a trainee in the middle of the level when `resume` holds his fields
    // ("StepNo=2 Score=150 ..."), with a fresh score file.
    void Build(const std::string &resume = "", std::map<std::string, std::string> overlay = {}) {
        overlay["MSG/EN/COMMON.MSG.src"] = CommonWith(kCommon);
        if (!resume.empty())
            overlay[std::string(kTables) + "/TABLES.src"] =
                "group 1 \"Morning group\"\nuser 1 1 ANNA TrainingState=1 TotalSteps=3 HighestLevel=1 " + resume + "\n";
        course = std::make_unique<Course>(std::vector<std::string>{CourseSource("basic"), CourseSource("answers")},
                                          overlay);
        if (!resume.empty())
            course->Write(std::string(kTables) + "/SCO001.001", ScoreFileBytes(3, 3));
        run = std::make_unique<ProgramRun>(course->path());
    }
    // Starts the program and admits ANNA (group 1, the first row of the user list); the
    // welcome box and the step's question box are answered.
    void StartTraining(bool welcome = true) {
        ASSERT_TRUE(run->Start());
        d().Advance(3000);
        ASSERT_TRUE(d().State("UsrList").showing);
        d().Answer(mrYes); // "Are you ANNA?"
        if (welcome)
            d().Answer(mrOk);
        d().Answer(mrOk);
        const TRect r = UsrList->ListView->ItemRect(0);
        d().MouseDown("UsrList.ListView", mbLeft, r.Left + 100, (r.Top + r.Bottom) / 2);
        d().MouseUp("UsrList.ListView", mbLeft, r.Left + 100, (r.Top + r.Bottom) / 2);
        ASSERT_EQ(0u, d().PendingAnswers());
        ASSERT_EQ(0x101, UsrList->Tag);
        d().ClearLogs();
    }
    // The next diagnosis list: note what it shows, then click a row (-1: Escape).
    void Choose(int row) {
        d().Answer([this, row](TCustomForm &) {
            ListSeen seen;
            seen.caption = Diag->Caption();
            seen.rows = d().State("Diag.ListBox1").items;
            seen.itemIndex = Diag->ListBox1->ItemIndex();
            lists.push_back(seen);
            if (row < 0) {
                d().Key("Diag.ListBox1", VK_ESCAPE);
                return;
            }
            d().MouseDown("Diag.ListBox1", mbLeft, 40, 2 + 16 * row + 8);
            d().MouseUp("Diag.ListBox1", mbLeft, 40, 2 + 16 * row + 8);
        });
    }
    // The next wager: note it, then take a stake (0: close it).
    void Stake(int k) {
        d().Answer([this, k](TCustomForm &form) {
            WagerSeen seen;
            seen.text = Gambit->Label1->Caption();
            for (TLabel *l : {Gambit->Label3, Gambit->Label4, Gambit->Label5, Gambit->Label6})
                seen.points.push_back(l->Caption());
            wagers.push_back(seen);
            if (k == 0)
                form.Close();
            else
                d().Click("Gambit.Button" + std::to_string(k));
        });
    }
    // One answer through OK: the rows chosen, the stake, and the verdict box's OK.
    void Answer(std::vector<int> rows, int stake, bool verdict = true) {
        for (int row : rows)
            Choose(row);
        Stake(stake);
        if (verdict)
            d().Answer(mrOk);
        Press("BitBtn4");
        EXPECT_EQ(0u, d().PendingAnswers());
    }
    // A button of the side panel, pressed with the keyboard.
    void Press(const std::string &button) { d().Key("SorWin." + button, VK_SPACE); }
    void Next() {
        d().Answer(mrOk); // the next step's question
        Press("BitBtn5");
    }
    std::string StatusScore() {
        for (int i = 0; i < run->Main().StatusBar->PanelCount(); ++i)
            if (run->Main().StatusBar->Panels(i).Text.rfind("Score", 0) == 0)
                return run->Main().StatusBar->Panels(i).Text;
        return "";
    }
    std::string Users() { return testsupport::DumpTables(course->file(kTables)); }
    // Field `name` of ANNA's saved record ("" when the dump leaves it at its blank value).
    std::string Field(const std::string &name) {
        const std::string dump = Users();
        const size_t line = dump.find("\"ANNA\"");
        const size_t end = dump.find('\n', line);
        const std::string anna = dump.substr(line, end - line);
        const size_t at = anna.find(" " + name + "=");
        if (at == std::string::npos)
            return "";
        const size_t from = at + name.size() + 2;
        return anna.substr(from, anna.find(' ', from) - from);
    }
    // Value k of the saved score file's array `array` (0 Result, 1 Points, 2 Penalty,
    // 3 Seconds, 4 Visits, 5 Status) at a slot.
    int32_t Score(int array, int slot, int n = 3) {
        const std::string bytes = testsupport::ReadFileBytes(course->file(std::string(kTables) + "/SCO001.001"));
        const size_t at = static_cast<size_t>(16 + 4 * n * array + 4 * slot);
        if (bytes.size() < at + 4)
            return -12345;
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return static_cast<int32_t>(v);
    }
    // Quits the program as the trainee does (the quit box answered yes), which ends the training.
    void Quit() {
        if (!run || run->Ended() || !Application->MainForm())
            return;
        d().Answer(mrYes);
        run->CloseMainWindow();

        EXPECT_EQ(0u, d().PendingAnswers());
    }
    std::string History() {
        Quit();
        run->Shutdown();
        return testsupport::ReadFileBytes(course->file(std::string(kTables) + "/HST001.001"));
    }
    int Sounds(const std::string &name) {
        int n = 0;
        for (const auto &s : d().Sounds())
            n += s.action == platform::SoundRecord::Play && s.name == "SND\\" + name + ".WAV";
        return n;
    }
    // Ends the program; its forms are gone, so no later test may find them.
    void EndRun() {
        Quit();
        run.reset();
        UsrList = nullptr;
        Diag = nullptr;
        Gambit = nullptr;
        HlpDiag = nullptr;
        Hlp02 = nullptr;
        Hlp04 = nullptr;
        WinBox = nullptr;
    }
    void TearDown() override {
        if (run)
            for (const std::string &p : d().Problems())
                ADD_FAILURE() << p;
        EndRun();
    }
};

} // namespace

TEST_F(AnswerFlow, OneLevelListRightAtTheFirstTry) {
    Build();
    StartTraining();
    EXPECT_TRUE(d().State("SorWin.BitBtn4").enabled);
    Answer({1}, 1);
    ASSERT_EQ(1u, lists.size());
    EXPECT_EQ("Your diagnosis", lists[0].caption);
    EXPECT_EQ((std::vector<std::string>{"Leak at the valve", "Blocked filter", "Broken pump"}), lists[0].rows);
    EXPECT_EQ(0, lists[0].itemIndex);
    ASSERT_EQ(1u, wagers.size());
    EXPECT_EQ("Blocked filter\n", wagers[0].text);
    EXPECT_EQ((std::vector<std::string>{"4000 points", "3000 points", "2000 points", "1000 points"}), wagers[0].points);
    // The verdict: the choice's text without its markup codes, right.
    ASSERT_EQ(1u, d().Boxes().size());
    EXPECT_EQ("Right: the filter is blocked.", d().Boxes()[0].text);
    EXPECT_EQ("Right answer", d().Boxes()[0].caption);
    EXPECT_EQ(48, d().Boxes()[0].icon);
    EXPECT_EQ(1, Sounds("EVALUATE"));
    EXPECT_EQ(1, Sounds("RIGHT"));
    EXPECT_EQ(3, Sounds("CLOSE")); // the list, the wager and the verdict box
    EXPECT_EQ("Score 14000 (99.9 %)", StatusScore());
    EXPECT_EQ("14000", Field("Score"));
    EXPECT_EQ("14000", Field("MaxScore"));
    EXPECT_EQ(65, Score(0, 0));
    EXPECT_EQ(4000, Score(1, 0));
    EXPECT_EQ(2, Score(5, 0));
    // The step is closed: Next focused, OK, Help and Exit off outside author mode.
    EXPECT_TRUE(d().State("SorWin.BitBtn5").enabled);
    EXPECT_TRUE(run->Main().BitBtn5->Focused());
    EXPECT_FALSE(d().State("SorWin.BitBtn4").enabled);
    EXPECT_FALSE(d().State("SorWin.BitBtn3").enabled);
    EXPECT_FALSE(d().State("SorWin.BitBtn7").enabled);
    EXPECT_TRUE(d().State("SorWin.BitBtn6").enabled);
    EXPECT_NE(std::string::npos, History().find("#N1 P1 2:0\r\n~2:0\r\n"));
}

TEST_F(AnswerFlow, WrongThenRightGivesHalfThePointsAndCountsTheTimeOnce) {
    Build();
    StartTraining();
    d().Advance(5000);
    Answer({0}, 4);
    ASSERT_EQ(1u, d().Boxes().size());
    EXPECT_EQ("The valve is tight: it is not the valve.\n\nTest course gives you a second try for half the points.",
              d().Boxes()[0].text);
    EXPECT_EQ("Wrong answer", d().Boxes()[0].caption);
    EXPECT_EQ(16, d().Boxes()[0].icon);
    EXPECT_EQ(1, Sounds("WRONG"));
    EXPECT_EQ("9000", Field("Score"));
    EXPECT_EQ("1", Field("RetryState"));
    EXPECT_EQ(90, Score(0, 0));
    const int32_t firstSeconds = Score(3, 0);
    EXPECT_EQ(5, firstSeconds);
    // Same step again: OK has the focus, the stakes carry half the points.
    EXPECT_TRUE(run->Main().BitBtn4->Focused());
    EXPECT_FALSE(d().State("SorWin.BitBtn5").enabled);
    d().Advance(3000);
    Answer({1}, 2);
    EXPECT_EQ(0, lists[1].itemIndex); // a fresh choice
    EXPECT_EQ((std::vector<std::string>{"2000 points", "1500 points", "1000 points", "500 points"}), wagers[1].points);
    EXPECT_EQ("10500", Field("Score"));
    EXPECT_EQ("14000", Field("MaxScore"));
    EXPECT_EQ("", Field("RetryState"));
    EXPECT_EQ(70, Score(0, 0));
    EXPECT_EQ(4000, Score(1, 0));
    EXPECT_EQ(8, Score(3, 0)); // 5 + 3 seconds, not 5 + 8
    EXPECT_EQ("Right answer", d().Boxes()[1].caption);
    EXPECT_TRUE(d().State("SorWin.BitBtn5").enabled);
    EXPECT_NE(std::string::npos, History().find("~1:0\r\n~2:0\r\n"));
}

TEST_F(AnswerFlow, ExitAfterAWrongAnswerCountsTheTimeOnce) {
    Build();
    StartTraining();
    d().Advance(5000);
    Answer({0}, 4);
    EXPECT_EQ(5, Score(3, 0));
    d().Advance(3000);
    d().Answer(mrYes); // give the step up
    d().Answer(mrOk);  // the next step's question
    Press("BitBtn7");
    EXPECT_EQ(42, Score(0, 0));
    EXPECT_EQ(8, Score(3, 0)); // 5 + 3 seconds, not 5 + 8
}

TEST_F(AnswerFlow, TwoWrongAnswersCloseTheStep) {
    Build();
    StartTraining();
    Answer({0}, 4);
    Answer({2}, 1);
    ASSERT_EQ(2u, d().Boxes().size());
    EXPECT_EQ("The pump runs, so it is not broken.\nTest course closes the step: the answer stays wrong.",
              d().Boxes()[1].text);
    EXPECT_EQ("7000", Field("Score")); // 10000 - 1000 - 4 x 500
    EXPECT_EQ("2", Field("RetryState"));
    EXPECT_EQ(90, Score(0, 0));
    EXPECT_TRUE(d().State("SorWin.BitBtn5").enabled);
    EXPECT_FALSE(d().State("SorWin.BitBtn4").enabled);
    // The next step starts fresh.
    Next();
    EXPECT_TRUE(d().State("SorWin.BitBtn4").enabled);
    EXPECT_FALSE(d().State("SorWin.BitBtn5").enabled);
}

TEST_F(AnswerFlow, PointsRuleCapsAndFloors) {
    struct Case {
        const char *record;
        int row, stake;
        const char *points[4];
        const char *score;
        int result;
    } cases[] = {
        {"Score=1000 MaxScore=10000", 0, 1, {"500 points", "375 points", "250 points", "125 points"}, "500", 90},
        {"Score=399 MaxScore=10000", 1, 3, {"200 points", "150 points", "100 points", "50 points"}, "499", 67},
        {"Score=150 MaxScore=10000", 0, 1, {"200 points", "150 points", "100 points", "50 points"}, "", 90},
        {"Score=10000 MaxScore=10000", 1, 4, {"4000 points", "3000 points", "2000 points", "1000 points"}, "11000", 68},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        lists.clear();
        wagers.clear();
        EndRun();
        Build(c.record);
        StartTraining(false);
        Answer({c.row}, c.stake);
        ASSERT_EQ(1u, wagers.size());
        EXPECT_EQ((std::vector<std::string>(c.points, c.points + 4)), wagers[0].points);
        EXPECT_EQ(c.score, Field("Score"));
        EXPECT_EQ(c.result, Score(0, 0));
    }
}

TEST_F(AnswerFlow, TwoLevelListsCancelBackAndScore) {
    Build("StepNo=2 Score=10000 MaxScore=10000");
    StartTraining(false);
    const std::string before = Users();
    // Hydraulic, Valve, wager closed: back to the second list with the first choice kept;
    // cancel it: back to the first list; a choice without a second list goes to the wager
    // at once; closing that wager and then the first list ends it all.
    Choose(1);
    Choose(1);
    Stake(0);
    Choose(-1);
    Choose(2);
    Stake(0);
    Choose(-1);
    Press("BitBtn4");
    EXPECT_EQ(0u, d().PendingAnswers());
    ASSERT_EQ(5u, lists.size());
    EXPECT_EQ("Your diagnosis", lists[0].caption);
    EXPECT_EQ((std::vector<std::string>{"Electrical", "Hydraulic", "Something else"}), lists[0].rows);
    EXPECT_EQ("Hydraulic", lists[1].caption);
    EXPECT_EQ((std::vector<std::string>{"Pump", "Valve", "Filter"}), lists[1].rows);
    EXPECT_EQ(0, lists[1].itemIndex);
    EXPECT_EQ("Hydraulic\nValve\n", wagers[0].text);
    EXPECT_EQ("Hydraulic", lists[2].caption); // after the wager's cancel
    EXPECT_EQ(1, lists[2].itemIndex);
    EXPECT_EQ("Your diagnosis", lists[3].caption); // after the second list's cancel
    EXPECT_EQ(1, lists[3].itemIndex);
    EXPECT_EQ("Something else\n", wagers[1].text);
    EXPECT_EQ("Your diagnosis", lists[4].caption);
    EXPECT_EQ(2, lists[4].itemIndex);
    // Nothing was scored: no sound but the dialogs' closing, no box, the record as it was.
    EXPECT_EQ(0, Sounds("EVALUATE"));
    EXPECT_TRUE(d().Boxes().empty());
    EXPECT_EQ(before, Users());
    EXPECT_TRUE(d().State("SorWin.BitBtn4").enabled);

    Answer({1, 1}, 1);
    EXPECT_EQ("Right: the valve is stuck.", d().Boxes().back().text);
    EXPECT_EQ("14000", Field("Score"));
    EXPECT_EQ(65, Score(0, 2));
    EXPECT_NE(std::string::npos, History().find("#N2 P3 2:2\r\n~2:2\r\n"));
}

TEST_F(AnswerFlow, FirstLevelChoiceWithoutSecondListIsScoredAtOnce) {
    Build("StepNo=2 Score=10000 MaxScore=10000");
    StartTraining(false);
    Answer({2}, 2);
    ASSERT_EQ(1u, lists.size());
    EXPECT_EQ("Something else\n", wagers[0].text);
    EXPECT_EQ("Nothing else.\nTest course gives you a second try for half the points.", d().Boxes()[0].text);
    EXPECT_EQ("7000", Field("Score"));
    EXPECT_NE(std::string::npos, History().find("~3:0\r\n"));
}

TEST_F(AnswerFlow, ListThatDoesNotOpenShowsNoRowsAndCannotScore) {
    Build();
    StartTraining();
    Answer({1}, 1);
    Next();
    // Step 2's list does not exist: no rows (not those of step 1), Enter does nothing.
    d().Answer([this](TCustomForm &) {
        ListSeen seen;
        seen.rows = d().State("Diag.ListBox1").items;
        seen.itemIndex = Diag->ListBox1->ItemIndex();
        lists.push_back(seen);
        d().Key("Diag.ListBox1", VK_RETURN);
        EXPECT_TRUE(Diag->Showing());
        d().Key("Diag.ListBox1", VK_ESCAPE);
    });
    Press("BitBtn4");
    ASSERT_EQ(2u, lists.size());
    EXPECT_TRUE(lists[1].rows.empty());
    EXPECT_EQ(-1, lists[1].itemIndex);
    EXPECT_TRUE(wagers.size() == 1);
    EXPECT_EQ("14000", Field("Score"));
}

TEST_F(AnswerFlow, EvaluateEndsTheLevelAfterItsAnswers) {
    std::string ini = testsupport::ReadFileBytes(CourseSource("answers") + "/sorbane.INI.src");
    ini.replace(ini.find("Evaluate=0"), 10, "Evaluate=1");
    // A trainee whose last training was finished starts again with the counter of Evaluate=.
    Build("", {{"sorbane.INI.src", ini},
               {std::string(kTables) + "/TABLES.src",
                "group 1 \"Morning group\"\nuser 1 1 ANNA TrainingState=-1 StepNo=3 TotalSteps=3\n"}});
    StartTraining();
    Answer({1}, 1);
    d().Answer(mrOk); // the end of the training
    Press("BitBtn5");
    ASSERT_EQ(2u, d().Boxes().size());
    EXPECT_EQ("End of the training", d().Boxes()[1].caption);
    EXPECT_EQ("-1", Field("TrainingState"));
}

TEST_F(AnswerFlow, HelpOpensThePagesOfTheStepsList) {
    Build();
    StartTraining();
    std::vector<std::string> shown;
    auto help = [&] {
        d().Answer([&](TCustomForm &page) {
            shown.push_back(page.Name + ": " + page.Caption() + ": " + HlpDiag->RichEdit1->Text());
            d().Answer([&](TCustomForm &second) {
                shown.push_back(second.Name + ": " + second.Caption());
                second.Close();
            });
            d().Click("HlpDiag.BitBtn1");
            page.Close();
        });
        Press("BitBtn3");
    };
    help();
    // The first page's markup: "pump" in red, "valve" in blue.
    const std::string &text = HlpDiag->RichEdit1->Text();
    EXPECT_EQ(0x0000FFu, HlpDiag->RichEdit1->AttributesAt(text.find("pump")).Color);
    EXPECT_EQ(0xFF0000u, HlpDiag->RichEdit1->AttributesAt(text.find("valve")).Color);
    Answer({1}, 1);
    Next();
    help();
    ASSERT_EQ(4u, shown.size());
    EXPECT_EQ("HlpDiag: Help: Lists 1 and 2: look at the pump first, then at the valve.", shown[0]);
    EXPECT_EQ("Hlp04: &Method", shown[1]);
    EXPECT_EQ("HlpDiag: Help: Other lists: start at the power supply, then follow the water.", shown[2]);
    EXPECT_EQ("Hlp02: &Method", shown[3]);
    EXPECT_EQ(TRichEdit::fsBold, HlpDiag->RichEdit1->AttributesAt(13).Style);
    // Each help page closes with its sound, as do the list, the wager and the boxes.
    EXPECT_EQ(8, Sounds("CLOSE"));
}

TEST_F(AnswerFlow, EveryStakeRightAndWrongAtBothTries) {
    // First try: 1000 points a step; second try (after a wrong answer with stake 4, at 9000):
    // 500 points.
    for (int secondTry = 0; secondTry < 2; ++secondTry) {
        for (int stake = 1; stake <= 4; ++stake) {
            for (int right = 0; right < 2; ++right) {
                SCOPED_TRACE(std::string(secondTry ? "second" : "first") + " try, stake " + std::to_string(stake) +
                             (right ? ", right" : ", wrong"));
                lists.clear();
                wagers.clear();
                EndRun();
                Build("Score=10000 MaxScore=10000");
                StartTraining(false);
                if (secondTry)
                    Answer({0}, 4);
                d().ClearLogs();
                Answer({right ? 1 : 0}, stake);
                const int points = secondTry ? 500 : 1000, before = secondTry ? 9000 : 10000;
                const int score = right ? before + (5 - stake) * points : before - (5 - stake) * points;
                EXPECT_EQ(std::to_string(score), Field("Score"));
                EXPECT_EQ("14000", Field("MaxScore"));
                EXPECT_EQ(right ? 64 + 4 * secondTry + stake : 90, Score(0, 0));
                EXPECT_EQ(4000, Score(1, 0));
                EXPECT_EQ(2, Score(5, 0));
                ASSERT_EQ(1u, d().Boxes().size());
                EXPECT_EQ(right ? "Right answer" : "Wrong answer", d().Boxes()[0].caption);
                const bool closed = right || secondTry;
                EXPECT_EQ(closed, d().State("SorWin.BitBtn5").enabled);
                EXPECT_EQ(right ? "" : std::to_string(1 + secondTry), Field("RetryState"));
            }
        }
    }
}

TEST_F(AnswerFlow, VerdictBoxOnlyWhenTheAnswerTextsHaveMorePiecesThanTheFirstNumberRight) {
    // Two pieces: a wrong first number (g = 1) still shows its text, a right one (g = 2) none.
    std::string level = testsupport::ReadFileBytes(CourseSource("answers") + "/MSG/EN/LEVEL01.MSG.src");
    const size_t from = level.find("The answers of the pump.");
    const size_t to = level.find("[3]", from);
    level.replace(from, to - from, "The answers of the pump.\n## Only the valve has a text.\n");
    Build("Score=10000 MaxScore=10000", {{"MSG/EN/LEVEL01.MSG.src", level}});
    StartTraining(false);
    Answer({0}, 4);
    ASSERT_EQ(1u, d().Boxes().size());
    EXPECT_EQ("Only the valve has a text.\nTest course gives you a second try for half the points.",
              d().Boxes()[0].text);
    Answer({1}, 1, false);
    EXPECT_EQ(1u, d().Boxes().size()); // scored and saved, without a box
    EXPECT_EQ("11000", Field("Score"));
    EXPECT_EQ(69, Score(0, 0));
    EXPECT_EQ(2, Sounds("EVALUATE"));
}
