#include "app/forms/Splash.h"

TWinSplash *WinSplash = nullptr;

TWinSplash::TWinSplash(TComponent *owner) : TForm(owner) {
    Name = "WinSplash";
    OnCreate = Method(this, &TWinSplash::FormCreate);
}

void TWinSplash::FormCreate(TObject *) {}
