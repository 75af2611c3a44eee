/*
 * Builds and runs modal message boxes whose icon, buttons and default button are decoded from one
 * flags value. The different entry points end in one runner, which constructs the form, records
 * its texts and buttons, shows it modally and notes the record once the result is known. The form
 * lays itself out completely in its constructor: the text is measured first, and the button row
 * and client size follow from that.
 */
#include "platform/forms/Dialogs.h"

#include <algorithm>
#include <cmath>

#include "platform/Observer.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Theme.h"

namespace platform {

// Paints on a fuchsia ground that is made the transparent colour at the end, so the drawing itself
// must not use fuchsia. A kind that matches no branch leaves a fully transparent picture.
void MessageIcon(TBitmap &out, int iconFlags) {
    out.SetSize(32, 32);
    TCanvas &c = *out.Canvas();
    const TColor background = clFuchsia;
    c.Brush = TBrush{background, bsSolid};
    c.FillRect(Bounds(0, 0, 32, 32));
    int kind = iconFlags & 0xF0;
    auto disc = [&](TColor fill) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The centre of 32 pixels lies between 15 and 16, hence 15.5. Distances above 13.8
                // and up to 15 form the black rim.
                double dx = x - 15.5, dy = y - 15.5;
                double d = std::sqrt(dx * dx + dy * dy);
                if (d <= 15.0)
                    c.SetPixel(x, y, d > 13.8 ? clBlack : fill);
            }
    };
    auto block = [&](int x, int y, int w, int h, TColor col) {
        c.Brush = TBrush{col, bsSolid};
        c.FillRect(Bounds(x, y, w, h));
    };
    if (kind == MB_ICONERROR) {
        disc(RGB(220, 0, 0));
        // Two diagonals from 8 to 24, each three pixels wide through t.
        for (int i = -8; i <= 8; ++i)
            for (int t = -1; t <= 1; ++t) {
                c.SetPixel(16 + i + t, 16 + i, clWhite);
                c.SetPixel(16 + i + t, 16 - i, clWhite);
            }
    } else if (kind == MB_ICONWARNING) {
        for (int y = 2; y < 30; ++y) {
            // The triangle widens by one pixel on each side every two rows: row 2 covers columns
            // 15 and 16, row 29 covers 2 to 29.
            int half = (y - 2) / 2 + 1;
            for (int x = 16 - half; x < 16 + half; ++x)
                c.SetPixel(x, y, (x == 16 - half || x == 15 + half || y == 29) ? clBlack : clYellow);
        }
        block(15, 10, 3, 12, clBlack);
        block(15, 24, 3, 3, clBlack);
    } else if (kind == MB_ICONQUESTION) {
        disc(RGB(0, 64, 224));
        block(12, 8, 9, 3, clWhite);
        block(19, 10, 3, 6, clWhite);
        block(15, 15, 5, 3, clWhite);
        block(15, 17, 3, 4, clWhite);
        block(15, 23, 3, 3, clWhite);
        block(11, 10, 3, 3, clWhite);
    } else if (kind == MB_ICONINFORMATION) {
        disc(RGB(0, 64, 224));
        block(15, 7, 3, 3, clWhite);
        block(15, 12, 3, 13, clWhite);
        block(13, 12, 2, 2, clWhite);
        block(13, 23, 7, 2, clWhite);
    }
    out.Transparent = true;
    out.SetTransparentColor(background);
}

namespace {

struct ButtonSpec {
    const char *caption;
    int id;
};

// Only the low four bits choose the set; a value without a case gets a single OK. The order here
// is the order on screen, which the default button index counts in.
std::vector<ButtonSpec> ButtonsOf(int flags) {
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL:
        return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default:
        return {{"OK", IDOK}};
    }
}

class TMessageForm : public TForm {
public:
    TMessageForm(const char *text, const char *caption, int flags) : TForm(Application) {
        Name = "MessageBox";
        SetBorderStyle(bsDialog);
        BorderIcons = biSystemMenu;
        FormStyle = fsStayOnTop;
        Position = poScreenCenter;
        KeyPreview = true;
        SetCaption(caption ? caption : "Error");
        int icon = flags & 0xF0;
        // Left edge of the text: the margin alone, or 56 = 12 margin + 32 icon + 12 gap.
        int x = 12;
        if (icon) {
            image_ = new TImage(this);
            image_->Name = "Image";
            image_->SetParent(this);
            MessageIcon(*image_->Picture()->Bitmap(), icon);
            image_->SetTransparent(true);
            image_->SetBounds(12, 12, 32, 32);
            x = 56;
        }
        label_ = new TLabel(this);
        label_->Name = "Label";
        label_->SetParent(this);
        label_->SetWordWrap(true);
        // An '&' in a message is shown as it is. This must agree with DT_NOPREFIX in the measuring
        // call below, or the measured width would not fit the text.
        label_->SetShowAccelChar(false);
        label_->SetAutoSize(false);
        // DT_CALCRECT draws nothing and only fits this rectangle to the text, wrapped at 420
        // pixels. An empty text is measured as one space, so that the label still gets the height
        // of a line.
        TRect calc{0, 0, 420, 0};
        std::string body = text ? text : "";
        label_->Canvas()->DrawText(body.empty() ? " " : body, calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        int textW = std::max(calc.Width(), 60), textH = calc.Height();
        // Beside an icon a short text is centred on it: a height of 12 gives 12 + (32 - 12) / 2 =
        // 22. A text taller than the icon starts at 12 instead.
        label_->SetBounds(x, icon ? std::max(12, 12 + (32 - textH) / 2) : 12, textW + 4, textH);
        label_->SetCaption(body);
        std::vector<ButtonSpec> specs = ButtonsOf(flags);
        int n = static_cast<int>(specs.size());
        // Three buttons need 3 * 75 + 2 * 6 = 237 pixels; the client area is then at least 261
        // wide, even for a short text.
        int buttonsW = n * 75 + (n - 1) * 6;
        int contentW = std::max(x + textW + 4 + 12, buttonsW + 24);
        // The buttons start 14 pixels below the lower of the text's end and the icon's bottom edge
        // at 44.
        int top = std::max(label_->Top() + textH, icon ? 44 : 0) + 14;
        SetClientSize(contentW, top + 23 + 12);
        int bx = (contentW - buttonsW) / 2;
        int defaultIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
        for (int i = 0; i < n; ++i) {
            auto *b = new TButton(this);
            b->Name = "Button" + std::to_string(i + 1);
            b->SetParent(this);
            b->SetBounds(bx + i * 81, top, 75, 23);
            b->SetCaption(specs[i].caption);
            b->ModalResult = specs[i].id;
            b->SetDefault(i == defaultIndex);
            // A lone OK also serves as the cancel button, since there is no other way to answer.
            b->Cancel = specs[i].id == IDCANCEL || (n == 1 && specs[i].id == IDOK);
            buttons_.push_back(b);
        }
        if (defaultIndex < n)
            SetActiveControl(buttons_[std::min(defaultIndex, n - 1)]);
        // Must agree with the Cancel rule above: a box with a Cancel button or just one button may
        // be closed without a choice.
        hasCancel_ = std::any_of(specs.begin(), specs.end(), [](const ButtonSpec &s) { return s.id == IDCANCEL; }) ||
                     n == 1;
        // In a Yes/No box a close that arrives as mrCancel is refused, while a pressed button has
        // set its own id and passes.
        OnCloseQuery = [this](TObject *, bool &canClose) {
            // The close box ends the box only where it has a way out.
            if (ModalResult == mrCancel && !hasCancel_)
                canClose = false;
        };
    }
    const char *ClassName() const override { return "TMessageForm"; }

    std::vector<std::pair<std::string, int>> Buttons() const {
        std::vector<std::pair<std::string, int>> out;
        for (TButton *b : buttons_)
            out.emplace_back(StripAccelerator(b->Caption()), b->ModalResult);
        return out;
    }

private:
    TImage *image_ = nullptr;
    TLabel *label_ = nullptr;
    std::vector<TButton *> buttons_;
    bool hasCancel_ = false;
};

} // namespace

} // namespace platform

// A null caption shows as "Error" on the form but is recorded as an empty string.
int platform::RunMessageBox(const char *kind, const char *text, const char *caption, int flags) {
    Application->Initialize();
    FormPtr<platform::TMessageForm> form(new platform::TMessageForm(text, caption, flags));
    form->DoCreate();
    platform::BoxRecord record;
    record.kind = kind;
    record.text = text ? text : "";
    record.caption = caption ? caption : "";
    record.icon = flags & 0xF0;
    record.buttonSet = flags;
    record.buttons = form->Buttons();
    int result = form->ShowModal();
    // Results outside the range of button ids count as a cancel; mrAll (8), for example, becomes
    // IDCANCEL.
    if (result < IDOK || result > IDNO)
        result = IDCANCEL;
    record.result = result;
    // Noted only after the box has closed, because the record includes the result.
    platform::NoteBox(record);
    return result;
}

int MessageBoxA(HWND, const char *text, const char *caption, int flags) {
    return platform::RunMessageBox("MessageBox", text, caption, flags);
}

// Keeps just the icon and button bits, so default button flags are dropped and the first button is
// the default.
int platform::PresentSystemBox(const char *text, const char *caption, uint32_t icon, uint32_t buttons) {
    return RunMessageBox("SystemBox", text, caption, static_cast<int>((icon & 0xF0) | (buttons & 0x0F)));
}

// A null caption is replaced by the application's title here, so the form's own fallback is not
// used.
int TApplication::MessageBox(const char *text, const char *caption, int flags) {
    return MessageBoxA(Handle(), text, caption ? caption : Title.c_str(), flags);
}
