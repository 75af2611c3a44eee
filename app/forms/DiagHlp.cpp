#include "app/forms/DiagHlp.h"

THlpDiag *HlpDiag = nullptr;

THlpDiag::THlpDiag(TComponent *owner) : TForm(owner) {
    Name = "HlpDiag";
    OnCreate = Method(this, &THlpDiag::FormCreate);
    OnShow = Method(this, &THlpDiag::FormShow);
    OnDestroy = Method(this, &THlpDiag::FormDestroy);
}

void THlpDiag::FormCreate(TObject *) {}
void THlpDiag::FormShow(TObject *) {}
void THlpDiag::FormDestroy(TObject *) {}
