#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class THlpDiag : public TForm {
public:
    explicit THlpDiag(TComponent *owner);
    const char *ClassName() const override { return "THlpDiag"; }

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
};

extern THlpDiag *HlpDiag;
