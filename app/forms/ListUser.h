#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class TUsrList : public TForm {
public:
    explicit TUsrList(TComponent *owner);
    const char *ClassName() const override { return "TUsrList"; }

    // The window that receives WM_START_TRAINING; the main window sets it before each showing.
    HWND NotifyWindow = nullptr;
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
};

extern TUsrList *UsrList;
