#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// The window shown at start-up: the product picture with the title and a line of text over
// it; it closes itself after 4000 ms and frees itself.
class TWinSplash : public TForm {
public:
    explicit TWinSplash(TComponent *owner);
    ~TWinSplash() override;
    const char *ClassName() const override { return "TWinSplash"; }

    TImage *Image1;
    TLabel *Label1, *Label2;
    TTimer *Timer1;

    void FormCreate(TObject *Sender);
    void Timer1Timer(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
};

extern TWinSplash *WinSplash;

// The product picture that the splash window and the about box show: "BMP\<name>.BMP", the
// name being COMMON message 2 with the product file name (cut before its first '.').
std::string ProductPicturePath();

// Makes the splash window (owner: the application): the picture at `bitmapPath` when that
// file exists, the title and the text over it; shows it, not modally, painted at once.
TWinSplash *ShowSplash(const std::string &title, const std::string &text, const std::string &bitmapPath);
