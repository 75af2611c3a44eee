#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class TPasswd : public TForm {
public:
    explicit TPasswd(TComponent *owner);
    const char *ClassName() const override { return "TPasswd"; }

    // The expected password as stored (scrambled), NUL-terminated.
    char ExpectedPassword[41] = {};
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
};

extern TPasswd *Passwd;
