#pragma once
#include <memory>

#include "platform/forms/Controls.h"
#include "platform/graphics/Bitmap.h"

// A timer driven by the application's loop: it fires every Interval ms while enabled, also
// inside modal loops, never catches up missed ticks, and restarts when its interval or its
// enabled state changes.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent *owner);
    ~TTimer() override;
    const char *ClassName() const override { return "TTimer"; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    TNotifyEvent OnTimer;
    // One tick: runs OnTimer.
    void Timer();

private:
    bool enabled_ = true;
    unsigned interval_ = 1000;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A raised or lowered panel with a caption; it holds other controls.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent *owner);
    const char *ClassName() const override { return "TPanel"; }

    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel v);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);

    TRect AlignRect() const override;
    void Paint(TCanvas &canvas) override;

private:
    TPanelBevel bevelOuter_ = bvRaised, bevelInner_ = bvNone;
    int bevelWidth_ = 1, borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A frame or a line.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent *owner);
    const char *ClassName() const override { return "TBevel"; }
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle v);
    void Paint(TCanvas &canvas) override;
    bool IsTransparentForMouse() const override { return true; }

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// The picture of an image control.
class TPicture {
public:
    TPicture();
    ~TPicture();
    // The picture's bitmap, made empty on first use.
    TBitmap *Bitmap();
    bool HasGraphic() const { return bitmap_ && !bitmap_->Empty(); }
    int Width() const { return bitmap_ ? bitmap_->Width() : 0; }
    int Height() const { return bitmap_ ? bitmap_->Height() : 0; }
    // Reads a BMP file; false (the picture unchanged) when it cannot be read.
    bool LoadFromFile(std::string_view path);
    // A copy of the bitmap, or an empty picture for null.
    void Assign(const TBitmap *bitmap);
    void Assign(const TPicture &other) { Assign(other.bitmap_.get()); }
    // Called with the changed area of the bitmap (or the whole picture after a new one).
    std::function<void(const TRect &)> OnChange;
    const std::string &LastError() const { return error_; }

private:
    void Hook();
    std::unique_ptr<TBitmap> bitmap_;
    std::string error_;
};

// A picture on a form: at its own size, stretched or centred, transparent or not. Drawing on
// its Canvas draws on the picture.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent *owner);
    ~TImage() override;
    const char *ClassName() const override { return "TImage"; }

    TPicture *Picture() { return &picture_; }
    // The picture's canvas; an empty picture first becomes a bitmap of the control's size.
    TCanvas *Canvas();

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

private:
    void PictureChanged(const TRect &area);
    TRect DestRect() const;
    TPicture picture_;
    bool autoSize_ = false, stretch_ = false, center_ = false, transparent_ = false;
    int lastPictureW_ = 0, lastPictureH_ = 0;
};
