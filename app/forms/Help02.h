#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class THlp02 : public TForm {
public:
    explicit THlp02(TComponent *owner);
    const char *ClassName() const override { return "THlp02"; }

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
};

extern THlp02 *Hlp02;
