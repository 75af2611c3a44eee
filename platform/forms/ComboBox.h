#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Controls.h"

class TComboBox;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// The texts of a combo box's list, in order.
class TComboItems {
public:
    explicit TComboItems(TComboBox *owner) : owner_(owner) {}
    int Add(std::string_view text);
    void Insert(int index, std::string_view text);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string &operator[](int index) const { return items_.at(index); }
    const std::string &Strings(int index) const { return items_.at(index); }
    // The first item equal to the text (letter case ignored), -1 when none.
    int IndexOf(std::string_view text) const;
    const std::vector<std::string> &All() const { return items_; }

private:
    TComboBox *owner_;
    std::vector<std::string> items_;
};

// A drop-down list: a field showing the chosen item and a button that opens the list below
// it. Only the list style is built (the text cannot be edited): the arrow keys, Home, End,
// Page Up and Page Down choose in the closed box, a typed letter chooses the next item
// beginning with it, F4 or Alt+Down opens the list; in the open list the arrows move the
// highlight, Enter or a click chooses, Escape or a click elsewhere closes it unchanged.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent *owner);
    ~TComboBox() override;
    const char *ClassName() const override { return "TComboBox"; }

    TComboItems Items{this};
    TComboBoxStyle Style = csDropDownList;
    int DropDownCount = 8; // rows the open list shows at most
    // The chosen row, -1 for none. Setting it does not fire OnChange (as a user's choice does).
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // The chosen row's text (empty for none).
    std::string Text() const;
    TNotifyEvent OnChange, OnDropDown, OnCloseUp;

    bool DroppedDown() const { return list_ != nullptr; }
    void SetDroppedDown(bool v);
    // The open list's highlighted row (-1 when closed).
    int HighlightIndex() const;

    void Paint(TCanvas &canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    void KeyPress(char &key) override;
    bool WantsKey(uint16_t key) const override;
    void Describe(TControlDescription &out) const override;
    void DoExit() override;

    // Height of a row of the list.
    int ItemHeight() const;

private:
    friend class TComboItems;
    friend class ComboList;
    void ItemsChanged();
    // A choice made by the user: the row becomes the chosen one and OnChange runs.
    void Choose(int index);
    void CloseUp(bool accept);

    int itemIndex_ = -1;
    class ComboList *list_ = nullptr;
};
