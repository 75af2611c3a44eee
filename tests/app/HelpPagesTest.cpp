// The help pages: the first page by the diagnosis list, the picture page it leads to, which
// message goes to which label, markup in the rich edits, the language of each page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

#include "app/forms/DiagHlp.h"
#include "app/forms/Help02.h"
#include "app/forms/Help04.h"
#include "foundation/Config.h"
#include "platform/testing/Driver.h"
#include "tests/foundation/ContentFolder.h"

using platform::testing::Driver;

namespace {

// A help catalogue whose message m reads "<prefix> m", message 0 naming the picture.
std::string PageSource(const std::string &prefix, const std::string &picture, int last) {
    std::string s = "[0]\n" + picture + "\n";
    for (int m = 1; m <= last; ++m)
        s += "[" + std::to_string(m) + "]\n" + prefix + " " + std::to_string(m) + "\n";
    return s;
}

// Each test builds fresh catalogues and the three forms in SetUp, then calls ShowBoth, which opens
// the pages modally and copies their texts into maps while they are on screen. The checks run
// afterwards on the maps and on what the forms still hold.
struct HelpPages : ::testing::Test {
    Driver d;
    testsupport::ContentFolder folder;

    // The catalogues and the language are in place before the forms are created. Each folder is
    // made after its parent, since mkdir creates one level at a time.
    void SetUp() override {
        ::mkdir(folder.Path("MSG/FR/COMMON").c_str(), 0777);
        ::mkdir(folder.Path("MSG/GB").c_str(), 0777);
        ::mkdir(folder.Path("MSG/GB/COMMON").c_str(), 0777);
        // Message 10 names the wave file written on the next line, and ClosingSounds looks for
        // that same name in the sound log.
        folder.Catalogue("MSG/SND.MSG", "[10]\nCLOSE\n");
        folder.Wave("SND/CLOSE.WAV", 1);
        // HELP00 goes without the entry check: written with another modulus, it still reads.
        testsupport::MakeCatalogue(folder.Path("MSG/FR/COMMON/HELP00.MSG"),
                                   "check = 7\n[0]\nAide au diagnostic\n[1]\n&Suite\n"
                                   "[2]\nListes %r%[un%] et deux\n[3]\nAutres %o%[listes%]\n");
        // The English texts differ from the French ones, so a page read in the wrong language
        // shows at once.
        testsupport::MakeCatalogue(folder.Path("MSG/GB/COMMON/HELP00.MSG"),
                                   "check = 7\n[0]\nDiagnosis help\n[1]\n&Next\n[2]\nLists\n[3]\nOthers\n");
        // The picture pages are checked with the program's check constant.
        folder.Catalogue("MSG/FR/COMMON/HELP02.MSG",
                         PageSource("p2", "FOND02", 8) + "[9]\nvoir %u%[ceci%]\n[10]\n%i%[cela%] aussi\n" +
                             [] {
                                 std::string s;
                                 // Messages 9 and 10 above carry the markup for the two rich
                                 // edits, so the numbering resumes at 11 and ends at 20, the last
                                 // message Targets lists for this page.
                                 for (int m = 11; m <= 20; ++m)
                                     s += "[" + std::to_string(m) + "]\np2 " + std::to_string(m) + "\n";
                                 return s;
                             }());
        // The prefix holds a markup code: message 3 is stored as "p4%g 3" and has to appear on its
        // label as "p4 3".
        folder.Catalogue("MSG/FR/COMMON/HELP04.MSG", PageSource("p4%g", "FOND04", 19));
        folder.Catalogue("MSG/GB/COMMON/HELP02.MSG", PageSource("gb", "FOND02", 20));
        // FOND02 gets a picture but FOND04 gets none, so the two pages cover both the filled and
        // the empty background.
        folder.Picture("BMP/FOND02.BMP", 604, 376, 0xE0E0FF);
        gConfig.Store(CFG_LANGUAGE, "FR");
        Application->CreateForm(HlpDiag);
        Application->CreateForm(Hlp02);
        Application->CreateForm(Hlp04);
    }
    void TearDown() override {
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
        // The form pointers are globals that outlive the fixture; clearing them keeps a later test
        // from using this one's forms.
        HlpDiag = nullptr;
        Hlp02 = nullptr;
        Hlp04 = nullptr;
    }
    // With SORBANE_KEEP_SCREENSHOT naming a folder, a picture of the form is kept there.
    void Keep(const std::string &form) {
        // An unset variable and an empty one both mean that no picture is kept.
        if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"); keep && *keep)
            d.SavePng(form, std::string(keep) + "/" + form + ".png");
    }
    // The blank columns left and right of the ink inside a control, as the form draws it.
    int inkLeft = -1, inkRight = -1;
    // Takes one pixel just inside the control's corner as the ground colour, then scans the whole
    // control for the leftmost and rightmost pixels that differ. The snapshot includes the menu
    // bar, so each row is shifted down by MenuHeight. The results stay in the two fields until the
    // next call.
    void InkMargins(TCustomForm &form, TControl &c) {
        TBitmap &shot = d.Snapshot(form.Name);
        const TPoint at = c.ClientToForm({0, 0});
        const uint32_t ground = shot.ScanLine(at.Y + form.MenuHeight() + 1)[at.X + 1];
        // Without any ink these start values make both margins equal the full width: for a width
        // of 100, the left is 100 and the right is 100 - 1 + 1 = 100.
        int first = c.Width(), last = -1;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x)
                if (shot.ScanLine(at.Y + form.MenuHeight() + y)[at.X + x] != ground) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        inkLeft = first;
        // Columns count from 0, hence the 1: with a width of 200 and the last ink in column 149,
        // 50 blank columns remain.
        inkRight = c.Width() - 1 - last;
    }
    int ClosingSounds() const {
        int n = 0;
        for (const auto &s : d.Sounds())
            n += s.action == platform::SoundRecord::Play && s.name.find("CLOSE") != std::string::npos;
        return n;
    }
    // Shows the first page for a list number, goes on to the picture page and reads it.
    void ShowBoth(int list, std::map<std::string, std::string> &first, std::map<std::string, std::string> &second,
                  std::string &secondName) {
        // The list number travels in Tag and has to be there before the page is shown, as it
        // decides which picture page follows.
        HlpDiag->Tag = list;
        // ShowModal below does not return until the form closes, so the reading is handed over
        // beforehand as an answer that runs while the page is open.
        d.Answer([&](TCustomForm &) {
            first["Label1"] = HlpDiag->Label1->Caption();
            first["RichEdit1"] = HlpDiag->RichEdit1->Text();
            first["BitBtn1"] = HlpDiag->BitBtn1->Caption();
            first["focus"] = HlpDiag->BitBtn1->Focused() ? "BitBtn1" : "";
            Keep("HlpDiag");
            // The second answer is queued before the click, because the click opens the picture
            // page modally and returns only once that page has closed.
            d.Answer([&](TCustomForm &page) {
                secondName = page.Name;
                Keep(page.Name);
                second["caption"] = page.Caption();
                auto &help = dynamic_cast<THelpPage &>(page);
                // 34 is the highest label number in Targets. A number the page lacks gives null
                // and leaves no entry, so a later lookup yields an empty string and the comparison
                // fails.
                for (int n = 1; n <= 34; ++n)
                    if (TLabel *l = help.LabelNo(n))
                        second["Label" + std::to_string(n)] = l->Caption();
                if (help.RichEdit1) {
                    second["RichEdit1"] = help.RichEdit1->Text();
                    InkMargins(page, *help.RichEdit1);
                }
                if (help.RichEdit2)
                    second["RichEdit2"] = help.RichEdit2->Text();
                page.Close();
            });
            d.Click("HlpDiag.BitBtn1");
            // Ends the outer ShowModal; without it the test would hang in the first page.
            HlpDiag->Close();
        });
        HlpDiag->ShowModal();
    }
};

// Which labels each message of a picture page fills.
std::map<int, std::vector<std::string>> Targets(bool page04) {
    std::map<int, std::vector<std::string>> t;
    // Messages 1 and 2 each fill eight labels: Label26 to Label33 and Label18 to Label25.
    for (int k = 0; k < 8; ++k) {
        t[1].push_back("Label" + std::to_string(26 + k));
        t[2].push_back("Label" + std::to_string(18 + k));
    }
    t[3] = {"Label1"};
    t[4] = {"Label2"};
    t[5] = {"Label3"};
    t[6] = {"Label4"};
    t[7] = {"Label7", "Label6"};
    // Entry 0 belongs to message 8, so message 9 goes to RichEdit1 here and to Label15 in the
    // table below. The 13 and 12 entries match the loop ends 20 and 19; a changed table needs its
    // loop end changed too, or the loop reads past it.
    const char *const rest02[] = {"Label9", "RichEdit1", "RichEdit2", "Label5", "Label8", "Label10", "Label12",
                                  "Label15", "Label11", "Label14", "Label16", "Label13", "Label17"};
    const char *const rest04[] = {"Label34", "Label15", "Label9", "Label12", "Label5", "Label8",
                                  "Label10", "Label13", "Label11", "Label17", "Label14", "Label16"};
    if (page04)
        for (int m = 8; m <= 19; ++m)
            t[m] = {rest04[m - 8]};
    else
        for (int m = 8; m <= 20; ++m)
            t[m] = {rest02[m - 8]};
    return t;
}

} // namespace

// Runs list 2; list 1 reaches the same page in the test of the missing catalogues.
TEST_F(HelpPages, ListsOneAndTwoLeadToTheirOwnPage) {
    std::map<std::string, std::string> first, second;
    std::string name;
    ShowBoth(2, first, second, name);
    EXPECT_EQ("Aide au diagnostic", first["Label1"]);
    EXPECT_EQ("Listes un et deux", first["RichEdit1"]);
    EXPECT_EQ("&Suite", first["BitBtn1"]);
    EXPECT_EQ("BitBtn1", first["focus"]);
    EXPECT_EQ("Hlp04", name);
    EXPECT_EQ("&Suite", second["caption"]); // the first page's button caption
    for (const auto &[m, labels] : Targets(true))
        for (const std::string &label : labels)
            EXPECT_EQ("p4 " + std::to_string(m), second[label]) << label; // markup codes removed
    // One sound for each of the two pages closed.
    EXPECT_EQ(2, ClosingSounds());
    // The first page's text keeps its colour.
    const TRichAttributes &red = HlpDiag->RichEdit1->AttributesAt(7);
    EXPECT_EQ(0x0000FFu, red.Color);
    EXPECT_EQ(0u, HlpDiag->RichEdit1->AttributesAt(0).Color);
    // Hlp04 had no picture: its background stays empty.
    EXPECT_FALSE(Hlp04->Image1->Picture()->HasGraphic());
}

TEST_F(HelpPages, OtherListsLeadToThePageWithRichEdits) {
    for (int list : {0, 3}) {
        SCOPED_TRACE(list);
        std::map<std::string, std::string> first, second;
        std::string name;
        ShowBoth(list, first, second, name);
        EXPECT_EQ("Autres listes", first["RichEdit1"]);
        EXPECT_EQ("Hlp02", name);
        for (const auto &[m, labels] : Targets(false))
            for (const std::string &label : labels) {
                // Messages 9 and 10 hold marked-up text instead of the "p2" pattern and are
                // compared after the loop.
                if (m != 9 && m != 10) {
                    EXPECT_EQ("p2 " + std::to_string(m), second[label]) << label;
                }
            }
        EXPECT_EQ("voir ceci", second["RichEdit1"]);
        EXPECT_EQ("cela aussi", second["RichEdit2"]);
        EXPECT_EQ(second["Label6"], second["Label7"]);
        // The rich edits' lines stand in their middle.
        EXPECT_GT(inkLeft, 40);
        // Centred text leaves nearly equal margins; a difference of up to 3 pixels is accepted.
        EXPECT_LE(std::abs(inkLeft - inkRight), 3);
    }
    // The spans of the rich edits: blue and italic.
    EXPECT_EQ(0xFF0000u, Hlp02->RichEdit1->AttributesAt(5).Color);
    EXPECT_EQ(0u, Hlp02->RichEdit1->AttributesAt(0).Color);
    EXPECT_EQ(TRichEdit::fsItalic, Hlp02->RichEdit2->AttributesAt(0).Style);
    EXPECT_EQ(0, Hlp02->RichEdit2->AttributesAt(6).Style);
    // The last list shown was 3, so the text is "Autres listes" and position 7 starts the bold
    // word.
    EXPECT_EQ(TRichEdit::fsBold, HlpDiag->RichEdit1->AttributesAt(7).Style);
    EXPECT_EQ(604, Hlp02->Image1->Picture()->Width());
    EXPECT_EQ(604, Hlp02->ClientWidth());
    EXPECT_EQ(376, Hlp02->ClientHeight());
    // Width and Height measure the whole window with its frame, unlike the client sizes checked
    // just above.
    EXPECT_EQ(643, Hlp04->Width());
    EXPECT_EQ(385, Hlp04->Height());
}

TEST_F(HelpPages, TheFirstPageFollowsTheLanguageThePictureKeepsItsOwn) {
    // The forms were already created under FR, so only what is read when a page is shown can
    // follow this change.
    gConfig.Store(CFG_LANGUAGE, "GB");
    std::map<std::string, std::string> first, second;
    std::string name;
    ShowBoth(3, first, second, name);
    EXPECT_EQ("Diagnosis help", first["Label1"]);
    EXPECT_EQ("Others", first["RichEdit1"]);
    // Message 3 goes to Label1. The English catalogue would have given "gb 3", so this text proves
    // that the picture page stayed French.
    EXPECT_EQ("p2 3", second["Label1"]);
    gConfig.Store(CFG_LANGUAGE, "FR");
}

TEST_F(HelpPages, MissingCataloguesGiveEmptyPages) {
    // No folder exists for this language, so the first page finds no texts, yet its button must
    // still lead on to the picture page.
    gConfig.Store(CFG_LANGUAGE, "XX");
    std::map<std::string, std::string> first, second;
    std::string name;
    ShowBoth(1, first, second, name);
    EXPECT_EQ("", first["Label1"]);
    EXPECT_EQ("", first["RichEdit1"]);
    EXPECT_EQ("Hlp04", name);
    gConfig.Store(CFG_LANGUAGE, "FR");
}
