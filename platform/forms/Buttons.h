#pragma once
#include <memory>

#include "platform/forms/StdCtrls.h"
#include "platform/graphics/Bitmap.h"

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A push button with a picture. A kind other than bkCustom gives the button its glyph, its
// caption, its modal result, and makes it the default (OK, Yes) or cancel (Cancel, No) button.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent *owner);
    const char *ClassName() const override { return "TBitBtn"; }

    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind kind);
    TBitmap *Glyph() { return &glyph_; }
    void SetGlyph(const TBitmap &glyph);
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;
    int Spacing = 4;

    void Click() override;
    void Describe(TControlDescription &out) const override;

protected:
    void PaintContent(TCanvas &canvas, TRect r, bool pressed) override;

private:
    TBitBtnKind kind_ = bkCustom;
    TBitmap glyph_;
};

// A button without a window of its own (it never takes the focus); it may stay down as one
// of a group.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent *owner);
    const char *ClassName() const override { return "TSpeedButton"; }

    TBitmap *Glyph() { return &glyph_; }
    void SetGlyph(const TBitmap &glyph);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Down() const { return down_; }
    void SetDown(bool v);
    TButtonLayout Layout = blGlyphLeft;
    int Spacing = 4;

    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    bool ClicksOnAccelerator() const override { return true; }
    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

private:
    TBitmap glyph_;
    bool flat_ = false, down_ = false, held_ = false, inside_ = false, hot_ = false;
};

namespace platform {
// The glyph of a button kind (empty for bkCustom).
const TBitmap &KindGlyph(TBitBtnKind kind);
// The caption and modal result a kind gives.
const char *KindCaption(TBitBtnKind kind);
TModalResult KindModalResult(TBitBtnKind kind);
// Draws a glyph and a caption centred together in a rectangle.
void DrawGlyphAndCaption(TCanvas &canvas, TRect r, const TBitmap *glyph, const std::string &caption,
                         TButtonLayout layout, int spacing, bool enabled);
} // namespace platform
