/*
 * Builds and fills a help page from two tables: one places the controls, the other says which
 * message goes into which control. The constructor makes the controls, FormCreate loads the
 * catalogue and the background picture, and FormShow writes the texts. The control number links
 * the tables: positive numbers are labels, found through LabelNo, and the negative constants are
 * rich edits. A control that the layout lacks is skipped when the texts are written.
 */
#include "app/forms/HelpPage.h"

#include "app/forms/HelpLayouts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/CheckConstant.h"
#include "foundation/Config.h"
#include "foundation/MessageMarkup.h"
#include "foundation/Messages.h"
#include "foundation/ProgramFlags.h"
#include "foundation/Sound.h"
#include "platform/files/FileSystem.h"

namespace {
const char *const kNoFormats[] = {nullptr};
} // namespace

THelpPage::THelpPage(TComponent *owner, const char *name, int page, const HelpPlace *layout, size_t places,
                     const std::vector<Target> &texts)
    : TForm(owner), page_(page), texts_(texts) {
    Name = name;
    Position = poScreenCenter;
    BorderIcons = biSystemMenu;
    SetColor(clWhite);

    // Made first, so that the labels made after it are drawn over it.
    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetParent(this);
    Image1->SetAlign(alClient);

    const std::vector<HelpPlace> placed(layout, layout + places);
    int labelCount = 0;
    // The highest label number sets the size, so gaps in the numbering stay null; the negative
    // numbers of the rich edits never raise it.
    for (const HelpPlace &p : placed)
        labelCount = std::max(labelCount, p.control);
    labels_.assign(static_cast<size_t>(labelCount), nullptr);
    for (const HelpPlace &p : placed) {
        if (p.control > 0) {
            auto *l = new TLabel(this);
            l->Name = "Label" + std::to_string(p.control);
            l->SetParent(this);
            l->SetAutoSize(false);
            l->SetTransparent(true);
            l->SetAlignment(taCenter);
            l->SetLayout(tlCenter);
            l->SetWordWrap(true);
            l->SetShowAccelChar(false);
            l->SetBounds(p.left, p.top, p.width, p.height);
            if (p.control == 1)
                l->Font()->SetStyle(fsBold); // the page's title
            labels_[static_cast<size_t>(p.control - 1)] = l;
            continue;
        }
        auto *edit = new TRichEdit(this);
        edit->Name = p.control == kHelpRichEdit1 ? "RichEdit1" : "RichEdit2";
        edit->SetParent(this);
        edit->SetBordered(false);
        edit->Alignment = taCenter;
        edit->ReadOnly = true;
        edit->TabStop = false;
        edit->SetColor(clWhite);
        edit->SetBounds(p.left, p.top, p.width, p.height);
        (p.control == kHelpRichEdit1 ? RichEdit1 : RichEdit2) = edit;
    }

    OnCreate = Method(this, &THelpPage::FormCreate);
    OnShow = Method(this, &THelpPage::FormShow);
    OnClose = Method(this, &THelpPage::FormClose);
    OnDestroy = Method(this, &THelpPage::FormDestroy);
}

// Defined here because deleting the catalogue needs the full TMessages type.
THelpPage::~THelpPage() = default;

// Numbers run from 1 and the vector from 0, so label 33 is at index 32; a number out of range
// gives null.
TLabel *THelpPage::LabelNo(int n) const {
    return n >= 1 && n <= static_cast<int>(labels_.size()) ? labels_[static_cast<size_t>(n - 1)] : nullptr;
}

void THelpPage::FormCreate(TObject *) {
    char path[300];
    std::snprintf(path, sizeof path, "MSG\\%s\\COMMON\\HELP%02d.MSG", gConfig.Get(CFG_LANGUAGE), page_);
    Catalogue = std::make_unique<TMessages>(path, 0);
    Catalogue->debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;
    Catalogue->checkModulus = CheckConstant();
    Catalogue->SetArgFormats(kNoFormats);
    // Message 0 is a bare file name: "X" gives BMP\X.BMP. Without that file no picture is loaded
    // and the page still works.
    const std::string picture = std::string("BMP\\") + Catalogue->GetText(0) + ".BMP";
    if (platform::FileExists(picture))
        Image1->Picture()->LoadFromFile(picture);
}

void THelpPage::FormShow(TObject *) {
    // Null before FormCreate and after FormDestroy.
    if (!Catalogue)
        return;
    for (const Target &t : texts_) {
        const char *text = Catalogue->GetText(t.message);
        if (t.control > 0) {
            if (TLabel *l = LabelNo(t.control))
                l->SetCaption(text);
            continue;
        }
        // Any number that is not positive and not kHelpRichEdit1 counts as the second edit.
        TRichEdit *edit = t.control == kHelpRichEdit1 ? RichEdit1 : RichEdit2;
        if (!edit)
            continue;
        edit->SetText(text);
        RichEditApplyMarkup(*edit, *Catalogue);
    }
}

void THelpPage::FormClose(TObject *, TCloseAction &) { PlaySoundNumber(SND_CLOSE, 1); }

void THelpPage::FormDestroy(TObject *) { Catalogue.reset(); }
