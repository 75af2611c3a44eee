// Answering on the demo course: the parts' actions cost time, and a second try adds only the
// cost and the seconds that came after the first answer.
#include <gtest/gtest.h>

#include <cstring>

#include "app/forms/ListUser.h"
#include "app/forms/diagview.h"
#include "app/sorbane.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/support/TempDir.h"

using apptest::Course;
using apptest::ProgramRun;

TEST(AnswerDemo, SecondTryCountsTheCostAndTheSecondsOnce) {
    Course course({std::string(SORBANE_SOURCE_DIR) + "/resources/demo",
                   std::string(SORBANE_BINARY_DIR) + "/resources/demo-pictures"},
                  {{"sorbane.INI.src", "Language=EN\nGaz=R134a\nUnit=METRIC\nEvaluate=0\nStart=1\nLevel=1\n"
                                       "IPserv=127.0.0.1\nFlag=-w\n"}});
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.Advance(3000);
    d.Answer(mrOk); // the welcome
    d.Answer(mrOk); // the question
    UsrList->Tag = 1 * 256 + 1; // ANNA, as the user list sends it
    SendMessage(run.Main().Handle(), WM_START_TRAINING);
    d.Advance(3000);
    auto action = [&](const char *caption) {
        d.AnswerMenu(caption);
        d.Answer(mrOk); // what the part's scene shows
        d.ClickAt(&run.Main(), 567 + 58, 77 + 58 + run.Main().MenuHeight(), mbRight);
        d.Advance(3000);
        EXPECT_EQ(0u, d.PendingAnswers()) << caption;
    };
    auto answer = [&](int first, int second, int stake) {
        for (int row : {first, second})
            d.Answer([&d, row](TCustomForm &) {
                d.MouseDown("Diag.ListBox1", mbLeft, 40, 2 + 16 * row + 8);
                d.MouseUp("Diag.ListBox1", mbLeft, 40, 2 + 16 * row + 8);
            });
        d.Answer([&d, stake](TCustomForm &) { d.Click("Gambit.Button" + std::to_string(stake)); });
        d.Answer(mrOk); // the verdict
        d.Key("SorWin.BitBtn4", VK_SPACE);
        EXPECT_EQ(0u, d.PendingAnswers());
    };
    action("Look at the fan"); // costs 10
    answer(0, 0, 4);           // the compressor's valves: wrong
    d.Advance(7000);
    action("Feel the air from the condenser"); // costs 20
    answer(2, 1, 1);                           // the condenser's fan: right
    for (const std::string &p : d.Problems())
        ADD_FAILURE() << p;
    ASSERT_GE(d.Boxes().size(), 2u);
    EXPECT_EQ("Right: the condenser fan has stopped, so the condenser cannot give off its heat.", d.Boxes().back().text);

    d.Answer(mrYes);
    run.CloseMainWindow();
    const std::string bytes = testsupport::ReadFileBytes(course.file("DATA/DEMO/EN/SCO001.001"));
    ASSERT_EQ(16u + 24u * 3, bytes.size());
    auto at = [&](int array, int slot) {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + 16 + 12 * array + 4 * slot, 4);
        return v;
    };
    EXPECT_EQ(69, at(0, 0));  // right at the second try with stake 1
    EXPECT_EQ(30, at(2, 0));  // 10 + 20, not 10 + 30
    EXPECT_EQ(16, at(3, 0));  // 3 + 3 + 7 + 3 seconds, each counted once
}
