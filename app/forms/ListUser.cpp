#include "app/forms/ListUser.h"

TUsrList *UsrList = nullptr;

TUsrList::TUsrList(TComponent *owner) : TForm(owner) {
    Name = "UsrList";
    OnCreate = Method(this, &TUsrList::FormCreate);
    OnShow = Method(this, &TUsrList::FormShow);
}

void TUsrList::FormCreate(TObject *) {}
void TUsrList::FormShow(TObject *) {}
