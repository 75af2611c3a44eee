#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Controls.h"

class TImageList;
class TListView;

// A column of a list view in report style.
struct TListColumn {
    std::string Caption;
    int Width = 50;
    int MinWidth = 0, MaxWidth = 0; // 0: no limit
    TAlignment Alignment = taLeftJustify;
    int Index = 0;
};

// A row: its caption (column 0), the texts of the further columns with an image each, the
// row's image and a pointer-sized datum.
class TListItem {
public:
    std::string Caption;
    std::vector<std::string> SubItems;
    void *Data = nullptr;
    int ImageIndex = -1;

    // Appends a column text (without an image).
    void AddSubItem(std::string_view text) {
        SubItems.emplace_back(text);
        subItemImages_.push_back(-1);
    }
    // The image of sub-item i (-1: none).
    int SubItemImage(int i) const {
        return i >= 0 && i < static_cast<int>(subItemImages_.size()) ? subItemImages_[i] : -1;
    }
    void SetSubItemImage(int i, int image);
    TListView *ListView() const { return list_; }
    int Index() const;
    bool Focused() const;
    bool Selected() const;

private:
    friend class TListItems;
    friend class TListView;
    TListView *list_ = nullptr;
    std::vector<int> subItemImages_;
};

class TListItems {
public:
    explicit TListItems(TListView *list) : list_(list) {}
    TListItem *Add();
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TListItem *Item(int index) const { return index >= 0 && index < Count() ? items_[index].get() : nullptr; }
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    friend class TListView;
    friend class TListItem;
    TListView *list_;
    std::vector<std::unique_ptr<TListItem>> items_;
    int updating_ = 0;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

using TLVColumnClickEvent = std::function<void(TObject *Sender, TListColumn *Column)>;
// Compare < 0: Item1 before Item2.
using TLVCompareEvent =
    std::function<void(TObject *Sender, TListItem *Item1, TListItem *Item2, int Data, int &Compare)>;

// A list of rows in report style: a header of columns that can be clicked, rows with an image
// and a text (and an image) per column. Up, Down, Page Up, Page Down, Home and End move the
// focused and selected row; Enter and Space click the list, as a click on a row does. A click
// on the empty part of the list leaves the focus where it was and clicks the list too.
class TListView : public TWinControl {
public:
    explicit TListView(TComponent *owner);
    ~TListView() override;
    const char *ClassName() const override { return "TListView"; }

    TListItems *Items() { return &items_; }
    const TListItems *Items() const { return &items_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TListColumn *Column(int index) { return index >= 0 && index < ColumnCount() ? columns_[index].get() : nullptr; }
    TListColumn *AddColumn(std::string_view caption, int width);
    TImageList *SmallImages() const { return smallImages_; }
    void SetSmallImages(TImageList *images);
    TViewStyle ViewStyle = vsReport;
    bool RowSelect = false, HotTrack = false, ReadOnly = false, ShowColumnHeaders = true;

    TListItem *Selected() const { return selected_; }
    void SetSelected(TListItem *item);
    TListItem *ItemFocused() const { return focused_; }
    void SetItemFocused(TListItem *item);

    // Orders the rows by OnCompare (by caption without it), keeping the order of rows that
    // compare equal.
    void AlphaSort();

    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;

    // Geometry, in the control's coordinates.
    int HeaderHeight() const;
    int RowHeight() const;
    TRect HeaderRect(int column) const;
    TRect ItemRect(int index) const;
    // The row at a point (null when none), the column under an x.
    TListItem *GetItemAt(int x, int y) const;
    int ColumnAt(int x) const;
    int TopIndex() const { return topIndex_; }
    int VisibleRowCount() const;
    // The scroll bar beside the rows (empty while they all fit).
    TRect ScrollBarRect() const;

    bool WantsKey(uint16_t key) const override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    bool MouseWheel(int notches, TShiftState shift) override;
    void Click() override;
    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class TListItems;
    friend class TListItem;
    void Changed();
    void MakeVisible(const TListItem *item);
    void SetHot(TListItem *item);

    TListItems items_{this};
    std::vector<std::unique_ptr<TListColumn>> columns_;
    TImageList *smallImages_ = nullptr;
    TListItem *selected_ = nullptr, *focused_ = nullptr, *hot_ = nullptr;
    int topIndex_ = 0;
    bool headerDown_ = false; // the press began on the header or the scroll bar: no click follows
    int pressedColumn_ = -1;
};
