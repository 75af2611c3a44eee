// Scene actions in the real program: actions picked on the scene's objects, their substitute
// scenes from the level's configuration file, their costs and history lines, the answer
// actions, and the pending actions of a running scene.
#include <gtest/gtest.h>

#include <memory>

#include "app/forms/ListUser.h"
#include "app/forms/diagview.h"
#include "app/forms/gamble.h"
#include "app/sorbane.h"
#include "foundation/MsgBox.h"
#include "store/Table.h"
#include "tests/app/support/ActionCourse.h"
#include "tests/app/support/Program.h"
#include "tests/app/support/TrainingCourse.h"
#include "tests/support/TempDir.h"

using apptest::ActionCourse;
using apptest::ProgramRun;
using testsupport::ReadFileBytes;

namespace {

class Actions : public ::testing::Test {
protected:
    std::unique_ptr<ActionCourse> course;
    std::unique_ptr<ProgramRun> run;

    platform::testing::Driver &d() { return run->Driver(); }
    TSorWin &main() { return run->Main(); }

    // ANNA (new) admitted on the action course, her welcome and first question answered; the
    // step's scene is running. In automatic mode (`flags` with x) there are no such boxes.
    void Start(const apptest::Course::Files &overlay = {}, const std::string &flags = "") {
        const bool automatic = flags.find('x') != std::string::npos;
        course = std::make_unique<ActionCourse>("Flag=-r TRACE.LOG " + flags + "\n", overlay);
        run = std::make_unique<ProgramRun>(course->path());
        ASSERT_TRUE(run->Start());
        d().Advance(3000);
        for (ioIsam *table : {gGroupTable, gUserTable})
            if (!table->IsOpen()) {
                table->Key().Preset(table == gGroupTable ? 0 : 1);
                ASSERT_GE(table->Open(table == gGroupTable ? "DATA\\DEMO\\EN\\GROUP" : "DATA\\DEMO\\EN\\USERS", 2), 0);
            }
        if (!automatic) {
            d().Answer(mrOk); // welcome
            d().Answer(mrOk); // question 1
        }
        // The trainee chosen as the list does it: the list goes, the training starts.
        UsrList->Tag = 0x101;
        UsrList->Hide();
        main().Perform(WM_START_TRAINING);
        ASSERT_EQ(0u, d().PendingAnswers());
        d().ClearLogs();
    }
    // Picks an item of a scene object's menu with the mouse, as a trainee does.
    void Pick(const std::string &object, const std::string &item) {
        TImage *image = apptest::SceneObject(main(), object);
        ASSERT_NE(image, nullptr) << object;
        d().AnswerMenu(item);
        const TPoint at = image->ClientToForm({4, 4});
        d().ClickAt(&main(), at.X, at.Y + main().MenuHeight(), mbRight);
        ASSERT_EQ(0u, d().PendingAnswers()) << item;
    }
    // Lets the running scenes end.
    void Settle() { d().Advance(1000); }
    int PendingTag(const std::string &object) {
        TImage *image = apptest::SceneObject(main(), object);
        return image ? image->Tag : -12345;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto &b : d().Boxes())
            out.push_back(b.kind + " " + b.caption + ": " + b.text);
        return out;
    }
    std::string Table(const std::string &name) { return course->file(std::string(apptest::kTableFolder) + "/" + name); }
    std::vector<std::string> Scenes() { return apptest::ScenesOpened(ReadFileBytes(course->file("TRACE.LOG"))); }
    // Value of the score file: array a (0 Result, 1 Points, 2 Penalty, 3 Seconds, 4 Visits,
    // 5 Status) at slot i, two steps.
    int32_t Saved(int a, int i) {
        const std::vector<int32_t> v = apptest::ScoreValues(ReadFileBytes(Table("SCO001.001")));
        const size_t at = static_cast<size_t>(4 + 2 * a + i);
        return at < v.size() ? v[at] : -12345;
    }
    void TearDown() override {
        if (run) {
            for (const std::string &p : d().Problems())
                ADD_FAILURE() << p;
            if (HasFailure())
                for (const std::string &e : d().Events())
                    std::printf("  event: %s\n", e.c_str());
        }
        run.reset();
        UsrList = nullptr;
        Diag = nullptr;
        Gambit = nullptr;
        WinBox = nullptr;
    }
};

TEST_F(Actions, SubstitutesByStepAndColumnCostsHistoryAndAnswersAtBothTries) {
    Start();
    Settle();
    // Step 1: a short object line and an empty line play the own scene or nothing; the
    // column's field, and an object line of a later step, give substitutes.
    Pick("PUMP", "Look at it");      // column LOOK: the object's line is too short
    Settle();
    Pick("PUMP", "Listen to it");    // column SOUND: NOISY
    Settle();
    Pick("VALVE", "Open it");        // column OPEN: the valve's line under step 2
    Settle();
    Pick("VALVE", "Tap it");         // an empty line: nothing, no cost
    Settle();
    EXPECT_EQ(main().Step().CostTotal, 60);
    EXPECT_STREQ(main().Step().Scene, "-");
    d().Answer(mrOk);                // the wrong verdict
    Pick("PUMP", "Switch it off");   // the answer 2: wrong at the first try, no scene
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "WinBox Wrong: Wrong: the pump is sound.\nTry again with Test course."}));
    EXPECT_EQ(Saved(0, 0), 90);
    EXPECT_EQ(Saved(2, 0), 65);      // the costs so far
    d().Answer(mrOk);                // the right verdict
    Pick("VALVE", "Replace it");     // the answer 1 at the second try, its substitute NEW plays
    Settle();
    EXPECT_EQ(Saved(0, 0), 69);
    EXPECT_EQ(Saved(1, 0), 4000);
    EXPECT_EQ(Saved(2, 0), 65);      // the second answer added no cost
    EXPECT_TRUE(main().BitBtn5->Enabled());

    // Step 2: the column and the object's name match whatever their letter case; an empty
    // field plays the own scene.
    d().Answer(mrOk); // question 2
    main().BitBtn5->Click();
    d().Pump();
    Settle();
    Pick("VALVE", "Open it");        // "open": the valve's field is "-"
    Settle();
    Pick("PUMP", "Look at it");      // "look" of "p1": DIM
    Settle();
    Pick("PUMP", "Listen to it");    // "sound": an empty field
    Settle();
    d().Answer(mrOk);                // the wrong verdict
    Pick("VALVE", "Replace it");     // column FIX is not a column of step 2: the answer alone
    EXPECT_EQ(Saved(0, 1), 90);
    EXPECT_EQ(Saved(2, 1), 60);
    run->Shutdown();

    EXPECT_EQ(Scenes(), (std::vector<std::string>{"STEP1", "LOOK", "NOISY", "JAMMED", "NEW", "STEP2", "OPEN",
                                                  "DIM", "LISTEN"}));
    EXPECT_EQ(ReadFileBytes(Table("HST001.001")),
              "#N1 P1 1:0\r\n"
              "Pump : Look at it : 10\r\nPump : Listen to it : 20\r\nValve : Open it : 30\r\nValve : Tap it : 0\r\n"
              "Pump : Switch it off : 5\r\n~2:0\r\nValve : Replace it : 0\r\n~1:0\r\n"
              "#N1 P2 2:0\r\n"
              "Valve : Open it : 30\r\nPump : Look at it : 10\r\nPump : Listen to it : 20\r\n"
              "Valve : Replace it : 0\r\n~1:0\r\n");
    // 10000, wrong with the least stake (-4 x 1000), right at the second try (+4 x 500), then
    // wrong in step 2 (-4 x 1000); the maximum grew by 4 x 1000 per step.
    const UserRecord anna = apptest::ReadUser(course->path(), 1, 1);
    EXPECT_EQ(anna.Score(), 4000);
    EXPECT_EQ(anna.MaxScore(), 18000);
    EXPECT_EQ(anna.RetryState(), 1);
}

TEST_F(Actions, AnswerActionAtTheFirstTryWithItsSubstituteScene) {
    Start();
    Settle();
    d().Answer(mrOk); // the right verdict
    Pick("VALVE", "Replace it");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"WinBox Right: Right: the valve is stuck."}));
    EXPECT_EQ(main().Step().Answer[0], 1);
    EXPECT_EQ(main().Step().Stake, 1);
    EXPECT_EQ(Saved(0, 0), 65);
    Settle();
    // The step is closed: an answer action now plays its part but scores nothing more.
    Pick("PUMP", "Switch it off");
    Settle();
    EXPECT_EQ(Saved(0, 0), 65);
    run->Shutdown();
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"STEP1", "NEW"}));
    const UserRecord anna = apptest::ReadUser(course->path(), 1, 1);
    EXPECT_EQ(anna.Score(), 14000);
    EXPECT_EQ(anna.MaxScore(), 14000);
}

TEST_F(Actions, ActionsPickedWhileASceneRunsArePendingAndTakenInListOrder) {
    Start();
    d().Advance(300); // the scene has made its objects and runs on
    // The step's scene still runs: the choice stays in the object's control.
    Pick("VALVE", "Open it");
    EXPECT_EQ(PendingTag("VALVE"), 1);
    Settle();
    EXPECT_EQ(PendingTag("VALVE"), 1); // the scene's end does not take it
    // The next pick takes both, the pump first (its slot comes first).
    Pick("PUMP", "Listen to it");
    EXPECT_EQ(PendingTag("VALVE"), -1);
    EXPECT_EQ(PendingTag("PUMP"), -1);
    Settle();
    run->Shutdown();
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"STEP1", "NOISY", "JAMMED"}));
    EXPECT_EQ(ReadFileBytes(Table("HST001.001")),
              "#N1 P1 1:0\r\nPump : Listen to it : 20\r\nValve : Open it : 30\r\n");
}

TEST_F(Actions, MissingActionFileLeavesTheActionPending) {
    Start();
    Settle();
    const std::string valve = ReadFileBytes(course->file("MSG/EN/VALVE.MSG"));
    course->course().Remove("MSG/EN/VALVE.MSG");
    d().Answer(mrOk);
    Pick("VALVE", "Open it");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"WinBox Progress: No action file MSG\\EN\\VALVE.MSG"}));
    EXPECT_EQ(d().Boxes().at(0).icon, 16);
    EXPECT_EQ(PendingTag("VALVE"), 1);
    course->course().Write("MSG/EN/VALVE.MSG", valve);
    Pick("PUMP", "Look at it");
    Settle();
    run->Shutdown();
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"STEP1", "LOOK", "JAMMED"}));
    EXPECT_EQ(ReadFileBytes(Table("HST001.001")),
              "#N1 P1 1:0\r\nPump : Look at it : 10\r\nValve : Open it : 30\r\n");
}

TEST_F(Actions, MissingConfigurationFileShowsTheSystemBoxThenTheOwnScene) {
    Start();
    Settle();
    course->course().Remove("DATA/CFG/LEVEL01.CFG");
    d().Answer(mrOk);
    Pick("PUMP", "Listen to it");
    ASSERT_EQ(d().Boxes().size(), 1u);
    EXPECT_EQ(d().Boxes()[0].kind, "SystemBox");
    EXPECT_EQ(d().Boxes()[0].text, "DATA\\CFG\\LEVEL01.CFG");
    EXPECT_EQ(d().Boxes()[0].caption, "The system cannot find the file specified.");
    Settle();
    run->Shutdown();
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"STEP1", "LISTEN"}));
}

// The automatic walk: every action of every object in list order, one a tick, the answers
// scored with the least stake, then the next step; the training ends with its box (C).
TEST_F(Actions, AutomaticModeWalksEveryActionOfEveryObject) {
    Start({}, "-x 1 -C");
    for (int i = 0; i < 4; ++i)
        d().Answer(mrOk); // verdicts: wrong, right at the second try, right; the end box
    d().Advance(60000);
    EXPECT_EQ(0u, d().PendingAnswers());
    EXPECT_TRUE(UsrList->Visible());
    std::vector<std::string> texts;
    for (const auto &b : d().Boxes())
        texts.push_back(b.caption + ": " + b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Wrong: Wrong: the pump is sound.\nTry again with Test course.",
                                               "Right: Right: the valve is stuck.", "Right: Right: the pump is worn.",
                                               "End: The training is over."}));
    run->Shutdown();
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"STEP1", "LOOK", "NOISY", "JAMMED", "NEW", "STEP2", "DIM",
                                                  "LISTEN", "OPEN"}));
    const UserRecord anna = apptest::ReadUser(course->path(), 1, 1);
    EXPECT_EQ(anna.Score(), 12000);
    EXPECT_EQ(anna.MaxScore(), 18000);
    EXPECT_EQ(anna.TrainingState(), -1);
    EXPECT_EQ(Saved(0, 0), 69);
    EXPECT_EQ(Saved(0, 1), 65);
    EXPECT_EQ(Saved(2, 0), 65);
    EXPECT_EQ(Saved(2, 1), 35);
    EXPECT_EQ(ReadFileBytes(Table("HST001.001")), ""); // no history lines in automatic mode
}

// Steps without a scene do not stall the walk: it goes on to the end of the level.
TEST_F(Actions, AutomaticModeGoesOnOverStepsWithoutAScene) {
    const std::string level = apptest::LevelSource({apptest::StepHeader(1, 1000, "-"), ""});
    for (const char *flags : {"-x 1 -C", "-x 1 -C -g"}) {
        SCOPED_TRACE(flags);
        Start({{"MSG/EN/LEVEL01.MSG.src", level}}, flags);
        d().Answer(mrOk); // the end box
        d().Advance(20000);
        EXPECT_EQ(0u, d().PendingAnswers());
        EXPECT_TRUE(UsrList->Visible());
        TearDown();
    }
}

// An action without a line in the action file plays nothing, and the walk goes on past it.
TEST_F(Actions, AutomaticModeGoesOnPastAnActionWithoutALine) {
    std::string pump = ReadFileBytes(apptest::CourseSource("actions") + "/MSG/EN/PUMP.MSG.src");
    pump.replace(pump.find("Switch it off\n"), 14, "Switch it off\nSmell it\n");
    Start({{"MSG/EN/PUMP.MSG.src", pump}}, "-x 1 -C");
    for (int i = 0; i < 4; ++i)
        d().Answer(mrOk); // three verdicts, the end box
    d().Advance(60000);
    EXPECT_EQ(0u, d().PendingAnswers());
    EXPECT_TRUE(UsrList->Visible());
}

// Words of an action line longer than the step's fields are cut to their width; the cost and
// the column after them still count.
TEST_F(Actions, LongWordsOfAnActionLineAreCutToTheirFields) {
    std::string pump = ReadFileBytes(apptest::CourseSource("actions") + "/MSG/EN/PUMP.MSG.src");
    pump.replace(pump.find("LDELOOK TPS10 MTXLOOK"), 21, "LDELOOKATTHEPUMPVERYCLOSELY TPS10 MTXLOOKINGCOLUMNOFTHELEVEL");
    Start({{"MSG/EN/PUMP.MSG.src", pump}});
    Settle();
    d().Answer(mrOk); // the engine's box for the scene it cannot find
    Pick("PUMP", "Look at it");
    EXPECT_STREQ(main().Step().Scene, "LOOKATTHEPUMPVERYCLO");
    EXPECT_STREQ(main().Step().Column, "LOOKINGCOLUMNOFTHELE");
    EXPECT_EQ(main().Step().CostTotal, 10);
    EXPECT_EQ(d().Boxes().size(), 1u);
}

// A missing action file stops the walk at its object: the box, and the action stays pending.
TEST_F(Actions, AutomaticModeStopsAtAMissingActionFile) {
    Start({}, "-x 1 -C");
    d().Advance(500); // the scene has made its objects
    course->course().Remove("MSG/EN/VALVE.MSG");
    d().Answer(mrOk); // the pump's wrong answer
    d().Answer(mrOk); // the valve's missing file
    d().Advance(60000);
    EXPECT_EQ(0u, d().PendingAnswers());
    ASSERT_EQ(d().Boxes().size(), 2u);
    EXPECT_EQ(d().Boxes()[1].text, "No action file MSG\\EN\\VALVE.MSG");
    EXPECT_EQ(PendingTag("VALVE"), 1);
    EXPECT_FALSE(UsrList->Visible());
}

} // namespace
