#include "app/forms/Help02.h"

THlp02 *Hlp02 = nullptr;

THlp02::THlp02(TComponent *owner) : TForm(owner) {
    Name = "Hlp02";
    OnCreate = Method(this, &THlp02::FormCreate);
    OnShow = Method(this, &THlp02::FormShow);
    OnDestroy = Method(this, &THlp02::FormDestroy);
}

void THlp02::FormCreate(TObject *) {}
void THlp02::FormShow(TObject *) {}
void THlp02::FormDestroy(TObject *) {}
