#pragma once
#include <memory>

#include "platform/forms/Controls.h"
#include "platform/graphics/Bitmap.h"

// A text on a form: aligned, wrapped or sized to its text, transparent or on its colour.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent *owner);
    const char *ClassName() const override { return "TLabel"; }

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout v);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v);
    // The canvas on which the label measures its text (its own font).
    TCanvas *Canvas();

    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

protected:
    void TextChanged() override;
    void FontChanged() override;
    void AdjustBounds();
    unsigned DrawFlags() const;

private:
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true, wordWrap_ = false, transparent_ = false, showAccelChar_ = true;
    TTextLayout layout_ = tlTop;
    std::unique_ptr<TBitmap> scratch_;
};

// A push button: it clicks on a mouse release over it, on Space while focused, on Enter when
// it is the default button (or focused) and on Escape when it is the cancel button. A click
// sets the form's ModalResult to its own before OnClick runs.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent *owner);
    const char *ClassName() const override { return "TButton"; }

    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel = false;
    TModalResult ModalResult = mrNone;

    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    void KeyUp(uint16_t &key, TShiftState shift) override;
    bool DialogKey(uint16_t key, TShiftState shift) override;
    bool ClicksOnAccelerator() const override { return true; }
    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;
    // Drawn pressed: held down by the mouse or by Space.
    bool Pressed() const { return (mouseHeld_ && mouseInside_) || spaceHeld_; }

protected:
    // Whether the button acts as the default one now (it is, and no other button is focused,
    // or it is the focused button).
    bool ActsAsDefault() const;
    // Paints the content area (caption; glyph buttons add their picture).
    virtual void PaintContent(TCanvas &canvas, TRect r, bool pressed);

private:
    bool default_ = false;
    bool mouseHeld_ = false, mouseInside_ = false, spaceHeld_ = false;
};
