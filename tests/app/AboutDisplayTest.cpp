// The about box and the settings dialog on a real display (Xvfb started by the test): their
// texts are drawn, accents included. SORBANE_KEEP_SCREENSHOT=<folder> keeps the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "app/forms/UserOpt.h"
#include "app/forms/about.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Messages.h"
#include "foundation/Product.h"
#include "foundation/TextUtil.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/media/Sound.h"
#include "tests/foundation/ContentFolder.h"
#include "tests/support/ModalShot.h"
#include "tests/support/Xvfb.h"

using testsupport::ContentFolder;
using testsupport::Xvfb;
using testsupport::XwdImage;

namespace {

// Each test gets a content folder with French catalogues, a virtual screen and the application
// bound to it, then creates one form and lets ShowAndShoot wait for its drawing. The global
// gMessages points at the member common, so TearDown clears it before the members go. Members are
// destroyed in reverse order: the Xvfb object ends before the content folder whose path it was
// given.
struct AboutDisplay : ::testing::Test {
    ContentFolder content;
    std::unique_ptr<Xvfb> x;
    std::unique_ptr<TMessages> common;
    XwdImage screen;

    void SetUp() override {
        content.Catalogue("MSG/FR/COMMON.MSG",
                          "escapes = yes\n[0]\nFran\\xE7ais (FR)\n[18]\n&Langue\n[19]\n&R\\xE9glages du stagiaire\n"
                          "[36]\nValider\n[37]\nAnnuler\n[47]\nFluide frigorig\\xE8ne\n[48]\nUnit\\xE9s\n"
                          "[49]\nM\\xE9trique (SI)\n[50]\nImp\\xE9rial (US)\n[51]\nSymboles\n");
        content.Catalogue("MSG/FR/ABOUT.MSG",
                          "escapes = yes\n[0] %d\nCopyright %1\n[2]\nFroid et climatisation\n"
                          "[3]\nSimulateur de d\\xE9pannage pour la formation des techniciens\n[4]\nCourrier :\n"
                          "[5]\nSite :\n[6] %d%s%d%s\nVersion du %1 %2 %3 \\xE0 %4\n[7]\nAuteurs :\n[9]\nLicence :\n"
                          "[10]\nLibre\n[11]\nFermer\n[12]\nSyst\\xE8me\n[13]\nAide\n"
                          "[14]\njanvier\nf\\xE9vrier\nmars\navril\nmai\njuin\njuillet\nao\\xFBt\nseptembre\noctobre\n"
                          "novembre\nd\\xE9cembre\n");
        ::mkdir(content.Path("DATA").c_str(), 0777);
        testsupport::WriteFileBytes(content.Path("DATA/FLUID.DAT"), "R134a\r\nR404A\r\n");
        testsupport::WriteFileBytes(content.Path("SORBANE.INI"), "Language=FR\r\nGaz=R404A\r\nUnit=SI\r\n");
        gProduct = new Product;
        gProduct->dataRoot.Insert(0, NewText("DATA"));
        x = std::make_unique<Xvfb>(content.Path("."), 1024, 768);
        // Skipping leaves SetUp here, with gProduct made but no catalogue opened and no backend
        // set; TearDown still runs and has to cope with that. An Xvfb that is present but does not
        // start is a failure, not a skip.
        if (!x->Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x->Started()) << x->Error();
        x->UseForApplication();
        common = std::make_unique<TMessages>("MSG\\FR\\COMMON.MSG", 0);
        gMessages = common.get();
        // The literal is split because a hex escape takes all the hex digits after it: \xE9
        // followed directly by d would be read as one number.
        Application->Title = "Sorbane \xE9" "dition d\xE9mo";
    }
    void TearDown() override {
        gMessages = nullptr;
        Apropos = nullptr;
        UserOption = nullptr;
        // Only a started display was handed to the application, so only then is there a backend to
        // take back.
        if (x && x->Started()) {
            platform::ResetApplication();
            platform::SetBackend(nullptr);
            platform::SetSoundOutput(nullptr);
        }
        delete gProduct;
        gProduct = nullptr;
    }
    // Shows the form modally until every control shows ink other than its own ground colour.
    bool ShowAndShoot(TCustomForm &form, const std::vector<TControl *> &controls, const std::string &name) {
        // The ground is noted control by control, so that labels, combo boxes and buttons of
        // different colours can be judged in one picture.
        std::vector<std::pair<TControl *, uint32_t>> grounds;
        for (TControl *c : controls)
            grounds.emplace_back(c, ColorToPixel(c->Color()));
        return testsupport::ShowModalUntilDrawn(*x, form, grounds, content.Path(name), screen, 20);
    }
};

} // namespace

TEST_F(AboutDisplay, TheAboutBoxDrawsItsTexts) {
    Application->CreateForm(Apropos);
    Apropos->SetCaption("\xC0 propos de Sorbane");
    EXPECT_TRUE(ShowAndShoot(*Apropos,
                             {Apropos->Label1, Apropos->Label2, Apropos->Label3, Apropos->Label4, Apropos->Label6,
                              Apropos->Label8, Apropos->Label10, Apropos->BitBtn1},
                             "about.png"));
    // Entry 6 with its parts filled in: %1 is 08, %2 the twelfth line of entry 14, %3 2007 and %4
    // 15:15:15. The escape before %4 in the catalogue source has become the single byte E0.
    EXPECT_EQ("Version du 08 d\xE9" "cembre 2007 \xE0 15:15:15", Apropos->Label2->Caption());
}

TEST_F(AboutDisplay, TheSettingsDialogDrawsItsTexts) {
    Application->CreateForm(UserOption);
    EXPECT_TRUE(ShowAndShoot(*UserOption,
                             {UserOption->Label1, UserOption->Label2, UserOption->ComboBox1, UserOption->ComboBox2,
                              UserOption->ComboBox3, UserOption->BitBtn1, UserOption->BitBtn2},
                             "settings.png"));
    // R404A is the Gaz value of SORBANE.INI and the second line of FLUID.DAT, so a dialog that
    // merely took the first fluid, R134a, would fail.
    EXPECT_EQ("R404A", UserOption->ComboBox2->Text());
}
