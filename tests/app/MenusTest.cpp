// The main window's commands: Reset, Messages, the documents with the desktop's viewer, the
// outside programs, the window search, Escape, the resource bitmaps and the splash window.
#include "tests/app/MenusFixture.h"

#include "app/forms/Splash.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Process.h"

using menustest::CourseFixture;
using menustest::TestDesktop;

namespace {

struct Menus : CourseFixture {
    TestDesktop desktop;
    std::string viewer;

    void SetUp() override {
        CourseFixture::SetUp();
        viewer = desktop.Program("viewer");
        ::mkdir(folder.Path("MSG/FR/COMMON").c_str(), 0777);
        ::mkdir(folder.Path("MSG/FR/COMMON/SI").c_str(), 0777);
        testsupport::WriteFileBytes(folder.Path("MSG/FR/SORBANE.PDF"), "%PDF-1.4\n");
        testsupport::WriteFileBytes(folder.Path("MSG/FR/COMMON/SI/Vanne 2.pdf"), "%PDF-1.4\n");
    }
    std::string ViewerArgs() { return desktop.ArgsOf("viewer"); }
    std::string Users() { return testsupport::DumpTables(folder.Path("DATA/SORB/FR")); }
};

} // namespace

TEST_F(Menus, TopicsOpensTheDocumentWithTheRegisteredViewer) {
    // No registered program: nothing happens.
    SorWin->TopicsClick(nullptr);
    EXPECT_TRUE(d.Launches().empty());
    EXPECT_TRUE(d.Boxes().empty());
    desktop.Register("application/pdf", viewer + " --reuse %f");
    SorWin->TopicsClick(nullptr);
    ASSERT_EQ(1u, d.Launches().size());
    const std::string document = folder.Path("MSG/FR/SORBANE.PDF");
    EXPECT_EQ((std::vector<std::string>{viewer, "--reuse", document}), d.Launches()[0].argv);
    EXPECT_EQ(platform::P_NOWAIT, d.Launches()[0].mode);
    EXPECT_EQ("--reuse\n" + document + "\n", ViewerArgs());
    // A language without the document: nothing.
    gConfig.Store(CFG_LANGUAGE, "DE");
    SorWin->TopicsClick(nullptr);
    EXPECT_EQ(1u, d.Launches().size());
    EXPECT_TRUE(d.Boxes().empty());
}

TEST_F(Menus, TheStepDocumentOpensOnceWithItsPathWhole) {
    desktop.Register("application/pdf", viewer + " %U");
    std::strcpy(SorWin->Step().Document, "-");
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    EXPECT_TRUE(d.Launches().empty());
    // A path with a blank reaches the viewer as one argument.
    std::strcpy(SorWin->Step().Document, "Vanne 2");
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    ASSERT_EQ(1u, d.Launches().size());
    const std::string document = folder.Path("MSG/FR/COMMON/SI/Vanne 2.pdf");
    EXPECT_EQ((std::vector<std::string>{viewer, document}), d.Launches()[0].argv);
    EXPECT_EQ(document + "\n", ViewerArgs());
    // Once the viewer shows it (its title holds message 54's text), a click starts nothing.
    d.Backend().AddForeignWindow("Viewer", "VANNE 2.PDF - Viewer");
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    EXPECT_EQ(1u, d.Launches().size());
    // Names that would leave the document folder are refused.
    for (const char *bad : {"../Vanne 2", "A\\B"}) {
        std::strcpy(SorWin->Step().Document, bad);
        SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    }
    gConfig.Store(CFG_UNIT, "../SI");
    std::strcpy(SorWin->Step().Document, "Vanne 3");
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    EXPECT_EQ(1u, d.Launches().size());
    EXPECT_TRUE(d.Boxes().empty());
}

TEST_F(Menus, AMissingDocumentAndAMissingProgram) {
    // Missing outside author mode: nothing; in author mode: the path in a box.
    std::strcpy(SorWin->Step().Document, "Absent");
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    EXPECT_TRUE(d.Boxes().empty());
    gProgramFlags = FLAG_DEBUG;
    d.Answer(mrOk);
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    ASSERT_EQ(1u, d.Boxes().size());
    EXPECT_EQ("MessageBox", d.Boxes()[0].kind);
    EXPECT_EQ(folder.Path("") + "MSG\\FR\\COMMON\\SI\\Absent.PDF", d.Boxes()[0].text);
    EXPECT_EQ("Absent.pdf", d.Boxes()[0].caption);
    EXPECT_EQ(64, d.Boxes()[0].icon);
    gProgramFlags = 0;
    // No program registered for an existing document: its path in a box without caption.
    std::strcpy(SorWin->Step().Document, "Vanne 2");
    d.Answer(mrOk);
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    ASSERT_EQ(2u, d.Boxes().size());
    EXPECT_EQ("", d.Boxes()[1].caption);
    // A registered program that does not exist: the launch's box.
    desktop.Register("application/pdf", desktop.dir().file("bin/absent") + " %f");
    d.Answer(mrOk);
    SorWin->InfoTextMouseDown(nullptr, mbLeft, 0, 1, 1);
    ASSERT_EQ(3u, d.Boxes().size());
    EXPECT_EQ("WinBox", d.Boxes()[2].kind);
    EXPECT_EQ("Path or file name not found", d.Boxes()[2].text);
    EXPECT_EQ("Lancement fr", d.Boxes()[2].caption);
    EXPECT_EQ(16, d.Boxes()[2].icon);
    ASSERT_EQ(1u, d.Launches().size());
    EXPECT_FALSE(d.Launches()[0].ok);
    EXPECT_EQ((std::vector<std::string>{desktop.dir().file("bin/absent"), folder.Path("MSG/FR/COMMON/SI/Vanne 2.pdf")}),
              d.Launches()[0].argv);
}

TEST_F(Menus, LaunchingNamesFailuresAndShowsTheQuotedArgumentInAuthorMode) {
    // A file that is no program, and a folder.
    testsupport::WriteFileBytes(desktop.dir().file("bin/data"), std::string("\x7f\x01\x02garbage", 10));
    ::chmod(desktop.dir().file("bin/data").c_str(), 0755);
    d.Answer(mrOk);
    SorWin->LaunchProgram(platform::P_NOWAIT, desktop.dir().file("bin/data").c_str(), "x");
    d.Answer(mrOk);
    SorWin->LaunchProgram(platform::P_NOWAIT, desktop.dir().file("bin").c_str(), "x");
    ASSERT_EQ(2u, BoxesOf("WinBox").size());
    EXPECT_EQ("Exec format error", BoxesOf("WinBox")[0].text);
    EXPECT_EQ("Unknown error", BoxesOf("WinBox")[1].text);
    d.ClearLogs();
    // In author mode the quoted argument shows first; the program gets it whole.
    gProgramFlags = FLAG_DEBUG | FLAG_SILENT;
    for (int i = 0; i < 3; ++i) // the box may report its own missing files
        d.Answer(mrOk);
    SorWin->LaunchProgram(platform::P_NOWAIT, viewer.c_str(), "/x/a b.pdf");
    ASSERT_FALSE(BoxesOf("WinBox").empty());
    EXPECT_EQ("arg: \"/x/a b.pdf\"", BoxesOf("WinBox")[0].text);
    EXPECT_EQ(viewer, BoxesOf("WinBox")[0].caption);
    EXPECT_EQ(64, BoxesOf("WinBox")[0].icon);
    EXPECT_EQ("/x/a b.pdf\n", ViewerArgs());
}

TEST_F(Menus, ResetAsksAndBlanksTheRecordItFinds) {
    const std::string before = Users();
    ASSERT_NE(std::string::npos, before.find("ANNA")) << before;
    d.Answer(mrNo);
    SorWin->ResetClick(nullptr);
    ASSERT_EQ(1u, d.Boxes().size());
    EXPECT_EQ("ANNA (1:2)", d.Boxes()[0].text);
    EXPECT_EQ(32, d.Boxes()[0].icon);
    EXPECT_EQ(before, Users());
    d.Answer(mrYes);
    SorWin->ResetClick(nullptr);
    const std::string after = Users();
    EXPECT_NE(before, after);
    // ANNA keeps her numbers and name; her password and progress are gone; PAUL is untouched.
    std::string anna, paul;
    for (size_t at = 0; at < after.size();) {
        size_t end = after.find('\n', at);
        std::string line = after.substr(at, end - at);
        if (line.find("ANNA") != std::string::npos)
            anna = line;
        if (line.find("PAUL") != std::string::npos)
            paul = line;
        at = end == std::string::npos ? after.size() : end + 1;
    }
    EXPECT_EQ(0u, anna.find("user 1 2 \"ANNA\"")) << anna;
    EXPECT_EQ(std::string::npos, anna.find("Password")) << anna;
    EXPECT_EQ(std::string::npos, anna.find("LevelNo=3")) << anna;
    EXPECT_NE(std::string::npos, before.find(paul)) << paul;
    // A table that does not open changes nothing and asks nothing.
    gConfig.Store(CFG_LANGUAGE, "DE");
    SorWin->ResetClick(nullptr);
    EXPECT_EQ(2u, d.Boxes().size());
}

TEST_F(Menus, MessagesShowsTheMessageNumbersAndBack) {
    EXPECT_FALSE(SorWin->Messages->Checked());
    SorWin->MessagesClick(nullptr);
    EXPECT_TRUE(SorWin->Messages->Checked());
    EXPECT_STREQ("#1", gMessages->GetText(1));
    SorWin->MessagesClick(nullptr);
    EXPECT_FALSE(SorWin->Messages->Checked());
    EXPECT_STREQ("Sorbane fr", gMessages->GetText(1));
}

TEST_F(Menus, EscapeStopsOnlyWhenStopIsEnabled) {
    char key = 'a';
    SorWin->FormKeyPress(nullptr, key);
    key = 27;
    SorWin->BitBtn2->SetEnabled(false);
    SorWin->FormKeyPress(nullptr, key);
    EXPECT_TRUE(d.Boxes().empty());
    SorWin->BitBtn2->SetEnabled(true);
    d.Answer(mrNo);
    SorWin->FormKeyPress(nullptr, key);
    ASSERT_EQ(1u, d.Boxes().size()); // Stop asks first
    EXPECT_EQ(32, d.Boxes()[0].icon);
}

TEST_F(Menus, ResourceBitmapsAndTheWindowProcedure) {
    std::unique_ptr<TBitmap> flag(SorWin->ResourceBitmap("fr"));
    ASSERT_NE(nullptr, flag);
    EXPECT_EQ(16, flag->Width());
    std::unique_ptr<TBitmap> none(SorWin->ResourceBitmap("NOSUCH"));
    ASSERT_NE(nullptr, none);
    EXPECT_TRUE(none->Empty());
    for (const char *name : {"GB", "EN", "DE", "RESET", "TOPICS", "ABOUT"}) {
        std::unique_ptr<TBitmap> b(SorWin->ResourceBitmap(name));
        EXPECT_FALSE(b->Empty()) << name;
    }
    // The background is never erased by the window.
    TMessage erase;
    erase.Msg = WM_ERASEBKGND;
    erase.Result = 77;
    SorWin->WndProc(erase);
    EXPECT_EQ(77, erase.Result);
}

TEST_F(Menus, TheSplashShowsForFourSecondsOnTheClock) {
    folder.Picture("BMP/SORB.BMP", 40, 30, 0x336699);
    TWinSplash *splash = ShowSplash("Sorbane fr", "Bienvenue fr", "BMP\\SORB.BMP");
    ASSERT_EQ(splash, WinSplash);
    EXPECT_TRUE(d.State("WinSplash").showing);
    EXPECT_EQ("Sorbane fr", d.State("WinSplash.Label1").caption);
    EXPECT_EQ("Bienvenue fr", d.State("WinSplash.Label2").caption);
    EXPECT_EQ(40, splash->Image1->Picture()->Width());
    EXPECT_EQ(417, splash->ClientWidth());
    EXPECT_EQ(292, splash->ClientHeight());
    d.Advance(3999);
    EXPECT_TRUE(d.State("WinSplash").showing);
    d.Advance(1);
    d.Pump();
    EXPECT_EQ(nullptr, WinSplash);
    EXPECT_EQ(nullptr, Screen->FindForm("WinSplash"));
    // A missing picture: the window shows without it.
    splash = ShowSplash("T", "X", "BMP\\NONE.BMP");
    EXPECT_FALSE(splash->Image1->Picture()->HasGraphic());
    d.Advance(4000);
    d.Pump();
    EXPECT_EQ(nullptr, WinSplash);
}
