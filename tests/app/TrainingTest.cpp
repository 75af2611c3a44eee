// Whole trainings on the real program: the step flow, its boxes and buttons, and the record,
// score file and history file it leaves, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "foundation/MsgBox.h"
#include "platform/files/Drive.h"
#include "store/Table.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/app/support/TrainingCourse.h"
#include "tests/support/TempDir.h"

using apptest::Course;
using apptest::ProgramRun;
using testsupport::ReadFileBytes;

namespace {

// The progress files lie in the same folder as the tables, so this one helper serves USERS.dat,
// the score files and the history files. The trainee's number is part of the name: Admit(1, 2)
// works with SCO002.001 and HST002.001.
std::string Progress(const Course &course, const std::string &name) {
    return course.file(std::string(apptest::kTableFolder) + "/" + name);
}

// The program on a training course, past its start-up tick, with the tables open.
struct Training {
    // Starts the program and brings it to the state in which a trainee can be admitted. When Start
    // fails the constructor returns early with `started` still false, so a test has to assert
    // `started` before it uses anything else here.
    explicit Training(const Course &course, std::vector<std::string> arguments = {})
        : run(course.path(), std::move(arguments)) {
        started = run.Start();
        if (!started)
            return;
        run->Advance(3000);
        // A table that is missing is skipped and one that is already open is left as it is; only a
        // closed one is opened, under its name without extension.
        for (ioIsam *table : {gGroupTable, gUserTable}) {
            const std::string path = std::string("DATA\\DEMO\\EN\\") + (table == gGroupTable ? "GROUP" : "USERS");
            if (table && !table->IsOpen())
                table->Open(path.c_str(), 2);
        }
    }
    // The driver belongs to `run`, so it is fetched on each call and not stored.
    platform::testing::Driver &d() { return run.Driver(); }
    // The user list admits the trainee, with `oks` boxes to be answered OK (welcome, question).
    void Admit(int group, int user, int oks) {
        // The answers must be queued before the message is sent: the boxes come up while
        // SendMessage is still running, and it returns only when the handler is done.
        for (int i = 0; i < oks; ++i)
            d().Answer(mrOk);
        Admit(group, user);
    }
    // Admits without queuing answers, for tests that queue their own or expect no box at all.
    void Admit(int group, int user) {
        // The list hands over its choice in Tag, with the group in the high byte and the user in
        // the low one: group 1, user 2 gives 1 * 256 + 2 = 258, which is 0x102.
        UsrList->Tag = group * 256 + user;
        SendMessage(run.Main().Handle(), WM_START_TRAINING);
    }
    // The box texts shown since the last call.
    std::vector<std::string> NewBoxes() {
        // Reads on from `seen` and moves it to the end, so each box is handed out once, as
        // "caption: text". Tests call it with the result ignored to drop the boxes that came
        // before the part they check.
        std::vector<std::string> out;
        for (; seen < d().Boxes().size(); ++seen)
            out.push_back(d().Boxes()[seen].caption + ": " + d().Boxes()[seen].text);
        return out;
    }
    bool Enabled(const char *button) { return d().State(std::string("SorWin.") + button).enabled; }
    // The status bar shows the group at 0, the trainee at 1, the level at 2 and the score at 3.
    std::string Panel(int i) { return run.Main().StatusBar->Panels(i).Text; }
    // Gives the current step up; `next` answers the box that follows (question or end).
    void Exit() {
        // Both answers are queued before the press, in the order the boxes appear: yes to "Give up
        // this step?", then OK to the next question or to the end of the training.
        d().Answer(mrYes);
        d().Answer(mrOk);
        Press("BitBtn7");
    }
    void Stop() {
        // Stop asks a single question and no box follows it, so one answer is enough.
        d().Answer(mrYes);
        Press("BitBtn6");
    }
    // A side-panel button pressed, as long as the trainee can reach it.
    void Press(const char *button) {
        const std::string path = std::string("SorWin.") + button;
        // The state is checked first so that a test cannot click something hidden or disabled. The
        // exception ends the test as failed and names the button.
        const auto state = d().State(path);
        if (!state.showing || !state.enabled)
            throw std::runtime_error(path + " cannot be pressed");
        d().Find(path)->Click();
        // Messages posted by the click are handled here, so callers see the finished result.
        d().Pump();
    }

    ProgramRun run;
    bool started = false;
    // Number of boxes already handed out by NewBoxes. It starts at 0, so the first call also
    // returns boxes shown during start-up.
    size_t seen = 0;
};

// The fields of a record as the tests compare them.
std::string Fields(const UserRecord &r) {
    char text[256];
    // All fields go into one string, so a single comparison covers the record and a failure prints
    // every field side by side. Score and maximum are written as a pair, for example "score
    // 9000/14000".
    std::snprintf(text, sizeof text,
                  "level %d start %d step %d retry %d total %d first %d eval %d state %d score %d/%d highest %d",
                  r.LevelNo(), r.StartLevel(), r.StepNo(), r.RetryState(), r.TotalSteps(), r.FirstStep(),
                  r.EvalCounter(), r.TrainingState(), r.Score(), r.MaxScore(), r.HighestLevel());
    return text;
}

} // namespace

// Follows one trainee from the welcome box to the end of the level and checks everything that is
// left behind: panels, boxes, record, score file and history.
TEST(Training, NewTraineeGivesUpEveryStepToTheEndOfTheLevel) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    // Taken before the program runs, to prove later that bytes outside the training's own fields
    // survive the rewriting of the record.
    const UserRecord before = apptest::ReadUser(course.path(), 1, 1);
    {
        // The program lives only in this inner block, so it has been shut down and destroyed
        // before its files are read.
        Training t(course);
        ASSERT_TRUE(t.started);
        t.NewBoxes();
        t.d().Answer(mrOk); // welcome
        t.d().Answer(mrOk); // question 1
        t.Admit(1, 1);
        EXPECT_EQ(t.NewBoxes(), (std::vector<std::string>{"Welcome: Welcome to the training.",
                                                          "Question: Question 1"}));
        // The history line is on disk as soon as the question has been shown, not only when the
        // step ends.
        EXPECT_EQ(ReadFileBytes(Progress(course, "HST001.001")), "#N1 P1 1:0\r\n");
        EXPECT_EQ(t.Panel(0), "Group Morning group");
        EXPECT_EQ(t.Panel(1), "ANNA");
        EXPECT_EQ(t.Panel(2), "Level 01");
        // A full score is shown as 99.9%, not 100%: here 10000 of 10000 points.
        EXPECT_EQ(t.Panel(3), "Score 10000 (99.9%)");
        EXPECT_TRUE(t.d().State("SorWin.Panel11").visible);
        for (const char *b : {"BitBtn3", "BitBtn4", "BitBtn7", "BitBtn6"})
            EXPECT_TRUE(t.Enabled(b)) << b;
        // Next stays disabled while the step is still open.
        EXPECT_FALSE(t.Enabled("BitBtn5"));

        for (int step = 1; step <= 3; ++step) {
            // Two seconds pass in each step before it is given up; they come back as the 2, 2, 2
            // in the seconds of the score file.
            t.d().Advance(2000);
            t.Exit();
            const std::string next = step < 3 ? "Question: Question " + std::to_string(step + 1)
                                              : "End: The training is over.";
            EXPECT_EQ(t.NewBoxes(), (std::vector<std::string>{"E&xit: Give up this step?", next})) << step;
        }
        EXPECT_FALSE(t.d().State("SorWin.Panel11").visible);
        EXPECT_TRUE(UsrList->Visible());
        t.run.Shutdown();
    }
    const UserRecord after = apptest::ReadUser(course.path(), 1, 1);
    // Giving up steps leaves the score at 10000/10000. State -1 marks the finished training; the
    // level played stays 1 while the start level and the highest level move on to 2.
    EXPECT_EQ(Fields(after),
              "level 1 start 2 step 3 retry 0 total 3 first 0 eval -1 state -1 score 10000/10000 highest 2");
    // Bytes the training does not set keep what they held.
    for (size_t at : {80, 81, 82, 83, 88, 89, 114, 115})
        EXPECT_EQ(after.bytes[at], before.bytes[at]) << at;
    for (size_t at = 90; at < 112; ++at)
        EXPECT_EQ(after.bytes[at], before.bytes[at]) << at;
    for (size_t at = 120; at < 148; ++at)
        EXPECT_EQ(after.bytes[at], before.bytes[at]) << at;
    // The loops above only compare with the old record; these lines pin actual values, so a record
    // that was blank both before and after would not pass.
    EXPECT_EQ(after.bytes[120], 1);
    EXPECT_EQ(after.Int32(UserRecord::kReserved44), 2);
    EXPECT_EQ(after.DiagMode(), 1);

    const std::string score = ReadFileBytes(Progress(course, "SCO001.001"));
    // Four 32-bit values lead the file and six more follow for each step, so three steps take 16 +
    // 24 * 3 = 88 bytes, or 22 values.
    ASSERT_EQ(score.size(), 16u + 24 * 3);
    EXPECT_EQ(apptest::ScoreValues(score), (std::vector<int32_t>{3, 0, -1, 0,        // levels
                                                                 42, 42, 42,         // given up
                                                                 4000, 4000, 4000,   // points
                                                                 0, 0, 0,            // cost
                                                                 2, 2, 2,            // seconds
                                                                 1, 1, 1,            // visits
                                                                 0, 0, 0}));         // status
    // Each step leaves a pair of lines, one when it starts and "~-1:-1" when it is given up.
    EXPECT_EQ(ReadFileBytes(Progress(course, "HST001.001")),
              "#N1 P1 1:0\r\n~-1:-1\r\n#N1 P2 2:0\r\n~-1:-1\r\n#N1 P3 3:0\r\n~-1:-1\r\n");
}

TEST(Training, FinishedTraineeStartsAgainWithANewHistory) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    // An old history is put in place first, so the check below shows that it is replaced and not
    // added to.
    course.Write(std::string(apptest::kTableFolder) + "/HST003.001", "#N1 P3 3:0\r\n~1:0\r\n");
    Training t(course);
    ASSERT_TRUE(t.started);
    t.NewBoxes();
    t.Admit(1, 3, 2);
    EXPECT_EQ(t.NewBoxes(), (std::vector<std::string>{"Welcome: Welcome to the training.", "Question: Question 1"}));
    EXPECT_EQ(ReadFileBytes(Progress(course, "HST003.001")), "#N1 P1 1:0\r\n");
    EXPECT_EQ(t.Panel(3), "Score 10000 (99.9%)");
}

// Resuming must skip the welcome, keep the earlier steps' results and add to the history instead
// of starting it anew.
TEST(Training, TraineeInProgressResumesWithHisScoreFile) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    // Steps 1 and 2 answered right at the first try.
    course.Write(std::string(apptest::kTableFolder) + "/SCO002.001",
                 apptest::ScoreImage({3, 0, 0, 0, 65, 66, -1, 4000, 4000, 0, 5, 0, 0, 30, 40, 0, 1, 1, 0, 2, 2, 0}));
    course.Write(std::string(apptest::kTableFolder) + "/HST002.001", "#N1 P1 1:0\r\n~1:0\r\n");
    {
        Training t(course);
        ASSERT_TRUE(t.started);
        t.NewBoxes();
        // One answer is enough because a trainee in progress gets no welcome box, only the
        // question.
        t.Admit(1, 2, 1);
        EXPECT_EQ(t.NewBoxes(), (std::vector<std::string>{"Question: Question 3"}));
        EXPECT_EQ(ReadFileBytes(Progress(course, "HST002.001")), "#N1 P1 1:0\r\n~1:0\r\n#N1 P3 3:0\r\n");
        // The percentage is cut, not rounded: 9000 of 14000 is 64.28...%, shown as 64.2%.
        EXPECT_EQ(t.Panel(3), "Score 9000 (64.2%)");
        t.d().Advance(1000);
        t.Exit();
        EXPECT_EQ(t.NewBoxes(), (std::vector<std::string>{"E&xit: Give up this step?", "End: The training is over."}));
        t.run.Shutdown();
    }
    // Only the third step's values change, along with the third leading value, which goes from 0
    // to -1 as the level ends. The third step gets 42, 4000 points, one second and one visit.
    EXPECT_EQ(apptest::ScoreValues(ReadFileBytes(Progress(course, "SCO002.001"))),
              (std::vector<int32_t>{3, 0, -1, 0, 65, 66, 42, 4000, 4000, 4000, 5, 0, 0, 30, 40, 1, 1, 1, 1, 2, 2, 0}));
    EXPECT_EQ(Fields(apptest::ReadUser(course.path(), 1, 2)),
              "level 1 start 2 step 3 retry 0 total 3 first 0 eval -1 state -1 score 9000/14000 highest 2");
}

// The trainee's record says he is in progress, but no score file was written for him. The two
// queued answers are for the error box and for the question.
TEST(Training, MissingScoreFileIsReportedAndTheTrainingGoesOn) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees, 3, "Flag=-r trace.log\n"));
    Training t(course);
    ASSERT_TRUE(t.started);
    t.NewBoxes();
    t.Admit(1, 2, 2);
    const auto boxes = t.NewBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // rfind with position 0 matches only at the start of the text, so this tests the beginning of
    // the box; the path that follows is only searched for the file name.
    EXPECT_EQ(boxes[0].rfind("Progress: Cannot rd ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("SCO002.001"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1], "Question: Question 3");
    EXPECT_TRUE(t.Enabled("BitBtn4"));
    // The trace holds the failed read as one line of its own.
    const std::string trace = ReadFileBytes(course.file("trace.log"));
    // The line break in front is part of the search, so the entry must begin a line and not
    // continue the one before it.
    EXPECT_NE(trace.find("\n>restoreScore> 3 1024\r\n"), std::string::npos) << trace;
}

// Stopping an open step steps the record back by one: step 2 is playing, but step 1 is saved, so
// the next start asks question 2 again.
TEST(Training, StopDuringAStepPlaysItAgainAtTheNextStart) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    {
        Training t(course);
        ASSERT_TRUE(t.started);
        t.Admit(1, 1, 2);
        t.d().Advance(1000);
        t.Exit(); // step 1 given up, step 2 plays
        t.d().Advance(3000);
        // Drops the boxes so far, so that only the box raised by Stop is compared.
        t.NewBoxes();
        t.Stop();
        EXPECT_EQ(t.NewBoxes(), (std::vector<std::string>{"Quit: Stop the training?"}));
        // Stop clears the choice in the list with -1, so no trainee stays selected.
        EXPECT_EQ(UsrList->Tag, -1);
        EXPECT_TRUE(UsrList->Visible());
        EXPECT_FALSE(t.d().State("SorWin.Panel11").visible);
        t.run.Shutdown();
    }
    EXPECT_EQ(Fields(apptest::ReadUser(course.path(), 1, 1)),
              "level 1 start 1 step 1 retry 0 total 3 first 0 eval -1 state 1 score 10000/10000 highest 1");
    // Step 2 keeps -1 as unanswered, yet its 3 seconds and its one visit are saved along with the
    // finished step 1.
    const auto values = apptest::ScoreValues(ReadFileBytes(Progress(course, "SCO001.001")));
    EXPECT_EQ(values, (std::vector<int32_t>{3, 0, 0, 0, 42, -1, -1, 4000, 0, 0, 0, 0, 0, 1, 3, 0, 1, 1, 0, 0, 0, 0}));

    Training again(course);
    ASSERT_TRUE(again.started);
    again.NewBoxes();
    again.Admit(1, 1, 1);
    EXPECT_EQ(again.NewBoxes(), (std::vector<std::string>{"Question: Question 2"}));
    // The stopped step has a start line without a closing "~" line, and playing it again adds a
    // second start line.
    EXPECT_EQ(ReadFileBytes(Progress(course, "HST001.001")),
              "#N1 P1 1:0\r\n~-1:-1\r\n#N1 P2 2:0\r\n#N1 P2 2:0\r\n");
}

// Closing the window asks a question too and saves like Stop. Step 1 was still open, so the record
// goes back to step 0, while its 4 seconds and its visit are kept.
TEST(Training, ClosingTheWindowDuringAStepSavesItToPlayAgain) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    {
        Training t(course);
        ASSERT_TRUE(t.started);
        t.Admit(1, 1, 2);
        t.d().Advance(4000);
        t.d().Answer(mrYes);
        t.run.CloseMainWindow();
        EXPECT_TRUE(t.run.Ended());
        t.run.Shutdown();
    }
    EXPECT_EQ(Fields(apptest::ReadUser(course.path(), 1, 1)),
              "level 1 start 1 step 0 retry 0 total 3 first 0 eval -1 state 1 score 10000/10000 highest 1");
    EXPECT_EQ(apptest::ScoreValues(ReadFileBytes(Progress(course, "SCO001.001"))),
              (std::vector<int32_t>{3, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 0}));
}

// A trainee given on the command line is already selected after start-up and plays as usual, but
// the record, the score file and the history must keep their exact bytes.
TEST(Training, PresetTraineeWritesNothing) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    const std::string score =
        apptest::ScoreImage({3, 0, 0, 0, 65, 66, -1, 4000, 4000, 0, 5, 0, 0, 30, 40, 0, 1, 1, 0, 2, 2, 0});
    course.Write(std::string(apptest::kTableFolder) + "/SCO002.001", score);
    course.Write(std::string(apptest::kTableFolder) + "/HST002.001", "#N1 P1 1:0\r\n");
    const std::string users = ReadFileBytes(Progress(course, "USERS.dat"));
    // An empty read here would let the comparison at the end pass without proving anything.
    ASSERT_FALSE(users.empty());
    {
        Training t(course, {"-s", "1:2:1:0"});
        ASSERT_TRUE(t.started);
        EXPECT_EQ(UsrList->Tag, 0x102);
        t.d().Answer(mrOk);
        SendMessage(t.run.Main().Handle(), WM_START_TRAINING);
        t.Exit();
        EXPECT_EQ(t.NewBoxes().back(), "End: The training is over.");
        t.run.Shutdown();
    }
    EXPECT_EQ(ReadFileBytes(Progress(course, "USERS.dat")), users);
    EXPECT_EQ(ReadFileBytes(Progress(course, "SCO002.001")), score);
    EXPECT_EQ(ReadFileBytes(Progress(course, "HST002.001")), "#N1 P1 1:0\r\n");
}

// Each case puts one faulty header into a level of a single step. The welcome box still comes,
// then the error takes the place of the question and the training panel stays hidden.
TEST(Training, BadStepHeadersAreReportedAndTheStepDoesNotStart) {
    struct Case {
        std::string header, box;
    } cases[] = {
        {"K[1100:401] BR1:0 PT100 LDEnone- NIV1 P0:[-]", "The data is invalid.: "},
        {"K[1100:400] BR1:0 PT100 LDEnone-", "LEVEL01.MSG: Bad header: 6 fields in message 3: K[1100:400] BR1:0 PT100 LDEnone-"},
        {"K[1100:400] BR1:0 PT100 LDEa_scene_name_of_30_characters NIV1 P0:[-]",
         "LEVEL01.MSG: Bad header: 6 fields in message 3: K[1100:400] BR1:0 PT100 LDEa_scene_name_of_30_characters NIV1 P0:[-]"},
        {"   ", "LEVEL01.MSG: Bad header: 0 fields in message 3:    "},
    };
    // A new course and a new program for each case, so no record or progress file carries over
    // from the one before.
    for (const Case &c : cases) {
        Course course(apptest::TrainingOverlay(apptest::kTrainees, 1, "",
                                               apptest::LevelSource({c.header})));
        Training t(course);
        ASSERT_TRUE(t.started);
        t.NewBoxes();
        t.Admit(1, 1, 2);
        const auto boxes = t.NewBoxes();
        ASSERT_EQ(boxes.size(), 2u) << c.header << "\n" << testing::PrintToString(boxes);
        EXPECT_NE(boxes[1].find(c.box), std::string::npos) << boxes[1];
        // Only the version case shows a general text first; its detail names 1100:400 and not the
        // 1100:401 that the header carries.
        if (c.box.rfind("The data", 0) == 0) {
            EXPECT_NE(boxes[1].find("LEVEL01.MSG: bad version 1100:400"), std::string::npos) << boxes[1];
        }
        EXPECT_FALSE(t.d().State("SorWin.Panel11").visible) << c.header;
        EXPECT_TRUE(t.run.Main().Visible());
    }
}

// An entirely empty header is valid, unlike the header of blanks above, which is reported with 0
// fields. In the history line the first and last numbers become 0 while P1 still names the step.
TEST(Training, EmptyStepHeaderPlaysTheStepWithoutScene) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees, 1, "", apptest::LevelSource({""})));
    Training t(course);
    ASSERT_TRUE(t.started);
    t.Admit(1, 1, 2);
    EXPECT_TRUE(t.d().State("SorWin.Panel11").visible) << testing::PrintToString(t.NewBoxes());
    EXPECT_TRUE(t.Enabled("BitBtn4"));
    EXPECT_EQ(ReadFileBytes(Progress(course, "HST001.001")), "#N0 P1 0:0\r\n");
}

// A stop during a second try must not turn it back into a first try: the record keeps step 2 and
// retry 1 instead of stepping back to step 1.
TEST(Training, SecondTryStoppedGoesOnAsASecondTry) {
    Course course(apptest::TrainingOverlay(
        std::string(apptest::kTrainees) + "user 1 4 DORA StepNo=2 RetryState=1 TrainingState=1 TotalSteps=3\n"));
    // Step 2 answered wrongly once with 1000 points.
    const std::string score =
        apptest::ScoreImage({3, 0, 0, 0, 65, 90, -1, 4000, 4000, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0});
    course.Write(std::string(apptest::kTableFolder) + "/SCO004.001", score);
    {
        Training t(course);
        ASSERT_TRUE(t.started);
        t.NewBoxes();
        // No answers are queued, because admission to a second try must raise no box.
        t.Admit(1, 4);
        EXPECT_TRUE(t.NewBoxes().empty()); // no question: the same step again
        for (const char *b : {"BitBtn3", "BitBtn4", "BitBtn7"})
            EXPECT_TRUE(t.Enabled(b)) << b;
        t.d().Advance(2000);
        t.Stop();
        t.run.Shutdown();
    }
    EXPECT_EQ(Fields(apptest::ReadUser(course.path(), 1, 4)),
              "level 1 start 1 step 2 retry 1 total 3 first 0 eval -1 state 1 score 0/0 highest 1");
    Training t(course);
    ASSERT_TRUE(t.started);
    t.Admit(1, 4);
    EXPECT_TRUE(t.Enabled("BitBtn4"));
    // Answered right now, with stake 1, it wins the halved points of its first answer: 4 x 500.
    for (int tag : {1, 1})
        t.d().Answer([tag](TCustomForm &form) {
            // The lambda runs later, when the form opens, so it holds its own copy of `tag`. The
            // first form takes the choice and the second the stake.
            form.Tag = tag;
            form.ModalResult = mrOk;
        });
    t.d().Answer(mrOk); // the verdict, if any
    t.Press("BitBtn4");
    EXPECT_TRUE(t.Enabled("BitBtn5"));
    t.run.Shutdown();
    const UserRecord r = apptest::ReadUser(course.path(), 1, 4);
    // The record started at 0 points, so the total is just this step's: 1000 halved is 500, times
    // 4 is 2000.
    EXPECT_EQ(r.Score(), 2000) << Fields(r);
    EXPECT_EQ(r.RetryState(), 0);
    // Index 5 is step 2, after the four leading values and step 1. Its 90 for the wrong first
    // answer has become 69.
    EXPECT_EQ(apptest::ScoreValues(ReadFileBytes(Progress(course, "SCO004.001")))[5], 69);
}

// A step already answered in the score file can be looked at again but not answered or given up
// again, so only Next and Prev remain.
TEST(Training, ClosedStepPlayedAgainCanBeLeftWithNextAndPrev) {
    // The record says step 1 while step 2 is already answered: step 2 plays again.
    Course course(apptest::TrainingOverlay(
        std::string(apptest::kTrainees) + "user 1 5 EMIL StepNo=1 TrainingState=1 TotalSteps=3 Score=12000 MaxScore=18000\n",
        3, "Flag=-b\n"));
    course.Write(std::string(apptest::kTableFolder) + "/SCO005.001",
                 apptest::ScoreImage({3, 0, 0, 0, 65, 66, -1, 4000, 4000, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0}));
    Training t(course);
    ASSERT_TRUE(t.started);
    t.Admit(1, 5, 1);
    for (const char *b : {"BitBtn3", "BitBtn4", "BitBtn7"})
        EXPECT_FALSE(t.Enabled(b)) << b;
    EXPECT_TRUE(t.Enabled("BitBtn5"));
    EXPECT_TRUE(t.Enabled("BitBtn9"));
    // Stop during its replay does not step back over it.
    t.d().Answer(mrOk);
    t.Press("BitBtn9"); // Prev: the same step again
    EXPECT_TRUE(t.Enabled("BitBtn5"));
    t.NewBoxes();
    t.d().Answer(mrOk);
    t.Press("BitBtn5"); // Next
    // Step 3 is still unanswered in the score file, so Next leads to it with its question and its
    // buttons enabled.
    EXPECT_EQ(t.NewBoxes(), (std::vector<std::string>{"Question: Question 3"}));
    EXPECT_TRUE(t.Enabled("BitBtn4"));
}

// Start levels and random ranges that reach outside levels 1 and 2 must still give a training that
// ends normally on one of the two.
TEST(Training, LevelsOutsideTheTwoOfTheRecordsAreNeverReached) {
    for (const char *ini : {"Start=0\r\n", "Start=5\r\n", "Start=2\r\n", "Random=0-7\r\n", "Random=2-2;1-3\r\n"}) {
        Course course(apptest::TrainingOverlay(apptest::kTrainees, 2, ini));
        {
            Training t(course);
            ASSERT_TRUE(t.started) << ini;
            t.Admit(1, 1, 2);
            // The level has two steps, so two rounds should end it. The visibility check stops the
            // loop then, and the limit of 3 keeps a training that never ends from hanging the
            // test.
            for (int step = 0; step < 3 && t.d().State("SorWin.Panel11").visible; ++step)
                t.Exit();
            const auto boxes = t.NewBoxes();
            EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "End: The training is over."), 1) << ini;
            EXPECT_TRUE(UsrList->Visible()) << ini;
            t.run.Shutdown();
        }
        const UserRecord r = apptest::ReadUser(course.path(), 1, 1);
        // Either level is accepted, since a random range may pick one or the other.
        EXPECT_TRUE(r.LevelNo() == 1 || r.LevelNo() == 2) << ini << Fields(r);
        EXPECT_EQ(r.TrainingState(), -1) << ini;
    }
}

// With no catalogue there is no step to play, so the training goes straight to its end. Neither
// the record nor a score file may be written, or the trainee would lose his place.
TEST(Training, MissingFirstLevelEndsTheTrainingAndSavesNothing) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    course.Remove("MSG/EN/LEVEL01.MSG");
    const std::string users = ReadFileBytes(Progress(course, "USERS.dat"));
    {
        Training t(course);
        ASSERT_TRUE(t.started);
        t.NewBoxes();
        t.Admit(1, 2, 2); // resuming: the missing catalogue is reported
        const auto boxes = t.NewBoxes();
        ASSERT_EQ(boxes.size(), 3u) << testing::PrintToString(boxes);
        EXPECT_NE(boxes[1].find("LEVEL01.MSG"), std::string::npos) << boxes[1];
        EXPECT_EQ(boxes[2], "End: The training is over.");
        EXPECT_TRUE(UsrList->Visible());
        t.run.Shutdown();
    }
    EXPECT_EQ(ReadFileBytes(Progress(course, "USERS.dat")), users);
    EXPECT_FALSE(std::filesystem::exists(Progress(course, "SCO002.001")));
}

// An answered step is saved at once, so Stop afterwards has nothing to add and does not step back
// over it.
TEST(Training, StopAfterAnAnsweredStepSavesNothingMore) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    std::string score;
    {
        Training t(course);
        ASSERT_TRUE(t.started);
        t.Admit(1, 1, 2);
        // OK: the first choice of the list, then stake 1; right at the first try.
        for (int tag : {0, 1})
            t.d().Answer([tag](TCustomForm &form) {
                // Choice 0 goes to the first form and stake 1 to the second.
                form.Tag = tag;
                form.ModalResult = mrOk;
            });
        t.Press("BitBtn4");
        EXPECT_TRUE(t.Enabled("BitBtn5")) << testing::PrintToString(t.NewBoxes()) << testing::PrintToString(t.d().Modals()) << testing::PrintToString(t.d().Problems());
        // Read while the program is still running, to show that the file was written by the answer
        // and not by the stop.
        score = ReadFileBytes(Progress(course, "SCO001.001"));
        ASSERT_EQ(score.size(), 88u);
        EXPECT_EQ(apptest::ScoreValues(score)[4], 65);
        // Time spent after the answer must not count: the file is compared byte for byte below, so
        // five more seconds in it would fail the test.
        t.d().Advance(5000);
        t.Stop();
        EXPECT_EQ(UsrList->Tag, -1);
        t.run.Shutdown();
    }
    EXPECT_EQ(ReadFileBytes(Progress(course, "SCO001.001")), score);
    // The right answer adds 4000 to both numbers, from 10000/10000 to 14000/14000.
    EXPECT_EQ(Fields(apptest::ReadUser(course.path(), 1, 1)),
              "level 1 start 1 step 1 retry 0 total 3 first 0 eval -1 state 1 score 14000/14000 highest 1");
    Training again(course);
    ASSERT_TRUE(again.started);
    again.NewBoxes();
    again.Admit(1, 1, 1);
    EXPECT_EQ(again.NewBoxes(), (std::vector<std::string>{"Question: Question 2"}));
}

TEST(Training, FromACdRomNothingIsReadOrWritten) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    const std::string users = ReadFileBytes(Progress(course, "USERS.dat"));
    {
        ProgramRun run(course.path());
        // The course counts as a CD-ROM before Start, so start-up runs under the same rule as the
        // training.
        platform::SetCdromFolders({course.path()});
        ASSERT_TRUE(run.Start());
        auto &d = run.Driver();
        d.Advance(3000);
        const size_t before = d.Boxes().size();
        d.Answer(mrOk);
        UsrList->Tag = 0x102; // BERT resumes: no score file is looked for
        SendMessage(run.Main().Handle(), WM_START_TRAINING);
        // Exactly one new box, the question. Elsewhere the same trainee without a score file first
        // gets a box about the failed read.
        ASSERT_EQ(d.Boxes().size(), before + 1);
        EXPECT_EQ(d.Boxes().back().text, "Question 3");
        d.Answer(mrYes);
        d.Answer(mrOk);
        d.Find("SorWin.BitBtn7")->Click();
        EXPECT_EQ(d.Boxes().back().text, "The training is over.");
        run.Shutdown();
        // The setting is kept outside `run`, so it is cleared here for the tests that follow in
        // the same process.
        platform::SetCdromFolders({});
    }
    EXPECT_EQ(ReadFileBytes(Progress(course, "USERS.dat")), users);
    EXPECT_FALSE(std::filesystem::exists(Progress(course, "SCO002.001")));
}

// In automatic mode the training must run without a single answer. No answers are queued, and the
// empty box list shows that neither welcome, question nor end was displayed.
TEST(Training, AutomaticModePlaysTheLevelAndStartsTheTraineeAgain) {
    // Scenes of a script that ends at once, without objects.
    auto files = apptest::TrainingOverlay(
        apptest::kTrainees, 3, "Flag=-x 1 -w\r\n",
        apptest::LevelSource({apptest::StepHeader(1, 1000, "QUIET"), apptest::StepHeader(2, 1000, "QUIET"),
                              apptest::StepHeader(3, 1000, "QUIET")}));
    // Added to the file map before the Course is built from it, so the scene named in the three
    // headers is there when the program starts.
    files["DATA/LDE/QUIET.LDE.src"] = "        Exit\n";
    Course course(files);
    Training t(course);
    ASSERT_TRUE(t.started);
    t.NewBoxes();
    t.Admit(1, 1);
    // A step a tick, then the level's end and at once the next training of the same trainee.
    for (int second = 0; second < 8; ++second)
        t.d().Advance(1000);
    EXPECT_TRUE(t.NewBoxes().empty());
    // The selection is still there, not -1 as after Stop, because the same trainee is already
    // playing again.
    EXPECT_EQ(UsrList->Tag, 0x101);
    EXPECT_TRUE(t.d().State("SorWin.Panel11").visible);
    EXPECT_EQ(ReadFileBytes(Progress(course, "HST001.001")), ""); // no lines in automatic mode
    t.run.Shutdown();
    const UserRecord r = apptest::ReadUser(course.path(), 1, 1);
    EXPECT_EQ(r.TrainingState(), -1) << Fields(r); // the first training was saved as finished
}
