#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class TUserOption : public TForm {
public:
    explicit TUserOption(TComponent *owner);
    const char *ClassName() const override { return "TUserOption"; }

    // The trainee whose settings file the dialog reads and writes.
    int32_t Group = 0, User = 0;
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
};

extern TUserOption *UserOption;
