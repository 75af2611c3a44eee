// The diagnosis list and wager dialogs on their own: rows, choices by mouse and keys, the stake
// texts, Escape, and the closing sound.
#include <gtest/gtest.h>

#include <memory>

#include "app/forms/diagview.h"
#include "app/forms/gamble.h"
#include "foundation/CheckConstant.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Messages.h"
#include "foundation/TextUtil.h"
#include "platform/testing/Driver.h"
#include "tests/foundation/ContentFolder.h"

using platform::testing::Driver;

namespace {

// Each test runs on an emptied desk: SetUp writes two small catalogues and a wave file into a
// temporary content folder, publishes the common texts through gMessages and creates both dialogs.
// A test queues a handler with d.Answer, which runs inside the next ShowModal, and checks the
// modal result, the dialog's Tag and the closing sounds once that call returns.
struct AnswerDialogs : ::testing::Test {
    Driver d;
    testsupport::ContentFolder folder;
    std::unique_ptr<TMessages> common;

    void SetUp() override {
        folder.Catalogue("MSG/FR/COMMON.MSG", "[64]\nCliquez sur votre diagnostic\n[65]\nVotre pari\n"
                                              "[66]\nCombien misez-vous ?\n[67] %d\n%1 points\n");
        folder.Catalogue("MSG/SND.MSG", "[10]\nCLOSE\n");
        folder.Wave("SND/CLOSE.WAV", 1);
        // gMessages is set before the forms exist, so the texts are there whenever a form asks for
        // them.
        common = std::make_unique<TMessages>("MSG\\FR\\COMMON.MSG", CheckConstant());
        gMessages = common.get();
        Application->CreateForm(Diag);
        Application->CreateForm(Gambit);
    }
    void TearDown() override {
        // The streamed front() is evaluated only when the expectation fails, so it is not called
        // on an empty list.
        EXPECT_TRUE(d.Problems().empty()) << d.Problems().front();
        // The globals outlive the fixture, while the catalogue dies with it; clearing gMessages
        // keeps it from pointing at freed memory.
        gMessages = nullptr;
        Diag = nullptr;
        Gambit = nullptr;
    }
    // The first piece of the message is a title and does not become a row: "Title\nA\nB\nC" gives
    // three rows. The pieces are freed before the dialog is shown, so the rows must not depend on
    // these pointers.
    void FillDiag(const char *message) {
        TArray<char *> lines(10);
        SplitChar(lines, message, '\n');
        Diag->Fill(lines);
        FreeTexts(lines);
    }
    int ClosingSounds() const {
        int n = 0;
        // Each comparison adds 0 or 1; a record counts only if it is a Play, names CLOSE and has
        // flags of exactly 1.
        for (const auto &s : d.Sounds())
            n += s.action == platform::SoundRecord::Play && s.name.find("CLOSE") != std::string::npos && s.flags == 1;
        return n;
    }
    // A press and release on a row of the diagnosis list.
    void ClickRow(int row) {
        // Aims at the middle of a 16-pixel row, with the rows starting 2 pixels down: row 1 begins
        // at 18 and is clicked at 26.
        d.MouseDown("Diag.ListBox1", mbLeft, 40, 2 + 16 * row + 8);
        d.MouseUp("Diag.ListBox1", mbLeft, 40, 2 + 16 * row + 8);
    }
};

} // namespace

TEST_F(AnswerDialogs, DiagnosisListShowsTheChoicesAndAClickChoosesOne) {
    FillDiag("Title\nLeak at the valve\nBlocked filter");
    Diag->ListBox1->SetItemIndex(0);
    std::vector<std::string> rows;
    // The rows are copied out while the list is open; the click comes last because it ends the
    // dialog.
    d.Answer([&](TCustomForm &) {
        rows = d.State("Diag.ListBox1").items;
        EXPECT_EQ("Cliquez sur votre diagnostic", Diag->StatusBar1->SimpleText());
        EXPECT_TRUE(Diag->ListBox1->Focused());
        ClickRow(1);
    });
    EXPECT_EQ(mrOk, Diag->ShowModal());
    EXPECT_EQ((std::vector<std::string>{"Leak at the valve", "Blocked filter"}), rows);
    EXPECT_EQ(1, Diag->Tag);
    EXPECT_EQ(1, ClosingSounds());
    // An empty list leaves the rows as they were.
    TArray<char *> none(10);
    Diag->Fill(none);
    EXPECT_EQ(2, Diag->ListBox1->Items.Count());
}

TEST_F(AnswerDialogs, DiagnosisListKeys) {
    FillDiag("Title\nA\nB\nC");
    struct Case {
        const char *what;
        int preselect;
        std::vector<uint16_t> keys;
        int result, tag;
    } cases[] = {
        {"an arrow ends it with the new row", 0, {VK_DOWN}, mrOk, 1},
        {"an arrow that cannot move does nothing", 0, {VK_UP, VK_RETURN}, mrOk, 0},
        {"Space chooses the row", 2, {VK_SPACE}, mrOk, 2},
        {"Enter with no row does nothing", -1, {VK_RETURN, VK_ESCAPE}, mrCancel, -5},
        {"Escape cancels", 1, {VK_ESCAPE}, mrCancel, -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the closing sounds of earlier cases would add up and the count of 1 would
        // fail.
        d.ClearLogs();
        // No row has the number -5, so finding it afterwards shows that a cancelled list leaves
        // Tag alone.
        Diag->Tag = -5;
        Diag->ListBox1->SetItemIndex(c.preselect);
        d.Answer([&](TCustomForm &) {
            for (size_t k = 0; k < c.keys.size(); ++k) {
                EXPECT_TRUE(Diag->Showing()); // only the last key ends it
                d.Key("Diag.ListBox1", c.keys[k]);
            }
        });
        EXPECT_EQ(c.result, Diag->ShowModal());
        EXPECT_EQ(c.tag, Diag->Tag);
        EXPECT_EQ(1, ClosingSounds());
    }
}

TEST_F(AnswerDialogs, WagerShowsThePointsOfEachStake) {
    // Stake button k is worth (5 - k) times the points: with 120, Button1 shows 480 and Button4
    // shows 120.
    Gambit->Prepare("Blocked filter\n", 120);
    std::string caption, heading, labels[4];
    bool focused = false;
    d.Answer([&](TCustomForm &) {
        caption = Gambit->Caption();
        heading = Gambit->Label2->Caption();
        TLabel *l[] = {Gambit->Label3, Gambit->Label4, Gambit->Label5, Gambit->Label6};
        for (int k = 0; k < 4; ++k)
            labels[k] = l[k]->Caption();
        focused = Gambit->Button1->Focused();
        d.Click("Gambit.Button3");
    });
    EXPECT_EQ(mrOk, Gambit->ShowModal());
    // Tag holds the number of the button pressed, not the points, so Button3 gives 3 and not 240.
    EXPECT_EQ(3, Gambit->Tag);
    EXPECT_EQ("Votre pari", caption);
    EXPECT_EQ("Combien misez-vous ?", heading);
    EXPECT_EQ("480 points", labels[0]);
    EXPECT_EQ("360 points", labels[1]);
    EXPECT_EQ("240 points", labels[2]);
    EXPECT_EQ("120 points", labels[3]);
    EXPECT_TRUE(focused);
    EXPECT_EQ("Blocked filter\n", Gambit->Label1->Caption());
    EXPECT_EQ(1, ClosingSounds());
}

TEST_F(AnswerDialogs, WagerEscapeClosesOnlyWhileNoButtonHasTheFocus) {
    Gambit->Prepare("x", 10);
    Gambit->Tag = 0;
    d.Answer([&](TCustomForm &form) {
        // The key goes to a focused button, so the form stays open and has to be closed explicitly
        // to end the first round.
        d.Key("Gambit.Button1", VK_ESCAPE);
        EXPECT_TRUE(form.Showing());
        form.Close(); // the system menu's close
    });
    EXPECT_EQ(mrCancel, Gambit->ShowModal());
    EXPECT_EQ(0, Gambit->Tag);
    d.Answer([&](TCustomForm &form) {
        // With no active control the key reaches the form itself, and this time Escape closes it.
        form.SetActiveControl(nullptr);
        d.Key("Gambit", VK_ESCAPE);
    });
    EXPECT_EQ(mrCancel, Gambit->ShowModal());
    // One sound for each of the two rounds, since the logs are not cleared between them.
    EXPECT_EQ(2, ClosingSounds());
}
