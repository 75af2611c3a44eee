// The menus of the real program on courses made by the course writer: the language switch,
// the settings dialog, Topics, the about box and the splash window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/forms/ListUser.h"
#include "app/forms/Splash.h"
#include "app/forms/UserOpt.h"
#include "app/forms/about.h"
#include "app/sorbane.h"
#include "foundation/Config.h"
#include "platform/files/FileSystem.h"
#include "tests/app/MenusFixture.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"

using apptest::Course;
using apptest::ProgramRun;

namespace {

// Applies the pairs in order, each to the result of the one before, and changes only the first
// match. A text that is not found fails the test but does not stop it, so a changed source
// catalogue is reported by name.
std::string Replace(std::string text, const std::vector<std::pair<std::string, std::string>> &pairs) {
    for (const auto &[from, to] : pairs) {
        size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// The test course with a French common catalogue beside the English one, the Language menu,
// a comment line in the program's INI, a gas list and the about catalogue.
std::map<std::string, std::string> TwoLanguages(const std::string &flags = "-i") {
    const std::string english =
        testsupport::ReadFileBytes(apptest::CourseSource("basic") + "/MSG/EN/COMMON.MSG.src");
    // Most keys include the message number, as in "[1]\nTest course", so that the replacement hits
    // that message and not the same words elsewhere.
    const std::string french = Replace(english, {{"English (EN)", "Francais (FR)"},
                                                 {"[1]\nTest course", "[1]\nCours d'essai"},
                                                 {"[8]\nTraining", "[8]\nFormation"},
                                                 {"[9]\nLevel one", "[9]\nNiveau un"},
                                                 {"[13]\nTrainees", "[13]\nStagiaires"},
                                                 {"&Quit", "&Quitter"},
                                                 {"&Help", "&Aide"}});
    // Message 14 lists the twelve months, one to a line, from which the about box takes the month
    // name in its date.
    const std::string about = "[0] %d\nCopyright %1\n[2]\nTest product\n[3]\nFault finding\n[6] %d%s%d%s\n"
                              "Built %1 %2 %3 %4\n[10]\n?\n[11]\nClose\n[14]\nJanuary\nFebruary\nMarch\nApril\n"
                              "May\nJune\nJuly\nAugust\nSeptember\nOctober\nNovember\nDecember\n";
    // Maps each path to its content. The tests find an entry ending in .src under the name without
    // that ending, as with sorbane.INI, whose lines then end in CRLF.
    return {{"MSG/FR/COMMON.MSG.src", french},
            {"MSG/FR/MSGBOX.MSG.src", testsupport::ReadFileBytes(apptest::CourseSource("basic") +
                                                                 "/MSG/EN/MSGBOX.MSG.src")},
            {"MSG/EN/ABOUT.MSG.src", "check = default\n" + about},
            {"SND/CLOSE.WAV.src", "--ms 20\n"},
            {"DATA/FLUID.DAT.src", "R134a\n; not offered\nR404A\n"},
            {"BMP/SPLASH.BMP.src", "size 4 2\npixels\nFF0000 00FF00 0000FF FFFFFF\n000000 808080 C0C0C0 FFFF00\n"},
            {"sorbane.INI.src", "; the test course\nLanguage=EN\nFlag=" + flags +
                                    "\nRootDir=\nDirectory=\nIPserv=127.0.0.1\nEvaluate=0\n"}};
}

} // namespace

// Compares the whole settings file byte by byte around each switch, so a lost comment, a reordered
// line or a changed line end would fail just as a wrong language would.
TEST(MenusProgram, TheLanguageSwitchRewritesOnlyItsLineAndRefreshesTheTexts) {
    Course course(TwoLanguages());
    const std::string before = testsupport::ReadFileBytes(course.file("sorbane.INI"));
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    ASSERT_TRUE(d.MenuItem("SorWin", "Language")->Visible());
    // The caption joins messages 1, 8 and 9, which are all translated in the French catalogue.
    EXPECT_EQ("Test course [Training - Level one]", d.State("SorWin").caption);
    // Copied before the switch, to be compared with the list afterwards.
    const std::vector<std::string> unitsBefore = d.State("UserOption.ComboBox3").items;
    d.PickMenu("SorWin", "Language/FR");
    const std::string after = testsupport::ReadFileBytes(course.file("sorbane.INI"));
    // The expected file is the old one with a single line replaced, so everything else must be
    // unchanged.
    EXPECT_EQ(Replace(before, {{"Language=EN\r\n", "Language=FR\r\n"}}), after);
    EXPECT_STREQ("FR", gConfig[CFG_LANGUAGE]);
    EXPECT_EQ("Cours d'essai [Formation - Niveau un]", d.State("SorWin").caption);
    EXPECT_EQ("&Quitter", d.MenuItem("SorWin", "Quit")->Caption());
    EXPECT_EQ("Stagiaires", UsrList->Caption());
    // The settings dialog keeps the lists it made at start-up.
    EXPECT_EQ(unitsBefore, d.State("UserOption.ComboBox3").items);
    // The same item again changes nothing.
    d.ClearLogs();
    d.PickMenu("SorWin", "Language/FR");
    EXPECT_EQ(after, testsupport::ReadFileBytes(course.file("sorbane.INI")));
    // And back.
    d.PickMenu("SorWin", "Language/EN");
    // Switching back must restore the original bytes exactly, with nothing added by the two
    // rewrites.
    EXPECT_EQ(before, testsupport::ReadFileBytes(course.file("sorbane.INI")));
    EXPECT_EQ("&Quit", d.MenuItem("SorWin", "Quit")->Caption());
    EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
}

// Showing message numbers has to survive a change of catalogue, and turning it off must reveal the
// texts of the language chosen meanwhile.
TEST(MenusProgram, MessageNumbersAndTheLanguageSwitchAgree) {
    Course course(TwoLanguages("-i -D"));
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.PickMenu("SorWin", "Option/Messages");
    EXPECT_TRUE(d.MenuItem("SorWin", "Option/Messages")->Checked());
    // The Quit item takes its text from message 29.
    EXPECT_EQ("#29", d.MenuItem("SorWin", "Quit")->Caption());
    d.PickMenu("SorWin", "Language/FR");
    EXPECT_TRUE(d.MenuItem("SorWin", "Option/Messages")->Checked());
    EXPECT_EQ("#29", d.MenuItem("SorWin", "Quit")->Caption());
    d.PickMenu("SorWin", "Option/Messages");
    // French, although the numbers were turned on under English: the switch took effect beneath
    // them.
    EXPECT_EQ("&Quitter", d.MenuItem("SorWin", "Quit")->Caption());
}

TEST(MenusProgram, TheSplashShowsForFourSecondsUnlessOptionW) {
    {
        // The inner block ends the first program and removes its objects before the second one
        // starts with other flags.
        Course course(TwoLanguages());
        ProgramRun run(course.path());
        ASSERT_TRUE(run.Start());
        auto &d = run.Driver();
        // Stops the test here if there is no splash, because its picture is read through this
        // pointer below.
        ASSERT_NE(nullptr, WinSplash);
        EXPECT_TRUE(d.State("WinSplash").showing);
        EXPECT_EQ(Application->Title, d.State("WinSplash.Label1").caption);
        EXPECT_EQ("Fault finding training", d.State("WinSplash.Label2").caption);
        EXPECT_EQ(4, WinSplash->Image1->Picture()->Width()); // BMP\SPLASH.BMP of message 2
        // One millisecond short of four seconds the window must still exist; the next one ends it.
        d.Advance(3999);
        EXPECT_NE(nullptr, WinSplash);
        d.Advance(1);
        // The pointer is checked after the pending messages have been handled, not straight after
        // the clock moves.
        d.Pump();
        EXPECT_EQ(nullptr, WinSplash);
    }
    Course course(TwoLanguages("-w"));
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(nullptr, WinSplash);
    EXPECT_EQ(nullptr, Screen->FindForm("WinSplash"));
}

TEST(MenusProgram, TopicsAndTheAboutBox) {
    menustest::TestDesktop desktop;
    const std::string viewer = desktop.Program("viewer");
    // The viewer is registered before the program starts; %f stands for the document's path, which
    // must arrive as the second argument.
    desktop.Register("application/pdf", viewer + " %f");
    auto files = TwoLanguages();
    // Added to the map before the course is made from it, as the English document that Topics
    // opens.
    files["MSG/EN/sorbane.PDF"] = "%PDF-1.4\n";
    Course course(files);
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.PickMenu("SorWin", "Help/Topics");
    ASSERT_EQ(1u, d.Launches().size());
    // Checked with ASSERT because both arguments are indexed next.
    ASSERT_EQ(2u, d.Launches()[0].argv.size());
    EXPECT_EQ(viewer, d.Launches()[0].argv[0]);
    EXPECT_EQ(course.file("MSG/EN/sorbane.PDF"), d.Launches()[0].argv[1]);
    // The about box: the date from the month list, the compact layout, Escape and its sound.
    std::string date, height;
    // The box is modal, so its date and height are read by an answer queued before the menu
    // command. Both strings stay empty if the box does not open, and the comparisons then fail.
    d.Answer([&](TCustomForm &) {
        date = d.State("Apropos.Label2").caption;
        height = std::to_string(Apropos->Height());
        d.Key("Apropos", VK_ESCAPE);
        // If the key press alone has not closed the box, the Escape character is sent as well.
        if (Apropos->Visible())
            d.Type("Apropos", "\x1b");
    });
    // Remembers how many sounds there were, so that only those played from here on can count as
    // the closing sound.
    const size_t sounds = d.Sounds().size();
    d.PickMenu("SorWin", "Help/AboutMe");
    EXPECT_EQ("Built 08 December 2007 15:15:15", date);
    EXPECT_EQ("331", height);
    EXPECT_FALSE(Apropos->Visible());
    bool closing = false;
    for (size_t i = sounds; i < d.Sounds().size(); ++i)
        closing = closing || d.Sounds()[i].name.find("CLOSE") != std::string::npos;
    EXPECT_TRUE(closing) << (d.Sounds().empty() ? "" : d.Sounds().back().name);
}

TEST(MenusProgram, SettingsFromAReadOnlyMediumWriteNothing) {
    Course course(TwoLanguages());
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    gUserTable->Key().Preset(1); // as the user list leaves it
    ASSERT_GE(gUserTable->Open("DATA\\DEMO\\EN\\USERS", 2), 0);
    // With this flag set, OK must still change the setting in memory but leave no file behind.
    gRunningFromCD = true;
    d.Answer([&](TCustomForm &) {
        // The list offers the two gases and leaves out the comment line between them. End then
        // selects the last entry, R404A.
        EXPECT_EQ((std::vector<std::string>{"R134a", "R404A"}), d.State("UserOption.ComboBox2").items);
        d.Key("UserOption.ComboBox2", VK_END);
        d.Click("UserOption.BitBtn1");
    });
    // Group 1 and user 1 belong to the file INI001.001 looked for below, and are set before the
    // dialog opens.
    UserOption->Group = 1;
    UserOption->User = 1;
    EXPECT_EQ(mrOk, UserOption->ShowModal());
    gRunningFromCD = false;
    EXPECT_STREQ("R404A", gConfig[CFG_GAZ]);
    EXPECT_FALSE(platform::FileExists(course.file("DATA/DEMO/EN/INI001.001")));
    // The gas is not chosen again: the R404A written this time comes from the setting kept in
    // memory by the first round.
    d.Answer([&](TCustomForm &) { d.Click("UserOption.BitBtn1"); });
    EXPECT_EQ(mrOk, UserOption->ShowModal());
    EXPECT_NE(std::string::npos,
              testsupport::ReadFileBytes(course.file("DATA/DEMO/EN/INI001.001")).find("\r\nGaz=R404A\r\n"));
}

TEST(MenusProgram, TheWindowSearchTracesEveryWindowItExamines) {
    // The -r flag names the trace file read at the end, and -w keeps the splash window away.
    auto files = TwoLanguages("-w -r trace.txt");
    // Adds message 54, which turns the step's document "Vanne" into the name "Vanne.pdf" to search
    // for.
    files["MSG/EN/COMMON.MSG.src"] =
        Replace(testsupport::ReadFileBytes(apptest::CourseSource("basic") + "/MSG/EN/COMMON.MSG.src"),
                {{"[76]\n", "[54]\n%1.pdf\n[76]\n"}});
    Course course(files);
    {
        // The program runs in its own block and is shut down before the trace is read.
        ProgramRun run(course.path());
        ASSERT_TRUE(run.Start());
        run->Backend().AddForeignWindow("Other", "Notes");
        run->Backend().AddForeignWindow("Viewer", "Vanne.PDF - Viewer");
        // Stands after the matching window and must not appear in the trace, as the search ends at
        // the first match.
        run->Backend().AddForeignWindow("Last", "Never examined");
        std::strcpy(run.Main().Step().Document, "Vanne");
        run.Main().InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
        // The document counts as already open, so the click starts no viewer and shows no box.
        EXPECT_TRUE(run->Launches().empty());
        EXPECT_TRUE(run->Boxes().empty());
        run.Shutdown();
    }
    const std::string trace = testsupport::ReadFileBytes(course.file("trace.txt"));
    const std::string main = "test course [training - level one]";
    // Both the name and the titles are traced in lower case, which is why "Vanne.PDF - Viewer"
    // matches "Vanne.pdf". The count starts at 0 with the program's own window.
    EXPECT_NE(std::string::npos, trace.find("#scan  0: vanne.pdf " + main + "\r\n#scan  1: vanne.pdf notes\r\n"
                                            "#scan  2: vanne.pdf vanne.pdf - viewer\r\n"))
        << trace;
    EXPECT_EQ(std::string::npos, trace.find("#scan  3"));
}
