#include "app/forms/gamble.h"

TGambit *Gambit = nullptr;

TGambit::TGambit(TComponent *owner) : TForm(owner) {
    Name = "Gambit";
    OnShow = Method(this, &TGambit::FormShow);
}

void TGambit::FormShow(TObject *) {}
void TGambit::Prepare(const char *, int) {}
