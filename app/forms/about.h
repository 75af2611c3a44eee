#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class TApropos : public TForm {
public:
    explicit TApropos(TComponent *owner);
    const char *ClassName() const override { return "TApropos"; }

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
};

extern TApropos *Apropos;
