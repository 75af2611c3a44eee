#pragma once
#include <cstdint>

#include "app/Records.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// The name check: the trainee types his own name, compared byte for byte with the record's.
class TEditView : public TForm {
public:
    explicit TEditView(TComponent *owner);
    const char *ClassName() const override { return "TEditView"; }

    TLabel *Label;
    TEdit *Edit;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // Cancel

    // Asks for the trainee's exact name; 6 (Yes) when the dialog ended with OK, else 7.
    int Confirm(const UserRecord &user);
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void BitBtn1Click(TObject *Sender);

private:
    UserRecord UserToConfirm = UserRecord::Blank();
};

extern TEditView *EditView;
