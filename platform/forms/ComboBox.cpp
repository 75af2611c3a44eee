/*
 * Runs a drop-down box that holds one chosen item, with the open list as a popup form of its own.
 * SetDroppedDown creates the ComboList, which installs itself as the application's tracker and
 * handles input until CloseUp releases it. The list moves its own highlight, and only an accepting
 * CloseUp hands that to Choose, which sets itemIndex_ and fires OnChange. Edits to the items keep
 * itemIndex_ on the same item, unless that one is deleted, and close an open list.
 */
#include "platform/forms/ComboBox.h"

#include <algorithm>
#include <cctype>

#include "platform/forms/Backend.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Theme.h"

namespace {
constexpr int kButtonWidth = 16;

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a signed char
               // above 127 would give without the cast.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Stacks four one-pixel rows, each two pixels shorter than the last: with cx = 10 they cover 7 to
// 13, 8 to 12, 9 to 11 and 10.
void DownArrow(TCanvas &canvas, int cx, int cy, TColor color) {
    canvas.Brush = TBrush{color, bsSolid};
    for (int i = 0; i < 4; ++i)
        canvas.FillRect({cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i});
}
} // namespace

// The items -----------------------------------------------------------------------------------

int TComboItems::Add(std::string_view text) {
    items_.emplace_back(text);
    owner_->ItemsChanged();
    return Count() - 1;
}

void TComboItems::Insert(int index, std::string_view text) {
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, std::string(text));
    // An item put at or before the chosen one pushes it down, so with 2 chosen an insert at 2
    // makes it 3. A choice of -1 stays, as index is at least 0 here.
    if (owner_->itemIndex_ >= index)
        ++owner_->itemIndex_;
    owner_->ItemsChanged();
}

void TComboItems::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    items_.erase(items_.begin() + index);
    // The index must be corrected before ItemsChanged checks its range. With three items and 2
    // chosen, deleting item 0 makes it 1; checked first, 2 would be out of range and the choice
    // lost.
    if (owner_->itemIndex_ == index)
        owner_->itemIndex_ = -1;
    else if (owner_->itemIndex_ > index)
        --owner_->itemIndex_;
    owner_->ItemsChanged();
}

void TComboItems::Clear() {
    items_.clear();
    owner_->itemIndex_ = -1;
    owner_->ItemsChanged();
}

// Ignores case and returns the first match.
int TComboItems::IndexOf(std::string_view text) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[i], text))
            return i;
    return -1;
}

// The open list: a window below the box, and the tracker that takes the input meanwhile -------

class ComboList : public TCustomForm, public platform::MenuTracker {
public:
    // Takes size, font and highlight from the box, and remembers the tracker in use so that the
    // destructor can put it back.
    explicit ComboList(TComboBox *box) : TCustomForm(Application), box_(box) {
        Name = "ComboList";
        SetPopup(true);
        SetBorderStyle(bsNone);
        SetColor(clWindow);
        SetFont(*box->Font());
        // At least one row is shown even without items, and 20 items with a DropDownCount of 8
        // give 8 rows.
        rows_ = std::clamp(box->Items.Count(), 1, std::max(1, box->DropDownCount));
        hot_ = box->ItemIndex();
        top_ = 0;
        ScrollTo(hot_);
        const int h = rows_ * box->ItemHeight() + 2;
        TPoint at = box->ClientToScreen({0, box->Height()});
        // A list that would pass the bottom of the screen goes above the box, but not beyond the
        // top. With the box's lower edge at 760, its height 21, h = 100 and a screen of 768, the
        // list starts at 760 - 21 - 100 = 639.
        if (at.Y + h > Screen->Height())
            at.Y = std::max(0, at.Y - box->Height() - h);
        SetBounds(at.X, at.Y, box->Width(), h);
        previous_ = Application->Tracker();
        Application->SetTracker(this);
    }
    ~ComboList() override {
        // A tracker installed after this one is left in place.
        if (Application->Tracker() == this)
            Application->SetTracker(previous_);
    }
    const char *ClassName() const override { return "TComboList"; }

    int Hot() const { return hot_; }

    // Turns a y position into an item index, or -1 for the frame and for rows without an item. The
    // first pixel is frame, so with an item height of 18 and top_ = 3, y = 20 is row 1 and thus
    // item 4. The test for y < 1 is needed because -1 / 18 rounds to 0, which would pass as the
    // first row.
    int RowAt(int y) const {
        int r = (y - 1) / box_->ItemHeight();
        if (y < 1 || r >= rows_)
            return -1;
        int i = top_ + r;
        return i < box_->Items.Count() ? i : -1;
    }

    // Scrolls just far enough to bring the item into view: with 8 rows and top_ = 0, index 10
    // makes top_ 3. The final clamp leaves no blank rows while there are items to fill them.
    void ScrollTo(int index) {
        if (index < 0)
            return;
        if (index < top_)
            top_ = index;
        else if (index >= top_ + rows_)
            top_ = index - rows_ + 1;
        top_ = std::clamp(top_, 0, std::max(0, box_->Items.Count() - rows_));
    }

    // Clamps the index, so the key handling may step past either end and stops there without
    // wrapping round.
    void SetHot(int index) {
        const int n = box_->Items.Count();
        if (n == 0)
            return;
        index = std::clamp(index, 0, n - 1);
        if (index == hot_)
            return;
        hot_ = index;
        ScrollTo(hot_);
        Invalidate();
    }

    void Paint(TCanvas &canvas) override {
        TRect r = ClientRect();
        canvas.Brush = TBrush{clWindowFrame, bsSolid};
        canvas.FrameRect(r);
        const int ih = box_->ItemHeight();
        canvas.Font.Assign(*Font());
        for (int row = 0; row < rows_; ++row) {
            int i = top_ + row;
            TRect ir = Bounds(1, 1 + row * ih, Width() - 2, ih);
            const bool hot = i == hot_;
            canvas.Brush = TBrush{hot ? clHighlight : clWindow, bsSolid};
            canvas.FillRect(ir);
            // The background is already filled by now, so the single row of an empty list shows as
            // blank.
            if (i >= box_->Items.Count())
                continue;
            canvas.Brush.Style = bsClear;
            canvas.Font.SetColor(hot ? clHighlightText : clWindowText);
            TRect tr{ir.Left + 2, ir.Top, ir.Right - 2, ir.Bottom};
            canvas.DrawText(box_->Items[i], tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }

    // MenuTracker: the list holds no menu items; a test's menu answer or a dismissal closes it.
    std::vector<TMenuItem *> OpenMenus() const override { return {}; }
    void Choose(TMenuItem *) override { box_->CloseUp(false); }
    void Dismiss() override { box_->CloseUp(false); }

    // Returns true for input the list keeps to itself and false for events that are to go on to
    // their usual receiver.
    bool HandleEvent(const platform::WindowEvent &event) override {
        using platform::WindowEvent;
        switch (event.kind) {
        case WindowEvent::MouseMove:
            if (event.form == this) {
                int i = RowAt(event.y);
                if (i >= 0)
                    SetHot(i);
            }
            return true;
        case WindowEvent::MouseDown:
            // The press that closes the list is used up here, so a click on the box doesn't go on
            // to its MouseDown and open the list again.
            if (event.form != this) {
                box_->CloseUp(false);
                return true;
            }
            return true;
        case WindowEvent::MouseUp:
            // The choice falls on release over the list. A release elsewhere, such as the end of
            // the click that opened it, changes nothing.
            if (event.form == this && event.button == mbLeft) {
                int i = RowAt(event.y);
                if (i >= 0) {
                    // CloseUp reads its choice from Hot(), so the row must be stored first.
                    hot_ = i;
                    box_->CloseUp(true);
                }
            }
            return true;
        case WindowEvent::MouseWheel:
            if (event.form == this) {
                // The wheel moves the view but not the highlight, which may scroll out of sight.
                top_ = std::clamp(top_ - event.wheel, 0, std::max(0, box_->Items.Count() - rows_));
                Invalidate();
            }
            return true;
        case WindowEvent::KeyDown:
            return Key(event.key, event.shift);
        case WindowEvent::KeyUp:
        case WindowEvent::Char:
            return true;
        case WindowEvent::FocusOut:
            box_->CloseUp(false);
            return false;
        default:
            return false;
        }
    }

private:
    // Enter, F4, Tab and Alt with an up or down arrow accept the highlighted item, and Escape
    // drops it. Keys without a case are swallowed, so they don't reach the box while the list is
    // open.
    bool Key(uint16_t key, TShiftState shift) {
        const int last = box_->Items.Count() - 1;
        switch (key) {
        case VK_UP:
            if (shift & ssAlt)
                box_->CloseUp(true);
            else
                SetHot(hot_ < 0 ? 0 : hot_ - 1);
            return true;
        case VK_DOWN:
            if (shift & ssAlt)
                box_->CloseUp(true);
            else
                SetHot(hot_ + 1);
            return true;
        case VK_HOME: SetHot(0); return true;
        case VK_END: SetHot(last); return true;
        // A page is one less than the rows shown: with 8 rows, page down takes the highlight from
        // 2 to 9.
        case VK_PRIOR: SetHot(hot_ - (rows_ - 1)); return true;
        case VK_NEXT: SetHot((hot_ < 0 ? 0 : hot_) + (rows_ - 1)); return true;
        case VK_RETURN:
        case VK_F1 + 3: // F4
            box_->CloseUp(true);
            return true;
        case VK_ESCAPE:
            box_->CloseUp(false);
            return true;
        case VK_TAB:
            box_->CloseUp(true);
            return false; // the form moves the focus on
        default:
            return true;
        }
    }

    TComboBox *box_;
    MenuTracker *previous_ = nullptr;
    // rows_ is fixed when the list is made, top_ is the first item in view, and hot_ is the
    // highlighted item or -1.
    int rows_ = 1, top_ = 0, hot_ = -1;
};

// The box ---------------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent *owner) : TWinControl(owner) {
    SetBounds(0, 0, 145, 21);
    TabStop = true;
    SetColor(clWindow);
}

TComboBox::~TComboBox() {
    if (list_) {
        ComboList *l = list_;
        // Cleared before the list is freed, so a call back into the box finds none open. The list
        // belongs to Application and may already be gone, hence the check.
        list_ = nullptr;
        if (platform::IsAlive(l))
            l->Free();
    }
}

// Expects itemIndex_ to be adjusted to the edit already. An open list is closed without choosing,
// because its row count no longer fits the items.
void TComboBox::ItemsChanged() {
    if (itemIndex_ >= Items.Count())
        itemIndex_ = -1;
    if (list_)
        CloseUp(false);
    Invalidate();
}

// Sets the choice without firing OnChange, unlike Choose; an index out of range clears it.
void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= Items.Count())
        index = -1;
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    Invalidate();
}

std::string TComboBox::Text() const { return itemIndex_ >= 0 ? Items[itemIndex_] : std::string(); }

int TComboBox::HighlightIndex() const { return list_ ? list_->Hot() : -1; }

int TComboBox::ItemHeight() const {
    // A font height may be negative, as is usual on Windows, so its size is used: -11 gives rows
    // of 16.
    const int h = Font()->Height() < 0 ? -Font()->Height() : Font()->Height();
    return std::max(13, h + 5);
}

// Serves the keyboard and the closing list. OnChange fires only for a real change, and comes last
// so that the handler sees the new choice.
void TComboBox::Choose(int index) {
    if (index < 0 || index >= Items.Count() || index == itemIndex_)
        return;
    itemIndex_ = index;
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TComboBox::SetDroppedDown(bool v) {
    if (v == DroppedDown())
        return;
    if (!v) {
        CloseUp(false);
        return;
    }
    if (!Showing() || !EffectivelyEnabled())
        return;
    if (OnDropDown)
        OnDropDown(this);
    // The handler may have freed the box or opened the list itself. Items it adds are still
    // counted, as the list is built after it.
    if (!platform::IsAlive(this) || list_)
        return;
    list_ = new ComboList(this);
    list_->Show();
    Invalidate();
}

// Detaches the list before any handler runs, so OnCloseUp finds the box closed and a nested call
// returns at once. OnCloseUp comes before the OnChange that Choose may fire.
void TComboBox::CloseUp(bool accept) {
    if (!list_)
        return;
    ComboList *l = list_;
    list_ = nullptr;
    const int chosen = l->Hot();
    // Release instead of Free, since this call often comes from the list's own HandleEvent, which
    // has yet to return.
    l->Release();
    Invalidate();
    if (OnCloseUp)
        OnCloseUp(this);
    if (accept && platform::IsAlive(this))
        Choose(chosen);
}

void TComboBox::DoExit() {
    CloseUp(false);
    TWinControl::DoExit();
}

void TComboBox::Paint(TCanvas &canvas) {
    TRect r = ClientRect();
    platform::theme::SunkenEdge(canvas, r);
    const bool enabled = EffectivelyEnabled();
    canvas.Brush = TBrush{enabled ? Color() : clBtnFace, bsSolid};
    canvas.FillRect(r);
    TRect button{r.Right - kButtonWidth, r.Top, r.Right, r.Bottom};
    TRect face = platform::theme::ButtonFace(canvas, button, DroppedDown(), false);
    DownArrow(canvas, (face.Left + face.Right) / 2 + (DroppedDown() ? 1 : 0),
              (face.Top + face.Bottom) / 2 + (DroppedDown() ? 1 : 0), enabled ? clBtnText : clGrayText);
    TRect field{r.Left + 1, r.Top + 1, button.Left - 1, r.Bottom - 1};
    canvas.Font.Assign(*Font());
    // While the list is open it shows the highlight, so the field goes without.
    const bool selected = Focused() && !DroppedDown() && enabled;
    if (selected) {
        canvas.Brush = TBrush{clHighlight, bsSolid};
        canvas.FillRect(field);
    }
    canvas.Brush.Style = bsClear;
    TRect text{field.Left + 2, field.Top, field.Right - 1, field.Bottom};
    const unsigned flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    if (!enabled) {
        platform::theme::DisabledText(canvas, Text(), text, flags);
    } else {
        canvas.Font.SetColor(selected ? clHighlightText : clWindowText);
        canvas.DrawText(Text(), text, flags);
    }
    if (selected)
        platform::theme::FocusRect(canvas, field);
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && EffectivelyEnabled()) {
        if (CanFocus())
            SetFocus();
        SetDroppedDown(!DroppedDown());
    }
    TWinControl::MouseDown(button, shift, x, y);
}

// These are the keys that KeyDown acts on, so the two must change together.
bool TComboBox::WantsKey(uint16_t key) const {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_HOME ||
           key == VK_END || key == VK_PRIOR || key == VK_NEXT || key == VK_F1 + 3;
}

void TComboBox::KeyDown(uint16_t &key, TShiftState shift) {
    const int last = Items.Count() - 1;
    const int page = std::max(1, DropDownCount - 1);
    // Alt with either arrow opens the list; the key is zeroed to mark it as used and the base
    // handler is skipped.
    if ((key == VK_DOWN || key == VK_UP) && (shift & ssAlt)) {
        SetDroppedDown(true);
        key = 0;
        return;
    }
    switch (key) {
    case VK_F1 + 3: SetDroppedDown(true); break;
    case VK_UP:
    case VK_LEFT: Choose(itemIndex_ < 0 ? 0 : std::max(0, itemIndex_ - 1)); break;
    case VK_DOWN:
    // Without items last is -1, which Choose ignores. With nothing chosen, -1 + 1 selects the
    // first item.
    case VK_RIGHT: Choose(std::min(last, itemIndex_ + 1)); break;
    case VK_HOME: Choose(0); break;
    case VK_END: Choose(last); break;
    case VK_PRIOR: Choose(std::max(0, itemIndex_ - page)); break;
    case VK_NEXT: Choose(std::min(last, std::max(0, itemIndex_) + page)); break;
    default: TWinControl::KeyDown(key, shift); return;
    }
    TWinControl::KeyDown(key, shift);
}

void TComboBox::KeyPress(char &key) {
    // The base goes first because it may change the key; a key set to 0 is then dropped by the
    // test below, as are control characters and the space.
    TWinControl::KeyPress(key);
    const unsigned char c = static_cast<unsigned char>(key);
    if (c <= ' ' || Items.Count() == 0)
        return;
    // The next item after the chosen one that begins with the letter.
    const int n = Items.Count();
    for (int step = 1; step <= n; ++step) {
        // Wraps past the end: of 5 items with 3 chosen it tries 4, 0, 1, 2 and last 3 itself,
        // which Choose leaves alone. Adding n keeps the sum from going below zero, and with
        // nothing chosen the search starts at 0.
        const int i = (std::max(itemIndex_, -1) + step + n) % n;
        const std::string &t = Items[i];
        if (!t.empty() && std::tolower(static_cast<unsigned char>(t[0])) == std::tolower(c)) {
            Choose(i);
            break;
        }
    }
}

void TComboBox::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    out.Add("itemindex", std::to_string(itemIndex_));
    out.Add("text", Text());
    if (DroppedDown())
        out.Add("droppeddown", "1");
    out.items = Items.All();
}
