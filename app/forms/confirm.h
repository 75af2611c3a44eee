#pragma once
#include <cstdint>

#include "app/Records.h"
#include "platform/forms/Forms.h"

class TEditView : public TForm {
public:
    explicit TEditView(TComponent *owner);
    const char *ClassName() const override { return "TEditView"; }

    // Asks for the trainee's exact name; 6 (Yes) when the dialog ended with OK, else 7.
    int Confirm(const UserRecord &user);
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
};

extern TEditView *EditView;
