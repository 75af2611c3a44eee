// The component tree, layout, painting and input of the controls.
#include <gtest/gtest.h>

#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/testing/Driver.h"
#include "tests/support/TempDir.h"

using platform::testing::Driver;

namespace {

template <class T> T *Add(TWinControl *parent, const char *name, int l, int t, int w, int h) {
    auto *c = new T(parent->ParentForm() ? static_cast<TComponent *>(parent->ParentForm()) : parent);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

TForm *Shown(const char *name, int cw = 300, int ch = 200) {
    TForm *f = NewForm<TForm>(Application);
    f->Name = name;
    f->SetBorderStyle(bsDialog);
    f->SetClientSize(cw, ch);
    f->Show();
    return f;
}

} // namespace

TEST(ComponentTree, OwnersFreeWhatTheyOwnAndPointersHearOfIt) {
    Driver d;
    TForm *form = NewForm<TForm>(Application);
    form->Name = "F";
    auto *panel = Add<TPanel>(form, "Panel", 0, 0, 100, 100);
    auto *inner = Add<TButton>(panel, "Inner", 5, 5, 50, 20);
    auto *menu = new TPopupMenu(form);
    inner->SetPopupMenu(menu);
    EXPECT_EQ(form, inner->ParentForm());
    EXPECT_EQ(inner, d.Find("F.Inner"));
    EXPECT_EQ(inner, form->FindComponent("inner"));
    menu->Free();
    EXPECT_EQ(nullptr, inner->PopupMenu());
    // Freeing a parent frees its controls and leaves the form consistent.
    form->SetActiveControl(inner);
    panel->Free();
    EXPECT_EQ(nullptr, form->ActiveControl());
    EXPECT_EQ(0, form->ControlCount());
    EXPECT_EQ(nullptr, form->FindComponent("Inner"));
}

TEST(Layout, AlignedControlsShareTheClientArea) {
    Driver d;
    TForm *form = Shown("F", 400, 300);
    auto *top = Add<TPanel>(form, "Top", 0, 0, 10, 30);
    top->SetAlign(alTop);
    auto *status = new TStatusBar(form);
    status->Name = "Status";
    status->SetParent(form);
    auto *right = Add<TPanel>(form, "Right", 0, 0, 80, 10);
    right->SetAlign(alRight);
    auto *client = Add<TImage>(form, "Client", 0, 0, 1, 1);
    client->SetAlign(alClient);
    EXPECT_EQ(Bounds(0, 0, 400, 30), top->BoundsRect());
    EXPECT_EQ(Bounds(0, 281, 400, 19), status->BoundsRect());
    EXPECT_EQ(Bounds(320, 30, 80, 251), right->BoundsRect());
    EXPECT_EQ(Bounds(0, 30, 320, 251), client->BoundsRect());
    // Hiding one and resizing the form lay the others out again.
    right->Hide();
    EXPECT_EQ(400, client->Width());
    form->SetClientSize(500, 300);
    EXPECT_EQ(Bounds(0, 30, 500, 251), client->BoundsRect());
    // A panel's bevels narrow the room of its aligned children.
    auto *inside = Add<TPanel>(top, "Inside", 0, 0, 5, 5);
    inside->SetAlign(alClient);
    EXPECT_EQ(Bounds(1, 1, 498, 28), inside->BoundsRect());
    // A form's size includes its frame and caption; the client is what the controls get.
    EXPECT_EQ(506, form->Width());
    EXPECT_EQ(300 + 25, form->Height());
}

TEST(Layout, ScreenCentredFormsCentreAtEveryShow) {
    Driver d;
    d.SetScreen(1024, 768);
    TForm *form = NewForm<TForm>(Application);
    form->Name = "F";
    form->SetBorderStyle(bsDialog);
    form->SetClientSize(281, 112);
    form->Position = poScreenCenter;
    form->Show();
    EXPECT_EQ((1024 - 287) / 2, form->Left());
    EXPECT_EQ((768 - 137) / 2, form->Top());
    form->Hide();
    form->SetClientSize(400, 200);
    form->Show();
    EXPECT_EQ((1024 - 406) / 2, form->Left());
    form->Hide();
    form->Position = poDesigned;
    form->SetBounds(110, 220, form->Width(), form->Height());
    form->Show();
    EXPECT_EQ(110, form->Left());
    EXPECT_EQ(220, form->Top());
}

TEST(Mouse, ClicksReachTheTopmostEnabledControl) {
    Driver d;
    TForm *form = Shown("F");
    std::vector<std::string> clicks;
    auto *back = Add<TImage>(form, "Back", 0, 0, 300, 200);
    back->OnClick = [&](TObject *) { clicks.push_back("back"); };
    auto *hit = Add<TImage>(form, "Hit", 50, 50, 40, 40);
    hit->OnClick = [&](TObject *) { clicks.push_back("hit"); };
    auto *label = Add<TLabel>(form, "Label", 50, 50, 40, 40);
    label->SetEnabled(false); // a disabled graphic control lets the mouse through
    d.Click("F.Hit");
    EXPECT_EQ((std::vector<std::string>{"hit"}), clicks);
    hit->Hide();
    d.ClickAt(form, 60, 60);
    EXPECT_EQ("back", clicks.back());
    // A disabled windowed control takes the click and does nothing with it.
    auto *panel = Add<TPanel>(form, "Panel", 0, 150, 300, 50);
    panel->SetEnabled(false);
    panel->OnClick = [&](TObject *) { clicks.push_back("panel"); };
    size_t before = clicks.size();
    d.ClickAt(form, 10, 160);
    EXPECT_EQ(before, clicks.size());
    EXPECT_THROW(d.Click("F.Panel"), std::runtime_error);
}

TEST(Mouse, ButtonsClickOnlyWhenReleasedOverThem) {
    Driver d;
    TForm *form = Shown("F");
    int clicks = 0;
    std::vector<std::string> events;
    auto *b = Add<TButton>(form, "B", 10, 10, 75, 25);
    b->OnClick = [&](TObject *) { ++clicks; };
    b->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int x, int y) {
        events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    b->OnMouseUp = [&](TObject *, TMouseButton, TShiftState, int x, int y) {
        events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    d.MouseDown("F.B", mbLeft, 5, 6);
    EXPECT_TRUE(b->Pressed());
    d.MouseMove("F.B", 200, 100); // dragged off: drawn up again, still captured
    EXPECT_FALSE(b->Pressed());
    d.MouseUp("F.B", mbLeft, 200, 100);
    EXPECT_EQ(0, clicks);
    EXPECT_EQ((std::vector<std::string>{"down 5,6", "up 200,100"}), events);
    d.Click("F.B");
    EXPECT_EQ(1, clicks);
    EXPECT_TRUE(b->Focused());
}

TEST(Keys, DialogKeysPreviewAndAccelerators) {
    Driver d;
    TForm *form = Shown("F");
    form->KeyPreview = true;
    std::vector<std::string> log;
    form->OnKeyPress = [&](TObject *, char &key) {
        log.push_back(std::string("form ") + (key == 27 ? "esc" : key == '\r' ? "enter" : std::string(1, key)));
        if (key == 'z')
            key = 0; // eaten: the focused control does not see it
    };
    auto *ok = new TBitBtn(form);
    ok->Name = "OK";
    ok->SetParent(form);
    ok->SetKind(bkOK);
    ok->SetLeft(10);
    auto *no = new TBitBtn(form);
    no->Name = "No";
    no->SetParent(form);
    no->SetKind(bkNo);
    no->SetLeft(100);
    auto *help = new TBitBtn(form);
    help->Name = "Help";
    help->SetParent(form);
    help->SetKind(bkHelp);
    help->SetLeft(190);
    for (TButton *b : {static_cast<TButton *>(ok), static_cast<TButton *>(no), static_cast<TButton *>(help)})
        b->OnClick = [&log, b](TObject *) { log.push_back("click " + b->Name); };
    help->OnKeyPress = [&](TObject *, char &key) { log.push_back(std::string("help ") + key); };
    form->SetActiveControl(help);
    // Enter: the focused button, not the default one (the focus is on a button).
    d.Key("F", VK_RETURN);
    // Escape: the cancel button (No); the key press never reaches the form.
    d.Key("F", VK_ESCAPE);
    // Letters: the form first, then the focused control, then the accelerator "&No".
    d.Type("F.Help", "nz");
    // With the focus away from the buttons Enter goes to the default button (OK); a dialog
    // key that a button took makes no key press.
    form->SetActiveControl(nullptr);
    d.Key("F", VK_RETURN);
    std::vector<std::string> expected{"click Help", "click No", "form n", "help n",
                                      "click No",   "form z",   "click OK"};
    EXPECT_EQ(expected, log);
    // Tab moves the focus in tab order.
    form->SetActiveControl(ok);
    d.Key("F", VK_TAB);
    EXPECT_TRUE(no->Focused());
    d.Key("F", VK_TAB, ssShift);
    EXPECT_TRUE(ok->Focused());
    // Space clicks the focused button on its release.
    log.clear();
    d.Key("F", VK_SPACE);
    EXPECT_EQ("click OK", log.back());
}

TEST(Hints, ShowAfterThePauseAndHideAfterTheirTime) {
    Driver d;
    Application->HintPause = 500;
    Application->HintHidePause = 2000;
    TForm *form = Shown("F");
    auto *image = Add<TImage>(form, "Hot", 10, 10, 50, 50);
    image->Hint = "Valve V3|the long text";
    image->SetShowHint(true);
    image->Cursor = crHandPoint;
    auto *plain = Add<TImage>(form, "Plain", 100, 10, 50, 50);
    d.MouseMove("F.Hot", 5, 5);
    EXPECT_EQ(crHandPoint, d.Cursor());
    EXPECT_EQ("", d.HintText());
    d.Advance(499);
    EXPECT_EQ("", d.HintText());
    d.Advance(1);
    EXPECT_EQ("Valve V3", d.HintText());
    EXPECT_TRUE(d.Form("HintWindow")->Visible());
    d.Advance(2000);
    EXPECT_EQ("", d.HintText());
    // Moving off hides it; the screen cursor overrides the controls' cursors.
    d.MouseMove("F.Plain", 5, 5);
    EXPECT_EQ(crDefault, d.Cursor());
    Screen->SetCursor(crHourGlass);
    d.MouseMove("F.Hot", 6, 6);
    EXPECT_EQ(crHourGlass, d.Cursor());
    Screen->SetCursor(crDefault);
    EXPECT_EQ(crHandPoint, d.Cursor());
    // No hint without ShowHint.
    image->SetShowHint(false);
    d.MouseMove("F.Plain", 5, 5);
    d.MouseMove("F.Hot", 5, 5);
    d.Advance(1000);
    EXPECT_EQ("", d.HintText());
    (void)plain;
}

TEST(Painting, ControlsDrawTheirPartsAndTheDumpDescribesThem) {
    Driver d;
    TForm *form = Shown("F", 200, 120);
    form->SetColor(clWhite);
    auto *panel = Add<TPanel>(form, "Panel", 10, 10, 80, 40);
    panel->SetCaption("Side");
    auto *label = Add<TLabel>(form, "Label", 100, 10, 90, 20);
    label->SetCaption("Text");
    label->SetTransparent(true);
    auto *button = Add<TBitBtn>(form, "Go", 10, 70, 90, 30);
    button->SetKind(bkOK);
    button->SetCaption("&Go");
    TBitmap &shot = d.Snapshot("F");
    ASSERT_EQ(200, shot.Width());
    ASSERT_EQ(120, shot.Height());
    EXPECT_EQ(0xFFFFFFu, shot.ScanLine(5)[5]);                 // the form's colour
    EXPECT_EQ(ColorToPixel(clBtnHighlight), shot.ScanLine(10)[10]); // the panel's raised edge
    EXPECT_EQ(ColorToPixel(clBtnFace), shot.ScanLine(12)[14]);
    auto inked = [&](const TRect &r, uint32_t background) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += shot.ScanLine(y)[x] != background;
        return n;
    };
    EXPECT_GT(inked(Bounds(100, 10, 90, 20), 0xFFFFFF), 10);       // the label's text
    EXPECT_GT(inked(Bounds(14, 74, 82, 22), ColorToPixel(clBtnFace)), 40); // glyph and caption
    std::string dump = d.Dump("F");
    EXPECT_NE(std::string::npos, dump.find("TForm F"));
    EXPECT_NE(std::string::npos, dump.find("  TPanel Panel caption=Side visible=1 enabled=1 bounds=10,10,80,40"));
    EXPECT_NE(std::string::npos, dump.find("TBitBtn Go caption=&Go")) << dump;
    EXPECT_NE(std::string::npos, dump.find("modalresult=1"));
    // Graphic controls are listed before windowed ones, as they are painted.
    EXPECT_LT(dump.find("TLabel"), dump.find("TPanel"));
    testsupport::TempDir dir;
    ASSERT_TRUE(d.SavePng("F", dir.file("f.png")));
    std::string png = testsupport::ReadFileBytes(dir.file("f.png"));
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    EXPECT_EQ(std::string("\0\0\0\xC8\0\0\0\x78", 8), png.substr(16, 8)); // 200 by 120
}

TEST(Painting, OnlyWhatChangedIsRepainted) {
    Driver d;
    TForm *form = Shown("F", 300, 200);
    auto *image = Add<TImage>(form, "Image", 0, 0, 300, 200);
    image->SetAlign(alClient);
    image->Canvas()->Brush.Color = clWhite;
    image->Canvas()->FillRect(Bounds(0, 0, 300, 200));
    form->PaintPending();
    EXPECT_TRUE(form->PaintPending().IsEmpty());
    image->Canvas()->Brush.Color = clRed;
    image->Canvas()->FillRect(Bounds(10, 20, 5, 5));
    EXPECT_EQ(Bounds(10, 20, 5, 5), form->PaintPending());
    EXPECT_EQ(ColorToPixel(clRed), form->Surface().ScanLine(22)[12]);
}
