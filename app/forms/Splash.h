#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class TWinSplash : public TForm {
public:
    explicit TWinSplash(TComponent *owner);
    const char *ClassName() const override { return "TWinSplash"; }

    void FormCreate(TObject *Sender);
};

extern TWinSplash *WinSplash;
