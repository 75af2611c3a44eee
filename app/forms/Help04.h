#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class THlp04 : public TForm {
public:
    explicit THlp04(TComponent *owner);
    const char *ClassName() const override { return "THlp04"; }

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
};

extern THlp04 *Hlp04;
