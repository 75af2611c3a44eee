/*
 * Lets the user stake points on a diagnosis with one of four buttons. Prepare has to run before
 * each showing, because it alone sets the diagnosis text and the points, while FormShow sets only
 * the fixed texts and the focus. The four buttons share ButtonClick, which tells them apart by the
 * Tag given in the constructor. Escape closes the form without touching Tag, so the stake counts
 * only after an OK result.
 */
#include "app/forms/gamble.h"

#include <string>

#include "foundation/CommonCatalogue.h"
#include "foundation/Messages.h"
#include "foundation/Sound.h"

TGambit *Gambit = nullptr;

namespace {

TLabel *MakeLabel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                  int height) {
    auto *l = new TLabel(owner);
    l->Name = name;
    l->SetParent(parent);
    // Fixed size, so that the bounds hold whatever text is set later.
    l->SetAutoSize(false);
    l->SetBounds(left, top, width, height);
    return l;
}

} // namespace

TGambit::TGambit(TComponent *owner) : TForm(owner) {
    Name = "Gambit";
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    SetClientSize(420, 204);

    Label1 = MakeLabel(this, this, "Label1", 12, 10, 396, 62);
    Label1->SetWordWrap(true);
    Label1->SetShowAccelChar(false);
    Label1->Font()->SetStyle(fsBold);

    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    Panel1->SetBounds(12, 80, 396, 112);
    Panel1->SetBevelOuter(bvLowered);

    Label2 = MakeLabel(this, Panel1, "Label2", 8, 8, 380, 18);
    Label2->SetAlignment(taCenter);
    Label2->SetShowAccelChar(false);

    // Two rows of two stakes, each a button with its points beside it.
    TButton **buttons[] = {&Button1, &Button2, &Button3, &Button4};
    // Both tables list members in stake order, so index k ties button k + 1 to label k + 3.
    TLabel **labels[] = {&Label3, &Label4, &Label5, &Label6};
    for (int k = 0; k < 4; ++k) {
        // Even k goes to the left column and k below 2 to the upper row: k = 2 is button 3, at
        // left 16 and top 72.
        const int left = k % 2 == 0 ? 16 : 208, top = k < 2 ? 36 : 72;
        auto *b = new TButton(this);
        b->Name = "Button" + std::to_string(k + 1);
        b->SetParent(Panel1);
        b->SetBounds(left, top, 32, 25);
        b->SetCaption(std::to_string(k + 1));
        b->Font()->SetStyle(fsBold);
        b->Cursor = crHandPoint;
        b->Tag = k + 1;
        b->OnClick = Method(this, &TGambit::ButtonClick);
        *buttons[k] = b;
        *labels[k] = MakeLabel(this, Panel1, ("Label" + std::to_string(k + 3)).c_str(), left + 40, top + 5, 132, 16);
        (*labels[k])->SetShowAccelChar(false);
    }

    OnShow = Method(this, &TGambit::FormShow);
    OnClose = Method(this, &TGambit::FormClose);
    OnKeyPress = Method(this, &TGambit::FormKeyPress);
}

void TGambit::Prepare(const char *text, int points) {
    Label1->SetCaption(text ? text : "");
    TLabel *labels[] = {Label3, Label4, Label5, Label6};
    // The first stake is worth the most. With 5 points the labels show 20, 15, 10 and 5 for stakes
    // 1 to 4.
    for (int k = 0; k < 4; ++k)
        labels[k]->SetCaption(gMessages ? gMessages->GetText(67, points * (4 - k)) : "");
}

void TGambit::FormShow(TObject *) {
    SetCaption(gMessages ? gMessages->GetText(65) : "");
    Label2->SetCaption(gMessages ? gMessages->GetText(66) : "");
    if (Button1->Visible() && Button1->Enabled() && Button1->CanFocus())
        Button1->SetFocus();
}

void TGambit::FormClose(TObject *, TCloseAction &) { PlaySoundNumber(SND_CLOSE, 1); }

void TGambit::ButtonClick(TObject *Sender) {
    // A sender that is not a component leaves Tag as it was.
    if (auto *b = dynamic_cast<TComponent *>(Sender))
        Tag = b->Tag;
    ModalResult = mrOk;
}

void TGambit::FormKeyPress(TObject *, char &Key) {
    if (Key == 27)
        Close();
}
