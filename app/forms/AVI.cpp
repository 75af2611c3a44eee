#include "app/forms/AVI.h"

TAVIview *AVIview = nullptr;

TAVIview::TAVIview(TComponent *owner) : TForm(owner) {
    Name = "AVIview";
    OnShow = Method(this, &TAVIview::FormShow);
}

void TAVIview::FormShow(TObject *) {}
void TAVIview::Play(int, int, const char *, int) {}
