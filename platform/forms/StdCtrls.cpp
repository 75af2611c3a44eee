/*
 * Implements a text label and a push button over the control base classes. Label changes that can
 * alter its size go through AdjustBounds, which measures on a one-pixel scratch bitmap with the
 * flags that Paint also draws with, so the measured and painted layouts agree. The button's Space
 * and dialog keys end in Click here, while its mouse handlers only track the held state and pass
 * the event on to the base class. Those held flags decide the pressed look at the next paint.
 */
#include "platform/forms/StdCtrls.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Theme.h"

// TLabel ------------------------------------------------------------------------------------

TLabel::TLabel(TComponent *owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 17); }

void TLabel::SetAlignment(TAlignment v) {
    alignment_ = v;
    Invalidate();
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool v) {
    wordWrap_ = v;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool v) {
    transparent_ = v;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout v) {
    layout_ = v;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool v) {
    showAccelChar_ = v;
    AdjustBounds();
    Invalidate();
}

TCanvas *TLabel::Canvas() {
    if (!scratch_)
        scratch_ = std::make_unique<TBitmap>(1, 1);
    TCanvas *c = scratch_->Canvas();
    // The font is copied on each call, so a measurement uses the label's current font even though
    // the bitmap is made once.
    c->Font.Assign(*Font());
    return c;
}

unsigned TLabel::DrawFlags() const {
    unsigned flags = DT_EXPANDTABS;
    flags |= alignment_ == taCenter ? DT_CENTER : alignment_ == taRightJustify ? DT_RIGHT : DT_LEFT;
    if (wordWrap_)
        flags |= DT_WORDBREAK;
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    return flags;
}

void TLabel::AdjustBounds() {
    if (!autoSize_)
        return;
    // An empty caption is measured as one blank, so the label keeps the height of a line instead
    // of collapsing.
    std::string_view text = Caption().empty() ? std::string_view(" ") : std::string_view(Caption());
    TRect r = ClientRect();
    // Without wrapping, the rectangle is made very wide so that the label's present width cannot
    // limit the measurement.
    if (!wordWrap_)
        r.Right = r.Left + 100000;
    Canvas()->DrawText(text, r, DrawFlags() | DT_CALCRECT);
    // A wrapping label keeps its width (the width it wraps in) and takes the height it needs.
    if (wordWrap_) {
        SetBounds(Left(), Top(), Width(), r.Height());
        return;
    }
    // A right-aligned label keeps its right edge: at left 10 and width 65, a new width of 45 moves
    // it to 10 + 65 - 45 = 30, and the edge stays at 75.
    int x = Left();
    if (alignment_ == taRightJustify)
        x += Width() - r.Width();
    SetBounds(x, Top(), r.Width(), r.Height());
}

void TLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::Paint(TCanvas &canvas) {
    TRect r = ClientRect();
    if (!transparent_) {
        canvas.Brush = TBrush{Color(), bsSolid};
        canvas.FillRect(r);
    }
    canvas.Brush.Style = bsClear;
    unsigned flags = DrawFlags();
    if (layout_ != tlTop) {
        // DT_CALCRECT overwrites the rectangle it gets, so a copy is measured. In a label 40 high,
        // text 16 high moves down 12 when centred and 24 at the bottom; text taller than the label
        // gives a negative shift.
        TRect calc = r;
        canvas.DrawText(Caption(), calc, flags | DT_CALCRECT);
        int dy = layout_ == tlCenter ? (r.Height() - calc.Height()) / 2 : r.Height() - calc.Height();
        r.Top += dy;
    }
    if (EffectivelyEnabled())
        canvas.DrawText(Caption(), r, flags);
    else
        platform::theme::DisabledText(canvas, Caption(), r, flags);
}

void TLabel::Describe(TControlDescription &out) const {
    TGraphicControl::Describe(out);
    if (wordWrap_)
        out.Add("wordwrap", "1");
}

// TButton -----------------------------------------------------------------------------------

TButton::TButton(TComponent *owner) : TWinControl(owner) {
    SetBounds(0, 0, 75, 25);
    TabStop = true;
    SetColor(clBtnFace);
}

void TButton::SetDefault(bool v) {
    default_ = v;
    if (TCustomForm *form = ParentForm())
        form->Invalidate();
}

void TButton::Click() {
    // The form's result is overwritten on every click, even when this button's own is mrNone.
    if (TCustomForm *form = ParentForm())
        form->ModalResult = ModalResult;
    TWinControl::Click();
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        mouseHeld_ = true;
        mouseInside_ = true;
        Invalidate();
    }
    TWinControl::MouseDown(button, shift, x, y);
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
    if (mouseHeld_) {
        // While held, leaving the button lifts its face and coming back presses it again; it
        // repaints only when the pointer crosses the edge.
        bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
        if (inside != mouseInside_) {
            mouseInside_ = inside;
            Invalidate();
        }
    }
    TWinControl::MouseMove(shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && mouseHeld_) {
        mouseHeld_ = false;
        Invalidate();
    }
    TWinControl::MouseUp(button, shift, x, y);
}

void TButton::KeyDown(uint16_t &key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // The base class runs first and may change the key, which is passed by reference. spaceHeld_
    // makes repeated key-downs of a held Space count once.
    if (key == VK_SPACE && !spaceHeld_) {
        spaceHeld_ = true;
        Invalidate();
    }
}

void TButton::KeyUp(uint16_t &key, TShiftState shift) {
    TWinControl::KeyUp(key, shift);
    if (key == VK_SPACE && spaceHeld_) {
        // The flag is cleared before Click, so the button no longer counts as pressed while the
        // click's handlers run.
        spaceHeld_ = false;
        Invalidate();
        Click();
    }
}

bool TButton::ActsAsDefault() const {
    TCustomForm *form = ParentForm();
    if (!form)
        return default_;
    TWinControl *active = form->ActiveControl();
    if (active == this)
        return true;
    // Another focused button takes over the default role, so Enter goes to it and this one loses
    // its black frame.
    if (dynamic_cast<TButton *>(active))
        return false;
    return default_;
}

bool TButton::DialogKey(uint16_t key, TShiftState shift) {
    // Enter and Escape count only without Shift, Alt or Ctrl; returning true reports the key as
    // used.
    if (shift & (ssShift | ssAlt | ssCtrl))
        return false;
    if (((key == VK_RETURN && ActsAsDefault()) || (key == VK_ESCAPE && Cancel)) && CanFocus()) {
        Click();
        return true;
    }
    return false;
}

void TButton::PaintContent(TCanvas &canvas, TRect r, bool pressed) {
    // The caption moves one pixel right and down with the pressed face.
    if (pressed)
        r = r.Offset(1, 1);
    canvas.Brush.Style = bsClear;
    unsigned flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (EffectivelyEnabled())
        canvas.DrawText(Caption(), r, flags);
    else
        platform::theme::DisabledText(canvas, Caption(), r, flags);
}

void TButton::Paint(TCanvas &canvas) {
    bool pressed = Pressed();
    bool isDefault = ActsAsDefault() && EffectivelyEnabled();
    TRect content = platform::theme::ButtonFace(canvas, ClientRect(), pressed, isDefault);
    canvas.Font.Assign(*Font());
    PaintContent(canvas, content, pressed);
    // The focus rectangle also needs the form to be active, so a focused button in an inactive
    // form shows none.
    if (Focused() && ParentForm() && ParentForm()->Active()) {
        TRect f = ClientRect();
        platform::theme::FocusRect(canvas, {f.Left + 4, f.Top + 4, f.Right - 4, f.Bottom - 4});
    }
}

void TButton::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    if (ModalResult)
        out.Add("modalresult", std::to_string(ModalResult));
    if (default_)
        out.Add("default", "1");
    if (Cancel)
        out.Add("cancel", "1");
    if (Focused())
        out.Add("focused", "1");
}
