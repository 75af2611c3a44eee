/*
 * Implements timers, panels, bevels and image controls. A timer does no timing itself: it reports
 * its creation, changes and end to Application, and a tick arrives through Timer. Panel setters
 * that alter the inset also realign the children, while the other appearance setters just repaint.
 * A picture owns its bitmap and passes the bitmap's change reports on to the image control, which
 * turns the changed area into control coordinates and invalidates that part.
 */
#include "platform/forms/ExtCtrls.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Theme.h"

// TTimer ------------------------------------------------------------------------------------

TTimer::TTimer(TComponent *owner) : TComponent(owner) {
    // A new timer is already enabled, with an interval of 1000 ms, so the application has to hear
    // of it even if no setter is ever called.
    if (Application)
        Application->TimerChanged(this);
}

// The application was handed this pointer in TimerChanged, so it has to hear that the object is
// going.
TTimer::~TTimer() {
    if (Application)
        Application->TimerGone(this);
}

// There is no test for an unchanged value: setting the same state again still reaches
// TimerChanged.
void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (Application)
        Application->TimerChanged(this);
}

void TTimer::SetInterval(unsigned ms) {
    interval_ = ms;
    if (Application)
        Application->TimerChanged(this);
}

void TTimer::Timer() {
    if (OnTimer)
        OnTimer(this);
}

// TPanel ------------------------------------------------------------------------------------

TPanel::TPanel(TComponent *owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TPanel::SetBevelOuter(TPanelBevel v) {
    bevelOuter_ = v;
    // The bevel counts in AlignRect, so turning it on or off moves the aligned children.
    AlignControls();
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel v) {
    bevelInner_ = v;
    AlignControls();
    Invalidate();
}

void TPanel::SetBevelWidth(int v) {
    // The width stays at least 1; a bevel is switched off with bvNone, not with a zero width.
    bevelWidth_ = std::max(1, v);
    AlignControls();
    Invalidate();
}

void TPanel::SetBorderWidth(int v) {
    borderWidth_ = std::max(0, v);
    AlignControls();
    Invalidate();
}

void TPanel::SetAlignment(TAlignment v) {
    alignment_ = v;
    Invalidate();
}

// The border and each bevel in use add to the inset: a border of 3 with two bevels of width 2
// gives 7. On a panel 10 wide the right edge would be 3, so it is raised to 7 and the result is
// empty instead of inverted.
TRect TPanel::AlignRect() const {
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone)
        inset += bevelWidth_;
    if (bevelInner_ != bvNone)
        inset += bevelWidth_;
    TRect r = ClientRect();
    return {r.Left + inset, r.Top + inset, std::max(r.Left + inset, r.Right - inset),
            std::max(r.Top + inset, r.Bottom - inset)};
}

void TPanel::Paint(TCanvas &canvas) {
    using platform::theme::Frame3D;
    TRect r = ClientRect();
    // bvSpace draws its ring in the panel's own colour: it takes up room but shows no edge.
    auto bevel = [&](TPanelBevel b) {
        if (b == bvNone)
            return;
        if (b == bvRaised)
            Frame3D(canvas, r, clBtnHighlight, clBtnShadow, bevelWidth_);
        else if (b == bvLowered)
            Frame3D(canvas, r, clBtnShadow, clBtnHighlight, bevelWidth_);
        else
            Frame3D(canvas, r, Color(), Color(), bevelWidth_);
    };
    // Outer bevel, border, inner bevel: these rings must add up to the inset in AlignRect, or
    // aligned children would cover them or leave a gap.
    bevel(bevelOuter_);
    Frame3D(canvas, r, Color(), Color(), borderWidth_);
    bevel(bevelInner_);
    if (!Caption().empty()) {
        canvas.Brush.Style = bsClear;
        unsigned flags = DT_SINGLELINE | DT_VCENTER;
        flags |= alignment_ == taCenter ? DT_CENTER : alignment_ == taRightJustify ? DT_RIGHT : DT_LEFT;
        if (EffectivelyEnabled())
            canvas.DrawText(Caption(), r, flags);
        else
            platform::theme::DisabledText(canvas, Caption(), r, flags);
    }
}

// TBevel ------------------------------------------------------------------------------------

TBevel::TBevel(TComponent *owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v) {
    shape_ = v;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle v) {
    style_ = v;
    Invalidate();
}

void TBevel::Paint(TCanvas &canvas) {
    // c1 is used for the top, left or first line and c2 for its counterpart. Swapping the two is
    // the whole difference between lowered and raised.
    TColor c1 = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor c2 = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    int w = Width(), h = Height();
    auto hline = [&](int y, TColor c) {
        canvas.Brush = TBrush{c, bsSolid};
        canvas.FillRect({0, y, w, y + 1});
    };
    auto vline = [&](int x, TColor c) {
        canvas.Brush = TBrush{c, bsSolid};
        canvas.FillRect({x, 0, x + 1, h});
    };
    TRect r = ClientRect();
    switch (shape_) {
    case bsBox:
        platform::theme::Frame3D(canvas, r, c1, c2);
        break;
    case bsFrame: {
        // Two outlines one pixel apart make a groove or a ridge. At 50 by 50 the first spans 0 to
        // 49 and the second 1 to 50, drawn over the first where they cross.
        canvas.Brush = TBrush{c1, bsSolid};
        canvas.FrameRect({0, 0, w - 1, h - 1});
        canvas.Brush = TBrush{c2, bsSolid};
        canvas.FrameRect({1, 1, w, h});
        break;
    }
    case bsTopLine:
        hline(0, c1);
        hline(1, c2);
        break;
    case bsBottomLine:
        hline(h - 2, c1);
        hline(h - 1, c2);
        break;
    case bsLeftLine:
        vline(0, c1);
        vline(1, c2);
        break;
    case bsRightLine:
        vline(w - 2, c1);
        vline(w - 1, c2);
        break;
    case bsSpacer:
        break;
    }
}

// TPicture ----------------------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// The callback sits on the bitmap, not on the picture, so this has to run for each new bitmap
// object. OnChange is looked up when a change comes in, so a handler set later still works.
void TPicture::Hook() {
    bitmap_->OnChange = [this](const TRect &area) {
        if (OnChange)
            OnChange(area);
    };
}

TBitmap *TPicture::Bitmap() {
    if (!bitmap_) {
        bitmap_ = std::make_unique<TBitmap>();
        Hook();
    }
    return bitmap_.get();
}

bool TPicture::LoadFromFile(std::string_view path) {
    // Reading into a separate bitmap leaves the current one whole when the file cannot be read.
    auto loaded = std::make_unique<TBitmap>();
    if (!loaded->LoadFromFile(path)) {
        error_ = loaded->LastError();
        return false;
    }
    error_.clear();
    // This destroys the old bitmap, so pointers got earlier from Bitmap are no longer valid.
    bitmap_ = std::move(loaded);
    Hook();
    // The file was read before the hook was in place, so the change has to be reported by hand.
    bitmap_->Changed();
    return true;
}

void TPicture::Assign(const TBitmap *bitmap) {
    // Also true for null when no bitmap was made yet: nothing is created and nothing is reported.
    if (bitmap == bitmap_.get())
        return;
    // Copies into the existing bitmap object, so unlike after LoadFromFile, pointers from Bitmap
    // stay valid.
    TBitmap *b = Bitmap();
    if (bitmap)
        b->Assign(*bitmap);
    else
        b->Clear();
}

// TImage ------------------------------------------------------------------------------------

TImage::TImage(TComponent *owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this](const TRect &area) { PictureChanged(area); };
}

// Cuts the link first, so that a late report from the bitmap cannot reach a control that is being
// destroyed.
TImage::~TImage() { picture_.OnChange = nullptr; }

TCanvas *TImage::Canvas() {
    TBitmap *b = picture_.Bitmap();
    if (b->Empty())
        b->SetSize(Width(), Height());
    return b->Canvas();
}

void TImage::SetAutoSize(bool v) {
    autoSize_ = v;
    // Fits the control at once; later changes of the picture's size are followed in
    // PictureChanged. Turning the option off keeps the current size.
    if (v && picture_.HasGraphic())
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
}

void TImage::SetStretch(bool v) {
    stretch_ = v;
    Invalidate();
}

void TImage::SetCenter(bool v) {
    center_ = v;
    Invalidate();
}

void TImage::SetTransparent(bool v) {
    transparent_ = v;
    // Without a graphic the flag is only remembered; PictureChanged hands it to the bitmap once a
    // picture arrives.
    if (picture_.HasGraphic())
        picture_.Bitmap()->Transparent = v;
    Invalidate();
}

// Stretching wins over centring. A picture 200 wide centred in a control 100 wide starts at -50,
// so both sides are cut off.
TRect TImage::DestRect() const {
    int pw = picture_.Width(), ph = picture_.Height();
    if (stretch_)
        return ClientRect();
    if (center_)
        return Bounds((Width() - pw) / 2, (Height() - ph) / 2, pw, ph);
    return Bounds(0, 0, pw, ph);
}

void TImage::PictureChanged(const TRect &area) {
    int pw = picture_.Width(), ph = picture_.Height();
    bool resized = pw != lastPictureW_ || ph != lastPictureH_;
    // Stored before the steps below, so a report that they raise finds no change of size.
    lastPictureW_ = pw;
    lastPictureH_ = ph;
    if (resized) {
        if (picture_.HasGraphic())
            picture_.Bitmap()->Transparent = transparent_;
        // An emptied picture has size 0 and must not shrink the control to nothing.
        if (autoSize_ && pw > 0 && ph > 0)
            SetBounds(Left(), Top(), pw, ph);
        Invalidate();
        return;
    }
    TRect dest = DestRect();
    if (stretch_ && pw > 0 && ph > 0) {
        // Left and top round down, right and bottom round up, with one more pixel on each side for
        // rounding in the stretched drawing. For a picture 10 wide shown 25 wide at 0, columns 3
        // to 4 give 3 * 25 / 10 - 1 = 6 and (100 + 9) / 10 + 1 = 11.
        TRect scaled{dest.Left + area.Left * dest.Width() / pw - 1,
                     dest.Top + area.Top * dest.Height() / ph - 1,
                     dest.Left + (area.Right * dest.Width() + pw - 1) / pw + 1,
                     dest.Top + (area.Bottom * dest.Height() + ph - 1) / ph + 1};
        InvalidateRect(scaled.Intersect(ClientRect()));
    } else {
        InvalidateRect(area.Offset(dest.Left, dest.Top).Intersect(ClientRect()));
    }
}

void TImage::Paint(TCanvas &canvas) {
    // Tested first because Bitmap would create an empty bitmap just for painting.
    if (!picture_.HasGraphic())
        return;
    const TBitmap &b = *picture_.Bitmap();
    TRect dest = DestRect();
    canvas.CopyMode = cmSrcCopy;
    if (dest.Width() == b.Width() && dest.Height() == b.Height())
        canvas.Draw(dest.Left, dest.Top, b);
    else
        canvas.StretchDraw(dest, b);
}

void TImage::Describe(TControlDescription &out) const {
    TGraphicControl::Describe(out);
    out.Add("picture", std::to_string(picture_.Width()) + "x" + std::to_string(picture_.Height()));
    if (stretch_)
        out.Add("stretch", "1");
    if (transparent_)
        out.Add("transparent", "1");
}
