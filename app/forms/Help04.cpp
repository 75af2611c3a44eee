#include "app/forms/Help04.h"

THlp04 *Hlp04 = nullptr;

THlp04::THlp04(TComponent *owner) : TForm(owner) {
    Name = "Hlp04";
    OnCreate = Method(this, &THlp04::FormCreate);
    OnShow = Method(this, &THlp04::FormShow);
    OnDestroy = Method(this, &THlp04::FormDestroy);
}

void THlp04::FormCreate(TObject *) {}
void THlp04::FormShow(TObject *) {}
void THlp04::FormDestroy(TObject *) {}
