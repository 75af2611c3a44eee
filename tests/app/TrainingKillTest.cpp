// A program killed at any moment of its trainings leaves progress files that read whole, and
// the next start resumes.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "foundation/MsgBox.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/app/support/TrainingCourse.h"
#include "tests/support/TempDir.h"

using apptest::Course;
using apptest::ProgramRun;
using testsupport::ReadFileBytes;

namespace {

// Trainings of ANNA without end: admitted, steps given up or stopped at random, in the
// program's own process, until it is killed.
[[noreturn]] void TrainForEver(const std::string &course, unsigned seed) {
    std::mt19937 random(seed);
    {
        ProgramRun run(course);
        if (run.Start()) {
            auto &d = run.Driver();
            d.Advance(3000);
            for (int i = 0; i < 400; ++i) {
                while (d.PendingAnswers() < 8)
                    d.Answer(mrYes); // every box: yes, or its only button
                if (!run.Main().Panel11->Visible()) {
                    UsrList->Tag = 0x101;
                    SendMessage(run.Main().Handle(), WM_START_TRAINING);
                } else {
                    d.Find(random() % 4 ? "SorWin.BitBtn7" : "SorWin.BitBtn6")->Click();
                }
                d.Advance(1000);
            }
        }
    }
    ::_exit(0);
}

} // namespace

TEST(TrainingKill, ProgressFilesStayWholeWhenTheProgramIsKilledAtAnyMoment) {
    Course course(apptest::TrainingOverlay(apptest::kTrainees));
    const std::string folder = course.file(apptest::kTableFolder);
    const std::regex lines("((#N1 P[1-3] [1-3]:0|~-1:-1)\r\n)*");
    std::mt19937 random(23);
    for (int round = 0; round < 100; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            TrainForEver(course.path(), static_cast<unsigned>(round));
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + random() % 60000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        const UserRecord r = apptest::ReadUser(course.path(), 1, 1);
        EXPECT_TRUE(r.TrainingState() >= -1 && r.TrainingState() <= 1) << round;
        EXPECT_TRUE(r.StepNo() >= 0 && r.StepNo() <= 3) << round;
        const std::string score = ReadFileBytes(folder + "/SCO001.001");
        if (!score.empty()) {
            ASSERT_EQ(score.size(), 16u + 24 * 3) << round;
            const std::vector<int32_t> values = apptest::ScoreValues(score);
            for (size_t i = 4; i < 7; ++i)
                EXPECT_TRUE(values[i] == -1 || values[i] == 42) << round << " " << values[i];
        }
        std::string history = ReadFileBytes(folder + "/HST001.001");
        EXPECT_TRUE(std::regex_match(history, lines))
            << round << ": " << history;
    }

    // The next start resumes where the trainee was: at a step, or at the end of the level when
    // the last step was given up just before the kill (the next training then starts afresh).
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.Advance(3000);
    for (int admission = 0; admission < 2 && !run.Main().Panel11->Visible(); ++admission) {
        for (int i = 0; i < 3; ++i)
            d.Answer(mrOk);
        UsrList->Tag = 0x101;
        SendMessage(run.Main().Handle(), WM_START_TRAINING);
        ASSERT_FALSE(d.Boxes().empty());
        const std::string last = d.Boxes().back().caption;
        EXPECT_TRUE(last == "Question" || (admission == 0 && last == "End")) << last;
    }
    EXPECT_TRUE(run.Main().Panel11->Visible());
    EXPECT_EQ(d.Boxes().back().caption, "Question");
}
