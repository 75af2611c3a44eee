/*
 * Builds a small course on disk and sets the program's global objects over it, so that tests can
 * call the main window's commands directly. The order matters: files first, then the settings,
 * product, messages and user table, and last the window and forms that work with them. TearDown
 * resets the application before it releases those objects. A derived fixture with its own SetUp
 * has to call this one first.
 */
#pragma once
// A course folder for the menu, settings and about-box tests: the program SORBANE.EXE in the
// folder, the languages FR and DE, a product row, GROUP and USERS tables, the main window's
// layout (without its start-up) and the forms the commands use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "app/forms/UserOpt.h"
#include "app/forms/about.h"
#include "app/sorbane.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/TextUtil.h"
#include "platform/testing/Driver.h"
#include "store/Table.h"
#include "tests/foundation/ContentFolder.h"
#include "tests/support/Tables.h"
#include "tests/support/TestDesktop.h"

namespace menustest {

// COMMON.MSG of a language: the texts the commands use, each marked with the language.
inline std::string CommonSource(const std::string &name, const std::string &code, const std::string &tag) {
    // With "Deutsch", "DE" and "de", message 0 reads "Deutsch (DE)" and message 1 "Sorbane de", so
    // a test can tell from a text which catalogue it came from.
    return "[0]\n" + name + " (" + code + ")\n[1]\nSorbane " + tag + "\n[2] %s\n%1\n[3]\nBienvenue " + tag +
           "\n[7] %s%d%d\n%1 " + tag + "\n[12] %s\nA propos de %1\n[18]\n&Langue " + tag + "\n[19]\n&Options " +
           tag + "\n[25]\n&Reset " + tag + "\n[36]\nOK " + tag + "\n[37]\nAnnuler " + tag + "\n[47]\nGaz " + tag +
           "\n[48]\nUnites " + tag + "\n[49]\nMetrique (SI)\n[50]\nImperial (US)\n[51]\nSymboles " + tag +
           "\n[54] %s\n%1.pdf\n[76]\nLancement " + tag + "\n";
}

struct CourseFixture : ::testing::Test {
    platform::testing::Driver d;
    testsupport::ContentFolder folder;
    std::unique_ptr<TMessages> common;
    // The comment, the blank line and the CRLF ends are there so that a comparison with Ini()
    // reveals any byte changed beside the intended setting.
    std::string iniBytes = "; course settings\r\nLanguage=FR\r\nUnit=SI\r\nGaz=R134a\r\n\r\nFlag=D\r\n";

    void SetUp() override {
        // Parents stand before their children, because mkdir makes one level at a time.
        for (const char *dir : {"MSG/DE", "MSG/EMPTY", "DATA", "DATA/SORB", "DATA/SORB/FR"})
            ::mkdir(folder.Path(dir).c_str(), 0777);
        // The literal is split after \xE7 because the following "a" is a hex digit and would
        // otherwise be read as part of the escape.
        folder.Catalogue("MSG/FR/COMMON.MSG", CommonSource("Fran\xE7" "ais", "FR", "fr"));
        folder.Catalogue("MSG/DE/COMMON.MSG", CommonSource("Deutsch", "DE", "de"));
        folder.Catalogue("MSG/SND.MSG", "[10]\nCLOSE\n");
        folder.Wave("SND/CLOSE.WAV", 1);
        testsupport::WriteFileBytes(folder.Path("SORBANE.INI"), iniBytes);
        testsupport::WriteFileBytes(folder.Path("DATA/FLUID.DAT"), "R134a\r\n; a comment\r\n\r\nR404A\r\nR22 %\r\n");
        // ANNA, user 2 of group 1, has a password and progress to lose; PAUL has none and shows
        // whether a neighbouring record is left alone.
        testsupport::MakeTables(folder.Path("DATA/SORB/FR"),
                                "group 1 Matin\nuser 1 2 ANNA Password=secret LevelNo=3 TrainingState=1 "
                                "TotalSteps=7 Score=900\nuser 1 3 PAUL\n");
        gConfig.Store(CFG_LANGUAGE, "FR");
        gConfig.Store(CFG_UNIT, "SI");
        gConfig.Store(CFG_GAZ, "");
        gConfig.Store(CFG_SYMBOL, "");
        gRunningFromCD = false;
        gProduct = new Product;
        gProduct->title.Insert(0, NewText("Froid 1"));
        gProduct->dataRoot.Insert(0, NewText("DATA"));
        gProduct->fileName.Insert(0, NewText("SORB.DAT"));
        common = std::make_unique<TMessages>("MSG\\FR\\COMMON.MSG", 0);
        // gMessages only borrows the catalogue; the fixture's common member owns it, so TearDown
        // clears the global before that member is destroyed.
        gMessages = common.get();
        gUserTable = new ioIsam;
        gUserTable->Key().Preset(1);
        // A failure here ends SetUp and skips the test body, but TearDown still runs and therefore
        // has to cope with a half-built fixture.
        ASSERT_GE(gUserTable->Open("DATA\\SORB\\FR\\USERS", 2), 0);
        Application->Title = "Sorbane fr";
        SorWin = new TSorWin(Application);
        // Without its start-up the window does not own the shared objects: no destroy handler.
        SorWin->OnDestroy = nullptr;
        Application->CreateForm(WinBox);
        Application->CreateForm(Apropos);
        Application->CreateForm(UserOption);
    }
    void TearDown() override {
        for (const std::string &p : d.Problems())
            ADD_FAILURE() << p;
        // Runs while the messages, product and table still exist, since the window and forms were
        // built over them.
        platform::ResetApplication();
        SorWin = nullptr;
        WinBox = nullptr;
        Apropos = nullptr;
        UserOption = nullptr;
        gMessages = nullptr;
        // Close is called through the pointer and needs this check; deleting a null product
        // further down needs none.
        if (gUserTable) {
            gUserTable->Close();
            delete gUserTable;
            gUserTable = nullptr;
        }
        delete gProduct;
        gProduct = nullptr;
        gRunningFromCD = false;
        // The environment belongs to the whole process and would carry over into the next test.
        unsetenv("SORBANE_REGISTRY");
    }
    std::string Ini() const { return testsupport::ReadFileBytes(folder.Path("SORBANE.INI")); }
    // The boxes of one kind that were shown.
    std::vector<platform::BoxRecord> BoxesOf(const std::string &kind) const {
        std::vector<platform::BoxRecord> out;
        for (const auto &b : d.Boxes())
            if (b.kind == kind)
                out.push_back(b);
        return out;
    }
};

using testsupport::TestDesktop;

} // namespace menustest
