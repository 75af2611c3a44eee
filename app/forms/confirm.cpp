#include "app/forms/confirm.h"

TEditView *EditView = nullptr;

TEditView::TEditView(TComponent *owner) : TForm(owner) {
    Name = "EditView";
    OnCreate = Method(this, &TEditView::FormCreate);
    OnShow = Method(this, &TEditView::FormShow);
}

void TEditView::FormCreate(TObject *) {}
void TEditView::FormShow(TObject *) {}
int TEditView::Confirm(const UserRecord &) { return 7; }
