#include "app/forms/about.h"

TApropos *Apropos = nullptr;

TApropos::TApropos(TComponent *owner) : TForm(owner) {
    Name = "Apropos";
    OnCreate = Method(this, &TApropos::FormCreate);
    OnShow = Method(this, &TApropos::FormShow);
    OnDestroy = Method(this, &TApropos::FormDestroy);
}

void TApropos::FormCreate(TObject *) {}
void TApropos::FormShow(TObject *) {}
void TApropos::FormDestroy(TObject *) {}
