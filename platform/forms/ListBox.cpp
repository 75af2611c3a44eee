/*
 * A single-selection list of text rows with its own painted scroll bar. Every change to the rows
 * ends in RowsChanged, which brings the selection and the first visible row back into range and
 * repaints. Mouse and keyboard input both go through Select, which clamps, scrolls the row into
 * view and tells whether the selection moved. Clicks pass through a flag: a release on a row or a
 * key that moved the selection arms it, and Click uses it up, so MouseUp has to run before the
 * Click it belongs to.
 */
#include "platform/forms/ListBox.h"

#include <algorithm>

#include "platform/forms/Theme.h"

namespace {
constexpr int kFrame = 2;          // the sunken edge
constexpr int kScrollBarWidth = 16;
constexpr int kTextIndent = 2;     // from a row's left edge to its text
} // namespace

// Rows ----------------------------------------------------------------------------------------

const std::string &TListBoxItems::Strings(int index) const {
    // Static, so that the reference returned for an index out of range stays valid.
    static const std::string empty;
    return index >= 0 && index < Count() ? rows_[static_cast<size_t>(index)] : empty;
}

int TListBoxItems::Add(std::string_view text) {
    rows_.emplace_back(text);
    owner_.RowsChanged();
    return Count() - 1;
}

void TListBoxItems::Insert(int index, std::string_view text) {
    index = std::clamp(index, 0, Count());
    rows_.emplace(rows_.begin() + index, text);
    // The selection stays on the same text: with row 2 selected, an insert at 2 or above it in the
    // list moves the index to 3. No selection (-1) is below any clamped index and stays.
    if (owner_.itemIndex_ >= index)
        ++owner_.itemIndex_;
    owner_.RowsChanged();
}

void TListBoxItems::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    rows_.erase(rows_.begin() + index);
    // Done before RowsChanged, which only catches an index past the end and could not tell that
    // the rows had shifted.
    if (owner_.itemIndex_ == index)
        owner_.itemIndex_ = -1;
    else if (owner_.itemIndex_ > index)
        --owner_.itemIndex_;
    owner_.RowsChanged();
}

void TListBoxItems::Clear() {
    rows_.clear();
    owner_.itemIndex_ = -1;
    owner_.topIndex_ = 0;
    owner_.RowsChanged();
}

// The control -----------------------------------------------------------------------------------

TListBox::TListBox(TComponent *owner) : TWinControl(owner), Items(*this) {
    SetBounds(0, 0, 121, 97);
    TabStop = true;
    SetColor(clWindow);
}

void TListBox::RowsChanged() {
    if (itemIndex_ >= Items.Count())
        itemIndex_ = -1;
    // Clamps the scroll position again, as fewer rows may leave it past the last full page.
    SetTopIndex(topIndex_);
    Invalidate();
}

void TListBox::SetItemIndex(int index) {
    // Any index out of range clears the selection, while Select clamps to the nearest row. Neither
    // one calls Click.
    if (index < 0 || index >= Items.Count())
        index = -1;
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    if (index >= 0)
        ScrollIntoView(index);
    Invalidate();
}

void TListBox::SetItemHeight(int height) {
    // At least 1, since VisibleRows and ItemAtPos divide by it.
    itemHeight_ = std::max(1, height);
    SetTopIndex(topIndex_);
    Invalidate();
}

TRect TListBox::RowArea() const {
    TRect r = ClientRect();
    r = Rect(r.Left + kFrame, r.Top + kFrame, r.Right - kFrame, r.Bottom - kFrame);
    if (HasScrollBar())
        r.Right -= kScrollBarWidth;
    return r;
}

// Counts whole rows only, and at least one: a height of 97 with 20 pixel rows gives 93 / 20 = 4.
// It works from Height and not from RowArea, because RowArea depends on HasScrollBar, which calls
// this.
int TListBox::VisibleRows() const {
    const int h = Height() - 2 * kFrame;
    return std::max(1, h / itemHeight_);
}

bool TListBox::HasScrollBar() const { return Items.Count() > VisibleRows(); }

void TListBox::SetTopIndex(int index) {
    // The last page stays full: 10 rows with 4 visible allow a top index of 0 to 6.
    const int last = std::max(0, Items.Count() - VisibleRows());
    index = std::clamp(index, 0, last);
    if (index != topIndex_) {
        topIndex_ = index;
        Invalidate();
    }
}

void TListBox::ScrollIntoView(int index) {
    if (index < topIndex_)
        SetTopIndex(index);
    else if (index >= topIndex_ + VisibleRows())
        SetTopIndex(index - VisibleRows() + 1);
}

// Not clipped to the row area: a row scrolled off the top gets a rectangle above it, so callers
// check the bounds themselves.
TRect TListBox::ItemRect(int index) const {
    TRect area = RowArea();
    return Rect(area.Left, area.Top + (index - topIndex_) * itemHeight_, area.Right,
                area.Top + (index - topIndex_ + 1) * itemHeight_);
}

int TListBox::ItemAtPos(int x, int y) const {
    TRect area = RowArea();
    // Points above the area must be turned away before the division, which rounds toward zero and
    // would place them on the top row.
    if (x < area.Left || x >= area.Right || y < area.Top || y >= area.Bottom)
        return -1;
    const int index = topIndex_ + (y - area.Top) / itemHeight_;
    return index < Items.Count() ? index : -1;
}

bool TListBox::Select(int index) {
    if (Items.Count() == 0)
        return false;
    index = std::clamp(index, 0, Items.Count() - 1);
    // Comes before the test for an unchanged index, so choosing the selected row again still
    // brings it back into view.
    ScrollIntoView(index);
    if (index == itemIndex_)
        return false;
    itemIndex_ = index;
    Invalidate();
    return true;
}

void TListBox::Paint(TCanvas &canvas) {
    TRect r = ClientRect();
    platform::theme::SunkenEdge(canvas, r);
    TRect area = RowArea();
    TCanvas &c = canvas;
    c.Font = *Font();
    const bool enabled = EffectivelyEnabled();
    // Starts at the first visible row and goes on to the one cut off at the bottom, which
    // VisibleRows does not count.
    for (int i = topIndex_; i < Items.Count(); ++i) {
        TRect row = ItemRect(i);
        if (row.Top >= area.Bottom)
            break;
        row.Bottom = std::min(row.Bottom, area.Bottom);
        const bool selected = i == itemIndex_;
        c.Brush = TBrush{selected ? clHighlight : Color(), bsSolid};
        c.FillRect(row);
        c.Brush.Style = bsClear;
        TRect textArea = Rect(row.Left + kTextIndent, row.Top, row.Right, row.Bottom);
        if (!enabled) {
            platform::theme::DisabledText(c, Items.Strings(i), textArea, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            continue;
        }
        c.Font.SetColor(selected ? clHighlightText : Font()->Color());
        c.DrawText(Items.Strings(i), textArea, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (Focused()) {
        // With nothing selected the focus mark goes on row 0, and it is left out when its row is
        // not wholly in view.
        const int at = itemIndex_ >= 0 ? itemIndex_ : 0;
        TRect row = ItemRect(at);
        if (row.Top >= area.Top && row.Bottom <= area.Bottom)
            platform::theme::FocusRect(c, row);
    }
    if (HasScrollBar()) {
        const TRect bar = Rect(area.Right, area.Top, area.Right + kScrollBarWidth, area.Bottom);
        const TRect track = platform::theme::ScrollBarFrame(c, bar);
        const int total = Items.Count();
        if (track.Height() > 8) {
            // The thumb's share of the track is that of the visible rows. For a track of 100, 20
            // rows and 5 visible, it is 25 high; at the last top index, 15, it starts at 75 * 15 /
            // 15 = 75 and ends exactly at the track's end.
            const int thumbH = std::max(8, track.Height() * VisibleRows() / total);
            const int range = std::max(1, total - VisibleRows());
            const int thumbTop = track.Top + (track.Height() - thumbH) * topIndex_ / range;
            platform::theme::ButtonFace(c, Bounds(bar.Left, thumbTop, kScrollBarWidth, thumbH), false, false);
        }
    }
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Cleared for any button, so nothing is left over from an earlier press.
    rowPressed_ = false;
    clickArmed_ = false;
    if (button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        TRect area = RowArea();
        // The top and bottom 16 pixels scroll by one row; between them, the upper half pages up
        // and the lower half pages down, wherever the thumb is. SetTopIndex clamps the result.
        if (HasScrollBar() && x >= area.Right && y >= area.Top && y < area.Bottom) {
            if (y < area.Top + kScrollBarWidth)
                SetTopIndex(topIndex_ - 1);
            else if (y >= area.Bottom - kScrollBarWidth)
                SetTopIndex(topIndex_ + 1);
            else
                SetTopIndex(y < area.Top + area.Height() / 2 ? topIndex_ - VisibleRows() : topIndex_ + VisibleRows());
        } else if (int row = ItemAtPos(x, y); row >= 0) {
            rowPressed_ = true;
            Select(row);
        }
    }
    TWinControl::MouseDown(button, shift, x, y);
}

void TListBox::MouseMove(TShiftState shift, int x, int y) {
    // Dragging with the button held moves the selection along.
    if (rowPressed_ && (shift & ssLeft))
        if (int row = ItemAtPos(x, y); row >= 0)
            Select(row);
    TWinControl::MouseMove(shift, x, y);
}

void TListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // Needs a press that began on a row: one on the scroll bar released over a row neither
        // selects nor arms a click.
        const int row = rowPressed_ ? ItemAtPos(x, y) : -1;
        if (row >= 0)
            Select(row);
        clickArmed_ = row >= 0;
        rowPressed_ = false;
    }
    TWinControl::MouseUp(button, shift, x, y);
}

// The application clicks a control on every left release inside it; only a release on a row
// counts here.
void TListBox::Click() {
    if (!clickArmed_)
        return;
    clickArmed_ = false;
    TWinControl::Click();
}

bool TListBox::WantsKey(uint16_t key) const {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_PRIOR ||
           key == VK_NEXT || key == VK_HOME || key == VK_END;
}

void TListBox::KeyDown(uint16_t &key, TShiftState shift) {
    // Runs first, and a key it sets to zero is taken as handled.
    TWinControl::KeyDown(key, shift);
    if (!key || Items.Count() == 0)
        return;
    const int from = itemIndex_;
    int to = from;
    switch (key) {
    // Without a selection, the arrow and page keys go to row 0. Steps past either end are left to
    // Select: Up on row 0 gives -1, clamped to 0, so nothing changes and no click follows.
    case VK_UP:
    case VK_LEFT: to = from < 0 ? 0 : from - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = from < 0 ? 0 : from + 1; break;
    // A page moves one row less than is visible, so with 5 visible rows it moves 4.
    case VK_PRIOR: to = from < 0 ? 0 : from - std::max(1, VisibleRows() - 1); break;
    case VK_NEXT: to = from < 0 ? 0 : from + std::max(1, VisibleRows() - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Items.Count() - 1; break;
    default: return;
    }
    if (Select(to)) {
        // Click does nothing unless armed, and no mouse release has done so here.
        clickArmed_ = true;
        Click();
    }
}

void TListBox::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    out.Add("itemindex", std::to_string(itemIndex_));
    out.Add("topindex", std::to_string(topIndex_));
    for (int i = 0; i < Items.Count(); ++i)
        out.items.push_back(Items.Strings(i));
}
