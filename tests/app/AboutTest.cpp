// The about box: its texts and build date, the two layouts, the links with the registered
// programs, the system-information button, Escape with the closing sound.
#include "tests/app/MenusFixture.h"

#include <fstream>

using menustest::CourseFixture;
using menustest::TestDesktop;

namespace {

// Builds the source of ABOUT.MSG with the two entries the tests vary: entry 10, where "?" instead
// of a text gives the compact layout, and entry 14, the month names one to a line. There is no
// escapes line, so the accents go in as single bytes.
std::string AboutSource(const std::string &line10, const std::string &months) {
    return "[0] %d\nCopyright %1\n[2]\nFroid pro\n[3]\nSimulateur de pannes\n[4]\nCourrier :\n[5]\nSite :\n"
           "[6] %d%s%d%s\nVersion du %1 %2 %3 - %4\n[7]\nAuteur :\n[8]\nauteur@example.org\n[9]\nLicence :\n"
           "[10]\n" + line10 + "\n[11]\nFermer\n[12]\nSyst\xE8me\n[13]\nAide\n[14]\n" + months + "\n";
}

const char *kMonths = "janvier\nf\xE9vrier\nmars\navril\nmai\njuin\njuillet\nao\xFBt\nseptembre\noctobre\n"
                      "novembre\nd\xE9" "cembre";

// The base SetUp already makes the form, and the catalogue is written after it; that works because
// the box takes its texts when it is opened. A test can therefore write another ABOUT.MSG, as long
// as it does so before AboutMeClick.
struct About : CourseFixture {
    TestDesktop desktop;
    void SetUp() override {
        CourseFixture::SetUp();
        folder.Catalogue("MSG/FR/ABOUT.MSG", AboutSource("Libre", kMonths));
    }
    // The lines are the file's whole content, so a test passes its keys in one call; @ names a
    // key's default value.
    void Values(const std::string &lines) {
        testsupport::WriteFileBytes(desktop.dir().file("registry.txt"), lines);
        setenv("SORBANE_REGISTRY", desktop.dir().file("registry.txt").c_str(), 1);
    }
    // A sound counts only if it was played, has CLOSE in its name and has flags of exactly 1; a
    // match adds true, that is 1.
    int ClosingSounds() const {
        int n = 0;
        for (const auto &s : d.Sounds())
            n += s.action == platform::SoundRecord::Play && s.name.find("CLOSE") != std::string::npos && s.flags == 1;
        return n;
    }
};

} // namespace

TEST_F(About, TheBoxShowsItsTextsAndTheBuildDate) {
    folder.Picture("BMP/SORB.BMP", 20, 20, 0x00FF00);
    std::map<std::string, std::string> seen;
    // AboutMeClick returns only when the box has closed, so this answer is queued first and reads
    // the controls while the box is up; the checks follow afterwards.
    d.Answer([&](TCustomForm &) {
        for (const char *n : {"Label1", "Label2", "Label3", "Label4", "Label6", "Label12", "Label13", "BitBtn1"})
            seen[n] = d.State(std::string("Apropos.") + n).caption;
        seen["focus"] = Apropos->BitBtn1->Focused() ? "ok" : "other";
        seen["height"] = std::to_string(Apropos->Height());
        seen["label12"] = Apropos->Label12->Visible() ? "shown" : "hidden";
        // Escape goes as a key press first and as a character only if the box is still up, so no
        // second Escape reaches a closed box.
        d.Key("Apropos", VK_ESCAPE, 0);
        if (Apropos->Visible())
            d.Type("Apropos", "\x1b");
    });
    SorWin->AboutMeClick(nullptr);
    EXPECT_EQ("A propos de Froid 1", Apropos->Caption());
    EXPECT_EQ("Sorbane fr", seen["Label1"]);
    EXPECT_EQ("Version du 08 d\xE9" "cembre 2007 - 15:15:15", seen["Label2"]);
    EXPECT_EQ("Copyright 2007", seen["Label3"]);
    EXPECT_EQ("Simulateur de pannes", seen["Label4"]);
    EXPECT_EQ("Froid pro", seen["Label6"]);
    EXPECT_EQ("Libre", seen["Label13"]);
    EXPECT_EQ("Fermer", seen["BitBtn1"]);
    EXPECT_EQ("ok", seen["focus"]);
    EXPECT_EQ("340", seen["height"]);
    EXPECT_EQ("shown", seen["label12"]);
    EXPECT_EQ(20, Apropos->Image1->Picture()->Width());
    EXPECT_FALSE(Apropos->Button1->Visible()); // no system-information tool
    // Escape closed it with the closing sound.
    ASSERT_EQ(1u, d.Modals().size());
    EXPECT_FALSE(Apropos->Visible());
    EXPECT_EQ(1, ClosingSounds());
}

TEST_F(About, TheCompactLayoutAndAShortMonthList) {
    folder.Catalogue("MSG/FR/ABOUT.MSG", AboutSource("?", "janvier\nfevrier"));
    std::map<std::string, std::string> seen;
    d.Answer([&](TCustomForm &) {
        seen["height"] = std::to_string(Apropos->Height());
        seen["panel"] = std::to_string(Apropos->Panel1->Height());
        seen["label5"] = std::to_string(Apropos->Label5->Height());
        seen["ok"] = std::to_string(Apropos->BitBtn1->Top());
        seen["shown"] = Apropos->Label12->Visible() || Apropos->Label13->Visible() ? "yes" : "no";
        seen["date"] = Apropos->Label2->Caption();
        d.Click("Apropos.BitBtn1");
    });
    SorWin->AboutMeClick(nullptr);
    EXPECT_EQ("331", seen["height"]);
    EXPECT_EQ("257", seen["panel"]);
    EXPECT_EQ("17", seen["label5"]);
    EXPECT_EQ("272", seen["ok"]);
    EXPECT_EQ("no", seen["shown"]);
    // The build month is December, the twelfth line, and this list has two: %2 becomes empty and
    // the spaces on both sides of it remain.
    EXPECT_EQ("Version du 08  2007 - 15:15:15", seen["date"]);
    EXPECT_EQ("", TApropos::BuildMonth(""));
    EXPECT_EQ("d\xE9" "cembre", TApropos::BuildMonth(kMonths));
}

TEST_F(About, TheLinksStartTheRegisteredProgramsAndCloseTheBox) {
    const std::string mail = desktop.Program("mail"), browser = desktop.Program("browser");
    Values("[HKEY_CLASSES_ROOT\\mailto\\shell\\open\\command]\n@=\"" + mail + "\" /mailurl:%1\n");
    desktop.Register("text/html", browser + " --new-window %u");
    // The order of the links is the order of the launches checked below: Label8 is launch 0,
    // Label11 launch 1, Label10 launch 2. Each click closes the box, so each link needs an answer
    // and an opening of its own.
    for (const char *link : {"Label8", "Label11", "Label10"}) {
        d.Answer([&](TCustomForm &) { d.Click(std::string("Apropos.") + link); });
        SorWin->AboutMeClick(nullptr);
        EXPECT_EQ(mrOk, d.Modals().back().second) << link;
    }
    ASSERT_EQ(3u, d.Launches().size());
    const std::string subject = "?Subject=Sorbane fr [Froid pro]";
    EXPECT_EQ((std::vector<std::string>{mail, "/mailurl:mailto:sorbane@example.org" + subject}), d.Launches()[0].argv);
    EXPECT_EQ((std::vector<std::string>{mail, "/mailurl:mailto:auteur@example.org" + subject}), d.Launches()[1].argv);
    // Only the program of the registered command is used: --new-window is dropped and the link's
    // target is the single argument.
    EXPECT_EQ((std::vector<std::string>{browser, "http://example.org"}), d.Launches()[2].argv);
}

TEST_F(About, AProgramThatDoesNotStartLeavesTheBoxOpen) {
    // A command without quotation marks is the program whole; a last word "%1" in quotation
    // marks gives a prefix of one quotation mark.
    Values("[HKEY_CLASSES_ROOT\\mailto\\shell\\open\\command]\n@=" + desktop.dir().file("bin/none") +
           " \"%1\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSInfo]\nPath=" +
           desktop.Program("sysinfo") + "\n");
    // The form from SetUp was made before these registry values existed; a new one is needed for
    // Button1 to appear.
    Apropos->Free();
    Application->CreateForm(Apropos);
    EXPECT_TRUE(Apropos->Button1->Visible());
    bool open = false;
    d.Answer([&](TCustomForm &) {
        d.Click("Apropos.Label8");
        // Noted between the two clicks, because the second one closes the box.
        open = Apropos->Visible() && Apropos->ModalResult == mrNone;
        d.Click("Apropos.Button1");
    });
    SorWin->AboutMeClick(nullptr);
    EXPECT_TRUE(open);
    ASSERT_EQ(2u, d.Launches().size());
    EXPECT_FALSE(d.Launches()[0].ok);
    EXPECT_EQ(desktop.dir().file("bin/none") + " \"%1\"", d.Launches()[0].argv[0]);
    EXPECT_EQ("\"mailto:sorbane@example.org?Subject=Sorbane fr [Froid pro]", d.Launches()[0].argv[1]);
    // The system-information tool: the box closes and the tool starts with an empty argument.
    EXPECT_EQ((std::vector<std::string>{Apropos->ToolPath(), ""}), d.Launches()[1].argv);
    EXPECT_FALSE(Apropos->Visible());
}
