#pragma once
#include <cstdint>

#include "foundation/TArray.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/ListBox.h"

// One level of the diagnosis list: the choices in a list box; a choice ends the dialog with OK
// and the chosen row (from 0) in Tag.
class TDiag : public TForm {
public:
    explicit TDiag(TComponent *owner);
    const char *ClassName() const override { return "TDiag"; }

    TListBox *ListBox1;
    TStatusBar *StatusBar1;

    // Fills the list box with lines 1 to n - 1 of the list (an empty list changes nothing).
    void Fill(TArray<char *> &lines);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void ListBox1Click(TObject *Sender);
    void ListBox1KeyPress(TObject *Sender, char &Key);
};

extern TDiag *Diag;
