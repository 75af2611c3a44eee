/*
 * Keeps a position between min_ and max_ and shows it as a thumb on a horizontal or vertical
 * channel. Mouse, keys and range changes all go through SetPosition, which clamps the value and
 * repaints and fires OnChange only when it differs. ThumbRect turns a position into pixels and
 * ValueAt turns pixels back, both over the length between the margins, so drawing and dragging
 * agree. A left press starts a drag that lasts until the left button is released.
 */
#include "platform/forms/TrackBar.h"

#include <algorithm>
#include <string>

#include "platform/forms/Theme.h"

namespace {
constexpr int kMargin = 12;     // from the ends of the control to the ends of the channel
constexpr int kThumbLong = 20;  // the thumb across the channel
constexpr int kThumbShort = 10; // the thumb along it
} // namespace

TTrackBar::TTrackBar(TComponent *owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 45);
    TabStop = true;
    SetColor(clBtnFace);
}

void TTrackBar::SetOrientation(TTrackBarOrientation v) {
    if (orientation_ == v)
        return;
    // Only the direction changes; the width and height stay as they are.
    orientation_ = v;
    Invalidate();
}

void TTrackBar::SetMin(int v) {
    min_ = v;
    // The other end moves first because std::clamp needs min_ <= max_. With 0 to 10 and position
    // 4, SetMin(20) gives the range 20 to 20 and position 20, and OnChange fires.
    if (max_ < min_)
        max_ = min_;
    SetPosition(position_);
    Invalidate();
}

void TTrackBar::SetMax(int v) {
    max_ = v;
    if (min_ > max_)
        min_ = max_;
    SetPosition(position_);
    Invalidate();
}

void TTrackBar::SetPosition(int v) {
    v = std::clamp(v, min_, max_);
    // Returning on an equal value also keeps an OnChange handler that sets the same position from
    // calling itself without end.
    if (v == position_)
        return;
    position_ = v;
    Invalidate();
    Changed();
}

void TTrackBar::Changed() {
    if (OnChange)
        OnChange(this);
}

int TTrackBar::Length() const {
    const int along = orientation_ == trHorizontal ? Width() : Height();
    // At least 1, because ValueAt divides by it even when the control is smaller than its margins.
    return std::max(1, along - 2 * kMargin);
}

TRect TTrackBar::ThumbRect() const {
    const int range = max_ - min_;
    // The product is taken in 64 bits so that a large range cannot overflow it. At width 150 the
    // length is 126, so position 5 of 0 to 10 gives offset 63 and centre 75. An empty range puts
    // the thumb at the start.
    const int offset = range > 0 ? static_cast<int>(int64_t(position_ - min_) * Length() / range) : 0;
    const int centre = kMargin + offset;
    if (orientation_ == trHorizontal) {
        const int top = std::max(0, (Height() - kThumbLong) / 2);
        return Bounds(centre - kThumbShort / 2, top, kThumbShort, std::min(kThumbLong, Height()));
    }
    const int left = std::max(0, (Width() - kThumbLong) / 2);
    return Bounds(left, centre - kThumbShort / 2, std::min(kThumbLong, Width()), kThumbShort);
}

int TTrackBar::ValueAt(int x, int y) const {
    const int along = (orientation_ == trHorizontal ? x : y) - kMargin;
    const int range = max_ - min_;
    if (range <= 0)
        return min_;
    // Adding half the length rounds to the nearest value. At width 150 and range 0 to 10, x = 81
    // gives (690 + 63) / 126 = 5 and x = 82 gives (700 + 63) / 126 = 6. Points beyond the channel
    // clamp to its ends.
    const int64_t v = min_ + (int64_t(along) * range + Length() / 2) / Length();
    return static_cast<int>(std::clamp<int64_t>(v, min_, max_));
}

void TTrackBar::Paint(TCanvas &canvas) {
    const bool horizontal = orientation_ == trHorizontal;
    const int across = horizontal ? Height() : Width();
    const int middle = across / 2;
    // The channel: a sunken groove along the middle.
    TRect channel = horizontal ? Rect(kMargin - 2, middle - 2, kMargin + Length() + 2, middle + 2)
                               : Rect(middle - 2, kMargin - 2, middle + 2, kMargin + Length() + 2);
    // The edge shrinks the rectangle, so the fill below stays inside the groove.
    platform::theme::SunkenEdge(canvas, channel);
    canvas.Brush = TBrush{clWindow, bsSolid};
    canvas.FillRect(channel);
    // Tick marks below (or to the right of) the channel.
    const int range = max_ - min_;
    const int every = std::max(1, Frequency);
    // Ticks are left out altogether when there would be more steps than pixels.
    if (range > 0 && range / every <= Length()) {
        canvas.Brush = TBrush{clBtnText, bsSolid};
        for (int v = min_; v <= max_; v += every) {
            // The same mapping as the thumb's centre, so ticks and thumb line up.
            const int at = kMargin + static_cast<int>(int64_t(v - min_) * Length() / range);
            const TRect tick = horizontal ? Bounds(at, across - 6, 1, 4) : Bounds(across - 6, at, 4, 1);
            canvas.FillRect(tick);
            // Leaving here keeps v += every from overflowing when max_ is near the largest int.
            if (max_ - v < every)
                break;
        }
    }
    TRect thumb = ThumbRect();
    platform::theme::RaisedEdge(canvas, thumb);
    canvas.Brush = TBrush{clBtnFace, bsSolid};
    canvas.FillRect(thumb);
    if (Focused())
        platform::theme::FocusRect(canvas, Rect(1, 1, Width() - 1, Height() - 1));
}

void TTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && EffectivelyEnabled()) {
        if (CanFocus())
            SetFocus();
        dragging_ = true;
        // The thumb jumps to the pointer at once, wherever on the control the press lands.
        SetPosition(ValueAt(x, y));
    }
    TWinControl::MouseDown(button, shift, x, y);
}

void TTrackBar::MouseMove(TShiftState shift, int x, int y) {
    if (dragging_)
        SetPosition(ValueAt(x, y));
    TWinControl::MouseMove(shift, x, y);
}

void TTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft)
        dragging_ = false;
    TWinControl::MouseUp(button, shift, x, y);
}

bool TTrackBar::WantsKey(uint16_t key) const {
    // These are the keys KeyDown acts on, and the two lists must stay in step.
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
           key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT;
}

void TTrackBar::KeyDown(uint16_t &key, TShiftState shift) {
    // A page is a fifth of the range but at least one step: 2 for 0 to 10, 1 for 0 to 3.
    const int page = std::max(1, (max_ - min_) / 5);
    switch (key) {
    case VK_LEFT:
    // Up lowers the value because a vertical bar has its minimum at the top.
    case VK_UP: SetPosition(position_ - 1); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(position_ + 1); break;
    case VK_PRIOR: SetPosition(position_ - page); break;
    case VK_NEXT: SetPosition(position_ + page); break;
    case VK_HOME: SetPosition(min_); break;
    case VK_END: SetPosition(max_); break;
    default: break;
    }
    // The base class gets the key after the position has moved.
    TWinControl::KeyDown(key, shift);
}

void TTrackBar::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    out.Add("orientation", orientation_ == trHorizontal ? "horizontal" : "vertical");
    out.Add("min", std::to_string(min_));
    out.Add("max", std::to_string(max_));
    out.Add("position", std::to_string(position_));
}
