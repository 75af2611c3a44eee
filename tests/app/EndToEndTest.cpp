// Whole trainings played through the real program as a process of its own on the headless
// backend, driven through its test driver over a pipe: a trainee's manual training (admission,
// actions, OK, lists, wager, verdicts, Next, Exit, Stop, Quit) and the automatic mode, on the
// demo course and on the action course; the record, score file, history file and the trace
// log's scenes at the end are those worked out from the course.
#include <gtest/gtest.h>

#include "app/Records.h"
#include "tests/app/support/ActionCourse.h"
#include "tests/app/support/Remote.h"
#include "tests/app/support/TrainingCourse.h"
#include "tests/support/TempDir.h"

using apptest::RemoteProgram;
using testsupport::ReadFileBytes;

namespace {

// The program on a course, with what a trainee does in it.
struct Trainee {
    explicit Trainee(const std::string &course) : folder(course), program(course) {
        EXPECT_EQ(program.Do("start"), std::vector<std::string>{"1"});
        program.Do("advance 3000");
    }
    std::vector<std::string> Do(const std::string &command) { return program.Do(command); }
    void Ok(int boxes = 1) {
        for (int i = 0; i < boxes; ++i)
            Do("answer 1");
    }
    // The user list's first trainee, confirmed with Yes; `boxes` boxes that follow get OK.
    void Admit(int boxes) {
        Do("answer 6");
        Ok(boxes);
        Do("clickxy UsrList.ListView 100 30");
    }
    // An item of the menu of the scene object at (x, y) of the main window, with the mouse.
    void Pick(int x, int y, const std::string &item) {
        Do("answermenu " + item);
        Do("clickat SorWin " + std::to_string(x) + " " + std::to_string(y) + " right");
        Do("advance 1000");
    }
    // OK: the rows of the lists (from 0), the stake, the verdict's OK.
    void Answer(const std::vector<int> &rows, int stake) {
        for (int row : rows)
            Do("answerrun clickxy Diag.ListBox1 40 " + std::to_string(2 + 16 * row + 8));
        Do("answerrun click Gambit.Button" + std::to_string(stake));
        Ok();
        Do("key SorWin.BitBtn4 32");
    }
    // The texts of the boxes shown, from the n-th on.
    std::vector<std::string> Boxes(size_t from = 0) {
        std::vector<std::string> out;
        const std::vector<std::string> all = Do("boxes");
        for (size_t i = from; i < all.size(); ++i) {
            // KIND|ICON|CAPTION|TEXT|RESULT: the text between the third and the last bar.
            const std::string &b = all[i];
            size_t start = b.find('|', b.find('|', b.find('|') + 1) + 1) + 1;
            out.push_back(b.substr(start, b.rfind('|') - start));
        }
        return out;
    }
    // The end: the Quit menu confirmed, the program gone with status 0 and no problems.
    void Quit() {
        Do("answer 6");
        Do("menu SorWin Quit");
        Do("pump");
        EXPECT_EQ(Do("ended"), std::vector<std::string>{"1"});
        EXPECT_EQ(Do("problems"), std::vector<std::string>{});
        EXPECT_EQ(Do("pending"), std::vector<std::string>{"0"});
        EXPECT_EQ(program.Quit(), 0);
    }
    std::string Table(const std::string &name) const {
        return folder + "/" + apptest::kTableFolder + "/" + name;
    }
    std::vector<int32_t> Score(const std::string &name = "SCO001.001") const {
        return apptest::ScoreValues(ReadFileBytes(Table(name)));
    }
    std::vector<std::string> Scenes() const { return apptest::ScenesOpened(ReadFileBytes(folder + "/TRACE.LOG")); }

    std::string folder;
    RemoteProgram program;
};

std::string Fields(const UserRecord &r) {
    char text[200];
    std::snprintf(text, sizeof text, "level %d start %d step %d retry %d total %d state %d score %d/%d highest %d",
                  r.LevelNo(), r.StartLevel(), r.StepNo(), r.RetryState(), r.TotalSteps(), r.TrainingState(),
                  r.Score(), r.MaxScore(), r.HighestLevel());
    return text;
}

// Where the demo's parts and the action course's parts are on the main window's surface.
constexpr int kCompressor[] = {120, 380}, kFan[] = {540, 100};
constexpr int kPump[] = {110, 152}, kValve[] = {310, 152};

} // namespace

TEST(EndToEnd, ManualTrainingOnTheActionCourse) {
    apptest::ActionCourse course("Flag=-r TRACE.LOG\n");
    {
        Trainee t(course.path());
        t.Admit(2); // welcome, question 1
        t.Do("advance 1000");
        t.Pick(kPump[0], kPump[1], "Look at it");
        t.Pick(kPump[0], kPump[1], "Listen to it");
        t.Answer({1}, 4); // worn pump, the surest stake: wrong
        t.Answer({0}, 2); // stuck valve at the second try: right
        t.Ok();           // question 2
        t.Do("key SorWin.BitBtn5 32");
        t.Do("advance 1000");
        t.Pick(kValve[0], kValve[1], "Open it");
        t.Do("answer 6");
        t.Do("key SorWin.BitBtn6 32"); // Stop
        EXPECT_EQ(RemoteProgram::Value(t.Do("state UsrList"), "showing"), "1");
        EXPECT_EQ(t.Boxes(1), (std::vector<std::string>{
                                  "Welcome to the training.", "Question 1", "Wrong: the pump is sound.\nTry again with Test course.",
                                  "Right: the valve is stuck.", "Question 2", "Stop the training?"}));
        t.Quit();
        EXPECT_EQ(t.Scenes(), (std::vector<std::string>{"STEP1", "LOOK", "NOISY", "STEP2", "OPEN"}));
        // 10000 - 1 x 1000 (stake 4, wrong), + 3 x 500 (stake 2, right at the second try).
        EXPECT_EQ(Fields(apptest::ReadUser(course.path(), 1, 1)),
                  "level 1 start 1 step 1 retry 0 total 2 state 1 score 10500/14000 highest 1");
        const std::vector<int32_t> v = t.Score();
        ASSERT_EQ(v.size(), 16u);
        EXPECT_EQ(std::vector<int32_t>(v.begin() + 4, v.begin() + 8), (std::vector<int32_t>{70, -1, 4000, 0}));
        EXPECT_EQ(v[8], 30); // the costs of the step's actions
        EXPECT_EQ(std::vector<int32_t>(v.begin() + 12, v.end()), (std::vector<int32_t>{1, 1, 2, 0}));
        EXPECT_EQ(ReadFileBytes(t.Table("HST001.001")),
                  "#N1 P1 1:0\r\nPump : Look at it : 10\r\nPump : Listen to it : 20\r\n~2:0\r\n~1:0\r\n"
                  "#N1 P2 2:0\r\nValve : Open it : 30\r\n");
    }
}

TEST(EndToEnd, AutomaticTrainingOnTheActionCourse) {
    apptest::ActionCourse course("Flag=-r TRACE.LOG -x 1 -C\n");
    Trainee t(course.path());
    t.Admit(0);
    t.Ok(4); // the verdicts of the three answer actions, the end box
    t.Do("advance 60000");
    EXPECT_EQ(RemoteProgram::Value(t.Do("state UsrList"), "showing"), "1");
    EXPECT_EQ(t.Boxes(1), (std::vector<std::string>{"Wrong: the pump is sound.\nTry again with Test course.",
                                                    "Right: the valve is stuck.", "Right: the pump is worn.",
                                                    "The training is over."}));
    t.Quit();
    // Every action in list order, with the substitutes of each step; answer actions play none
    // of their own, and the valve's last answer comes when step 2 is closed.
    EXPECT_EQ(t.Scenes(), (std::vector<std::string>{"STEP1", "LOOK", "NOISY", "JAMMED", "NEW", "STEP2", "DIM",
                                                    "LISTEN", "OPEN"}));
    // Step 1: wrong (-4 x 1000), right at the second try (+4 x 500); step 2: right (+4 x 1000).
    EXPECT_EQ(Fields(apptest::ReadUser(course.path(), 1, 1)),
              "level 1 start 2 step 2 retry 0 total 2 state -1 score 12000/18000 highest 2");
    const std::vector<int32_t> v = t.Score();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 10),
              (std::vector<int32_t>{2, 0, -1, 0, 69, 65, 4000, 4000, 65, 35}));
    EXPECT_EQ(std::vector<int32_t>(v.begin() + 12, v.end()), (std::vector<int32_t>{1, 1, 2, 2}));
    EXPECT_EQ(ReadFileBytes(t.Table("HST001.001")), "");
}

TEST(EndToEnd, ManualTrainingOnTheDemoCourse) {
    testsupport::TempDir dir;
    const std::string course = apptest::DemoCourseCopy(dir.path(), "-r TRACE.LOG");
    Trainee t(course);
    t.Admit(2);
    t.Do("advance 2000");
    t.Ok();
    t.Pick(kCompressor[0], kCompressor[1], "Feel the discharge pipe"); // step 1's substitute
    t.Ok();
    t.Pick(kFan[0], kFan[1], "Look at the fan");
    t.Answer({2, 1}, 1); // condenser, fan stopped: right
    t.Ok();              // question 2
    t.Do("key SorWin.BitBtn5 32");
    t.Do("advance 2000");
    t.Do("answer 6");
    t.Ok(); // question 3
    t.Do("key SorWin.BitBtn7 32"); // Exit: the step is given up
    t.Do("advance 2000");
    t.Answer({0, 0}, 3); // compressor, worn valves: right
    t.Ok();              // the end box
    t.Do("key SorWin.BitBtn5 32");
    const std::vector<std::string> boxes = t.Boxes(3);
    ASSERT_EQ(boxes.size(), 8u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[4], "Do you give up this step?");
    EXPECT_EQ(boxes[0], "The discharge pipe is too hot to touch.");
    EXPECT_EQ(boxes[1], "The fan does not turn. Its blades are still.");
    EXPECT_EQ(boxes[2], "Right: the condenser fan has stopped, so the condenser cannot give off its heat.");
    EXPECT_EQ(boxes[6], "Right: the compressor valves are worn, so it hardly pumps.");
    t.Quit();
    EXPECT_EQ(t.Scenes(), (std::vector<std::string>{"STEP1", "DISCHHOT", "FANSTOP", "STEP2", "STEP3"}));
    // 10000 + 4 x 400 (stake 1), step 2 given up, + 2 x 400 (stake 3).
    EXPECT_EQ(Fields(apptest::ReadUser(course, 1, 1)),
              "level 1 start 2 step 3 retry 0 total 3 state -1 score 12400/13200 highest 2");
    const std::vector<int32_t> v = t.Score();
    ASSERT_EQ(v.size(), 22u);
    EXPECT_EQ(std::vector<int32_t>(v.begin() + 4, v.begin() + 13),
              (std::vector<int32_t>{65, 42, 67, 1600, 1600, 1600, 40, 0, 0}));
    EXPECT_EQ(std::vector<int32_t>(v.begin() + 16, v.end()), (std::vector<int32_t>{1, 1, 1, 2, 0, 2}));
    EXPECT_EQ(ReadFileBytes(t.Table("HST001.001")),
              "#N1 P1 3:2\r\nCompressor : Feel the discharge pipe : 30\r\nCondenser fan : Look at the fan : 10\r\n"
              "~3:2\r\n#N1 P2 2:1\r\n~-1:-1\r\n#N1 P3 1:1\r\n~1:1\r\n");
}

TEST(EndToEnd, AutomaticTrainingOnTheDemoCourse) {
    testsupport::TempDir dir;
    const std::string course = apptest::DemoCourseCopy(dir.path(), "-r TRACE.LOG -x 1 -C");
    Trainee t(course);
    t.Admit(0);
    t.Ok(); // the end box; the scenes' own boxes are left out in automatic mode
    t.Do("advance 300000");
    EXPECT_EQ(RemoteProgram::Value(t.Do("state UsrList"), "showing"), "1");
    EXPECT_EQ(t.Boxes(1), std::vector<std::string>{"You have reached the end of this level."});
    t.Quit();
    EXPECT_EQ(t.Scenes(),
              (std::vector<std::string>{"STEP1", "LISTENOK", "DISCHHOT", "AMPSOK", "AFTEROK", "GLASSOK", "HPHIGH", "TAP",
                                        "FANSTOP", "AIRNONE", "STEP2", "LISTENOK", "DISCHOK", "AMPSOK", "AFTERWARM",
                                        "GLASSFULL", "HPLOW2", "TAP", "FANOK", "AIROK", "STEP3", "KNOCK", "DISCHLUKE",
                                        "AMPSLOW", "AFTEROK", "GLASSOK", "HPLOW3", "TAP", "FANOK", "AIROK"}));
    // Nothing is answered in the demo's walk: the steps are visited and the level ends.
    EXPECT_EQ(Fields(apptest::ReadUser(course, 1, 1)),
              "level 1 start 2 step 3 retry 0 total 3 state -1 score 10000/10000 highest 2");
    const std::vector<int32_t> v = t.Score();
    ASSERT_EQ(v.size(), 22u);
    EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 7), (std::vector<int32_t>{3, 0, -1, 0, -1, -1, -1}));
    EXPECT_EQ(std::vector<int32_t>(v.begin() + 16, v.begin() + 19), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(ReadFileBytes(t.Table("HST001.001")), "");
}
