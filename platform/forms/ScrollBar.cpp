/*
 * Draws and hit-tests a row-based scroll bar without keeping state: the caller passes the row
 * counts each time, and Press hands back the new top row.
 */
#include "platform/forms/ScrollBar.h"

#include <algorithm>

#include "platform/forms/Theme.h"

namespace platform {

void RowScrollBar::Paint(TCanvas &canvas, const TRect &bar, int total, int visible, int top) {
    const TRect track = theme::ScrollBarFrame(canvas, bar);
    if (track.Height() <= 8 || total <= 0)
        return;
    // With a track 100 high, 50 rows, 10 visible and top 20, the thumb is 20 high and starts 80 *
    // 20 / 40 = 40 below the track's top.
    const int thumbH = std::max(8, track.Height() * std::min(visible, total) / total);
    const int range = std::max(1, LastTop(total, visible));
    const int thumbTop = track.Top + (track.Height() - thumbH) * std::clamp(top, 0, range) / range;
    theme::ButtonFace(canvas, Bounds(bar.Left, thumbTop, bar.Width(), thumbH), false, false);
}

int RowScrollBar::Press(const TRect &bar, int y, int total, int visible, int top) {
    int to = top;
    if (y < bar.Top + kWidth)
        to = top - 1;
    else if (y >= bar.Bottom - kWidth)
        to = top + 1;
    else
        to = y < bar.Top + bar.Height() / 2 ? top - visible : top + visible;
    return std::clamp(to, 0, LastTop(total, visible));
}

} // namespace platform
