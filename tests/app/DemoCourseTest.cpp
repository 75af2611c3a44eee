// The demo course as the program plays it: the user list of its three trainees, and the
// automatic mode walking every action of every part through the whole level, each scene
// found and each finding shown, without an error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "foundation/ProgramFlags.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/support/Tables.h"

using apptest::Course;
using apptest::ProgramRun;

namespace {

std::vector<std::string> DemoSources() {
    return {std::string(SORBANE_SOURCE_DIR) + "/resources/demo",
            std::string(SORBANE_BINARY_DIR) + "/resources/demo-pictures"};
}

std::string Ini(const std::string &flag) {
    return "Language=EN\nGaz=R134a\nUnit=METRIC\nEvaluate=0\nStart=1\nLevel=1\nIPserv=127.0.0.1\nFlag=" + flag + "\n";
}

// ANNA's training on the demo course, started through the user list's message, its welcome and
// first question answered, `ms` into its first step.
void StartAnna(ProgramRun &run, uint32_t ms) {
    auto &d = run.Driver();
    ASSERT_TRUE(run.Start());
    d.Advance(3000);
    d.Answer(mrOk); // the welcome
    d.Answer(mrOk); // the question
    UsrList->Tag = 1 * 256 + 1;
    SendMessage(run.Main().Handle(), WM_START_TRAINING);
    d.Advance(ms);
}

} // namespace

TEST(DemoCourse, StartsWithItsPicturesAndListsItsTrainees) {
    Course course(DemoSources(), {});
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    EXPECT_TRUE(d.Boxes().empty());
    EXPECT_EQ(d.State("SorWin").caption, "Cooling circuit [Training - Level 1: the circuit]");
    EXPECT_EQ(run.Main().Image->Picture()->Width(), 1000);
    ASSERT_EQ(run.Main().Language->Count(), 2);
    EXPECT_EQ(run.Main().Language->Items(1)->Caption(), "Fran\xE7" "ais (FR)");
    EXPECT_TRUE(std::find(d.Events().begin(), d.Events().end(), "icon BMP\\DEMO.ICO") != d.Events().end());
    d.Advance(3000);
    EXPECT_TRUE(d.State("UsrList").showing);
    EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
}

TEST(DemoCourse, TheAutomaticModeWalksTheWholeLevel) {
    Course course(DemoSources(), {{"sorbane.INI.src", Ini("-x 1 -w -C")}});
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.Advance(3000);
    d.Answer(mrOk);
    UsrList->Tag = 1 * 256 + 1; // ANNA
    SendMessage(run.Main().Handle(), WM_START_TRAINING);
    d.Advance(200000);
    EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
    // The one box: the end of the level (option C), then the user list again.
    for (const auto &box : d.Boxes())
        EXPECT_EQ(box.text, "You have reached the end of this level.") << box.kind << " " << box.caption;
    std::vector<std::string> walk;
    for (const std::string &e : d.Events())
        if (e.rfind("status SorWin.StatusBar[4]: ", 0) == 0 || e.rfind("sound play", 0) == 0)
            walk.push_back(e.substr(e.find(' ', 7) + 1));
    // Every action of the four parts in each of the three steps, each with its scene's sound;
    // the faulty part of a step answers with its own scene.
    EXPECT_EQ(std::count_if(walk.begin(), walk.end(), [](const std::string &e) { return e.find(": action ") != std::string::npos; }), 27);
    auto after = [&](const std::string &action, int step) {
        int seen = 0;
        for (size_t i = 0; i + 1 < walk.size(); ++i)
            if (walk[i].find(action) != std::string::npos && ++seen == step)
                return walk[i + 1];
        return std::string();
    };
    EXPECT_EQ(after("action 1 Look at the fan", 1), "SND\\WARN.WAV");
    EXPECT_EQ(after("action 1 Look at the fan", 2), "SND\\FAN.WAV");
    EXPECT_EQ(after("action 1 Listen to it", 3), "SND\\KNOCK.WAV");
    EXPECT_EQ(d.Boxes().size(), 1u);
    EXPECT_TRUE(d.State("UsrList").showing);
}

TEST(DemoCourse, ATraineeExaminesAPartThroughItsMenu) {
    Course course(DemoSources(), {{"sorbane.INI.src", Ini("-w")}});
    ProgramRun run(course.path());
    ASSERT_NO_FATAL_FAILURE(StartAnna(run, 3000));
    auto &d = run.Driver();
    std::vector<std::string> texts;
    for (const auto &box : d.Boxes())
        texts.push_back(box.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "The high pressure gauge climbs far past its mark and the compressor trips. Find the cause."),
              texts.end())
        << ::testing::PrintToString(texts);
    if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"))
        d.SavePng("SorWin", keep);
    ASSERT_EQ(d.PendingAnswers(), 0u);
    // A right click on the fan over the condenser, and its first action.
    d.ClearLogs();
    d.AnswerMenu("Look at the fan");
    d.Answer(mrOk);
    d.ClickAt(&run.Main(), 512 + 58, 77 + 58 + run.Main().MenuHeight(), mbRight);
    d.Advance(3000);
    ASSERT_FALSE(d.Boxes().empty()) << ::testing::PrintToString(d.Events());
    EXPECT_EQ(d.Boxes().back().text, "The fan does not turn. Its blades are still.");
    EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
}

TEST(DemoCourse, QuittingDuringAStepKeepsTheTrainingForNextTime) {
    Course course(DemoSources(), {{"sorbane.INI.src", Ini("-w")}});
    ProgramRun run(course.path());
    ASSERT_NO_FATAL_FAILURE(StartAnna(run, 2000));
    auto &d = run.Driver();
    ASSERT_TRUE(d.State("SorWin.BitBtn5").visible);
    ASSERT_FALSE(d.State("SorWin.BitBtn5").enabled); // the step is not answered
    ASSERT_EQ(d.PendingAnswers(), 0u);
    d.ClearLogs();
    d.Answer(mrYes);
    run.CloseMainWindow();
    EXPECT_TRUE(run.Ended());
    ASSERT_FALSE(d.Boxes().empty());
    EXPECT_EQ(d.Boxes()[0].text, "Do you want to leave the program?");
    EXPECT_TRUE(std::find(d.Events().begin(), d.Events().end(), "sound play SND\\CLOSE.WAV") != d.Events().end());
    run.Shutdown();
    // The trainee's score file is written, and the training goes on where it stopped.
    EXPECT_TRUE(std::filesystem::exists(course.file("DATA/DEMO/EN/SCO001.001")));
    const std::string tables = testsupport::DumpTables(course.file("DATA/DEMO/EN"));
    const size_t at = tables.find("user 1 1 \"ANNA\"");
    ASSERT_NE(at, std::string::npos) << tables;
    const std::string anna = tables.substr(at, tables.find('\n', at) - at);
    // In progress, its step counter back before step 1, so that the step plays again.
    EXPECT_NE(anna.find("TrainingState=1"), std::string::npos) << anna;
    EXPECT_NE(anna.find("TotalSteps=3"), std::string::npos) << anna;
    EXPECT_EQ(anna.find("StepNo="), std::string::npos) << anna;
}
