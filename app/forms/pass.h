#pragma once
#include <cstdint>
#include <memory>

#include "platform/forms/Buttons.h"
#include "platform/forms/Edit.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TMessages;

// The password dialog: OK (1) for the right password, Ignore (5) for a wrong one, Cancel (2).
class TPasswd : public TForm {
public:
    explicit TPasswd(TComponent *owner);
    ~TPasswd() override;
    const char *ClassName() const override { return "TPasswd"; }

    TBevel *Bevel1;
    TLabel *Label;
    TImage *Image1;
    TEdit *Edit;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // Cancel

    // The expected password as stored (scrambled), NUL-terminated.
    char ExpectedPassword[41] = {};
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void BitBtn1Click(TObject *Sender);
    void FormDestroy(TObject *Sender);

private:
    std::unique_ptr<TMessages> Catalogue; // "MSG\<language>\PASSWD.MSG"
};

extern TPasswd *Passwd;

// Whether a typed password matches the stored (scrambled) one under the key: the typed text
// without its leading and trailing blanks and control characters, a to z in upper case, is
// compared byte for byte with the unscrambled one. Every copy of either text is wiped.
bool PasswordMatches(const char *typed, const char *scrambled, int32_t key);
