#pragma once
#include <cstdint>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// The wager: the chosen diagnosis and four stakes with their points; a stake button ends the
// dialog with OK and the stake (1 to 4) in Tag.
class TGambit : public TForm {
public:
    explicit TGambit(TComponent *owner);
    const char *ClassName() const override { return "TGambit"; }

    TLabel *Label1;
    TPanel *Panel1;
    TLabel *Label2;
    TButton *Button1, *Button2, *Button3, *Button4;
    TLabel *Label3, *Label4, *Label5, *Label6;

    // Sets the chosen diagnosis text and the points of the four stakes.
    void Prepare(const char *text, int points);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void ButtonClick(TObject *Sender);
    void FormKeyPress(TObject *Sender, char &Key);
};

extern TGambit *Gambit;
