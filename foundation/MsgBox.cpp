/*
 * Builds the modal message box and lays it out afresh for each showing. Execute measures the text,
 * grows label, bevel and form from it, places and captions the buttons, picks picture and sound,
 * then blocks in ShowModal and returns its result; ShowPicture reuses the same controls for a bare
 * picture. A request arriving while the form is showing goes to a second form instead. Because
 * both uses share Image, Label and BitBtn1, Execute first restores the design state and
 * ShowPicture puts the old picture back.
 */
#include "foundation/MsgBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/CheckConstant.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/ProgramFlags.h"
#include "foundation/Sound.h"
#include "platform/Observer.h"
#include "platform/files/FileSystem.h"
#include "platform/forms/Dialogs.h"

TWinBox *WinBox = nullptr;

namespace {

std::string PicturePath(const char *name) { return std::string("BMP\\") + (name ? name : "") + ".BMP"; }

// Splits at line feeds: "a\nb\n" gives "a" and "b". Null or empty text still gives one empty line,
// so Execute counts at least one row.
std::vector<std::string> Lines(const char *text) {
    std::vector<std::string> out;
    std::string s = text ? text : "";
    size_t start = 0;
    while (true) {
        size_t nl = s.find('\n', start);
        out.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    // As the text splitter does: an empty rest after the last line feed is no line.
    if (out.size() > 1 && out.back().empty())
        out.pop_back();
    return out;
}

TBitBtn *MakeButton(TWinBox *box, const char *name, int left) {
    auto *b = new TBitBtn(box);
    b->Name = name;
    b->SetParent(box);
    b->SetBounds(left, 74, 73, 25);
    b->Cursor = crHandPoint;
    b->SetVisible(false);
    return b;
}

} // namespace

TWinBox::TWinBox(TComponent *owner) : TForm(owner) {
    Name = "WinBox";
    SetCaption("WinBox");
    SetBorderStyle(bsDialog);
    BorderIcons = 0;
    FormStyle = fsStayOnTop;
    KeyPreview = true;
    Position = poScreenCenter;
    SetClientSize(281, 112);

    Bevel = new TBevel(this);
    Bevel->Name = "Bevel";
    Bevel->SetParent(this);
    Bevel->SetBounds(8, 8, 265, 57);

    Image = new TImage(this);
    Image->Name = "Image";
    Image->SetParent(this);
    Image->SetBounds(10, 15, 32, 32);
    Image->SetAutoSize(true);
    Image->SetTransparent(true);
    // The design picture: the fallback icon.
    platform::MessageIcon(*Image->Picture()->Bitmap(), MB_ICONINFORMATION);
    Image->Picture()->Bitmap()->Changed();

    Label = new TLabel(this);
    Label->Name = "Label";
    Label->SetParent(this);
    Label->SetAutoSize(false);
    Label->SetBounds(50, 15, 215, 42);
    Label->SetAlignment(taCenter);
    Label->SetWordWrap(true);
    Label->SetTransparent(true);

    // BitBtn1 stands in the middle, BitBtn2 on the left and BitBtn3 on the right, so the numbers
    // do not follow the order on screen.
    BitBtn1 = MakeButton(this, "BitBtn1", 105);
    BitBtn2 = MakeButton(this, "BitBtn2", 15);
    BitBtn3 = MakeButton(this, "BitBtn3", 195);
    BitBtn2->SetDefault(true);

    OnCreate = Method(this, &TWinBox::FormCreate);
    OnShow = Method(this, &TWinBox::FormShow);
    OnClose = Method(this, &TWinBox::FormClose);
    OnDestroy = Method(this, &TWinBox::FormDestroy);
}

// The path is built anew on each call, so a changed language takes effect at the next Execute. An
// existing catalogue object is reopened rather than replaced.
void TWinBox::OpenBoxMessages() {
    std::string path = std::string("MSG\\") + gConfig[CFG_LANGUAGE] + "\\MSGBOX.MSG";
    if (!BoxMessages)
        BoxMessages = std::make_unique<TMessages>(path.c_str(), 0);
    else
        BoxMessages->Open(path.c_str(), 0);
    BoxMessages->checkModulus = CheckConstant();
}

std::string TWinBox::BoxText(uint32_t n) { return BoxMessages ? BoxMessages->GetText(n) : std::string(); }

void TWinBox::FormCreate(TObject *) {
    // The order matters: the icon file names come from this catalogue, and LoadBmp falls back on
    // the design picture that the constructor has already put in Image.
    OpenBoxMessages();
    SoundMessages = std::make_unique<TMessages>("MSG\\SND.MSG", 0);
    SoundMessages->checkModulus = CheckConstant();
    SoundMessages->CacheAll();
    QuestionIcon.reset(LoadBmp(BoxText(MSGBOX_QUESTION_ICON).c_str()));
    WarningIcon.reset(LoadBmp(BoxText(MSGBOX_WARNING_ICON).c_str()));
    ErrorIcon.reset(LoadBmp(BoxText(MSGBOX_ERROR_ICON).c_str()));
    InformationIcon.reset(LoadBmp(BoxText(MSGBOX_INFORMATION_ICON).c_str()));
    BevelHeightMargin = 17;
    BevelWidthMargin = 51;
    Looping = 0;
}

TBitmap *TWinBox::LoadBmp(const char *name) {
    auto *bitmap = new TBitmap();
    std::string path = PicturePath(name);
    if (platform::FileExists(path) && bitmap->LoadFromFile(path))
        return bitmap;
    // Missing or unreadable: a copy of what the image shows.
    bitmap->Assign(*Image->Picture()->Bitmap());
    return bitmap;
}

std::string TWinBox::StackedName() const {
    // WinBox2, WinBox3 ... for the boxes on top of this one.
    for (int n = 2;; ++n) {
        std::string name = "WinBox" + std::to_string(n);
        if (!Screen->FindForm(name))
            return name;
    }
}

// Hands the request to a new form, which is not yet showing and so runs the main path of Execute.
// Looping goes along, or the new box would play its sounds over the looping one.
int TWinBox::RunStacked(const char *text, const char *caption, int buttonSet, int iconKind, int soundNumber,
                        const char *pictureName) {
    FormPtr<TWinBox> box(NewForm<TWinBox>(Owner()));
    box->Name = StackedName();
    box->Looping = Looping;
    if (placed_) {
        box->PlaceAt(placedLeft_, placedTop_, 0, 0);
        placed_ = false;
    }
    return box->Execute(text, caption, buttonSet, iconKind, soundNumber, pictureName);
}

int TWinBox::Execute(const char *text, const char *caption, int buttonSet, int iconKind, int soundNumber,
                     const char *pictureName) {
    if (Visible() || IsModal())
        return RunStacked(text, caption, buttonSet, iconKind, soundNumber, pictureName);
    // poDesigned makes the form keep these bounds instead of being centred. The placing holds for
    // one showing; Position returns to the centre after ShowModal.
    if (placed_) {
        Position = poDesigned;
        SetBounds(placedLeft_, placedTop_, Width(), Height());
        placed_ = false;
    }
    // 1.
    SetCaption(caption ? caption : "");
    // 2.
    OpenBoxMessages();
    BoxMessages->debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;
    BoxMessages->CacheAll();
    // 3. The design state (a picture box may have changed it).
    Bevel->Show();
    Label->Show();
    // These are the smallest label sizes. The code below can only enlarge the label, so without
    // the reset a short text would keep the size of the last long one.
    Label->SetHeight(40);
    Label->SetWidth(215);
    Image->SetStretch(false);
    Image->SetAutoSize(true);
    Image->SetLeft(10);
    Image->SetTop(15);
    // 4. to 7.: the label grows to its widest line narrower than 550 pixels.
    TCanvas *canvas = Label->Canvas();
    std::vector<std::string> lines = Lines(text);
    std::vector<int> widths;
    for (const std::string &line : lines) {
        int tw = canvas->TextWidth(line);
        widths.push_back(tw);
        if (tw > Label->Width() && tw < 550)
            Label->SetWidth(tw);
    }
    Bevel->SetWidth(Label->Width() + BevelWidthMargin);
    int rows = 0;
    // Rows are estimated by whole division against the final label width, so this follows the
    // growing loop. Lines of 300 and 600 pixels make the label 300 wide and give 300 / 300 + 1 = 2
    // and 600 / 300 + 1 = 3, five rows in all.
    for (int tw : widths)
        rows += tw / Label->Width() + 1;
    int th = canvas->TextHeight(text ? text : "");
    if (th * rows > Label->Height())
        Label->SetHeight(th * rows);
    // 8., 9.
    Label->SetCaption(text ? text : "");
    Bevel->SetHeight(Label->Height() + BevelHeightMargin);
    // 10.
    int clientWidth = Bevel->Width() + 2 * Bevel->Left();
    int clientHeight = Bevel->Height() + 2 * Bevel->Top();
    if (buttonSet != 0)
        clientHeight += BitBtn1->Height() + Bevel->Top();
    SetClientSize(clientWidth, clientHeight);
    // 11., 12.: the buttons are laid out afresh at their designed width.
    for (TBitBtn *b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->Hide();
        b->SetTop(Label->Height() + 34);
        b->SetWidth(73);
    }
    // In the smallest box the client width is 282 and the left edges are 105, 17 and 193, which
    // leaves 15 pixels between neighbours.
    BitBtn1->SetLeft(clientWidth / 2 - BitBtn1->Width() / 2);
    BitBtn2->SetLeft(BitBtn1->Left() - BitBtn2->Width() - 15);
    BitBtn3->SetLeft(BitBtn1->Left() + BitBtn2->Width() + 15);
    // 13.
    auto set = [&](TBitBtn *b, TBitBtnKind kind, uint32_t message) {
        b->SetKind(kind);
        b->Show();
        b->SetCaption(BoxText(message));
    };
    switch (buttonSet) {
    case 1:
        set(BitBtn1, bkYes, MSGBOX_YES);
        break;
    case 2:
        set(BitBtn1, bkNo, MSGBOX_NO);
        break;
    case 3:
        set(BitBtn1, bkOK, MSGBOX_OK);
        break;
    case 4:
        set(BitBtn1, bkIgnore, MSGBOX_IGNORE);
        break;
    case 5:
        set(BitBtn1, bkCancel, MSGBOX_CANCEL);
        break;
    case 6:
        set(BitBtn1, bkRetry, MSGBOX_RETRY);
        break;
    case 7:
        set(BitBtn1, bkAbort, MSGBOX_ABORT);
        break;
    // A pair uses the outer buttons and leaves the middle one hidden; each moves 30 pixels
    // inwards, from 17 and 193 to 47 and 163 in the smallest box.
    case 8:
    case 9:
        set(BitBtn2, buttonSet == 8 ? bkYes : bkOK, buttonSet == 8 ? MSGBOX_YES : MSGBOX_OK);
        set(BitBtn3, buttonSet == 8 ? bkNo : bkCancel, buttonSet == 8 ? MSGBOX_NO : MSGBOX_CANCEL);
        BitBtn2->SetLeft(BitBtn2->Left() + 30);
        BitBtn3->SetLeft(BitBtn3->Left() - 30);
        break;
    case 16:
        set(BitBtn2, bkYes, MSGBOX_YES);
        set(BitBtn1, bkNo, MSGBOX_NO);
        set(BitBtn3, bkCancel, MSGBOX_CANCEL);
        break;
    case 17:
        set(BitBtn2, bkAbort, MSGBOX_ABORT);
        set(BitBtn1, bkRetry, MSGBOX_RETRY);
        set(BitBtn3, bkIgnore, MSGBOX_IGNORE);
        break;
    default:
        break;
    }
    // 14. to 16.
    std::string soundName;
    bool haveSound = false;
    auto icon = [&](const std::unique_ptr<TBitmap> &picture, uint32_t sound) {
        Image->Picture()->Assign(picture.get());
        soundName = SoundMessages ? SoundMessages->GetText(sound) : "";
        haveSound = true;
    };
    switch (iconKind) {
    case 16:
        icon(ErrorIcon, SND_ERROR);
        break;
    case 32:
        icon(QuestionIcon, SND_QUESTION);
        break;
    case 48:
        icon(WarningIcon, SND_WARNING);
        break;
    case 64:
        icon(InformationIcon, SND_INFORMATION);
        break;
    default:
        break;
    }
    // This must follow the icon choice: when the file cannot be loaded, LoadBmp copies what Image
    // shows now, which is the icon just chosen, if there was one. The icon's sound stays.
    if (pictureName) {
        std::unique_ptr<TBitmap> picture(LoadBmp(pictureName));
        Image->Picture()->Assign(picture.get());
    }
    if (soundNumber != 0) {
        soundName = SoundMessages ? SoundMessages->GetText(static_cast<uint32_t>(soundNumber)) : "";
        haveSound = true;
    }
    // 17.
    if (Looping != 1)
        PlayWave(haveSound ? soundName.c_str() : "", 1);
    // 18.
    platform::BoxRecord record;
    record.kind = "WinBox";
    record.text = text ? text : "";
    record.caption = Caption();
    record.icon = iconKind;
    record.buttonSet = buttonSet;
    std::vector<TBitBtn *> shown;
    for (TBitBtn *b : {BitBtn1, BitBtn2, BitBtn3})
        if (b->Visible())
            shown.push_back(b);
    // The record lists the buttons from left to right. Set 16 is gathered as No, Yes, Cancel and
    // sorted into Yes, No, Cancel.
    std::sort(shown.begin(), shown.end(), [](TBitBtn *a, TBitBtn *b) { return a->Left() < b->Left(); });
    for (TBitBtn *b : shown)
        record.buttons.emplace_back(b->Caption(), b->ModalResult);
    int result = ShowModal();
    Position = poScreenCenter;
    record.result = result;
    platform::NoteBox(record);
    return result;
}

// The middle button is preferred, so the three-button sets start on No or Retry; pairs have it
// hidden and start on the left one.
void TWinBox::FormShow(TObject *) {
    if (BitBtn1->Visible() && BitBtn1->Enabled())
        BitBtn1->SetFocus();
    else if (BitBtn2->Visible() && BitBtn2->Enabled())
        BitBtn2->SetFocus();
}

void TWinBox::FormClose(TObject *, TCloseAction &) {
    SendMessage(HWND_BROADCAST, WM_PAINT, 0, 0);
    if (Looping != 1)
        PlaySoundNumber(SND_CLOSE, 1);
}

void TWinBox::FormDestroy(TObject *) {
    SoundMessages.reset();
    BoxMessages.reset();
    QuestionIcon.reset();
    WarningIcon.reset();
    ErrorIcon.reset();
    InformationIcon.reset();
}

void TWinBox::ShowPicture(const char *name, int height, int width) {
    if (Visible() || IsModal()) {
        FormPtr<TWinBox> box(NewForm<TWinBox>(Owner()));
        box->Name = StackedName();
        box->Looping = Looping;
        box->ShowPicture(name, height, width);
        return;
    }
    // 1.
    if (!BoxMessages)
        OpenBoxMessages();
    BoxMessages->checkModulus = CheckConstant();
    // What the image shows now comes back after the picture box.
    TBitmap previous;
    previous.Assign(*Image->Picture()->Bitmap());
    // 2.
    std::string path = PicturePath(name);
    // A missing file leaves Image untouched; after the message the box still opens, with the
    // picture it had.
    if (!platform::FileExists(path) || !Image->Picture()->LoadFromFile(path)) {
        std::string text = BoxMessages->GetText(MSGBOX_MISSING_PICTURE, path.c_str());
        Application->MessageBox(text.c_str(), "MSGBOX", MB_OK | MB_ICONERROR);
    }
    // The parts of the message box stay out of the picture box.
    Bevel->Hide();
    Label->Hide();
    BitBtn2->Hide();
    BitBtn3->Hide();
    // 3.
    Image->SetStretch(false);
    Image->SetAutoSize(true);
    Image->SetLeft(0);
    Image->SetTop(0);
    if (height != 0 || width != 0) {
        Image->SetHeight(height);
        Image->SetWidth(width);
        Image->SetAutoSize(false);
        Image->SetStretch(true);
    }
    // 4.
    BitBtn1->SetKind(bkOK);
    BitBtn1->Show();
    BitBtn1->SetCaption(BoxText(MSGBOX_OK));
    BitBtn1->SetWidth(73);
    // The button stays inside a narrow picture: at 60 pixels it shrinks to 56 and sits at (60 - 56
    // - 1) / 2 = 1; at 200 it keeps 73 and sits at 63.
    if (BitBtn1->Width() >= Image->Width())
        BitBtn1->SetWidth(Image->Width() - 4);
    BitBtn1->SetLeft((Image->Width() - BitBtn1->Width() - 1) / 2);
    BitBtn1->SetTop(Image->Height() + 5);
    // 5. Centred in any case: a placing asked for the next box is gone.
    SetCaption("");
    Position = poScreenCenter;
    placed_ = false;
    SetClientSize(Image->Width(), Image->Height() + BitBtn1->Height() + 35);
    // 6.
    int result = ShowModal();
    platform::BoxRecord record;
    record.kind = "PictureBox";
    record.text = path;
    record.buttons.emplace_back(BitBtn1->Caption(), BitBtn1->ModalResult);
    record.result = result;
    platform::NoteBox(record);
    // Without this, a later message box with icon kind 0, or LoadBmp on a missing file, would show
    // this picture.
    Image->Picture()->Assign(&previous);
}

// Loads the picture into Image just to learn its size, then lets ShowPicture load and show it.
// Sizes are cut to whole pixels: 33 at scale 0.5 gives 16. If both come out 0, ShowPicture takes
// the natural size.
void TWinBox::ShowPictureScaled(const char *name, float scale) {
    // ShowPicture saves and restores the picture loaded here for measuring, so the one from before
    // needs its own copy.
    TBitmap previous;
    previous.Assign(*Image->Picture()->Bitmap());
    std::string path = PicturePath(name);
    if (platform::FileExists(path)) {
        Image->SetAutoSize(true);
        Image->Picture()->LoadFromFile(path);
    }
    ShowPicture(name, static_cast<int>(static_cast<float>(Image->Height()) * scale),
                static_cast<int>(static_cast<float>(Image->Width()) * scale));
    Image->Picture()->Assign(&previous);
}

// While the box shows, the place is only stored, for RunStacked to pass on; otherwise the form
// also moves at once.
void TWinBox::PlaceAt(int x, int y, int left, int top) {
    placed_ = true;
    placedLeft_ = left + x;
    placedTop_ = top + y;
    if (!Visible() && !IsModal()) {
        Position = poDesigned;
        SetBounds(placedLeft_, placedTop_, Width(), Height());
    }
}
