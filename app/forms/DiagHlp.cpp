/*
 * Shows the first help page for a diagnosis list and leads on to a picture page. The form's Tag
 * picks both the body text and the page behind the button: 1 and 2 go one way, every other value
 * the other. FormCreate makes a message catalogue without a file, FormShow opens the current
 * language's file in it and fills the controls, and FormDestroy lets it go. The button's caption
 * becomes the next page's title.
 */
#include "app/forms/DiagHlp.h"

#include <cstdio>

#include "app/forms/Help02.h"
#include "app/forms/Help04.h"
#include "foundation/Config.h"
#include "foundation/MessageMarkup.h"
#include "foundation/Messages.h"
#include "foundation/ProgramFlags.h"
#include "foundation/Sound.h"
#include "platform/forms/Theme.h"

THlpDiag *HlpDiag = nullptr;

namespace {

// The page's own picture: a help book with a question mark.
const char *const kBook[] = {
    "................................",
    "....bbbbbbbbbbbbbbbbbbbbbbbb....",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwb...",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwuuuuuwwwwwwwwwbk..",
    "...bwwwwwwwwwuuuuuuuwwwwwwwwbk..",
    "...bwwwwwwwwuuuwwwuuuwwwwwwwbk..",
    "...bwwwwwwwwuuwwwwwuuwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwuuwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwuuuwwwwwwwbk..",
    "...bwwwwwwwwwwwwwuuuwwwwwwwwbk..",
    "...bwwwwwwwwwwwwuuuwwwwwwwwwbk..",
    "...bwwwwwwwwwwwuuuwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwuuwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwuuwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwuuwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwuuwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bwwwwwwwwwwwwwwwwwwwwwwwwbk..",
    "...bbbbbbbbbbbbbbbbbbbbbbbbbbk..",
    "....kkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................",
    "................................",
};

} // namespace

THlpDiag::THlpDiag(TComponent *owner) : TForm(owner) {
    Name = "HlpDiag";
    SetBorderStyle(bsSizeable);
    BorderIcons = biSystemMenu | biMaximize;
    Position = poScreenCenter;
    SetClientSize(480, 340);

    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(48);
    Panel1->SetBevelOuter(bvNone);

    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetParent(Panel1);
    Image1->SetBounds(8, 8, 32, 32);
    Image1->SetTransparent(true);
    // Each row is 32 characters, and the last string pairs each letter of the drawing with a
    // hexadecimal colour.
    platform::theme::PictureFromArt(*Image1->Picture()->Bitmap(), kBook, 32, "b 000080 w FFFFFF u 0000FF k 808080");
    Image1->Picture()->Bitmap()->Changed();

    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->SetParent(Panel1);
    Label1->SetAutoSize(false);
    Label1->SetLayout(tlCenter);
    // Keeps an ampersand in the title as a plain character instead of an underline mark.
    Label1->SetShowAccelChar(false);
    Label1->SetBounds(52, 8, 420, 32);
    Label1->Font()->SetStyle(fsBold);
    Label1->Font()->SetHeight(-13);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->Name = "BitBtn1";
    BitBtn1->SetParent(this);
    BitBtn1->SetKind(bkHelp);
    BitBtn1->SetAlign(alBottom);
    BitBtn1->SetHeight(27);
    BitBtn1->OnClick = Method(this, &THlpDiag::BitBtn1Click);

    RichEdit1 = new TRichEdit(this);
    RichEdit1->Name = "RichEdit1";
    RichEdit1->SetParent(this);
    RichEdit1->SetAlign(alClient);
    RichEdit1->ReadOnly = true;
    RichEdit1->SetScrollBars(ssVertical);
    RichEdit1->SetColor(clWindow);

    OnCreate = Method(this, &THlpDiag::FormCreate);
    OnShow = Method(this, &THlpDiag::FormShow);
    OnClose = Method(this, &THlpDiag::FormClose);
    OnDestroy = Method(this, &THlpDiag::FormDestroy);
    // The 60 is the label's left edge at 52 plus a margin of 8: a panel 480 wide gives 420, the
    // width set above. The floor of 0 keeps a very narrow window from giving a negative width.
    OnResize = [this](TObject *) { Label1->SetWidth(std::max(0, Panel1->Width() - 60)); };
}

// Defined here, where TMessages is complete; the header only declares it, and the unique_ptr needs
// the full type to delete it.
THlpDiag::~THlpDiag() = default;

void THlpDiag::FormCreate(TObject *) {
    Catalogue = std::make_unique<TMessages>(0);
    Catalogue->debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;
}

void THlpDiag::FormShow(TObject *) {
    if (!Catalogue)
        return;
    char path[300];
    std::snprintf(path, sizeof path, "MSG\\%s\\COMMON\\HELP%02d.MSG", gConfig.Get(CFG_LANGUAGE), 0);
    // Opened at each showing, so a change of language since the last one takes effect.
    Catalogue->Open(path, 0);
    Label1->SetCaption(Catalogue->GetText(0));
    RichEdit1->SetText(Catalogue->GetText(Tag == 1 || Tag == 2 ? 2 : 3));
    // The markup works on the text already in the control, so it follows SetText.
    RichEditApplyMarkup(*RichEdit1, *Catalogue);
    RichEdit1->SetTopLine(0);
    BitBtn1->SetCaption(Catalogue->GetText(1));
    if (BitBtn1->CanFocus())
        BitBtn1->SetFocus();
}

void THlpDiag::BitBtn1Click(TObject *) {
    // The chosen page may not have been created, in which case the button does nothing.
    TForm *next = Tag == 1 || Tag == 2 ? static_cast<TForm *>(Hlp04) : static_cast<TForm *>(Hlp02);
    if (!next)
        return;
    next->SetCaption(BitBtn1->Caption());
    next->ShowModal();
}

void THlpDiag::FormClose(TObject *, TCloseAction &) { PlaySoundNumber(SND_CLOSE, 1); }

void THlpDiag::FormDestroy(TObject *) { Catalogue.reset(); }
