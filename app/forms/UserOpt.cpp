#include "app/forms/UserOpt.h"

TUserOption *UserOption = nullptr;

TUserOption::TUserOption(TComponent *owner) : TForm(owner) {
    Name = "UserOption";
    OnCreate = Method(this, &TUserOption::FormCreate);
    OnShow = Method(this, &TUserOption::FormShow);
    OnDestroy = Method(this, &TUserOption::FormDestroy);
}

void TUserOption::FormCreate(TObject *) {}
void TUserOption::FormShow(TObject *) {}
void TUserOption::FormDestroy(TObject *) {}
