/*
 * Keeps one line of text with a caret and a horizontal scroll, and edits it from keys, clicks and
 * calls. Bytes that are typed or set pass through Cased before they are stored, and typing,
 * deleting and SetText end in Changed, which repaints and then notifies. Drawing, measuring and
 * hit testing work on Shown, so caret positions stay right when a password character hides the
 * text. Paint brings the scroll up to date, and MouseDown relies on the value it left.
 */
#include "platform/forms/Edit.h"

#include <algorithm>

#include "platform/forms/Forms.h"
#include "platform/forms/Theme.h"
#include "platform/graphics/Cp1252.h"

namespace {

constexpr int kMargin = 3; // from the sunken edge to the text

} // namespace

TEdit::TEdit(TComponent *owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 21);
    TabStop = true;
    SetColor(clWindow);
    Cursor = crIBeam;
    text_.reserve(64);
}

TEdit::~TEdit() { Wipe(text_); }

// The volatile pointer keeps the zeroing from being dropped as dead writes. The loop runs over the
// capacity, not the size, because bytes of an earlier, longer text can lie past the end.
void TEdit::Wipe(std::string &s) {
    volatile char *p = s.data();
    for (size_t i = 0; i < s.capacity(); ++i)
        p[i] = 0;
    s.clear();
}

// Growth is done by hand because a string that reallocates itself would free its old buffer with
// the text still in it. Doubling keeps copies rare: at a capacity of 64, a request for 65 asks for
// 128.
void TEdit::Reserve(size_t size) {
    if (size <= text_.capacity())
        return;
    std::string bigger;
    bigger.reserve(std::max(size, text_.capacity() * 2));
    bigger.assign(text_);
    Wipe(text_);
    text_.swap(bigger);
}

char TEdit::Cased(char c) const {
    if (charCase_ == ecUpperCase)
        return platform::cp1252::ToUpper(c);
    if (charCase_ == ecLowerCase)
        return platform::cp1252::ToLower(c);
    return c;
}

void TEdit::SetText(std::string_view text) {
    if (text == text_)
        return;
    // The old bytes go first, so text must not be a view of part of text_. The length limit is not
    // applied here, only in Insert.
    Wipe(text_);
    Reserve(text.size());
    for (char c : text)
        text_.push_back(Cased(c));
    caret_ = static_cast<int>(text_.size());
    Changed();
}

// Recases the text already there without running OnChange. The typed case is not kept, so going
// back to ecNormal does not restore it.
void TEdit::SetCharCase(TEditCharCase v) {
    charCase_ = v;
    for (char &c : text_)
        c = Cased(c);
    Invalidate();
}

void TEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    Invalidate();
}

void TEdit::SetSelStart(int v) {
    // Callers may pass a position out of range: Left at 0 asks for -1 and stays at 0.
    caret_ = std::clamp(v, 0, static_cast<int>(text_.size()));
    Invalidate();
}

void TEdit::Changed() {
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TEdit::Insert(char c) {
    if (maxLength_ > 0 && static_cast<int>(text_.size()) >= maxLength_)
        return;
    // Must come before the insert, which could otherwise reallocate and leave the old buffer
    // unwiped.
    Reserve(text_.size() + 1);
    text_.insert(text_.begin() + caret_, Cased(c));
    ++caret_;
    Changed();
}

bool TEdit::WantsKey(uint16_t key) const {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END || key == VK_DELETE;
}

void TEdit::KeyDown(uint16_t &key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    int length = static_cast<int>(text_.size());
    switch (key) {
    case VK_LEFT:
        SetSelStart(caret_ - 1);
        break;
    case VK_RIGHT:
        SetSelStart(caret_ + 1);
        break;
    case VK_HOME:
        SetSelStart(0);
        break;
    case VK_END:
        SetSelStart(length);
        break;
    case VK_DELETE:
        if (!ReadOnly && caret_ < length) {
            text_.erase(text_.begin() + caret_);
            Changed();
        }
        break;
    default:
        break;
    }
}

void TEdit::KeyPress(char &key) {
    TWinControl::KeyPress(key);
    unsigned char c = static_cast<unsigned char>(key);
    if (c == 0 || ReadOnly)
        return;
    if (c == 8) {
        if (caret_ > 0) {
            // The caret moves first, so with the caret at 3, byte 2 is removed and the caret ends
            // at 2.
            text_.erase(text_.begin() + --caret_);
            Changed();
        }
        return;
    }
    // Enter, Escape, Tab and the other control characters are not text.
    if (c < 0x20 || c == 0x7F)
        return;
    Insert(key);
}

std::string TEdit::Shown() const {
    return passwordChar_ ? std::string(text_.size(), passwordChar_) : text_;
}

int TEdit::CaretX() const {
    std::string shown = Shown();
    return platform::MeasureText(*Font(), std::string_view(shown).substr(0, caret_));
}

void TEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    std::string shown = Shown();
    std::vector<int> advances(shown.size() + 1);
    platform::MeasureAdvances(*Font(), shown, advances.data());
    // A click left of a letter's middle puts the caret before that letter. With advances 8 and 6
    // and at = 5, 5 < 4 fails, edge becomes 8, then 5 < 11 stops the loop with pos 1.
    int at = x - kMargin + scroll_, pos = 0, edge = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (at < edge + advances[i] / 2)
            break;
        edge += advances[i];
        pos = static_cast<int>(i + 1);
    }
    SetSelStart(pos);
}

void TEdit::Paint(TCanvas &canvas) {
    TRect r = ClientRect();
    platform::theme::SunkenEdge(canvas, r);
    canvas.Brush = TBrush{EffectivelyEnabled() ? Color() : clBtnFace, bsSolid};
    canvas.FillRect(r);
    canvas.Font.Assign(*Font());
    if (!EffectivelyEnabled())
        canvas.Font.SetColor(clGrayText);
    // Keep the caret in sight.
    int room = std::max(1, r.Width() - 2 * kMargin);
    int cx = CaretX();
    // Scrolls no further than needed. With a room of 100, a caret at 130 moves scroll_ from 0 to
    // 30; a later caret at 20 brings it back to 20.
    if (cx - scroll_ > room)
        scroll_ = cx - room;
    if (cx < scroll_)
        scroll_ = cx;
    TCanvas &c = canvas;
    c.Brush.Style = bsClear;
    std::string shown = Shown();
    int textH = platform::GetFontMetrics(*Font()).height;
    int y = r.Top + (r.Height() - textH) / 2;
    c.TextRect(r, r.Left + kMargin - scroll_, y, shown);
    bool active = ParentForm() && ParentForm()->Active();
    if (Focused() && active) {
        int x = r.Left + kMargin + cx - scroll_;
        c.Pen.Color = Font()->Color();
        c.MoveTo(x, y);
        c.LineTo(x, y + textH);
    }
}

void TEdit::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    // Shown keeps the bytes of a masked password out of the description; only their number can be
    // seen.
    out.Add("text", Shown());
    if (maxLength_)
        out.Add("maxlength", std::to_string(maxLength_));
    if (charCase_ != ecNormal)
        out.Add("charcase", charCase_ == ecUpperCase ? "upper" : "lower");
    if (passwordChar_)
        out.Add("passwordchar", std::string(1, passwordChar_));
    out.Add("selstart", std::to_string(caret_));
    if (Focused())
        out.Add("focused", "1");
}
