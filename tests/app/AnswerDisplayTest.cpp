// The diagnosis list, the wager and a help picture page on a real display (Xvfb started by the
// test, the SDL backend): each reaches the screen with its texts drawn. With
// SORBANE_KEEP_SCREENSHOT naming a folder, the screenshots are kept there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "app/forms/Help02.h"
#include "app/forms/diagview.h"
#include "app/forms/gamble.h"
#include "foundation/CheckConstant.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/TextUtil.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/forms/Backend.h"
#include "platform/graphics/Canvas.h"
#include "platform/media/Sound.h"
#include "tests/foundation/ContentFolder.h"
#include "tests/support/ModalShot.h"
#include "tests/support/Xvfb.h"

using testsupport::ContentFolder;
using testsupport::Xvfb;
using testsupport::XwdImage;

namespace {

// A background for the picture page: a light page with a framed box under each label.
void DrawHelpBackground(const THlp02 &page, const std::string &path) {
    // The picture has the page's client size, so a label's rectangle can be used unchanged as
    // picture coordinates.
    TBitmap picture(page.ClientWidth(), page.ClientHeight());
    TCanvas &c = *picture.Canvas();
    c.Brush = TBrush{RGB(0xF4, 0xF8, 0xFF), bsSolid};
    c.FillRect(Bounds(0, 0, picture.Width(), picture.Height()));
    // Even labels get the pale blue box and odd ones the cream one. Label 1 gets no box and stays
    // on the page colour; the help test relies on both when it names the colours behind labels 1
    // and 2.
    for (int n = 2; n <= 17; ++n) {
        const TLabel *l = page.LabelNo(n);
        c.Brush = TBrush{n % 2 ? RGB(0xFF, 0xF0, 0xC8) : RGB(0xD8, 0xEC, 0xFF), bsSolid};
        c.Pen.Color = RGB(0x40, 0x60, 0x90);
        c.Rectangle(l->BoundsRect());
    }
    c.Pen.Color = RGB(0x40, 0x60, 0x90);
    c.Brush = TBrush{clWhite, bsSolid};
    c.Rectangle(Rect(6, 282, 598, 370));
    picture.SaveToFile(path);
}

// SetUp writes the catalogues, starts a virtual display and points the application at it; the
// tests then create the forms and photograph them through ShowAndShoot. Members are destroyed in
// reverse order, so the content folder, declared first, outlives the display that was given a path
// in it.
struct AnswerDisplay : ::testing::Test {
    ContentFolder content;
    std::unique_ptr<Xvfb> x;
    std::unique_ptr<TMessages> common;
    XwdImage screen;

    void SetUp() override {
        content.Catalogue("MSG/FR/COMMON.MSG",
                          "escapes = yes\n[63]\nVotre diagnostic\n[64]\nCliquez sur le diagnostic choisi\n"
                          "[65]\nVotre pari\n[66]\n\\xCAtes-vous s\\xFBr de ce diagnostic ?\n[67] %d\n%1 points\n");
        ::mkdir(content.Path("MSG/FR/COMMON").c_str(), 0777);
        // The doubled backslashes put the escapes into the file as text, for the catalogue to
        // resolve under "escapes = yes". Message 0 names the background, matching the
        // BMP/FOND02.BMP that the help test draws.
        std::string help = "escapes = yes\n[0]\nFOND02\n[1]\noui\n[2]\nnon\n[3]\nTrouver la panne pas \\xE0 pas\n";
        for (int m = 4; m <= 20; ++m) {
            help += "[" + std::to_string(m) + "]\n";
            // Messages 9 and 10 carry markup codes; the others from 4 to 20 are plain numbered
            // steps.
            help += m == 9 ? "V\\xE9rifiez d'abord le %r%[fusible%]%k" :
                    m == 10 ? "puis le %o%[relais%] du moteur" : "\\xC9tape " + std::to_string(m);
            help += "\n";
        }
        content.Catalogue("MSG/FR/COMMON/HELP02.MSG", help);
        x = std::make_unique<Xvfb>(content.Path("."), 1024, 768);
        // A skip leaves SetUp here, before the application is switched to the display, but
        // TearDown still runs.
        if (!x->Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x->Started()) << x->Error();
        x->UseForApplication();
        common = std::make_unique<TMessages>("MSG\\FR\\COMMON.MSG", CheckConstant());
        gMessages = common.get();
    }
    void TearDown() override {
        gMessages = nullptr;
        Diag = nullptr;
        Gambit = nullptr;
        Hlp02 = nullptr;
        // After a skip or a failed start there is no display to let go of. Otherwise the
        // application is reset while its backend is still set, and then backend and sound output
        // are removed so that later tests do not inherit them.
        if (x && x->Started()) {
            platform::ResetApplication();
            platform::SetBackend(nullptr);
            platform::SetSoundOutput(nullptr);
        }
    }
    // Shows the form modally until every control has ink on the screen, keeps the picture.
    bool ShowAndShoot(TCustomForm &form, const std::vector<std::pair<TControl *, uint32_t>> &controls,
                      const std::string &name) {
        // The second value of each pair is the colour behind the control's text. The last
        // screenshot is left in the fixture's screen member and under the given name in the
        // content folder.
        return testsupport::ShowModalUntilDrawn(*x, form, controls, content.Path(name), screen);
    }
};

} // namespace

TEST_F(AnswerDisplay, DiagnosisListAndWagerShowTheirTexts) {
    Application->CreateForm(Diag);
    Application->CreateForm(Gambit);
    TArray<char *> lines(10);
    // The last literal is split because a hex escape takes every hex digit that follows: written
    // in one piece, the final e would be read as part of \xE9.
    SplitChar(lines, "Diagnostic de la pompe\nFuite \xE0 la vanne\nFiltre bouch\xE9\nPompe cass\xE9" "e", '\n');
    Diag->Fill(lines);
    FreeTexts(lines);
    Diag->SetCaption(gMessages->GetText(63));
    Diag->ListBox1->SetItemIndex(1);
    // The list stands on the window colour, while the status bar and the wager's labels and button
    // stand on the button face.
    const uint32_t window = ColorToPixel(clWindow), face = ColorToPixel(clBtnFace);
    EXPECT_TRUE(ShowAndShoot(*Diag, {{Diag->ListBox1, window}, {Diag->StatusBar1, face}}, "diagnosis.png"))
        << "the list never reached the screen";

    Gambit->Prepare("Filtre bouch\xE9\n", 1000);
    EXPECT_TRUE(ShowAndShoot(*Gambit,
                             {{Gambit->Label1, face}, {Gambit->Label2, face}, {Gambit->Button1, face},
                              {Gambit->Label3, face}, {Gambit->Label6, face}},
                             "wager.png"))
        << "the wager never reached the screen";
}

TEST_F(AnswerDisplay, HelpPictureShowsItsLabelsAndRichEdits) {
    // The language is stored before any page is built, in step with the help catalogue written
    // under MSG/FR.
    gConfig.Store(CFG_LANGUAGE, "FR");
    {
        // The background is drawn from the page's own layout, before the page reads it.
        THlp02 probe(nullptr);
        // The probe only lends its size and label positions; its own block destroys it before the
        // real page is created.
        DrawHelpBackground(probe, content.Path("BMP/FOND02.BMP"));
    }
    Application->CreateForm(Hlp02);
    // Without the background the colours given below would not be those behind the labels, so the
    // test stops here.
    ASSERT_TRUE(Hlp02->Image1->Picture()->HasGraphic());
    Hlp02->SetCaption("M\xE9thode");
    // The box colour must stay equal to the even-label fill in DrawHelpBackground, because label 2
    // is checked against it.
    const uint32_t box = ColorToPixel(RGB(0xD8, 0xEC, 0xFF)), white = ColorToPixel(clWhite);
    EXPECT_TRUE(ShowAndShoot(*Hlp02,
                             {{Hlp02->LabelNo(1), ColorToPixel(RGB(0xF4, 0xF8, 0xFF))}, {Hlp02->LabelNo(2), box},
                              {Hlp02->RichEdit1, white}, {Hlp02->RichEdit2, white}},
                             "help.png"))
        << "the help page never reached the screen";
}
