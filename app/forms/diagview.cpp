#include "app/forms/diagview.h"

TDiag *Diag = nullptr;

TDiag::TDiag(TComponent *owner) : TForm(owner) {
    Name = "Diag";
    OnShow = Method(this, &TDiag::FormShow);
}

void TDiag::FormShow(TObject *) {}
void TDiag::Fill(TArray<char *> &) {}
