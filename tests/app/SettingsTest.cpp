// The settings dialog and the language switch, on a course of two languages.
#include "tests/app/MenusFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileSystem.h"

using menustest::CourseFixture;

namespace {

struct Settings : CourseFixture {
    std::vector<std::string> Items(const char *box) { return d.State(std::string("UserOption.") + box).items; }
    TMenuItem *LanguageItem(const char *caption) {
        auto *item = new TMenuItem(SorWin);
        item->SetCaption(caption);
        item->OnClick = Method(SorWin, &TSorWin::LanguageItemClick);
        SorWin->Language->Add(item);
        return item;
    }
};

} // namespace

TEST(SettingsCodes, DisplayTextsGiveTheirCodeAndName) {
    struct Case {
        const char *text, *code, *name;
    } cases[] = {
        {"Fran\xE7" "ais (FR) langue", "FR", "Fran\xE7" "ais"},
        {"No parentheses", "", ""},
        {"Name (ABCDEFGHIJKLMNOPQRSTUVWXYZ)", "ABCDEFGHIJKLMNOPQRST", "Name"},
        {"UK) first (GB)", "", "UK) first"},
        {"Bad )order( x", "", ""},
        {"(DE)", "DE", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.code, TUserOption::CodeOf(c.text)) << c.text;
        EXPECT_EQ(c.name, TUserOption::DisplayNameOf(c.text)) << c.text;
    }
}

TEST_F(Settings, TheDialogOffersTheListsAndWritesTheTraineesFile) {
    // Outside author mode only the languages whose name carries the current code.
    EXPECT_EQ((std::vector<std::string>{"Fran\xE7" "ais"}), Items("ComboBox1"));
    EXPECT_EQ((std::vector<std::string>{"Metrique", "Imperial"}), Items("ComboBox3"));
    EXPECT_FALSE(d.State("UserOption.ComboBox4").enabled);
    // The trainee's file does not exist: the group's is read; its gas is chosen.
    testsupport::WriteFileBytes(folder.Path("DATA/SORB/FR/INI.001"), "Gaz=R404A\r\nUnit=US\r\n");
    std::map<std::string, std::string> shown;
    d.Answer([&](TCustomForm &) {
        shown["caption"] = UserOption->Caption();
        shown["label1"] = UserOption->Label1->Caption();
        shown["label2"] = UserOption->Label2->Caption();
        shown["ok"] = UserOption->BitBtn1->Caption();
        shown["gas"] = UserOption->ComboBox2->Text();
        shown["unit"] = UserOption->ComboBox3->Text();
        shown["focus"] = UserOption->BitBtn2->Focused() ? "cancel" : "other";
        // The user picks the last gas with the keyboard, then OK.
        d.Key("UserOption.ComboBox2", VK_END);
        d.Click("UserOption.BitBtn1");
    });
    UserOption->Group = 1;
    UserOption->User = 2;
    ASSERT_EQ(mrOk, UserOption->ShowModal());
    EXPECT_EQ("Options fr", shown["caption"]);
    EXPECT_EQ("Langue fr", shown["label1"]);
    EXPECT_EQ("Gaz fr", shown["label2"]);
    EXPECT_EQ("OK fr", shown["ok"]);
    EXPECT_EQ("R404A", shown["gas"]);
    EXPECT_EQ("Imperial", shown["unit"]);
    EXPECT_EQ("cancel", shown["focus"]);
    EXPECT_EQ((std::vector<std::string>{"R134a", "R404A", "R22 %"}), Items("ComboBox2"));
    // 16 lines, Language= first, Random= last, the chosen values in them.
    const std::string file = testsupport::ReadFileBytes(folder.Path("DATA/SORB/FR/INI002.001"));
    EXPECT_EQ(0u, file.find("Language=FR\r\nGaz=R22 %\r\nUnit=US\r\n")) << file;
    size_t lines = 0;
    for (char c : file)
        lines += c == '\n';
    EXPECT_EQ(16u, lines);
    EXPECT_NE(std::string::npos, file.find("\r\nRandom=\r\n"));
    EXPECT_EQ(file.size() - std::string("Random=\r\n").size(), file.rfind("Random="));
    // Now the trainee's own file is read first.
    testsupport::WriteFileBytes(folder.Path("DATA/SORB/FR/INI.001"), "Gaz=R134a\r\n");
    d.Answer([&](TCustomForm &) {
        shown["gas"] = UserOption->ComboBox2->Text();
        UserOption->ModalResult = mrCancel;
    });
    UserOption->ShowModal();
    EXPECT_EQ("R22 %", shown["gas"]);
}

TEST_F(Settings, AuthorModeOffersEveryLanguageAndACdRomWritesNothing) {
    gProgramFlags = FLAG_DEBUG;
    UserOption->Free();
    Application->CreateForm(UserOption);
    EXPECT_EQ((std::vector<std::string>{"Deutsch", "Fran\xE7" "ais"}), Items("ComboBox1"));
    gRunningFromCD = true;
    d.Answer([&](TCustomForm &) {
        UserOption->ComboBox1->SetItemIndex(0);
        d.Click("UserOption.BitBtn1");
    });
    UserOption->Group = 1;
    UserOption->User = 3;
    EXPECT_EQ(mrOk, UserOption->ShowModal());
    EXPECT_STREQ("DE", gConfig[CFG_LANGUAGE]);
    EXPECT_FALSE(platform::FileExists(folder.Path("DATA/SORB/FR/INI003.001")));
    // A missing gas list is reported with its path; the dialog still shows.
    ::unlink(folder.Path("DATA/FLUID.DAT").c_str());
    d.Answer(mrOk); // the box
    d.Answer(mrCancel);
    EXPECT_EQ(mrCancel, UserOption->ShowModal());
    auto boxes = BoxesOf("SystemBox");
    ASSERT_EQ(1u, boxes.size()) << (d.Boxes().empty() ? "none" : d.Boxes()[0].kind);
    EXPECT_EQ("DATA\\FLUID.DAT", boxes[0].text);
}

TEST_F(Settings, TheLanguageSwitchChangesOnlyTheLanguageLine) {
    TMenuItem *de = LanguageItem("Deutsch (DE)");
    TMenuItem *fr = LanguageItem("Fran\xE7" "ais (FR)");
    // The current language: nothing at all.
    fr->Click();
    EXPECT_EQ(iniBytes, Ini());
    de->Click();
    EXPECT_STREQ("DE", gConfig[CFG_LANGUAGE]);
    EXPECT_EQ("; course settings\r\nLanguage=DE\r\nUnit=SI\r\nGaz=R134a\r\n\r\nFlag=D\r\n", Ini());
    // The same item again changes nothing.
    de->Click();
    EXPECT_EQ("; course settings\r\nLanguage=DE\r\nUnit=SI\r\nGaz=R134a\r\n\r\nFlag=D\r\n", Ini());
    // A file without the line gets it at its end.
    testsupport::WriteFileBytes(folder.Path("SORBANE.INI"), "Unit=SI\r\nFlag=D");
    fr->Click();
    EXPECT_EQ("Unit=SI\r\nFlag=D\r\nLanguage=FR\r\n", Ini());
    EXPECT_TRUE(BoxesOf("SystemBox").empty());
}

TEST_F(Settings, TheLanguageSwitchFromReadOnlyPlacesAndWithBadCodes) {
    TMenuItem *de = LanguageItem("Deutsch (DE)");
    // From a CD-ROM: nothing written, the language switches for this run.
    gRunningFromCD = true;
    de->Click();
    EXPECT_STREQ("DE", gConfig[CFG_LANGUAGE]);
    EXPECT_EQ(iniBytes, Ini());
    gRunningFromCD = false;
    gConfig.Store(CFG_LANGUAGE, "FR");
    // A file that cannot be written: the system error box, and the language stays.
    ::chmod(folder.Path("SORBANE.INI").c_str(), 0444);
    d.Answer(mrOk);
    de->Click();
    EXPECT_STREQ("FR", gConfig[CFG_LANGUAGE]);
    ASSERT_EQ(1u, BoxesOf("SystemBox").size());
    EXPECT_EQ(folder.Path("SORBANE.INI"), BoxesOf("SystemBox")[0].text);
    ::chmod(folder.Path("SORBANE.INI").c_str(), 0644);
    // Codes that would leave the message folder are refused.
    for (const char *caption : {"Evil (..)", "Evil (../X)", "Evil (A\\B)"}) {
        LanguageItem(caption)->Click();
        EXPECT_STREQ("FR", gConfig[CFG_LANGUAGE]) << caption;
    }
    EXPECT_EQ(iniBytes, Ini());
}

TEST_F(Settings, ConfigRunsTheDialogForTheTraineeInTraining) {
    d.Answer([&](TCustomForm &) {
        EXPECT_EQ(1, UserOption->Group); // the blank records' numbers
        EXPECT_EQ(1, UserOption->User);
        d.Click("UserOption.BitBtn2");
    });
    SorWin->ConfigClick(nullptr);
    EXPECT_EQ(1u, d.Modals().size());
    EXPECT_EQ(mrCancel, d.Modals()[0].second);
}
