// The program's start on a course: window texts, menus, the start sound and the start-up tick.
#include <gtest/gtest.h>

#include "app/sorbane.h"
#include "foundation/ProgramFlags.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"

using apptest::Course;
using apptest::ProgramRun;

namespace {

bool Has(const std::vector<std::string> &events, const std::string &line) {
    return std::find(events.begin(), events.end(), line) != events.end();
}

} // namespace

TEST(Startup, ShowsTheTextsOfTheCommonCatalogueAndFiresTheTickAfterThreeSeconds) {
    Course course;
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
    EXPECT_TRUE(d.Boxes().empty());

    // The title from message 7 with the caption, 4 and 7; the caption with messages 8 and
    // the first line of 9 once the window shows.
    EXPECT_EQ(Application->Title, "Test course - version 4.7");
    EXPECT_EQ(d.State("SorWin").caption, "Test course [Training - Level one]");
    EXPECT_TRUE(Has(d.Events(), "title Test course - version 4.7"));
    EXPECT_TRUE(Has(d.Events(), "caption SorWin: Test course [Training - Level one]"));
    EXPECT_TRUE(d.State("SorWin").showing);

    // Menus and buttons take their captions; without options only Help and Quit show.
    EXPECT_EQ(d.MenuItem("SorWin", "Help")->Caption(), "&Help");
    EXPECT_EQ(d.MenuItem("SorWin", "Help/Topics")->Caption(), "&Topics");
    EXPECT_EQ(d.MenuItem("SorWin", "Quit")->Caption(), "&Quit");
    EXPECT_FALSE(d.MenuItem("SorWin", "Language")->Visible());
    EXPECT_FALSE(d.MenuItem("SorWin", "Option")->Visible());
    EXPECT_EQ(d.State("SorWin.BitBtn5").caption, "&Next");
    EXPECT_EQ(d.State("SorWin.BitBtn6").caption, "&Stop");
    EXPECT_FALSE(d.State("SorWin.BitBtn9").visible);
    EXPECT_TRUE(d.State("SorWin.BitBtn2").enabled); // Evaluate=0

    // The start sound: message 5 with the product name.
    ASSERT_FALSE(d.Sounds().empty());
    EXPECT_EQ(d.Sounds().front().name, "SND\\DEMO_START.WAV");
    EXPECT_EQ(d.Sounds().front().flags, 1u);
    EXPECT_EQ(Application->Tag, 1);

    TSorWin &main = run.Main();
    int ticks = 0;
    auto tick = main.Timer->OnTimer;
    main.Timer->OnTimer = [&](TObject *sender) {
        ++ticks;
        if (tick)
            tick(sender);
    };
    d.Advance(2999);
    EXPECT_EQ(ticks, 0);
    d.Advance(1);
    EXPECT_EQ(ticks, 1);
}
