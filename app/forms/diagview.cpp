/*
 * Shows a list of choices and returns the chosen row. The caller uses Fill before showing the
 * dialog; a click, Enter or Space then goes through ListBox1Click, which stores the row in Tag and
 * ends the dialog. Tag is not reset on Escape, so it means something only after an OK result.
 */
#include "app/forms/diagview.h"

#include "foundation/CommonCatalogue.h"
#include "foundation/Messages.h"
#include "foundation/Sound.h"

TDiag *Diag = nullptr;

TDiag::TDiag(TComponent *owner) : TForm(owner) {
    Name = "Diag";
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    SetClientSize(520, 300);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->Name = "StatusBar1";
    StatusBar1->SetParent(this);
    StatusBar1->SetAlign(alBottom);
    StatusBar1->SetSimplePanel(true);
    StatusBar1->SizeGrip = false;

    ListBox1 = new TListBox(this);
    ListBox1->Name = "ListBox1";
    ListBox1->SetParent(this);
    ListBox1->SetAlign(alClient);
    ListBox1->Font()->SetStyle(fsBold);
    ListBox1->SetItemHeight(16);
    ListBox1->OnClick = Method(this, &TDiag::ListBox1Click);
    ListBox1->OnKeyPress = Method(this, &TDiag::ListBox1KeyPress);
    SetActiveControl(ListBox1);

    OnShow = Method(this, &TDiag::FormShow);
    OnClose = Method(this, &TDiag::FormClose);
}

void TDiag::Fill(TArray<char *> &lines) {
    const int32_t n = static_cast<int32_t>(lines.Count());
    if (n == 0)
        return;
    ListBox1->Items.Clear();
    for (int32_t i = 1; i < n; ++i)
        ListBox1->Items.Add(lines.At(i) ? lines.At(i) : "");
}

void TDiag::FormShow(TObject *) {
    StatusBar1->SetSimpleText(gMessages ? gMessages->GetText(64) : "");
    if (ListBox1->CanFocus())
        ListBox1->SetFocus();
}

void TDiag::FormClose(TObject *, TCloseAction &) { PlaySoundNumber(SND_CLOSE, 1); }

void TDiag::ListBox1Click(TObject *) {
    // The index is negative while no row is selected, and such a click must not end the dialog.
    if (ListBox1->ItemIndex() < 0)
        return;
    Tag = ListBox1->ItemIndex();
    ModalResult = mrOk;
}

void TDiag::ListBox1KeyPress(TObject *Sender, char &Key) {
    if ((Key == '\r' || Key == ' ') && ListBox1->ItemIndex() >= 0)
        ListBox1Click(Sender);
    else if (Key == 27)
        ModalResult = mrCancel;
}
