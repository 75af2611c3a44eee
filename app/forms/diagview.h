#pragma once
#include <cstdint>

#include "foundation/TArray.h"
#include "platform/forms/Forms.h"

class TDiag : public TForm {
public:
    explicit TDiag(TComponent *owner);
    const char *ClassName() const override { return "TDiag"; }

    // Fills the list box with lines 1 to n - 1 of the list (an empty list changes nothing).
    void Fill(TArray<char *> &lines);
    void FormShow(TObject *Sender);
};

extern TDiag *Diag;
