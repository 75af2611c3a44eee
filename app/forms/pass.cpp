#include "app/forms/pass.h"

TPasswd *Passwd = nullptr;

TPasswd::TPasswd(TComponent *owner) : TForm(owner) {
    Name = "Passwd";
    OnCreate = Method(this, &TPasswd::FormCreate);
    OnShow = Method(this, &TPasswd::FormShow);
    OnDestroy = Method(this, &TPasswd::FormDestroy);
}

void TPasswd::FormCreate(TObject *) {}
void TPasswd::FormShow(TObject *) {}
void TPasswd::FormDestroy(TObject *) {}
