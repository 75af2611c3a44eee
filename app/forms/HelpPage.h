#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/RichEdit.h"
#include "platform/forms/StdCtrls.h"

struct HelpPlace;

class TMessages;

// A help picture page: a background picture filling the client area, with transparent,
// centred labels (and, on some pages, borderless rich edits) laid over it, every text taken
// from the page's help catalogue "MSG\<language>\COMMON\HELP<nn>.MSG". The catalogue and the
// picture are read once, when the form is made; the texts are put in at every showing.
class THelpPage : public TForm {
public:
    // Where a message goes: a label by its number (1 up), or a rich edit (HelpLayouts.h).
    struct Target {
        uint32_t message;
        int control;
    };

    THelpPage(TComponent *owner, const char *name, int page, const HelpPlace *layout, size_t places,
              const std::vector<Target> &texts);
    ~THelpPage() override;
    const char *ClassName() const override { return "THelpPage"; }

    TImage *Image1;
    TRichEdit *RichEdit1 = nullptr, *RichEdit2 = nullptr;
    std::unique_ptr<TMessages> Catalogue;
    // Label n (from 1), or null.
    TLabel *LabelNo(int n) const;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);

private:
    int page_;
    std::vector<TLabel *> labels_; // Label1 at index 0
    std::vector<Target> texts_;
};
