#pragma once
#include "platform/graphics/Canvas.h"

namespace platform {

// The vertical scroll bar of a control that shows rows: `total` rows, of which `visible` fit,
// shown from row `top`.
struct RowScrollBar {
    static constexpr int kWidth = 16;
    static bool Needed(int total, int visible) { return total > visible; }
    // The highest top row.
    static int LastTop(int total, int visible) { return total > visible ? total - visible : 0; }
    static void Paint(TCanvas &canvas, const TRect &bar, int total, int visible, int top);
    // The top row after a press at y on the bar: a row up or down on the arrows, a page on the
    // track above or below the middle.
    static int Press(const TRect &bar, int y, int total, int visible, int top);
};

} // namespace platform
