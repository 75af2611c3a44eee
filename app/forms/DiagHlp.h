#pragma once
#include <cstdint>
#include <memory>

#include "platform/forms/Buttons.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/RichEdit.h"
#include "platform/forms/StdCtrls.h"

class TMessages;

// The first help page of a step: a title and a text chosen by the step's diagnosis list
// (Tag), from HELP00 of the current language; its button leads to the picture page of that
// list.
class THlpDiag : public TForm {
public:
    explicit THlpDiag(TComponent *owner);
    ~THlpDiag() override;
    const char *ClassName() const override { return "THlpDiag"; }

    TPanel *Panel1; // holds the picture and the title
    TImage *Image1;
    TLabel *Label1;
    TRichEdit *RichEdit1;
    TBitBtn *BitBtn1;
    std::unique_ptr<TMessages> Catalogue;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void BitBtn1Click(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);
};

extern THlpDiag *HlpDiag;
