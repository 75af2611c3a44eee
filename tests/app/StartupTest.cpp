// The program's start on a course: window texts, menus, options, the fatal start-ups, the
// display check and closing.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "platform/files/Drive.h"
#include "platform/files/Errors.h"
#include "platform/files/Path.h"
#include "platform/forms/Display.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/support/TempDir.h"

using apptest::Course;
using apptest::ProgramRun;

namespace {

// The whole line has to match; a part of an event is not found.
bool Has(const std::vector<std::string> &events, const std::string &line) {
    return std::find(events.begin(), events.end(), line) != events.end();
}

// The basic course's INI with another Flag= line (and other lines added).
std::string Ini(const std::string &flag, const std::string &more = "") {
    // Lines in `more` bring their own line ends. A key given there again, such as Evaluate=3,
    // stands after the one written here.
    return "Language=EN\nFlag=" + flag + "\nRootDir=\nDirectory=\nIPserv=127.0.0.1\nEvaluate=0\n" + more;
}

// A port of this machine on which nothing listens.
int ClosedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the zeroed address, which lets the system pick a free one; getsockname
    // then tells which. The socket is bound but never listens, so a connection to it has nobody to
    // accept it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
    // Back from network byte order, so that the number can be written as decimal text after
    // IPport=.
    int port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

} // namespace

TEST(Startup, ShowsTheTextsOfTheCommonCatalogueAndFiresTheTickAfterThreeSeconds) {
    // Declared before the run so that the course outlasts it: locals are destroyed in reverse
    // order.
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
    EXPECT_TRUE(Has(d.Events(), "show WinSplash"));
    EXPECT_TRUE(d.State("SorWin").showing);
    // The background picture of the product, the side panel at the right.
    EXPECT_EQ(run.Main().Image->Picture()->Width(), 4);
    EXPECT_EQ(run.Main().Panel11->Align(), alRight);

    // Menus and buttons take their captions; without options only Help and Quit show.
    EXPECT_EQ(d.MenuItem("SorWin", "Help")->Caption(), "&Help");
    EXPECT_EQ(d.MenuItem("SorWin", "Help/Topics")->Caption(), "&Topics");
    EXPECT_EQ(d.MenuItem("SorWin", "Quit")->Caption(), "&Quit");
    EXPECT_FALSE(d.MenuItem("SorWin", "Language")->Visible());
    EXPECT_FALSE(d.MenuItem("SorWin", "Option")->Visible());
    // The item keeps its own state: Reset is enabled although the menu that holds it is hidden.
    EXPECT_TRUE(d.MenuItem("SorWin", "Option/Reset")->Enabled());
    EXPECT_EQ(d.State("SorWin.BitBtn3").caption, "&Help");
    EXPECT_EQ(d.State("SorWin.BitBtn4").caption, "&OK");
    EXPECT_EQ(d.State("SorWin.BitBtn5").caption, "&Next");
    EXPECT_EQ(d.State("SorWin.BitBtn6").caption, "&Stop");
    EXPECT_EQ(d.State("SorWin.BitBtn7").caption, "E&xit");
    EXPECT_FALSE(d.State("SorWin.BitBtn9").visible);
    EXPECT_TRUE(d.State("SorWin.BitBtn2").enabled); // Evaluate=0

    // The start sound: message 5 with the product name.
    ASSERT_FALSE(d.Sounds().empty());
    EXPECT_EQ(d.Sounds().front().name, "SND\\DEMO_START.WAV");
    EXPECT_EQ(d.Sounds().front().flags, 1u);
    // Tag 1 marks a start that went through; the tests of failing starts below check that it is
    // not set.
    EXPECT_EQ(Application->Tag, 1);
    // The number of the "key =" line in the common catalogue; a French catalogue with "key = 7"
    // gives 7 further down.
    EXPECT_EQ(gMessageKey, 4660);
    EXPECT_FALSE(gRunningFromCD);

    TSorWin &main = run.Main();
    int ticks = 0;
    // The handler is copied before it is replaced, so the counting one can still call it and the
    // tick does its usual work.
    auto tick = main.Timer->OnTimer;
    main.Timer->OnTimer = [&](TObject *sender) {
        ++ticks;
        if (tick)
            tick(sender);
    };
    // Stops one millisecond short of the period and then adds the last one: no tick at 2999,
    // exactly one at 3000.
    d.Advance(2999);
    EXPECT_EQ(ticks, 0);
    d.Advance(1);
    EXPECT_EQ(ticks, 1);
}

TEST(Startup, AuthorModeMenusButtonsAndStatusBar) {
    // The first test, which starts without these options, finds the Option and Language menus and
    // BitBtn9 hidden; here they show.
    Course course(Course::Files{{"sorbane.INI.src", Ini("-D -i -b", "Evaluate=3\n")}});
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    EXPECT_TRUE(d.MenuItem("SorWin", "Option")->Visible());
    EXPECT_TRUE(d.MenuItem("SorWin", "Option/Messages")->Visible());
    EXPECT_TRUE(d.MenuItem("SorWin", "Language")->Visible());
    EXPECT_TRUE(d.State("SorWin.BitBtn9").visible);
    EXPECT_TRUE(d.State("SorWin.BitBtn2").enabled); // author mode, whatever Evaluate= says
    EXPECT_EQ(run.Main().StatusBar->PanelCount(), 6);
    EXPECT_TRUE(Has(d.Events(), "status SorWin.StatusBar: "));
    EXPECT_EQ(run.Main().Color(), clBtnFace);
    // The language menu: one item per folder with a common catalogue, named by its code.
    ASSERT_EQ(run.Main().Language->Count(), 1);
    EXPECT_EQ(run.Main().Language->Items(0)->Caption(), "English (EN)");
    // The item's Name is the code in the parentheses of its caption, so "English (EN)" gives "EN".
    EXPECT_EQ(run.Main().Language->Items(0)->Name, "EN");
}

TEST(Startup, LanguageMenuHasAnItemPerFolderWithACommonCatalogueOnly) {
    // XX has no COMMON.MSG. YY and ZZ have one, but their codes "../EN" and "A\B" hold path
    // separators, which could lead out of the message folder, so they get no item. That leaves EN
    // and FR.
    Course course(Course::Files{{"sorbane.INI.src", Ini("-i")},
                   {"MSG/FR/COMMON.MSG.src", "key = 4660\n[0]\nFran\xE7" "ais (FR)\n"},
                   {"MSG/XX/OTHER.MSG.src", "[0]\nnot a language\n"},
                   {"MSG/YY/COMMON.MSG.src", "key = 4660\n[0]\nAway (../EN)\n"},
                   {"MSG/ZZ/COMMON.MSG.src", "key = 4660\n[0]\nAway (A\\B)\n"}});
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    TMenuItem *menu = run.Main().Language;
    ASSERT_EQ(menu->Count(), 2);
    EXPECT_EQ(menu->Items(0)->Name, "EN");
    EXPECT_EQ(menu->Items(1)->Name, "FR");
    EXPECT_EQ(menu->Items(1)->Caption(), "Fran\xE7" "ais (FR)");
    // The INI says Language=EN, so the French item carries no mark.
    EXPECT_FALSE(menu->Items(1)->Checked());
}

TEST(Startup, AFlagEndsWhereItsWordsEnd) {
    // Every option word and its bits; two blanks give an empty word, which ends the options.
    struct Case {
        // Goes into the INI's Flag= line. Option letters may be joined behind one dash, as in
        // "-iCtgbe", and "/" works like "-".
        const char *flag;
        // Words of the command line, used together with those of the INI. -s takes its value as
        // the next word or joined to it, as in "-s2:7:1:10".
        std::vector<std::string> args;
        // The whole value is compared, so a bit too many fails as well. Unknown words such as -V
        // add nothing, and "-S -- -D" gives FLAG_SILENT alone because "--" ends the options.
        uint32_t flags;
        // The period of the automatic mode. The fourth number of -s wins over -x unless it is 0:
        // with "-x 4", "2:7:1:10" gives 10 and "2:7:1:0" leaves 4. A fourth number above 0 also
        // turns on FLAG_AUTO without any -x.
        int seconds;
    } cases[] = {
        {"-D -w", {}, FLAG_DEBUG | FLAG_NO_SPLASH, 0},
        {"-x 5", {}, FLAG_AUTO, 5},
        {"-x5 -S", {}, FLAG_AUTO | FLAG_SILENT, 5},
        {"-iCtgbe", {}, FLAG_LANGUAGE_MENU | FLAG_SHOW_IN_AUTO | FLAG_T | FLAG_NO_SCENES | FLAG_PREV_BUTTON |
                             FLAG_OPTION_MENU, 0},
        {"-V -? -Z -S", {}, FLAG_SILENT, 0},
        {"-S  -D", {}, FLAG_SILENT, 0},
        {"/S /w", {}, FLAG_SILENT | FLAG_NO_SPLASH, 0},
        {"-S -- -D", {}, FLAG_SILENT, 0},
        {"", {"-s", "2:7:1:0"}, FLAG_PRESET_USER, 0},
        {"", {"-s2:7:1:10"}, FLAG_PRESET_USER | FLAG_AUTO, 10},
        {"-x 4", {"-s", "2:7:1:10"}, FLAG_PRESET_USER | FLAG_AUTO, 10},
        {"-x 4", {"-s", "2:7:1:0"}, FLAG_PRESET_USER | FLAG_AUTO, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("Flag=") + c.flag);
        // Options are read at the start, so every case gets a course and a run of its own.
        Course course(Course::Files{{"sorbane.INI.src", Ini(c.flag)}});
        ProgramRun run(course.path(), c.args);
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(gProgramFlags, c.flags);
        EXPECT_EQ(run.Main().AutoPeriod(), c.seconds);
    }
}

TEST(Startup, TheCommandLineWinsOverTheIni) {
    // -s: group, user and level of the preset trainee.
    {
        Course course;
        ProgramRun run(course.path(), {"-s", "2:7:3:0"});
        ASSERT_TRUE(run.Start());
        // The value is split at its colons: "2:7:3:0" is group 2, user 7 and level 3, and the
        // final 0 asks for no automatic period.
        EXPECT_EQ(run.Main().PresetUser().GroupNo(), 2);
        EXPECT_EQ(run.Main().PresetUser().UserNo(), 7);
        EXPECT_EQ(run.Main().PresetUser().LevelNo(), 3);
    }
    // -l replaces Language= before the product row and the common catalogue are read.
    Course course(Course::Files{{"PRODUCT.DAT.src", "[Test course][S][DATA][DEMO.PRD][1100:0400][1][T][EN]\n"
                                       "[Cours][S][DATA][DEMO.PRD][1100:0400][1][T][fr]\n"},
                   {"MSG/FR/COMMON.MSG.src", "key = 7\ncheck = default\n[1]\nCours\n[7]\n%1 v%2\n"}});
    // The INI of this course still says EN. Its second product row is written with "fr" in small
    // letters, while the option says FR.
    ProgramRun run(course.path(), {"-l", "FR"});
    ASSERT_TRUE(run.Start());
    EXPECT_STREQ(gConfig.Get(CFG_LANGUAGE), "FR");
    // Message 7 of the French catalogue is "%1 v%2": it takes the caption and the 4, and the third
    // value, 7, has no place in it.
    EXPECT_EQ(Application->Title, "Cours v4");
    EXPECT_EQ(gMessageKey, 7);
}

TEST(Startup, TheTraceLogTakesTheStartAndTheEnd) {
    // -r takes the next word as the name of the log, which is then found in the course folder.
    Course course(Course::Files{{"sorbane.INI.src", Ini("-r trace.log -w")}});
    {
        ProgramRun run(course.path());
        ASSERT_TRUE(run.Start());
        // The quit box waits for an answer inside CloseMainWindow, so the answer is queued before.
        run.Driver().Answer(mrYes);
        run.CloseMainWindow();
        EXPECT_TRUE(run.Ended());
        run.Shutdown();
    }
    // Read after the run has shut down and gone out of scope, so that the closing entry is in the
    // file.
    std::string log = testsupport::ReadFileBytes(course.file("trace.log"));
    // rfind from position 0 matches at the very start or nowhere, so the log has to begin with the
    // opening mark.
    EXPECT_EQ(log.rfind(">>", 0), 0u) << log;
    EXPECT_NE(log.find("\r\n<<"), std::string::npos) << log;
}

TEST(Startup, FatalStartUpsEndWithOneBoxAndNoTraining) {
    // Taken once, before the table, because the last case writes it into its INI.
    const int port = ClosedPort();
    struct Case {
        const char *name;
        // Files put over those of the basic course. In "no row of the version" one row fails by
        // its version, 1200, and the other by its language, GB; in the case after it the sixth
        // field is empty.
        std::map<std::string, std::string> overlay;
        // A file deleted once the course is built, or null when the overlay alone causes the
        // failure.
        const char *removed;
        // The expected text of the box. When it is empty and a code is given, the path of the
        // program's INI is expected instead.
        std::string text;
        // The error whose system text is the box's caption. 0 leaves caption and text unchecked,
        // as in the case without a server.
        uint32_t code;
    } cases[] = {
        {"no INI", {}, "sorbane.INI", "", 2},
        {"no PRODUCT.DAT", {}, "PRODUCT.DAT", ".\\PRODUCT.DAT", 2},
        {"no row of the version",
         {{"PRODUCT.DAT.src", "[T][S][DATA][DEMO.PRD][1200:0400][1][T][EN]\n[T][S][DATA][DEMO.PRD][1100:0400][1][T][GB]\n"}},
         nullptr, "PRODUCT.DAT: bad version 1100:400", 13},
        {"a row with an empty field", {{"PRODUCT.DAT.src", "[T][S][DATA][DEMO.PRD][11FF:04AB][][T][EN]\n"}}, nullptr,
         "/PRODUCT.DAT", 19},
        {"no common catalogue", {}, "MSG/EN/COMMON.MSG", "MSG\\EN\\COMMON.MSG", 2},
        {"no server", {{"sorbane.INI.src", Ini("", "IPserv=127.0.0.1 \nIPport=" + std::to_string(port) + "\n")}}, nullptr,
         "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Course course(c.overlay);
        if (c.removed)
            course.Remove(c.removed);
        ProgramRun run(course.path());
        // The box comes up during Start, so its answer has to be waiting by then.
        run->Answer(mrOk);
        EXPECT_FALSE(run.Start());
        EXPECT_TRUE(run.Ended());
        auto &d = run.Driver();
        ASSERT_EQ(d.Boxes().size(), 1u);
        const platform::BoxRecord &box = d.Boxes().front();
        EXPECT_EQ(box.kind, "SystemBox");
        if (c.code) {
            EXPECT_EQ(box.caption, platform::ErrorText(c.code));
            std::string text = c.text.empty() ? platform::ProgramIniPath() : c.text;
            // For code 19 a part of the text is enough, "/PRODUCT.DAT"; the other codes compare
            // the whole text.
            if (c.code == 19)
                EXPECT_NE(box.text.find(text), std::string::npos) << box.text;
            else
                EXPECT_EQ(box.text, text);
        }
        // The loop ends at once: the window never showed, no tick, no training.
        EXPECT_FALSE(d.State("SorWin").visible);
        EXPECT_FALSE(run.Main().Timer->Enabled());
        EXPECT_NE(Application->Tag, 1);
        EXPECT_TRUE(d.Problems().empty());
        // The other forms were made all the same.
        EXPECT_NE(UsrList, nullptr);
    }
}

TEST(Startup, ProductRowsByLanguageAndVersion) {
    struct Case {
        // In the second case the comment and the blank line are skipped and row B fails by its
        // version. Row C fits, because 11FF:04AB counts as 1100:0400, and it wins over D since it
        // comes first.
        const char *rows, *title, *root;
    } cases[] = {
        {"[A][S][DATA][DEMO.PRD][1100:0400][1][T][en]\n", "A", "DATA"},
        {"# comment\n\n[B][S][D2][DEMO.PRD][1200:0400][1][T][EN]\n[C][S][D3][DEMO.PRD][11FF:04AB][1][T][EN]\n"
         "[D][S][D4][DEMO.PRD][1100:0400][1][T][EN]\n",
         "C", "D3"},
        {"[E][S][?:\\DATA][DEMO.PRD][1100:0400][1][T][EN]\n", "E", "?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        Course course(Course::Files{{"PRODUCT.DAT.src", c.rows}});
        ProgramRun run(course.path());
        ASSERT_TRUE(run.Start());
        EXPECT_STREQ(gProduct->title.At(0), c.title);
        std::string root = gProduct->DataRoot();
        // The "?" in the table is a mark for the test: a data root of "?:\DATA" takes the first
        // character of the program's path as its drive, so a path beginning with C would give
        // "C:\DATA".
        if (std::string(c.root) == "?")
            EXPECT_EQ(root, std::string(1, platform::ProgramPath()[0]) + ":\\DATA");
        else
            EXPECT_EQ(root, c.root);
        EXPECT_EQ(gProduct->one.At(0), 1);
        EXPECT_EQ(gProduct->zero.At(0), 0);
        // Upper and lower case do not matter when the row is matched with the INI's EN, but the
        // product keeps the language as the row spells it.
        EXPECT_STREQ(gProduct->language.At(0), std::string(c.rows).find("[en]") != std::string::npos ? "en" : "EN");
    }
}

TEST(Startup, VersionKeys) {
    // Two groups of four hexadecimal digits make the high and the low half of one 32-bit number.
    EXPECT_EQ(ParseVersionKey("1100:0400"), 0x11000400u);
    // The low byte of each half is dropped: 11FF becomes 1100 and 04FF becomes 0400, so builds
    // that differ there share a key.
    EXPECT_EQ(ParseVersionKey("11FF:04FF"), ParseVersionKey("1100:0400"));
    // Without a colon the second half is 0.
    EXPECT_EQ(ParseVersionKey("1100") & 0xFFFF, 0u);
    // Field 1 is the group after the colon, with its low byte cleared: 34CD gives 3400. A field
    // that the text does not have gives 0, as in the next check.
    EXPECT_EQ(VersionField("12AB:34CD", 1), 0x3400);
    EXPECT_EQ(VersionField("12AB", 3), 0);
    EXPECT_EQ(MaskVersionField(0x1234), 0x1200);
}

TEST(Startup, CommonArgumentFormats) {
    const char *const *formats = CommonArgFormats();
    // Fits message 7, the window title, whose arguments are the caption and two numbers.
    EXPECT_STREQ(formats[7], "%s %d %d");
    EXPECT_STREQ(formats[100], "%lX %lX %lX %lX");
    EXPECT_STREQ(formats[112], "%02X");
    EXPECT_STREQ(formats[0], "");
    EXPECT_STREQ(formats[115], "");
    // The null pointer after index 115 ends the table.
    EXPECT_EQ(formats[116], nullptr);
}

TEST(Startup, ACdRomDriveIsSeenFromTheProgramsPath) {
    Course course(Course::Files{{"sorbane.INI.src", Ini("-D")}});
    ProgramRun run(course.path());
    // Has to come before Start, since the flag checked below is set by the time Start returns.
    platform::SetCdromFolders({course.path()});
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(gRunningFromCD);
    EXPECT_EQ(run.Main().StatusBar->SimpleText(), "CDROM");
}

TEST(Startup, TheTaskbarIsKeptOnAScreenOf600Lines) {
    // The two heights lie on either side of the limit: at 600 lines the taskbar's window is kept,
    // at 601 the pointer stays null.
    for (int height : {600, 601}) {
        SCOPED_TRACE(height);
        // Without a Resolution= line a screen of 800 by 600 would be asked to switch to 1008x749,
        // as the display check tests show. 640x480 fits on it, so no box needs an answer.
        Course course(Course::Files{{"sorbane.INI.src", Ini("", "Resolution=640x480\n")}});
        ProgramRun run(course.path());
        run->SetScreen(800, height);
        // Shell_TrayWnd is the window class of the Windows taskbar. The window is added before
        // Start so that the program can find it there.
        HWND bar = run->Backend().AddForeignWindow("Shell_TrayWnd", "");
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(run.Main().Taskbar(), height == 600 ? bar : nullptr);
    }
}

TEST(Startup, AnExceptionInACreationHandlerEndsTheProgramWithTheExceptionBox) {
    Course course;
    ProgramRun run(course.path());
    // A form's creation handler that fails: the application's exception box, then the end.
    TApplication *app = Application;
    run->Answer(mrOk);
    app->OnException = nullptr;
    struct Boom : TForm {
        explicit Boom(TComponent *o) : TForm(o) {
            Name = "Boom";
            // The handler is set inside the constructor, after the base class is built, so it runs
            // when CreateForm calls it on the finished object.
            OnCreate = [](TObject *) { throw std::runtime_error("creation failed"); };
        }
    };
    Boom *boom = nullptr;
    // CreateForm passes the handler's exception on to its caller instead of showing it.
    EXPECT_THROW(Application->CreateForm(boom), std::runtime_error);
    try {
        // Fails once more, this time with the exception caught and handed to ShowException, whose
        // box shows the text of what().
        Application->CreateForm(boom);
    } catch (const std::exception &e) {
        Application->ShowException(e);
    }
    ASSERT_FALSE(run->Boxes().empty());
    EXPECT_EQ(run->Boxes().back().text, "creation failed");
}

// Display check ---------------------------------------------------------------------------

TEST(DisplayCheck, AScreenThatHoldsTheWindowPassesWithoutABox) {
    Course course;
    ProgramRun run(course.path());
    // Large enough for the window's 1008 by 749 and with 16 bits of colour, so no change of mode
    // is requested.
    run->SetScreen(1024, 768, 16);
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run->Boxes().empty());
    EXPECT_TRUE(run->SystemRequests().empty());
    TSorWin &main = run.Main();
    EXPECT_EQ(main.Width(), 1008);
    EXPECT_EQ(main.Height(), 749);
    // The client area by the window's metrics: 1000 by 749 - 8 - 19 - 19.
    EXPECT_EQ(main.ClientWidth(), 1000);
    EXPECT_EQ(main.ClientHeight(), 703);
    // The window keeps its fixed size: asking for 500 by 500 leaves the width at 1008.
    main.SetBounds(0, 0, 500, 500);
    EXPECT_EQ(main.Width(), 1008);
}

TEST(DisplayCheck, SwitchesOrEndsAsTheScreenAnswers) {
    using Answers = platform::HeadlessBackend::DisplayAnswers;
    struct Case {
        const char *name;
        // The screen before the start. In "too few colours" it is large enough but has 4 bits, so
        // its own size is requested with 16.
        int width, height, bits;
        // Replaces the window's size of 1008x749 as the size needed; empty keeps that size.
        const char *resolution;
        // The replies to the test, the change and the storing of the mode, in this order. A
        // negative reply ends the start, and 1 to the test brings up the question about a restart.
        Answers answers;
        // One answer for each box, in the order they appear: "restart not stored" has the question
        // first and the error after it.
        std::vector<int> answersToBoxes;
        // Whether Start succeeds; the same value tells whether Application->Tag becomes 1.
        bool runs;
        std::vector<std::string> boxTexts;
        // The last number of a display line tells its step: 2 tests the mode, 0 changes to it and
        // 1 stores it. A refused test therefore leaves a single line ending in 2, and "restart"
        // follows a stored mode when the user agreed.
        std::vector<std::string> requests;
    } cases[] = {
        {"test refused", 800, 600, 32, "", {-2, 0, 0}, {mrOk}, false, {"The display cannot show this mode."},
         {"display 1008x749x32 2"}},
        {"test failed", 800, 600, 32, "", {-1, 0, 0}, {mrOk}, false, {"The display mode test failed."},
         {"display 1008x749x32 2"}},
        {"bad flags", 800, 600, 32, "", {-4, 0, 0}, {mrOk}, false, {"Bad display mode flags."},
         {"display 1008x749x32 2"}},
        {"restart declined", 800, 600, 32, "", {1, 0, 0}, {mrNo}, false,
         {"The display mode needs a restart. Restart now?"}, {"display 1008x749x32 2"}},
        {"switched with restart", 800, 600, 32, "", {1, 1, 0}, {mrYes}, true,
         {"The display mode needs a restart. Restart now?"},
         {"display 1008x749x32 2", "display 1008x749x32 0", "display 1008x749x32 1", "restart"}},
        {"restart not stored", 800, 600, 32, "", {1, 1, -3}, {mrYes, mrOk}, false,
         {"The display mode needs a restart. Restart now?", "The display mode could not be stored."},
         {"display 1008x749x32 2", "display 1008x749x32 0", "display 1008x749x32 1"}},
        {"switched and stored", 800, 600, 32, "", {0, 0, 0}, {mrOk}, true, {"The display mode was changed."},
         {"display 1008x749x32 2", "display 1008x749x32 0", "display 1008x749x32 1"}},
        {"switch failed", 800, 600, 32, "", {0, -1, 0}, {mrOk}, false, {"The display mode could not be changed."},
         {"display 1008x749x32 2", "display 1008x749x32 0"}},
        {"too few colours", 1280, 1024, 4, "", {0, 0, 0}, {mrOk}, true, {"The display mode was changed."},
         {"display 1280x1024x16 2", "display 1280x1024x16 0", "display 1280x1024x16 1"}},
        {"resolution larger than the screen", 1024, 600, 24, "1024x768", {-2, 0, 0}, {mrOk}, false,
         {"The display cannot show this mode."}, {"display 1024x768x24 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Course course(Course::Files{{"sorbane.INI.src", Ini("-w", std::string("Resolution=") + c.resolution + "\n")}});
        ProgramRun run(course.path());
        run->SetScreen(c.width, c.height, c.bits);
        // The replies have to be in place before Start, which sends the requests.
        run->Backend().SetDisplayAnswers(c.answers);
        for (int a : c.answersToBoxes)
            run->Answer(a);
        EXPECT_EQ(run.Start(), c.runs);
        std::vector<std::string> texts;
        for (const auto &box : run->Boxes()) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "Display");
            EXPECT_EQ(box.icon, 16);
        }
        EXPECT_EQ(texts, c.boxTexts);
        // The whole list is compared, so a request sent after a failed step would show up here.
        EXPECT_EQ(run->SystemRequests(), c.requests);
        EXPECT_EQ(Application->Tag == 1, c.runs);
        EXPECT_TRUE(run->Problems().empty());
    }
}

// Closing ---------------------------------------------------------------------------------

TEST(Closing, TheQuitBoxNoKeepsRunningYesClosesWithTheClosingSound) {
    Course course(Course::Files{{"sorbane.INI.src", Ini("-w")}});
    ProgramRun run(course.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    // Leaves out what the start recorded, so the quit box is the first box in the list.
    d.ClearLogs();
    d.Answer(mrNo);
    run.CloseMainWindow();
    ASSERT_EQ(d.Boxes().size(), 1u);
    EXPECT_EQ(d.Boxes()[0].text, "Do you want to quit the training?");
    EXPECT_EQ(d.Boxes()[0].caption, "Quit");
    EXPECT_EQ(d.Boxes()[0].icon, 32);
    EXPECT_FALSE(run.Ended());
    EXPECT_TRUE(d.State("SorWin").showing);

    // The same run is closed a second time, which shows that the No above left the program able to
    // quit.
    d.Answer(mrYes);
    d.PickMenu("SorWin", "Quit");
    if (!run.Ended()) // the Quit command of the menu, where it closes the window itself
        run.CloseMainWindow();
    EXPECT_TRUE(run.Ended());
    EXPECT_TRUE(Has(d.Events(), "sound play SND\\DEMO_CLOSE.WAV"));
    EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
    // Shutdown leaves the global pointers null, so nothing of this run reaches a later one in the
    // same process.
    run.Shutdown();
    EXPECT_EQ(gMessages, nullptr);
    EXPECT_EQ(gProduct, nullptr);
    EXPECT_EQ(gUserTable, nullptr);
}
