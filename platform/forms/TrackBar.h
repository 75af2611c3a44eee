#pragma once
#include "platform/forms/Controls.h"

enum TTrackBarOrientation { trHorizontal, trVertical };

// A slider over a range of whole numbers: a channel, tick marks and a thumb that the mouse
// drags or the arrow keys move.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent *owner);
    const char *ClassName() const override { return "TTrackBar"; }

    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation v);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // A minimum above the maximum lifts the maximum (and the other way round); the position
    // is kept inside the range.
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    int Frequency = 1; // values between two tick marks
    TNotifyEvent OnChange;

    void Paint(TCanvas &canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    bool WantsKey(uint16_t key) const override;
    void Describe(TControlDescription &out) const override;

    // The thumb's rectangle in the control.
    TRect ThumbRect() const;

private:
    int Length() const; // pixels along the channel
    int ValueAt(int x, int y) const;
    void Changed();

    TTrackBarOrientation orientation_ = trHorizontal;
    int min_ = 0, max_ = 10, position_ = 0;
    bool dragging_ = false;
};
