/*
 * Draws and sizes three layout panels: one resized by dragging its inner edge, one with a caption
 * bar and one that paints a gradient title line. The first two shrink AlignRect by the strip they
 * draw themselves, so child controls are laid out beside it and not under it. A drag starts in
 * MouseDown, which records the point and size, continues in MouseMove, which resizes, and ends in
 * MouseUp. The title line borrows an image list and has to unlink from it.
 */
#include "platform/forms/Outbar.h"

#include <algorithm>
#include <cstdio>

#include "platform/forms/Forms.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Theme.h"

// TDCSplitterPanel -----------------------------------------------------------------------------

TDCSplitterPanel::TDCSplitterPanel(TComponent *owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

// The bar lies on the edge opposite the aligned side: a left-aligned panel 185 wide with a
// splitter of 4 has it from x 181 to 185. Hit tests, cursor choice and painting all rely on this
// rectangle.
TRect TDCSplitterPanel::SplitterRect() const {
    int w = ClientWidth(), h = ClientHeight(), s = SplitterSize;
    switch (Align()) {
    case alLeft:
        return {w - s, 0, w, h};
    case alRight:
        return {0, 0, s, h};
    case alTop:
        return {0, h - s, w, h};
    case alBottom:
        return {0, 0, w, s};
    default:
        return {};
    }
}

// Has to cut off the same strip that SplitterRect returns; change the two together, or children
// will cover the bar.
TRect TDCSplitterPanel::AlignRect() const {
    TRect r = ClientRect();
    switch (Align()) {
    case alLeft:
        r.Right -= SplitterSize;
        break;
    case alRight:
        r.Left += SplitterSize;
        break;
    case alTop:
        r.Bottom -= SplitterSize;
        break;
    case alBottom:
        r.Top += SplitterSize;
        break;
    default:
        break;
    }
    return r;
}

void TDCSplitterPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button == mbLeft && SplitterRect().Contains({x, y})) {
        dragging_ = true;
        // Kept in screen coordinates because resizing a right- or bottom-aligned panel moves its
        // origin, which would shift client coordinates during the drag.
        grab_ = ClientToScreen({x, y});
        grabSize_ = Align() == alLeft || Align() == alRight ? Width() : Height();
    }
}

void TDCSplitterPanel::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    bool horizontal = Align() == alLeft || Align() == alRight;
    // A fast drag can leave the bar behind, so dragging_ also keeps the resize cursor.
    TCursor wanted = SplitterRect().Contains({x, y}) || dragging_ ? (horizontal ? crHSplit : crVSplit) : crDefault;
    if (wanted != Cursor) {
        Cursor = wanted;
        if (Application)
            Application->UpdateCursor();
    }
    if (!dragging_ || !Parent())
        return;
    TPoint at = ClientToScreen({x, y});
    int delta = horizontal ? at.X - grab_.X : at.Y - grab_.Y;
    // These panels grow towards the left or top. A right-aligned panel 200 wide, grabbed at screen
    // x 600 and dragged to 560, has delta -40, turned into 40, and becomes 240 wide.
    if (Align() == alRight || Align() == alBottom)
        delta = -delta;
    int room = horizontal ? Parent()->AlignRect().Width() : Parent()->AlignRect().Height();
    // The size is worked out from the start of the drag, so clamped moves leave no accumulated
    // error. The inner max keeps the upper bound from falling below MinSize, which std::clamp
    // requires when the parent is small.
    int size = std::clamp(grabSize_ + delta, MinSize, std::max(MinSize, room - MinSize));
    if (horizontal)
        SetWidth(size);
    else
        SetHeight(size);
}

void TDCSplitterPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    dragging_ = false;
}

void TDCSplitterPanel::Paint(TCanvas &canvas) {
    TRect bar = SplitterRect();
    if (bar.IsEmpty())
        return;
    platform::theme::Frame3D(canvas, bar, clBtnHighlight, clBtnShadow);
}

// TDCHeaderPanel -------------------------------------------------------------------------------

TDCHeaderPanel::TDCHeaderPanel(TComponent *owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

// Follows the font, so a font height of 13 gives a bar of 19; AlignRect and Paint both take the
// height from here.
int TDCHeaderPanel::HeaderHeight() const { return platform::GetFontMetrics(*Font()).height + 6; }

TRect TDCHeaderPanel::AlignRect() const {
    TRect r = ClientRect();
    r.Top += HeaderHeight();
    return r;
}

void TDCHeaderPanel::Paint(TCanvas &canvas) {
    TRect bar = Bounds(0, 0, ClientWidth(), HeaderHeight());
    TRect face = platform::theme::ButtonFace(canvas, bar, false, false);
    // Without a clear brush the text could fill its background over the button face.
    canvas.Brush.Style = bsClear;
    canvas.Font.Assign(*Font());
    TRect t{face.Left + 4, face.Top, face.Right - 2, face.Bottom};
    canvas.DrawText(Caption(), t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

// TDCOutHeader ---------------------------------------------------------------------------------

TDCOutHeader::TDCOutHeader(TComponent *owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 25);
    SetColor(clBtnFace);
}

TDCOutHeader::~TDCOutHeader() {
    platform::LinkImages(*this, images_, nullptr);
}

void TDCOutHeader::SetImages(TImageList *images) {
    platform::LinkImages(*this, images_, images);
    Invalidate();
}

void TDCOutHeader::Notification(TComponent *component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // Paint dereferences images_, so the removal of a component has to be passed on before the
    // list is gone.
    if (operation == opRemove)
        platform::ForgetImages(images_, component);
}

void TDCOutHeader::SetImageIndex(int v) {
    imageIndex_ = v;
    Invalidate();
}

void TDCOutHeader::SetGradient(TColor begin, TColor end) {
    begin_ = begin;
    end_ = end;
    Invalidate();
}

void TDCOutHeader::Paint(TCanvas &canvas) {
    const int w = ClientWidth(), h = ClientHeight();
    // System colours such as clBtnFace must be resolved to real RGB values before their channels
    // can be split.
    TColor from = ColorToRGB(begin_), to = ColorToRGB(end_);
    auto channel = [](TColor c, int shift) { return (c >> shift) & 0xFF; };
    for (int x = 0; x < w; ++x) {
        // f runs from 0 to 256, so the last column gets exactly the end colour; a single column
        // would divide by zero and takes the start colour. At width 185, column 92 has f = 128,
        // and a channel going from 0 to 255 is 127 there.
        int f = w > 1 ? x * 256 / (w - 1) : 0;
        auto mix = [&](int shift) { return channel(from, shift) + (channel(to, shift) - channel(from, shift)) * f / 256; };
        canvas.Brush = TBrush{RGB(mix(0), mix(8), mix(16)), bsSolid};
        canvas.FillRect({x, 0, x + 1, h});
    }
    int x = 4;
    if (images_ && images_->Image(imageIndex_)) {
        images_->Draw(canvas, x, (h - images_->Height) / 2, imageIndex_);
        // With a picture 16 wide the caption starts at 26; without one it stays at 4.
        x += images_->Width + 6;
    }
    canvas.Font.Assign(*Font());
    canvas.Font.SetStyle(fsBold);
    canvas.Font.SetColor(clWhite);
    canvas.Brush.Style = bsClear;
    TRect t{x, 0, w - 2, h};
    canvas.DrawText(Caption(), t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

void TDCOutHeader::Describe(TControlDescription &out) const {
    TCustomControl::Describe(out);
    out.Add("imageindex", std::to_string(imageIndex_));
    char colour[16];
    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(begin_));
    out.Add("gradientbegin", colour);
}
