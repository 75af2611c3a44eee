/*
 * Draws and drives a report-style list: clickable column headers, rows of cells with images, and a
 * scroll bar at the right. Rows and columns are held by unique_ptr, so the raw pointers selected_,
 * focused_ and hot_ stay good while the vectors grow or are sorted. The geometry methods build on
 * one another (effective widths and row height, then rectangles, then hit tests), and painting and
 * mouse handling both rely on them. topIndex_ is the scroll position they share. Changes to the
 * rows go through Changed(), which holds back the repaint between BeginUpdate and EndUpdate.
 */
#include "platform/forms/ListView.h"

#include <algorithm>

#include "platform/forms/Forms.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/Theme.h"

namespace {

// The width a column is laid out with. The maximum is applied last, so it wins over the minimum:
// Width 50, MinWidth 60 and MaxWidth 40 give 60, then 40.
int Effective(const TListColumn &c) {
    int w = std::max(c.Width, c.MinWidth);
    return c.MaxWidth > 0 ? std::min(w, c.MaxWidth) : w;
}

} // namespace

// TListItem ------------------------------------------------------------------------------------

void TListItem::SetSubItemImage(int i, int image) {
    // A negative index is ignored. An index past the end grows the vector with -1 (no image):
    // setting index 2 on an empty one leaves {-1, -1, image}. SubItems is not touched, so images
    // may be set before the texts exist.
    if (i < 0)
        return;
    if (i >= static_cast<int>(subItemImages_.size()))
        subItemImages_.resize(i + 1, -1);
    subItemImages_[i] = image;
    if (list_)
        list_->Changed();
}

// A linear search through the list's rows, because a row's position is not stored and a sort would
// change it. The result is -1 for a row that is not found; the row must belong to a list, as list_
// is used without a test.
int TListItem::Index() const {
    const auto &all = list_->items_.items_;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

bool TListItem::Focused() const { return list_ && list_->focused_ == this; }
bool TListItem::Selected() const { return list_ && list_->selected_ == this; }

// TListItems -----------------------------------------------------------------------------------

TListItem *TListItems::Add() {
    // The list keeps ownership. The pointer handed out stays valid when later rows make the vector
    // reallocate, since only the unique_ptr moves.
    items_.push_back(std::make_unique<TListItem>());
    items_.back()->list_ = list_;
    list_->Changed();
    return items_.back().get();
}

void TListItems::Clear() {
    // The three row pointers are dropped before the rows are freed, or they would dangle. The hot
    // row goes through SetHot so that the hand cursor is taken back too.
    list_->selected_ = list_->focused_ = nullptr;
    list_->SetHot(nullptr);
    list_->topIndex_ = 0;
    items_.clear();
    list_->Changed();
}

// Pairs may be nested: only the call that brings the count back to 0 repaints. A call without a
// matching BeginUpdate does nothing, which keeps the count from going negative.
void TListItems::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0)
        list_->Changed();
}

// TListView ------------------------------------------------------------------------------------

TListView::TListView(TComponent *owner) : TWinControl(owner) {
    SetBounds(0, 0, 250, 150);
    TabStop = true;
    SetColor(clWindow);
}

TListView::~TListView() {
    platform::LinkImages(*this, smallImages_, nullptr);
}

void TListView::SetSmallImages(TImageList *images) {
    platform::LinkImages(*this, smallImages_, images);
    Changed();
}

// The image list is a separate component that may go away first. Its removal is announced here,
// and smallImages_ must not be used for row heights or drawing after that.
void TListView::Notification(TComponent *component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove)
        platform::ForgetImages(smallImages_, component);
}

void TListView::Changed() {
    if (items_.updating_ == 0)
        Invalidate();
}

TListColumn *TListView::AddColumn(std::string_view caption, int width) {
    columns_.push_back(std::make_unique<TListColumn>());
    columns_.back()->Caption = caption;
    columns_.back()->Width = width;
    // Taken after the push, so the third column gets index 2.
    columns_.back()->Index = ColumnCount() - 1;
    Changed();
    return columns_.back().get();
}

// Moves the selection alone: the focused row and the scroll position stay as they are. Null clears
// the selection.
void TListView::SetSelected(TListItem *item) {
    selected_ = item;
    Changed();
}

// Scrolls the row into view but leaves the selection alone, unlike the keys and the mouse, which
// set both together.
void TListView::SetItemFocused(TListItem *item) {
    focused_ = item;
    if (item)
        MakeVisible(item);
    Changed();
}

void TListView::AlphaSort() {
    auto &all = items_.items_;
    // The unique_ptrs are reordered, not the rows themselves, so selected_, focused_ and hot_
    // still point to the same rows afterwards. OnCompare must be a consistent ordering, as
    // std::stable_sort requires; a handler that leaves compare at 0 declares the two rows equal.
    std::stable_sort(all.begin(), all.end(), [this](const auto &a, const auto &b) {
        int compare = 0;
        if (OnCompare)
            OnCompare(this, a.get(), b.get(), 0, compare);
        else
            compare = a->Caption.compare(b->Caption);
        return compare < 0;
    });
    // The focused row may have landed outside the visible range, as topIndex_ is a position and
    // does not follow the rows.
    if (focused_)
        MakeVisible(focused_);
    Changed();
}

int TListView::HeaderHeight() const {
    return ShowColumnHeaders ? platform::GetFontMetrics(*Font()).height + 6 : 0;
}

// The taller of the text and the image decides, plus one pixel. Changing the font or the image
// list therefore changes how many rows fit.
int TListView::RowHeight() const {
    int text = platform::GetFontMetrics(*Font()).height;
    return std::max(text, smallImages_ ? smallImages_->Height : 0) + 1;
}

// Rows that fit whole between the 2-pixel edges and below the header. With a client height of 150,
// a header of 19 and rows of 14, (150 - 4 - 19) / 14 gives 9. At least 1 is reported, so that
// paging still moves in a very low control.
int TListView::VisibleRowCount() const {
    return std::max(1, (ClientHeight() - 4 - HeaderHeight()) / RowHeight());
}

TRect TListView::ScrollBarRect() const {
    using platform::RowScrollBar;
    if (!RowScrollBar::Needed(items_.Count(), VisibleRowCount()))
        return {};
    // The bar lies inside the 2-pixel edge and starts below the header, so a press on it cannot be
    // mistaken for a press on a column.
    return {ClientWidth() - 2 - RowScrollBar::kWidth, 2 + HeaderHeight(), ClientWidth() - 2, ClientHeight() - 2};
}

// Columns start at x = 2 and follow one another without gaps: with widths 50 and 80, column 1
// covers x from 52 up to 132. An unknown column gives an empty rectangle.
TRect TListView::HeaderRect(int column) const {
    int x = 2;
    for (int i = 0; i < ColumnCount(); ++i) {
        int w = Effective(*columns_[i]);
        if (i == column)
            return Bounds(x, 2, w, HeaderHeight());
        x += w;
    }
    return {};
}

// The rectangle is not clipped. A row scrolled off the top lies above the header: with topIndex_
// 3, row 1 is placed two row heights higher than the first visible one. It is at least as wide as
// the inside of the control, even if the columns are narrower.
TRect TListView::ItemRect(int index) const {
    int row = index - topIndex_;
    if (index < 0 || index >= items_.Count())
        return {};
    int width = 0;
    for (const auto &c : columns_)
        width += Effective(*c);
    return Bounds(2, 2 + HeaderHeight() + row * RowHeight(), std::max(width, ClientWidth() - 4), RowHeight());
}

int TListView::ColumnAt(int x) const {
    int left = 2;
    for (int i = 0; i < ColumnCount(); ++i) {
        int w = Effective(*columns_[i]);
        // The right bound is exclusive, so a border pixel belongs to the next column: with widths
        // 50 and 80, x = 51 is column 0 and x = 52 is column 1.
        if (x >= left && x < left + w)
            return i;
        left += w;
    }
    return -1;
}

TListItem *TListView::GetItemAt(int x, int y) const {
    int top = 2 + HeaderHeight();
    // Points above the rows must be refused before the division below, which rounds toward zero: 5
    // pixels too high would otherwise count as the top row.
    if (y < top || x < 2 || x >= ClientWidth() - 2 || y >= ClientHeight() - 2)
        return nullptr;
    if (ScrollBarRect().Contains({x, y}))
        return nullptr;
    // Below the last row the index runs past the end and Item() returns null. A row cut off at the
    // bottom can still be hit.
    int index = topIndex_ + (y - top) / RowHeight();
    TListItem *item = items_.Item(index);
    if (!item)
        return nullptr;
    // Without row select only the caption column's picture and text take the click.
    if (!RowSelect && ColumnAt(x) != 0)
        return nullptr;
    return item;
}

// Scrolls by the least amount that shows the row whole. With 9 visible rows and topIndex_ 0, row
// 12 sets topIndex_ to 4, making it the last visible row. The item must be a row of this list; the
// caller repaints.
void TListView::MakeVisible(const TListItem *item) {
    int index = item->Index();
    if (index < topIndex_)
        topIndex_ = index;
    else if (index >= topIndex_ + VisibleRowCount())
        topIndex_ = index - VisibleRowCount() + 1;
}

void TListView::SetHot(TListItem *item) {
    if (item == hot_)
        return;
    hot_ = item;
    if (HotTrack) {
        Cursor = item ? crHandPoint : crDefault;
        // The cursor on screen is refreshed at once only while the mouse is over this control;
        // otherwise just the Cursor property changes.
        if (Application && Application->HoverControl() == this)
            Application->UpdateCursor();
    }
    Invalidate();
}

bool TListView::WantsKey(uint16_t key) const {
    return key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END || key == VK_PRIOR ||
           key == VK_NEXT || key == VK_RETURN || key == VK_SPACE;
}

void TListView::KeyDown(uint16_t &key, TShiftState shift) {
    // The base class gets the key by reference first, so the switch below sees whatever it left
    // there.
    TWinControl::KeyDown(key, shift);
    int count = items_.Count();
    if (count == 0)
        return;
    // -1 stands for no focused row. Down then goes to row 0, and Page Up is clamped to row 0; Up
    // and Page Down treat the case themselves.
    int at = focused_ ? focused_->Index() : -1;
    // Moves focus and selection together to the nearest existing row. The clamp needs count > 0,
    // which the early return above guarantees.
    auto go = [&](int index) {
        TListItem *item = items_.Item(std::clamp(index, 0, count - 1));
        focused_ = selected_ = item;
        MakeVisible(item);
        Changed();
    };
    switch (key) {
    case VK_UP:
        go(at < 0 ? 0 : at - 1);
        break;
    case VK_DOWN:
        go(at + 1);
        break;
    case VK_PRIOR:
        go(at - VisibleRowCount());
        break;
    case VK_NEXT:
        go(at < 0 ? VisibleRowCount() - 1 : at + VisibleRowCount());
        break;
    case VK_HOME:
        go(0);
        break;
    case VK_END:
        go(count - 1);
        break;
    case VK_RETURN:
    case VK_SPACE:
        // An earlier press on the header or scroll bar may have left this set, and Click() would
        // then swallow the key's click.
        headerDown_ = false;
        key = 0; // the click is the key's whole effect
        Click();
        break;
    default:
        break;
    }
}

void TListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    // Only y is tested, so the stretch of header right of the last column counts as header too;
    // ColumnAt gives -1 there and no column is pressed.
    headerDown_ = ShowColumnHeaders && y >= 2 && y < 2 + HeaderHeight();
    pressedColumn_ = -1;
    if (headerDown_) {
        if (button == mbLeft)
            pressedColumn_ = ColumnAt(x);
        Invalidate();
        return;
    }
    if (TRect bar = ScrollBarRect(); bar.Contains({x, y})) {
        // Shares the header's flag to suppress the click. pressedColumn_ is already -1, so MouseUp
        // reports no column for it.
        headerDown_ = true;
        if (button == mbLeft)
            topIndex_ = platform::RowScrollBar::Press(bar, y, items_.Count(), VisibleRowCount(), topIndex_);
        Invalidate();
        return;
    }
    if (TListItem *item = GetItemAt(x, y)) {
        focused_ = selected_ = item;
        MakeVisible(item);
        Changed();
    }
}

void TListView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    if (!headerDown_ || button != mbLeft)
        return;
    // The pressed column is copied and reset before the handler runs, so the button is already
    // released if the handler sorts or repaints the list. headerDown_ stays set for Click() to
    // consume. Releasing over another column, or off the header, reports nothing.
    int column = pressedColumn_;
    pressedColumn_ = -1;
    Invalidate();
    bool onHeader = y >= 2 && y < 2 + HeaderHeight();
    if (column >= 0 && onHeader && ColumnAt(x) == column && OnColumnClick)
        OnColumnClick(this, columns_[column].get());
}

// Swallows one click after a press on the header or scroll bar and clears the flag, so that the
// next click on a row gets through.
void TListView::Click() {
    if (headerDown_) {
        headerDown_ = false;
        return;
    }
    TWinControl::Click();
}

void TListView::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    if (HotTrack)
        SetHot(GetItemAt(x, y));
}

void TListView::MouseLeave() { SetHot(nullptr); }

void TListView::Paint(TCanvas &canvas) {
    TRect all = ClientRect();
    platform::theme::SunkenEdge(canvas, all);
    canvas.Brush = TBrush{Color(), bsSolid};
    canvas.FillRect(all);
    canvas.Font.Assign(*Font());
    // Hit tests take the edge as 2 pixels wide, so the positions painted from all.Left and all.Top
    // must agree with HeaderRect, ColumnAt and GetItemAt.
    const int headerH = HeaderHeight(), rowH = RowHeight();
    const int imgW = smallImages_ ? smallImages_->Width : 0, imgH = smallImages_ ? smallImages_->Height : 0;
    bool active = Focused() && ParentForm() && ParentForm()->Active();
    const int textH = platform::GetFontMetrics(*Font()).height;

    // The header's buttons.
    if (ShowColumnHeaders) {
        int x = all.Left;
        for (int i = 0; i < ColumnCount(); ++i) {
            const TListColumn &c = *columns_[i];
            TRect r = Bounds(x, all.Top, Effective(c), headerH);
            TRect face = platform::theme::ButtonFace(canvas, r, i == pressedColumn_, false);
            canvas.Brush.Style = bsClear;
            TRect t{face.Left + 4, face.Top, face.Right - 4, face.Bottom};
            unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
            flags |= c.Alignment == taCenter ? DT_CENTER : c.Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
            canvas.Font.SetColor(Font()->Color());
            canvas.DrawText(c.Caption, t, flags);
            x += Effective(c);
        }
        // A blank button fills the header to the right of the last column.
        if (x < all.Right)
            platform::theme::ButtonFace(canvas, TRect{x, all.Top, all.Right, all.Top + headerH}, false, false);
    }

    // The rows, clipped below the header and beside the scroll bar.
    const TRect bar = ScrollBarRect();
    TRect body{all.Left, all.Top + headerH, bar.IsEmpty() ? all.Right : bar.Left, all.Bottom};
    for (int index = topIndex_; index < items_.Count(); ++index) {
        int top = body.Top + (index - topIndex_) * rowH;
        if (top >= body.Bottom)
            break;
        const TListItem &item = *items_.Item(index);
        bool sel = &item == selected_;
        bool hot = HotTrack && &item == hot_;
        int x = all.Left;
        TRect rowRect{all.Left, top, body.Right, std::min(top + rowH, body.Bottom)};
        TRect highlight = rowRect;
        // Without row select just the caption column is highlighted, matching the part that
        // GetItemAt accepts.
        if (!RowSelect && ColumnCount() > 0)
            highlight.Right = std::min(all.Right, all.Left + Effective(*columns_[0]));
        if (sel) {
            canvas.Brush = TBrush{active ? clHighlight : clBtnFace, bsSolid};
            canvas.FillRect(highlight);
        }
        // At least one pass, so a list without columns still shows its captions over the full
        // width.
        for (int col = 0; col < std::max(1, ColumnCount()); ++col) {
            int w = ColumnCount() ? Effective(*columns_[col]) : all.Width();
            TRect cell = TRect{x, top, x + w, top + rowH}.Intersect(body);
            int image = col == 0 ? item.ImageIndex : item.SubItemImage(col - 1);
            // Column n shows sub-item n - 1. A row may have fewer sub-items than there are
            // columns; the text is then null and the cell stays empty.
            const std::string *text = col == 0 ? &item.Caption
                                      : col - 1 < static_cast<int>(item.SubItems.size()) ? &item.SubItems[col - 1]
                                                                                         : nullptr;
            int tx = x + 2;
            // The caption column leaves room for a picture even in rows without one, so that
            // captions line up. Further columns are indented only when they have an image.
            if (smallImages_ && (col == 0 || image >= 0)) {
                if (image >= 0) {
                    TCanvas &c = canvas;
                    TRect keep = c.ClipRect();
                    // ClipRect is relative to the canvas origin while SetClip is given coordinates
                    // with the origin added, hence the offset both here and when the old clip is
                    // put back.
                    TRect clip = cell.Intersect(keep).Offset(c.Origin().X, c.Origin().Y);
                    c.SetClip(clip);
                    smallImages_->Draw(c, x + 2, top + (rowH - imgH) / 2, image);
                    c.SetClip(keep.Offset(c.Origin().X, c.Origin().Y));
                }
                tx += imgW + 2;
            }
            if (text && !text->empty()) {
                bool inHighlight = sel && (RowSelect || col == 0);
                canvas.Font.SetColor(inHighlight && active ? clHighlightText : hot ? clBlue : Font()->Color());
                canvas.Font.SetStyle(hot ? (Font()->Style() | fsUnderline) : Font()->Style());
                canvas.Brush.Style = bsClear;
                TRect t{tx, cell.Top, cell.Right - 2, cell.Bottom};
                // The text is placed from the row's top, not from the clipped cell, so a row cut
                // off at the bottom keeps its text in place.
                canvas.TextRect(t, tx, top + (rowH - textH) / 2, *text);
                canvas.Font.SetStyle(Font()->Style());
            }
            x += w;
        }
        if (&item == focused_ && active)
            platform::theme::FocusRect(canvas, highlight.Intersect(body));
    }
    if (!bar.IsEmpty())
        platform::RowScrollBar::Paint(canvas, bar, items_.Count(), VisibleRowCount(), topIndex_);
}

// Widths are the effective ones, after the limits. A row "a" without an image whose sub-item "b"
// has image 3 gives the item "a|b" and the images "-1,3".
void TListView::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    std::string columns, widths;
    for (size_t i = 0; i < columns_.size(); ++i) {
        columns += (i ? "|" : "") + columns_[i]->Caption;
        widths += (i ? "," : "") + std::to_string(Effective(*columns_[i]));
    }
    out.Add("columns", columns);
    out.Add("widths", widths);
    // Each row: its cells separated by '|'; its images (row, then each sub-item) by ','.
    for (int i = 0; i < items_.Count(); ++i) {
        const TListItem &item = *items_.Item(i);
        std::string line = item.Caption, images = std::to_string(item.ImageIndex);
        for (size_t s = 0; s < item.SubItems.size(); ++s) {
            line += "|" + item.SubItems[s];
            images += "," + std::to_string(item.SubItemImage(static_cast<int>(s)));
        }
        out.items.push_back(line);
        out.Add("images." + std::to_string(i), images);
    }
    if (focused_)
        out.Add("itemfocused", std::to_string(focused_->Index()));
    if (selected_)
        out.Add("selected", std::to_string(selected_->Index()));
    if (Focused())
        out.Add("focused", "1");
}

// Positive notches move toward the first row: from topIndex_ 10, two notches give 4. The clamp
// keeps the position from running past either end. Focus and selection stay where they are.
bool TListView::MouseWheel(int notches, TShiftState) {
    // Three rows a notch, as the desktop scrolls lists.
    topIndex_ = std::clamp(topIndex_ - 3 * notches, 0, platform::RowScrollBar::LastTop(items_.Count(), VisibleRowCount()));
    Invalidate();
    return true;
}
