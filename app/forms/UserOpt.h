#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// The trainee's settings: language, gas, unit system and symbol set.
class TUserOption : public TForm {
public:
    explicit TUserOption(TComponent *owner);
    const char *ClassName() const override { return "TUserOption"; }

    TBevel *Bevel1;
    TLabel *Label1, *Label2, *Label3, *Label4;
    TComboBox *ComboBox1; // languages
    TComboBox *ComboBox2; // gases
    TComboBox *ComboBox3; // unit systems
    TComboBox *ComboBox4; // symbol sets
    TBitBtn *BitBtn1;     // OK
    TBitBtn *BitBtn2;     // Cancel

    // The trainee whose settings file the dialog reads and writes.
    int32_t Group = 0, User = 0;
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void BitBtn1Click(TObject *Sender);
    void FormDestroy(TObject *Sender);

    // The code of a display text "name (code)": the text between its first '(' and its first
    // ')', at most 20 characters; its display name is the text before the first " (".
    static std::string CodeOf(const char *text);
    static std::string DisplayNameOf(const char *text);
    // The trainee's settings file "<USERS folder>\INI<user>.<group>".
    std::string TraineeFile() const;

private:
    std::vector<std::string> LanguageCodes, UnitCodes, SymbolCodes;
};

extern TUserOption *UserOption;

// A value that goes into a path or an argument: refused when it holds '/', '\' or "..".
bool IsSafeName(const std::string &value);
