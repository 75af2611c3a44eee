/*
 * Runs the message box against a simulated driver and checks its layout, buttons, sounds, placing,
 * pictures and nesting. A test queues answers with Driver::Answer, then calls Execute or
 * ShowPicture, which shows the box modally and takes the next answer. The answer inspects the live
 * form and ends it by a click or a ModalResult. Afterwards the tests read the return value and the
 * driver's logs of boxes and sounds. One box object serves several calls in a test, so each call
 * must lay it out afresh, and answers must be queued before the call that uses them.
 */
#include "foundation/MsgBox.h"

#include <gtest/gtest.h>

#include "foundation/ProgramFlags.h"
#include "platform/testing/Driver.h"
#include "tests/foundation/ContentFolder.h"

using platform::SoundRecord;
using platform::testing::Driver;
using testsupport::ContentFolder;

namespace {

// Messages 0 to 6 are button captions, 7 reports a missing picture with its file name in place of
// %1, and 8 to 11 name the icon bitmaps. The numbers matter: the box looks its texts up by them.
const char kBoxMessages[] = "[0]\n&Oui\n[1]\n&Non\n[2]\nOK\n[3]\nAnnuler\n[4]\n&Ignorer\n[5]\n&Refaire\n"
                            "[6]\nAbandon\n[7]\nImage %1 absente\n[8]\nIERR\n[9]\nIWARN\n[10]\nIQUES\n[11]\nIINFO\n";
// Messages 3 to 6 name the icons' waves, 10 the closing sound and 13 one that a caller asks for by
// number. The gaps in the numbering are kept on purpose by the explicit indexes.
const char kSounds[] = "[0]\nSon\n[1]\nFichier %1 absent\n[2]\nNumero inconnu\n[3]\nWARN\n[4]\nQUES\n[5]\nERR\n"
                       "[6]\nINFO\n[10]\nCLOSE\n[13]\nEVAL\n";

// The lesson folder with the box and sound catalogues, four icons of their own colours and
// their sounds; the box made as the application makes it.
struct BoxTest {
    // Members are destroyed in reverse order, so the driver goes before the folder whose files it
    // uses.
    ContentFolder content;
    Driver driver;
    TWinBox *box = nullptr;

    explicit BoxTest(bool withIcons = true) {
        content.Catalogue("MSG/FR/MSGBOX.MSG", kBoxMessages);
        content.Catalogue("MSG/SND.MSG", kSounds);
        if (withIcons) {
            content.Picture("BMP/IERR.BMP", 32, 32, 0xFF0000);
            content.Picture("BMP/IWARN.BMP", 32, 32, 0xFFFF00);
            content.Picture("BMP/IQUES.BMP", 32, 32, 0x00FF00);
            content.Picture("BMP/IINFO.BMP", 32, 32, 0x0000FF);
        }
        for (const char *s : {"WARN", "QUES", "ERR", "INFO", "CLOSE", "EVAL"})
            content.Wave(std::string("SND/") + s + ".WAV");
        // The screen size is set before the form exists, and the centring checks count on 1024 by
        // 768.
        driver.SetScreen(1024, 768);
        Application->CreateForm(box);
    }
    // Names of the waves played, in order ("-" for a stop).
    std::vector<std::string> Played() const {
        std::vector<std::string> out;
        for (const SoundRecord &r : driver.Sounds()) {
            if (r.action == SoundRecord::Stop) {
                out.push_back("-");
                continue;
            }
            // Only the part after the last slash or backslash is kept, so "SND\ERR.WAV" becomes
            // "ERR.WAV". An action that is neither a stop nor a play adds "?", which makes a
            // comparison with plain names fail.
            std::string name = r.name;
            size_t slash = name.find_last_of("\\/");
            out.push_back((slash == std::string::npos ? name : name.substr(slash + 1)) +
                          (r.action == SoundRecord::Play ? "" : "?"));
        }
        return out;
    }
};

// Builds a line from the label's own font, so the tests hold no fixed glyph widths. The result can
// pass atLeast by up to one letter, so callers measure the line again.
std::string WideLine(TWinBox *box, int atLeast) {
    std::string s;
    while (box->Label->Canvas()->TextWidth(s) < atLeast)
        s += "W";
    return s;
}

} // namespace

TEST(WinBox, GeometryFollowsTheTextMeasuredWithTheRealFont) {
    BoxTest t;
    TWinBox *b = t.box;
    // The layout is copied while the box shows, because the numbers of interest are those of the
    // live form.
    struct Seen {
        TRect label, bevel;
        int clientWidth, clientHeight, buttonTop;
    } seen{};
    auto look = [&](TCustomForm &) {
        seen = {b->Label->BoundsRect(), b->Bevel->BoundsRect(), b->ClientWidth(), b->ClientHeight(), b->BitBtn1->Top()};
        b->ModalResult = mrCancel;
    };
    // A short line: the designed label; 266 + 16 by 57 + 16, and 33 more with buttons.
    t.driver.Answer(look);
    // Set 0 shows no buttons, so the client is 33 pixels lower than with set 3: 73 against 106.
    b->Execute("Short.", "Title", 0, 0, 0, nullptr);
    EXPECT_EQ(Bounds(50, 15, 215, 40), seen.label);
    EXPECT_EQ(Bounds(8, 8, 266, 57), seen.bevel);
    EXPECT_EQ(282, seen.clientWidth);
    EXPECT_EQ(73, seen.clientHeight);
    t.driver.Answer(look);
    b->Execute("Short.", "Title", 3, 0, 0, nullptr);
    EXPECT_EQ(106, seen.clientHeight);
    EXPECT_EQ(74, seen.buttonTop);
    // A line between 215 and 550 pixels widens the label to it.
    std::string line300 = WideLine(b, 300);
    int w300 = b->Label->Canvas()->TextWidth(line300);
    t.driver.Answer(look);
    b->Execute(line300.c_str(), "Title", 3, 0, 0, nullptr);
    EXPECT_EQ(w300, seen.label.Width());
    // The bevel is 51 wider than the label, as 266 is to 215 in the designed layout, and 16 more
    // makes the client width.
    EXPECT_EQ(w300 + 51 + 16, seen.clientWidth);
    // A line of 600 pixels does not: it counts 600 div 215 + 1 rows; several lines add up.
    std::string line600 = WideLine(b, 600);
    int w600 = b->Label->Canvas()->TextWidth(line600);
    int th = b->Label->Canvas()->TextHeight("W");
    t.driver.Answer(look);
    b->Execute((line600 + "\nsecond\nthird").c_str(), "Title", 3, 0, 0, nullptr);
    EXPECT_EQ(215, seen.label.Width());
    // A width of 600 gives 600 / 215 = 2, plus 1 is 3 rows. The two short lines add one each, 5 in
    // total.
    int rows = w600 / 215 + 1 + 2;
    // The label never gets lower than its designed 40 pixels.
    EXPECT_EQ(std::max(40, th * rows), seen.label.Height());
    // The bevel adds 17 to the label, the margins 16 and the button row 33. With a label of 40
    // that is the 106 seen above.
    EXPECT_EQ(seen.label.Height() + 17 + 16 + 33, seen.clientHeight);
    EXPECT_EQ(seen.label.Height() + 34, seen.buttonTop);
    EXPECT_EQ("Title", b->Caption());
}

TEST(WinBox, ButtonSetsCaptionsPlacesAndResults) {
    BoxTest t;
    struct Case {
        int set;
        std::vector<std::pair<std::string, int>> buttons; // left to right
        std::vector<int> lefts;
    };
    // One button stands in the middle at 105. Two buttons use the outer places moved 30 pixels
    // inwards, 47 and 163, and three use 17, 105 and 193. Set 12 is not a known set and gives no
    // buttons.
    const Case cases[] = {
        {1, {{"&Oui", mrYes}}, {105}},
        {2, {{"&Non", mrNo}}, {105}},
        {3, {{"OK", mrOk}}, {105}},
        {4, {{"&Ignorer", mrIgnore}}, {105}},
        {5, {{"Annuler", mrCancel}}, {105}},
        {6, {{"&Refaire", mrRetry}}, {105}},
        {7, {{"Abandon", mrAbort}}, {105}},
        {8, {{"&Oui", mrYes}, {"&Non", mrNo}}, {17 + 30, 193 - 30}},
        {9, {{"OK", mrOk}, {"Annuler", mrCancel}}, {47, 163}},
        {16, {{"&Oui", mrYes}, {"&Non", mrNo}, {"Annuler", mrCancel}}, {17, 105, 193}},
        {17, {{"Abandon", mrAbort}, {"&Refaire", mrRetry}, {"&Ignorer", mrIgnore}}, {17, 105, 193}},
        {12, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        // Each button in turn gives its own result.
        for (size_t pressed = 0; pressed < std::max<size_t>(1, c.buttons.size()); ++pressed) {
            // The log is emptied in each round, so exactly one box record is expected below.
            t.driver.ClearLogs();
            std::vector<int> lefts;
            t.driver.Answer([&](TCustomForm &form) {
                for (TBitBtn *b : {t.box->BitBtn1, t.box->BitBtn2, t.box->BitBtn3})
                    if (b->Visible())
                        lefts.push_back(b->Left());
                // The buttons' numbers do not follow their places: with three buttons BitBtn1
                // stands in the middle. Sorting gives the order from left to right.
                std::sort(lefts.begin(), lefts.end());
                // With no button to click, the box is ended by setting its result directly.
                if (c.buttons.empty())
                    form.ModalResult = mrCancel;
                else
                    for (TBitBtn *b : {t.box->BitBtn1, t.box->BitBtn2, t.box->BitBtn3})
                        if (b->Visible() && b->ModalResult == c.buttons[pressed].second)
                            t.driver.Click("WinBox." + b->Name);
            });
            int result = t.box->Execute("Choose.", "Box", c.set, 0, 0, nullptr);
            EXPECT_EQ(c.lefts, lefts);
            ASSERT_EQ(1u, t.driver.Boxes().size());
            const platform::BoxRecord &r = t.driver.Boxes()[0];
            EXPECT_EQ("WinBox", r.kind);
            EXPECT_EQ(c.buttons, r.buttons);
            EXPECT_EQ(c.buttons.empty() ? mrCancel : c.buttons[pressed].second, result);
            EXPECT_EQ(result, r.result);
        }
    }
}

TEST(WinBox, IconsShowTheirPictureAndPlayTheirSound) {
    BoxTest t;
    // A sound of 0 means the icon's own sound. Another number, such as 13, replaces the sound and
    // leaves the picture alone.
    struct Case {
        int icon, sound;
        uint32_t picture;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {16, 0, 0xFF0000, {"ERR.WAV", "CLOSE.WAV"}},
        {32, 0, 0x00FF00, {"QUES.WAV", "CLOSE.WAV"}},
        {48, 0, 0xFFFF00, {"WARN.WAV", "CLOSE.WAV"}},
        {64, 0, 0x0000FF, {"INFO.WAV", "CLOSE.WAV"}},
        {64, 13, 0x0000FF, {"EVAL.WAV", "CLOSE.WAV"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.icon << " " << c.sound);
        t.driver.ClearLogs();
        uint32_t shown = 0;
        t.driver.Answer([&](TCustomForm &) {
            // The icons are of one colour, so a single pixel tells which bitmap was loaded.
            shown = t.box->Image->Picture()->Bitmap()->ScanLine(5)[5];
            t.driver.Click("WinBox.BitBtn1");
        });
        EXPECT_EQ(mrOk, t.box->Execute("Text", "Caption", 3, c.icon, c.sound, nullptr));
        EXPECT_EQ(c.picture, shown);
        EXPECT_EQ(c.played, t.Played());
        EXPECT_EQ(1u, t.driver.Sounds()[0].flags);
        EXPECT_EQ(c.icon, t.driver.Boxes()[0].icon);
    }
    // While the scene plays a looping sound the box plays none, closing included.
    t.driver.ClearLogs();
    // The flag belongs to the box object and holds across calls, so it is put back to 0 before the
    // next case.
    t.box->Looping = 1;
    t.driver.Answer(mrOk);
    t.box->Execute("Text", "Caption", 3, 16, 0, nullptr);
    EXPECT_TRUE(t.driver.Sounds().empty());
    // A picture of the caller's replaces the icon's.
    t.box->Looping = 0;
    // The size differs from the 32 by 32 icons, so the width of 20 proves that the image control
    // follows the caller's picture.
    t.content.Picture("BMP/OWN.BMP", 20, 10, 0x123456);
    uint32_t shown = 0;
    int width = 0;
    t.driver.Answer([&](TCustomForm &form) {
        shown = t.box->Image->Picture()->Bitmap()->ScanLine(2)[2];
        width = t.box->Image->Width();
        form.ModalResult = mrOk;
    });
    t.box->Execute("Text", "Caption", 3, 16, 0, "OWN");
    EXPECT_EQ(0x123456u, shown);
    EXPECT_EQ(20, width);
}

TEST(WinBox, MissingIconsAndCataloguesLeaveAWorkingBox) {
    ContentFolder content; // no catalogues, no icons, no sounds
    Driver driver;
    TWinBox *box = nullptr;
    Application->CreateForm(box);
    // Read before the first Execute, to be compared with what the box shows when no icon file can
    // be loaded.
    uint32_t design = box->Image->Picture()->Bitmap()->ScanLine(16)[16];
    uint32_t shown = 1;
    driver.Answer([&](TCustomForm &) {
        shown = box->Image->Picture()->Bitmap()->ScanLine(16)[16];
        driver.Click("WinBox.BitBtn2");
    });
    EXPECT_EQ(mrYes, box->Execute("Text", "Caption", 8, 32, 0, nullptr));
    EXPECT_EQ(design, shown); // the icon is a copy of the design picture
    // Without a catalogue the captions are empty, but the buttons still appear and return their
    // results.
    EXPECT_EQ("", box->BitBtn2->Caption());
    EXPECT_TRUE(driver.Problems().empty());
}

TEST(WinBox, PlacingHoldsForOneBox) {
    BoxTest t;
    TPoint at;
    auto where = [&](TCustomForm &form) {
        at = {form.Left(), form.Top()};
        form.ModalResult = mrOk;
    };
    // The two pairs are added: 10 + 100 and 20 + 200 give 110 and 220.
    t.box->PlaceAt(10, 20, 100, 200);
    t.driver.Answer(where);
    t.box->Execute("Text", "Caption", 3, 0, 0, nullptr);
    EXPECT_EQ((TPoint{110, 220}), at);
    t.driver.Answer(where);
    t.box->Execute("Text", "Caption", 3, 0, 0, nullptr);
    // The position was used up by the first box, so the second is centred again.
    EXPECT_EQ((TPoint{(1024 - t.box->Width()) / 2, (768 - t.box->Height()) / 2}), at);
}

TEST(WinBox, PictureBoxSizesAndTheNextBoxIsLaidOutAfresh) {
    BoxTest t;
    t.content.Picture("BMP/SCENE.BMP", 200, 120, 0x336699);
    t.content.Picture("BMP/TINY.BMP", 40, 30, 0x996633);
    struct Seen {
        TRect image, button;
        int clientWidth, clientHeight;
        bool stretch, bevel;
        uint32_t pixel;
    } seen{};
    auto look = [&](TCustomForm &form) {
        TWinBox *b = t.box;
        seen = {b->Image->BoundsRect(), b->BitBtn1->BoundsRect(), b->ClientWidth(), b->ClientHeight(),
                b->Image->Stretch(), b->Bevel->Visible(), b->Image->Picture()->Bitmap()->ScanLine(1)[1]};
        EXPECT_EQ("", form.Caption());
        t.driver.Click("WinBox.BitBtn1");
    };
    // Its own size.
    t.driver.Answer(look);
    t.box->ShowPicture("SCENE", 0, 0);
    EXPECT_EQ(Bounds(0, 0, 200, 120), seen.image);
    // The button is centred with one pixel taken off, (200 - 73 - 1) / 2 = 63, and stands 5 below
    // the picture.
    EXPECT_EQ(Bounds((200 - 73 - 1) / 2, 125, 73, 25), seen.button);
    EXPECT_EQ(200, seen.clientWidth);
    EXPECT_EQ(120 + 25 + 35, seen.clientHeight);
    EXPECT_FALSE(seen.stretch);
    EXPECT_FALSE(seen.bevel);
    EXPECT_EQ(0x336699u, seen.pixel);
    // Stretched to the size asked for; scaled.
    t.driver.Answer(look);
    // The height comes before the width: 100 and 50 give an image 50 wide and 100 high.
    t.box->ShowPicture("SCENE", 100, 50);
    EXPECT_EQ(Bounds(0, 0, 50, 100), seen.image);
    EXPECT_TRUE(seen.stretch);
    t.driver.Answer(look);
    t.box->ShowPictureScaled("SCENE", 1.5f);
    EXPECT_EQ(Bounds(0, 0, 300, 180), seen.image);
    // A picture narrower than the OK button narrows the button to its width less 4.
    t.driver.Answer(look);
    t.box->ShowPicture("TINY", 0, 0);
    // The button is 40 - 4 = 36 wide. Its left is (40 - 36 - 1) / 2, which integer division makes
    // 1, and its top is 30 + 5.
    EXPECT_EQ(Bounds((40 - 36 - 1) / 2, 35, 36, 25), seen.button);
    // The next message box has its buttons at their designed width and places, and its icon.
    TRect b2, b3;
    int b1Width = 0;
    uint32_t icon = 0;
    t.driver.Answer([&](TCustomForm &form) {
        b1Width = t.box->BitBtn1->Width();
        b2 = t.box->BitBtn2->BoundsRect();
        b3 = t.box->BitBtn3->BoundsRect();
        icon = t.box->Image->Picture()->Bitmap()->ScanLine(1)[1];
        EXPECT_TRUE(t.box->Bevel->Visible());
        EXPECT_EQ(Bounds(10, 15, 32, 32), t.box->Image->BoundsRect());
        form.ModalResult = mrNo;
    });
    // The picture boxes hid the bevel, moved the image and narrowed BitBtn1. Set 16 shows three
    // buttons, so a leftover of that layout would be seen in any of them.
    t.box->Execute("Short.", "Box", 16, 32, 0, nullptr);
    EXPECT_EQ(73, b1Width);
    EXPECT_EQ(Bounds(17, 74, 73, 25), b2);
    EXPECT_EQ(Bounds(193, 74, 73, 25), b3);
    EXPECT_EQ(0x00FF00u, icon);
    EXPECT_TRUE(t.driver.Problems().empty());
}

TEST(WinBox, MissingPictureIsReportedAndTheBoxStillShows) {
    BoxTest t;
    t.driver.Answer(mrOk); // the error box
    bool shown = false;
    // The picture box is the second modal form, so it takes the second answer.
    t.driver.Answer([&](TCustomForm &form) {
        shown = form.Name == "WinBox";
        form.ModalResult = mrOk;
    });
    t.box->ShowPicture("NOWHERE", 0, 0);
    EXPECT_TRUE(shown);
    // Boxes are logged in the order they end: the error first, then the picture box that appears
    // in spite of it.
    ASSERT_EQ(2u, t.driver.Boxes().size());
    EXPECT_EQ("MessageBox", t.driver.Boxes()[0].kind);
    EXPECT_EQ("Image BMP\\NOWHERE.BMP absente", t.driver.Boxes()[0].text);
    EXPECT_EQ("MSGBOX", t.driver.Boxes()[0].caption);
    EXPECT_EQ(16, t.driver.Boxes()[0].icon);
    EXPECT_EQ("PictureBox", t.driver.Boxes()[1].kind);
}

TEST(WinBox, ABoxAskedForWhileOneShowsStacksOnTopWithItsOwnResult) {
    BoxTest t;
    auto *timer = new TTimer(Application);
    timer->SetInterval(100);
    int innerResult = 0;
    timer->OnTimer = [&](TObject *) {
        // Switched off before the inner box opens, so the timer cannot open another one.
        timer->SetEnabled(false);
        // Called on the form that is already showing. Its own state must survive, so the request
        // gets a second form, named WinBox2, and Execute returns that form's result.
        innerResult = t.box->Execute("Second", "Inner", 8, 48, 0, nullptr);
    };
    std::string innerCaption;
    // This answer sets no result. Advancing 100 ms fires the timer, the inner box opens inside
    // this call and takes the second answer, and the outer box, still unanswered, then takes the
    // third.
    t.driver.Answer([&](TCustomForm &) { t.driver.Advance(100); }); // the first box, while time passes
    t.driver.Answer([&](TCustomForm &inner) {
        innerCaption = inner.Caption();
        EXPECT_NE(&inner, t.box);
        EXPECT_EQ("WinBox2", inner.Name);
        EXPECT_TRUE(t.box->Visible());
        t.driver.Click(inner.Name + ".BitBtn3");
    });
    t.driver.Answer(mrOk); // the first box again
    EXPECT_EQ(mrOk, t.box->Execute("First", "Outer", 3, 64, 0, nullptr));
    EXPECT_EQ(mrNo, innerResult);
    EXPECT_EQ("Inner", innerCaption);
    ASSERT_EQ(2u, t.driver.Boxes().size());
    // The inner box ends first, so it is logged first although it opened last.
    EXPECT_EQ("Inner", t.driver.Boxes()[0].caption);
    EXPECT_EQ(mrNo, t.driver.Boxes()[0].result);
    EXPECT_EQ("Outer", t.driver.Boxes()[1].caption);
    EXPECT_TRUE(t.driver.Problems().empty());
    // The outer box keeps its own text, so the inner one did not write over it.
    EXPECT_EQ("First", t.box->Label->Caption());
}
