/*
 * Asks the trainee to type a name and accepts only an exact match. Confirm stores a copy of the
 * record and runs the dialog, FormShow sets the texts and empties the field, and BitBtn1Click
 * compares the entry with the stored name. A mismatch leaves the dialog open for another try, so
 * it ends only with a match or by being cancelled or closed.
 */
#include "app/forms/confirm.h"

#include <cstring>

#include "app/forms/Components.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"

TEditView *EditView = nullptr;

namespace {

std::string Common(uint32_t n) {
    // Gives an empty text when the common catalogue is not loaded or has no such message.
    const char *text = gMessages ? gMessages->GetText(n) : nullptr;
    return text ? text : "";
}

} // namespace

TEditView::TEditView(TComponent *owner) : TForm(owner) {
    Name = "EditView";
    SetBorderStyle(bsDialog);
    Position = poScreenCenter;
    SetClientSize(282, 104);

    Label = MakeControl<TLabel>(this, this, "Label", 12, 12, 258, 17);
    // An ampersand in the text is shown as such and not taken as a shortcut mark.
    Label->SetShowAccelChar(false);
    Edit = MakeControl<TEdit>(this, this, "Edit", 12, 34, 258, 21);
    Edit->SetCharCase(ecUpperCase);
    BitBtn1 = MakeControl<TBitBtn>(this, this, "BitBtn1", 60, 68, 75, 25);
    BitBtn1->SetKind(bkOK);
    BitBtn1->OnClick = Method(this, &TEditView::BitBtn1Click);
    BitBtn2 = MakeControl<TBitBtn>(this, this, "BitBtn2", 147, 68, 75, 25);
    BitBtn2->SetKind(bkCancel);

    OnCreate = Method(this, &TEditView::FormCreate);
    OnShow = Method(this, &TEditView::FormShow);
}

void TEditView::FormCreate(TObject *) { Edit->SetMaxLength(20); }

void TEditView::FormShow(TObject *) {
    SetCaption(Common(94));
    Label->SetCaption(Common(95));
    BitBtn1->SetCaption(Common(35));
    BitBtn2->SetCaption(Common(37));
    Edit->Clear();
    SetActiveControl(Edit);
}

void TEditView::BitBtn1Click(TObject *) {
    char name[UserRecord::kUserNameWidth + 1];
    UserToConfirm.UserName(name, sizeof name);
    if (Edit->Text() == name) {
        ModalResult = mrOk;
        return;
    }
    if (WinBox)
        WinBox->Execute(Common(97).c_str(), Common(96).c_str(), 3, 16, 0, nullptr);
    // Withdraws the OK result that the button's kind brings with it, so the modal loop goes on.
    ModalResult = mrNone;
    if (Edit->CanFocus())
        SetActiveControl(Edit);
}

int TEditView::Confirm(const UserRecord &user) {
    // Must be set before ShowModal, since BitBtn1Click reads it while the dialog runs.
    UserToConfirm = user;
    return ShowModal() == mrOk ? mrYes : mrNo;
}
