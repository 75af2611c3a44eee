/*
 * Builds a throwaway course folder and points the program's globals at it, so that the real user
 * list forms can be driven against known data. Course does this in its constructor and undoes it
 * in its destructor, while the forms live only between CreateForms and FreeForms. UserListTest
 * ties those two calls to SetUp and TearDown and adds helpers that send mouse input through the
 * driver and read back rows, messages and box texts. Tests write their tables with Tables before
 * showing the list. Because the state is global, only one Course may exist at a time.
 */
#pragma once
// The user list with its dialogs on a small course folder: the common and password catalogues,
// a product row, GROUP and USERS tables made with tablewrite, score and overlay files, and a
// window standing for the main window that counts WM_START_TRAINING.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/ListUser.h"
#include "app/forms/confirm.h"
#include "app/forms/pass.h"
#include "app/sorbane.h"
#include "foundation/CheckConstant.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "platform/testing/Driver.h"
#include "store/Table.h"
#include "tests/foundation/ContentFolder.h"
#include "tests/support/Tables.h"

namespace userlist {

// COMMON texts the list and the dialogs use; accents are code page bytes.
inline const char kCommon[] = "escapes = yes\n"
                              "[9]\nGestion des stagiaires\\nseconde ligne\n"
                              "[13]\nListe des stagiaires\n"
                              "[14]\nCliquez sur votre nom\n"
                              "[16]\nGroupe\n"
                              "[38]\nGroupes\n"
                              "[40]\nStagiaires\n"
                              "[42]\n\\xC9tat\n"
                              "[43]\nTermin\\xE9\n"
                              "[44] %d\nNiveau %1\n"
                              "[45]\nVous \\xEAtes %1 ?\n"
                              "[76]\nAuteur\n"
                              "[94]\nIdentification\n"
                              "[95]\nTapez votre nom :\n"
                              "[96]\nErreur\n"
                              "[97]\nCe n'est pas votre nom\n"
                              "[98]\nMot de passe\n"
                              "[99]\nMot de passe faux\n";

// A hex escape takes in every hex digit that follows it, so a letter from a to f right after one
// would have to be escaped as well.
inline const char kTitle[] = "D\xE9mo Caf\xE9";
// Relative to the course folder. Tables creates the two parent directories by name, so a change
// here must be made there too.
inline const char kTables[] = "DATA/PROD/FR";

// A score file of n slots with its two steps-per-level entries.
inline std::string ScoreFile(int n, int32_t steps1, int32_t steps2) {
    // The result is 16 header bytes plus 24 per slot: n = 2 gives 16 + 48 = 64 bytes.
    std::string bytes;
    // Appends the value low byte first, whatever the host's byte order: 0x01020304 becomes 04 03
    // 02 01.
    auto put = [&](int32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * b)));
    };
    put(steps1);
    put(steps2);
    put(0);
    put(0);
    for (int i = 0; i < 6 * n; ++i)
        put(0);
    return bytes;
}

// The course folder and the program's shared objects the list reads; the forms are made by
// CreateForms once the application that shows them exists.
struct Course {
    // Declared first, so it is destroyed last and the folder outlives the catalogue opened from
    // it.
    testsupport::ContentFolder folder;
    std::unique_ptr<TMessages> common;
    // Null until CreateForms runs; not to be used after FreeForms.
    TForm *main = nullptr;

    Course() {
        folder.Catalogue("MSG/FR/COMMON.MSG", kCommon);
        folder.Catalogue("MSG/FR/MSGBOX.MSG", "[0]\n&Oui\n[1]\n&Non\n[2]\nOK\n[3]\nAnnuler\n[4]\nIgnorer\n"
                                              "[5]\nRecommencer\n[6]\nAbandonner\n");
        folder.Catalogue("MSG/SND.MSG", "[3]\nBEEP\n[4]\nBEEP\n[5]\nBEEP\n[6]\nBEEP\n[10]\nBEEP\n");
        folder.Wave("SND/BEEP.WAV", 20);
        folder.Catalogue("MSG/FR/PASSWD.MSG", "[0]\nValider\n[1]\nAnnuler\n[2]\nMot de passe\n[3]\nVotre mot de passe :\n");
        // The catalogue file has to be written before this object is built on it. common keeps
        // ownership, and gMessages only borrows the pointer.
        common = std::make_unique<TMessages>("MSG\\FR\\COMMON.MSG", CheckConstant());
        gMessages = common.get();
        gProduct = new Product();
        gProduct->title.Insert(0, Copy(kTitle));
        gProduct->dataRoot.Insert(0, Copy("DATA"));
        gProduct->fileName.Insert(0, Copy("PROD.DAT"));
        gGroupTable = new ioIsam();
        gUserTable = new ioIsam();
        gConfig.Store(CFG_CHECKID, "");
    }
    ~Course() {
        // This body runs before the members are destroyed, so gMessages is already null when
        // common is released.
        delete gGroupTable;
        delete gUserTable;
        gGroupTable = gUserTable = nullptr;
        delete gProduct;
        gProduct = nullptr;
        gMessages = nullptr;
        gConfig.Store(CFG_CHECKID, "");
    }
    void CreateForms() {
        main = NewForm<TForm>(Application);
        main->Name = "Main";
        Application->CreateForm(WinBox);
        Application->CreateForm(UsrList);
        Application->CreateForm(EditView);
        Application->CreateForm(Passwd);
    }
    // Frees the forms (the application goes too).
    static void FreeForms() {
        // The application goes first, then the globals are cleared so that none still points at a
        // freed form.
        platform::ResetApplication();
        UsrList = nullptr;
        EditView = nullptr;
        Passwd = nullptr;
        WinBox = nullptr;
    }
    // Returns a new[] array that includes the terminating zero.
    static char *Copy(const char *text) {
        char *c = new char[std::strlen(text) + 1];
        std::strcpy(c, text);
        return c;
    }
    void Tables(const std::string &listing) {
        // mkdir makes one level at a time, so the parent comes first. Its result is ignored, which
        // lets a test call this again when the directories exist.
        std::string at = folder.Path("DATA");
        (void)::mkdir(at.c_str(), 0777);
        (void)::mkdir((at + "/PROD").c_str(), 0777);
        testsupport::MakeTables(folder.Path(kTables), listing);
    }
    void File(const std::string &relative, const std::string &bytes) {
        // A failed ASSERT leaves only this function; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(testsupport::WriteFileBytes(folder.Path(relative), bytes));
    }
};

struct UserListTest : ::testing::Test, Course {
    // Built after the Course base and destroyed before it.
    platform::testing::Driver d;

    void SetUp() override { CreateForms(); }
    void TearDown() override { FreeForms(); }

    // Shows the list as the main window does.
    void ShowList() {
        // Needs CreateForms to have run, since the handle comes from main.
        UsrList->NotifyWindow = main->Handle();
        UsrList->Show();
    }
    platform::testing::ControlState List() { return d.State("UsrList.ListView"); }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        const std::vector<std::string> rows = List().items;
        for (const std::string &row : rows) {
            // "|||name|status": the name is the fourth cell
            size_t a = 0;
            // Each pass moves just beyond the next bar: for "|||ANNA|x" a goes 1, 2, 3, and the
            // cell runs from 3 to the bar at 7. A row without bars comes back whole.
            for (int i = 0; i < 3; ++i)
                a = row.find('|', a) + 1;
            out.push_back(row.substr(a, row.find('|', a) - a));
        }
        return out;
    }
    std::string Status(int row) {
        // at() throws when the row does not exist, rather than reading past the end.
        const std::string r = List().items.at(row);
        return r.substr(r.rfind('|') + 1);
    }
    void Press(const std::string &path, TPoint p) {
        d.MouseDown(path, mbLeft, p.X, p.Y);
        d.MouseUp(path, mbLeft, p.X, p.Y);
    }
    // Integer division drops the half: edges 10 and 21 give 15.
    static TPoint Centre(const TRect &r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    void ClickRow(int row) { Press("UsrList.ListView", Centre(UsrList->ListView->ItemRect(row))); }
    void ClickHeader(int column) { Press("UsrList.ListView", Centre(UsrList->ListView->HeaderRect(column))); }
    void ClickGroup(int node) {
        Press("UsrList.TreeView", Centre(UsrList->TreeView->NodeRect(UsrList->TreeView->Items()->Item(node))));
    }
    int StartMessages() const {
        int n = 0;
        // Adds one for each match, counting everything the driver holds at the time of the call.
        for (const auto &m : d.Messages())
            n += m.msg == WM_START_TRAINING;
        return n;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto &b : d.Boxes())
            out.push_back(b.text);
        return out;
    }
};

} // namespace userlist
