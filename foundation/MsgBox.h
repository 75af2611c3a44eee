#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TMessages;

// The program's one message box: sized to its text, one to three buttons captioned from the
// language's MSGBOX catalogue, an icon picture and a sound by icon kind; it returns the modal
// result. It also serves as a picture box and can be placed for its next showing.
class TWinBox : public TForm {
public:
    explicit TWinBox(TComponent *owner);
    const char *ClassName() const override { return "TWinBox"; }

    TBevel *Bevel;
    TImage *Image;
    TLabel *Label;
    TBitBtn *BitBtn1;
    TBitBtn *BitBtn2;
    TBitBtn *BitBtn3;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);

    // The box: text (line feeds allowed), caption, button set (1 to 9, 16, 17), icon kind (16
    // error, 32 question, 48 warning, 64 information, 0 none), sound number (0: the icon's
    // sound), picture name (null: the icon's picture). Returns the modal result. Asked while
    // it already shows (a scene script can do that), the request gets a box of its own on top
    // and returns its own result (its form is named WinBox2, WinBox3 ...).
    int Execute(const char *text, const char *caption, int buttonSet, int iconKind, int soundNumber,
                const char *pictureName);
    // A modal box showing "BMP\%s.BMP" with one OK button; height and width 0: the picture's size.
    void ShowPicture(const char *name, int height, int width);
    // The same at the picture's own size times the scale.
    void ShowPictureScaled(const char *name, float scale);
    // The next Execute shows at left + x, top + y on the screen instead of centred.
    void PlaceAt(int x, int y, int left, int top);
    // A new bitmap from "BMP\%s.BMP", or a copy of the image's current picture when the file
    // is missing or cannot be read. The caller owns it.
    TBitmap *LoadBmp(const char *name);

    std::unique_ptr<TMessages> BoxMessages;   // "MSG\%s\MSGBOX.MSG" of the language
    std::unique_ptr<TMessages> SoundMessages; // "MSG\SND.MSG"
    std::unique_ptr<TBitmap> QuestionIcon, WarningIcon, ErrorIcon, InformationIcon;
    // 1 while the scene engine plays a looping sound: the box then plays no sounds.
    uint8_t Looping = 0;
    int BevelHeightMargin = 17;
    int BevelWidthMargin = 51;

private:
    void OpenBoxMessages();
    std::string StackedName() const;
    std::string BoxText(uint32_t n);
    int RunStacked(const char *text, const char *caption, int buttonSet, int iconKind, int soundNumber,
                   const char *pictureName);
    bool placed_ = false;
    int placedLeft_ = 0, placedTop_ = 0;
};

extern TWinBox *WinBox;

// MSGBOX catalogue messages.
constexpr uint32_t MSGBOX_YES = 0, MSGBOX_NO = 1, MSGBOX_OK = 2, MSGBOX_CANCEL = 3, MSGBOX_IGNORE = 4,
                   MSGBOX_RETRY = 5, MSGBOX_ABORT = 6, MSGBOX_MISSING_PICTURE = 7, MSGBOX_ERROR_ICON = 8,
                   MSGBOX_WARNING_ICON = 9, MSGBOX_QUESTION_ICON = 10, MSGBOX_INFORMATION_ICON = 11;
