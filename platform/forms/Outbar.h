#pragma once
#include "platform/forms/Controls.h"

class TImageList;

// The layout controls of the outbar component pack, by what the program's forms use of them.

// A plain panel that holds other controls. Aligned to a side, it has a splitter bar on its
// inner edge: dragging the bar resizes the panel, keeping MinSize pixels on both sides.
class TDCSplitterPanel : public TCustomControl {
public:
    explicit TDCSplitterPanel(TComponent *owner);
    const char *ClassName() const override { return "TDCSplitterPanel"; }

    int SplitterSize = 4;
    int MinSize = 30;
    // The bar, in the panel's coordinates (empty when the panel has none).
    TRect SplitterRect() const;

    TRect AlignRect() const override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint(TCanvas &canvas) override;

private:
    bool dragging_ = false;
    TPoint grab_;
    int grabSize_ = 0;
};

// A panel with a caption bar at its top; its controls lie below the bar.
class TDCHeaderPanel : public TCustomControl {
public:
    explicit TDCHeaderPanel(TComponent *owner);
    const char *ClassName() const override { return "TDCHeaderPanel"; }

    int HeaderHeight() const;
    TRect AlignRect() const override;
    void Paint(TCanvas &canvas) override;
};

// The title line of an outbar: a horizontal gradient from GradientBegin to GradientEnd, an
// image of an image list and the caption in bold white.
class TDCOutHeader : public TCustomControl {
public:
    explicit TDCOutHeader(TComponent *owner);
    ~TDCOutHeader() override;
    const char *ClassName() const override { return "TDCOutHeader"; }

    TImageList *Images() const { return images_; }
    void SetImages(TImageList *images);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    TColor GradientBegin() const { return begin_; }
    TColor GradientEnd() const { return end_; }
    void SetGradient(TColor begin, TColor end);

    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    TImageList *images_ = nullptr;
    int imageIndex_ = -1;
    TColor begin_ = clBlue, end_ = clBtnFace;
};
