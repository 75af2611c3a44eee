#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Controls.h"

class TListBox;

// The rows of a list box, in order.
class TListBoxItems {
public:
    explicit TListBoxItems(TListBox &owner) : owner_(owner) {}
    int Count() const { return static_cast<int>(rows_.size()); }
    // The text of a row; the empty text outside the rows.
    const std::string &Strings(int index) const;
    int Add(std::string_view text);
    void Insert(int index, std::string_view text);
    void Delete(int index);
    void Clear();

private:
    TListBox &owner_;
    std::vector<std::string> rows_;
};

// A list of text rows of a fixed height, one of which may be selected, in a sunken frame with a
// vertical scroll bar when the rows do not fit. A press of the mouse on a row selects it and
// the release clicks it (every time, the same row included); the arrow, page, Home and End keys
// move the selection and click only when it changed. Setting ItemIndex does not click.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent *owner);
    const char *ClassName() const override { return "TListBox"; }

    TListBoxItems Items;
    // The selected row, -1 for none; a value outside the rows selects none.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    // The first row shown; kept so that the last page is full when it can be.
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int index);
    // Rows that fit whole in the control.
    int VisibleRows() const;
    // The row at a point of the control, -1 where there is none.
    int ItemAtPos(int x, int y) const;
    // The rectangle of a row in the control (it may lie outside the visible part).
    TRect ItemRect(int index) const;

    void Paint(TCanvas &canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    bool WantsKey(uint16_t key) const override;
    void Describe(TControlDescription &out) const override;

private:
    friend class TListBoxItems;
    void RowsChanged();
    bool HasScrollBar() const;
    TRect RowArea() const;
    // Selects a row and shows it; true when the selection changed.
    bool Select(int index);
    void ScrollIntoView(int index);

    int itemIndex_ = -1;
    int itemHeight_ = 16;
    int topIndex_ = 0;
    bool rowPressed_ = false; // the mouse went down on a row: its release clicks
    bool clickArmed_ = false; // the next Click is a choice (a release on a row, a key move)
};
