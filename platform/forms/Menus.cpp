/*
 * Holds a tree of menu items, each with a parent and a list of children, and shows parts of it as
 * drop-down windows. A change to an item climbs to the root, whose menu_ leads to the TMenu that
 * must react. TrackMenu runs a nested message loop: a Tracker keeps a stack of open windows, one
 * per submenu level, reads mouse and key events, and returns the chosen item without clicking it.
 * The caller clicks it once the windows are closed.
 */
#include "platform/forms/Menus.h"

#include <algorithm>

#include "platform/forms/Backend.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Theme.h"

// TMenuItem ---------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent *owner) : TComponent(owner) {}

// Destroys the children, then leaves the parent's list. Each child is popped and its parent_
// cleared first, so its own destructor does not search or notify this half-destroyed item.
TMenuItem::~TMenuItem() {
    while (!items_.empty()) {
        TMenuItem *child = items_.back();
        items_.pop_back();
        child->parent_ = nullptr;
        DestroyComponent(child);
    }
    if (parent_) {
        auto &list = parent_->items_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // A parent that is itself being destroyed is not told, as nothing needs to redraw for it.
        if (!parent_->Destroying())
            parent_->Changed();
    }
}

void TMenuItem::SetCaption(std::string_view caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    Changed();
}

void TMenuItem::SetChecked(bool v) {
    if (v == checked_)
        return;
    checked_ = v;
    // Checking a radio item unchecks its siblings with the same GroupIndex. Their fields are
    // written directly, so the whole switch sends one Changed(). Unchecking touches no sibling and
    // may leave the group with none checked.
    if (v && RadioItem && parent_)
        for (TMenuItem *other : parent_->items_)
            if (other != this && other->RadioItem && other->GroupIndex == GroupIndex)
                other->checked_ = false;
    Changed();
}

void TMenuItem::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    Changed();
}

void TMenuItem::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    Changed();
}

void TMenuItem::SetDefault(bool v) {
    if (v == default_)
        return;
    default_ = v;
    // At most one child of a parent is the default: setting one clears the others, again with a
    // single notification.
    if (v && parent_)
        for (TMenuItem *other : parent_->items_)
            if (other != this)
                other->default_ = false;
    Changed();
}

// Creates the bitmap on first use, so merely asking for it gives the item one. Measuring and
// painting therefore test HasBitmap() first.
TBitmap *TMenuItem::Bitmap() {
    if (!bitmap_)
        bitmap_ = std::make_unique<TBitmap>();
    return bitmap_.get();
}

void TMenuItem::SetBitmap(const TBitmap *bitmap) {
    if (!bitmap) {
        bitmap_.reset();
    } else {
        // The contents go into the item's own bitmap, so the caller's pointer is not kept.
        Bitmap()->Assign(*bitmap);
        bitmap_->Transparent = true;
        bitmap_->TransparentMode = tmAuto;
    }
    Changed();
}

void TMenuItem::Add(TMenuItem *item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem *item) {
    if (!item || item == this)
        return;
    // An item has one parent at a time, so it leaves the old one first. The index is clamped after
    // that because the old parent may be this very item: moving the first of three children to
    // index 3 finds two left, and 3 becomes 2, the end.
    if (item->parent_)
        item->parent_->Remove(item);
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    Changed();
}

// Unlinks the item without destroying it; from then on this item's destructor no longer reaches
// it. An item that is not a child here is ignored.
void TMenuItem::Remove(TMenuItem *item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
    Changed();
}

void TMenuItem::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    TMenuItem *item = items_[index];
    // Unlinked before it is destroyed, so its destructor finds no parent and the change is
    // announced once.
    Remove(item);
    DestroyComponent(item);
}

void TMenuItem::Clear() {
    while (!items_.empty())
        Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem *item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Climbs to the topmost item, whose menu_ the TMenu constructor sets. For an item that has not
// been added to a menu the result is null.
TMenu *TMenuItem::GetParentMenu() const {
    const TMenuItem *i = this;
    while (i->parent_)
        i = i->parent_;
    return i->menu_;
}

// Looks at direct children only, not at submenus. Accelerator marks are stripped from both sides,
// so the caller may pass the caption with or without them.
TMenuItem *TMenuItem::Find(std::string_view caption) const {
    std::string wanted = platform::StripAccelerator(caption);
    for (TMenuItem *item : items_)
        if (SameName(platform::StripAccelerator(item->caption_), wanted))
            return item;
    return nullptr;
}

void TMenuItem::Click() {
    if (!enabled_)
        return;
    if (OnClick)
        OnClick(this);
}

void TMenuItem::Changed() {
    if (TMenu *menu = GetParentMenu(); menu && !menu->Destroying())
        menu->Changed();
}

// TMenu -------------------------------------------------------------------------------------

TMenu::TMenu(TComponent *owner) : TComponent(owner) {
    // The root item is never shown itself; its children are the menu's top level. The menu is its
    // owner.
    items_ = new TMenuItem(this);
    items_->menu_ = this;
}

TMenu::~TMenu() {
    // The root item still exists when this body ends. With menu_ null, changes to its items no
    // longer lead to a menu that is going away.
    if (items_)
        items_->menu_ = nullptr;
}

void TMainMenu::Changed() {
    if (Form && !Form->Destroying())
        Form->MenuChanged();
}

// OnPopup runs before the window is built, so a handler can still show, hide or enable items.
// Click() comes after TrackMenu has returned and the tracker is reset, so the item's handler may
// open another menu.
void TPopupMenu::Popup(int x, int y) {
    if (OnPopup)
        OnPopup(this);
    TMenuItem *chosen = platform::TrackMenu(Items(), {x, y}, nullptr, nullptr);
    if (chosen)
        chosen->Click();
}

// The drop-down windows and the tracking loop -----------------------------------------------

namespace platform {

namespace {

// One drop-down level: a borderless popup form showing the visible children of menu_. It keeps no
// copy of the items but asks for them each time, and leaves all input to the Tracker.
class TMenuWindow : public TCustomForm {
public:
    TMenuWindow(TMenuItem *menu, const TFont &font) : TCustomForm(Application), menu_(menu) {
        Name = "MenuWindow";
        SetPopup(true);
        SetBorderStyle(bsNone);
        SetColor(clMenu);
        SetFont(font);
        Measure();
    }
    const char *ClassName() const override { return "TMenuWindow"; }

    std::vector<TMenuItem *> Shown() const {
        std::vector<TMenuItem *> out;
        for (int i = 0; i < menu_->Count(); ++i)
            if (menu_->Items(i)->Visible())
                out.push_back(menu_->Items(i));
        return out;
    }

    void Measure() {
        // A one-pixel bitmap supplies a canvas to measure text with, as the window is not on
        // screen yet.
        TBitmap scratch(1, 1);
        TCanvas c(&scratch);
        TFont bold = *Font();
        int widest = 40;
        // The 2-pixel edges at top and bottom; ItemRect starts at y = 2 to match.
        int height = 4;
        for (TMenuItem *item : Shown()) {
            if (item->IsLine()) {
                height += kMenuSeparatorHeight;
                continue;
            }
            c.Font.Assign(*Font());
            if (item->Default())
                c.Font.SetStyle(fsBold);
            widest = std::max(widest, c.TextWidth(StripAccelerator(item->Caption())));
            int h = kMenuItemHeight;
            if (item->HasBitmap())
                h = std::max(h, item->Bitmap()->Height() + 4);
            height += h;
        }
        // The gutter at the left holds the check mark or picture, and the 30 pixels leave space at
        // the right, where the submenu arrow is drawn. A widest caption of 100 gives 100 + 22 + 30
        // = 152.
        SetClientSize(widest + kGutter + 30, height);
    }

    // Adds up the heights of the visible items before the target. The height rule must stay the
    // same as in Measure(), or the last items would fall outside the window. A target that is not
    // shown gives an empty rectangle.
    TRect ItemRect(const TMenuItem *target) const {
        int y = 2;
        for (TMenuItem *item : Shown()) {
            int h = item->IsLine() ? kMenuSeparatorHeight : kMenuItemHeight;
            if (!item->IsLine() && item->HasBitmap())
                h = std::max(h, item->Bitmap()->Height() + 4);
            if (item == target)
                return Bounds(2, y, ClientWidth() - 4, h);
            y += h;
        }
        return {};
    }

    // Separators are returned as well, so callers test IsLine() themselves.
    TMenuItem *ItemAt(TPoint p) const {
        for (TMenuItem *item : Shown())
            if (ItemRect(item).Contains(p))
                return item;
        return nullptr;
    }

    void Paint(TCanvas &canvas) override {
        TRect r = ClientRect();
        theme::RaisedEdge(canvas, r);
        for (TMenuItem *item : Shown()) {
            TRect ir = ItemRect(item);
            if (item->IsLine()) {
                // A separator is a dark line with a light one right below it, which looks
                // engraved.
                int y = ir.Top + ir.Height() / 2 - 1;
                canvas.Brush = TBrush{clBtnShadow, bsSolid};
                canvas.FillRect({ir.Left + 1, y, ir.Right - 1, y + 1});
                canvas.Brush = TBrush{clBtnHighlight, bsSolid};
                canvas.FillRect({ir.Left + 1, y + 1, ir.Right - 1, y + 2});
                continue;
            }
            // A disabled item can be hot_, but it is not drawn highlighted.
            bool hot = item == hot_ && item->Enabled();
            if (hot) {
                canvas.Brush = TBrush{clHighlight, bsSolid};
                canvas.FillRect(ir);
            }
            TColor text = hot ? clHighlightText : clMenuText;
            if (item->HasBitmap()) {
                const TBitmap &b = *item->Bitmap();
                int bx = ir.Left + (kGutter - b.Width()) / 2, by = ir.Top + (ir.Height() - b.Height()) / 2;
                // A picture takes the place of the check mark, so a checked item with a bitmap
                // gets a sunken frame around it instead.
                if (item->Checked()) {
                    TRect f = Bounds(bx - 1, by - 1, b.Width() + 2, b.Height() + 2);
                    theme::Frame3D(canvas, f, clBtnShadow, clBtnHighlight);
                }
                canvas.Draw(bx, by, b);
            } else if (item->Checked()) {
                theme::CheckMark(canvas, ir.Left + 6, ir.Top + (ir.Height() - 7) / 2, text);
            }
            canvas.Font.Assign(*Font());
            if (item->Default())
                canvas.Font.SetStyle(fsBold);
            TRect tr{ir.Left + kGutter, ir.Top, ir.Right - 16, ir.Bottom};
            canvas.Brush.Style = bsClear;
            if (!item->Enabled()) {
                theme::DisabledText(canvas, item->Caption(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            } else {
                canvas.Font.SetColor(text);
                canvas.DrawText(item->Caption(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            if (item->Count() > 0)
                theme::RightArrow(canvas, ir.Right - 10, ir.Top + ir.Height() / 2, text);
        }
    }

    TMenuItem *menu_;
    TMenuItem *hot_ = nullptr;
    static constexpr int kGutter = 22;
};

// Follows one menu session from the first window to the choice. windows_ is a stack: index 0 is
// the first menu, and each further one is a submenu of the one before. Setting done_ ends the loop
// in Run().
class Tracker : public MenuTracker {
public:
    Tracker(TCustomForm *barForm, TMenuItem *barItem) : barForm_(barForm), barItem_(barItem) {}

    // Closes the windows when Run() is left by an exception and does not reach its own
    // CloseFrom(0).
    ~Tracker() override { CloseFrom(0); }

    // Opens the menu and handles messages until something sets done_ or the application ends.
    // Events come in through HandleEvent while this tracker is registered. The result is null when
    // the menu was dismissed.
    TMenuItem *Run(TMenuItem *menu, TPoint at) {
        Open(menu, at);
        if (barForm_)
            barForm_->SetMenuBarHot(barItem_);
        MenuTracker *previous = Application->Tracker();
        Application->SetTracker(this);
        Application->CancelHint();
        try {
            while (!done_ && !Application->Terminated())
                Application->HandleMessage();
        } catch (...) {
            // The previous tracker is put back on this path too; otherwise the application would
            // keep a pointer to an object on a stack that has been unwound.
            Application->SetTracker(previous);
            throw;
        }
        Application->SetTracker(previous);
        CloseFrom(0);
        // The form may have been destroyed by a message handled in the loop, so it is checked
        // before use.
        if (barForm_ && IsAlive(barForm_))
            barForm_->SetMenuBarHot(nullptr);
        return chosen_;
    }

    std::vector<TMenuItem *> OpenMenus() const override {
        std::vector<TMenuItem *> out;
        for (auto *w : windows_)
            out.push_back(w->menu_);
        return out;
    }

    // Ends tracking in any case, but records the item only if it is an enabled leaf. For a
    // separator, a disabled item or one with children the result stays null.
    void Choose(TMenuItem *item) override {
        if (item && item->Enabled() && !item->IsLine() && item->Count() == 0)
            chosen_ = item;
        done_ = true;
    }

    void Dismiss() override { done_ = true; }

    // Mouse and key events return true even when they change nothing in the menu; loss of focus
    // and other kinds return false.
    bool HandleEvent(const WindowEvent &event) override {
        switch (event.kind) {
        case WindowEvent::MouseMove:
        case WindowEvent::MouseDown:
        case WindowEvent::MouseUp:
            return Mouse(event);
        case WindowEvent::KeyDown:
            Key(event.key);
            return true;
        case WindowEvent::KeyUp:
        case WindowEvent::Char:
            return true;
        case WindowEvent::FocusOut:
            return false;
        default:
            return false;
        }
    }

private:
    void Open(TMenuItem *menu, TPoint at) {
        TFont font;
        if (barForm_)
            font.Assign(*barForm_->Font());
        auto *w = new TMenuWindow(menu, font);
        // Keeps the window on the screen. One too far right is moved left; one too low is placed
        // above the given point: on a screen 600 high, a window of 100 opened at y = 580 goes to
        // 480.
        int x = at.X, y = at.Y;
        if (x + w->Width() > Screen->Width())
            x = std::max(0, Screen->Width() - w->Width());
        if (y + w->Height() > Screen->Height())
            y = std::max(0, at.Y - w->Height());
        w->SetBounds(x, y, w->Width(), w->Height());
        windows_.push_back(w);
        w->Show();
    }

    // Closes the windows from the given level down, deepest first, so CloseFrom(0) closes all and
    // CloseFrom(level + 1) keeps the given level. Each is taken off the stack before it is freed,
    // and IsAlive skips one that is already gone.
    void CloseFrom(size_t level) {
        while (windows_.size() > level) {
            TMenuWindow *w = windows_.back();
            windows_.pop_back();
            if (IsAlive(w))
                w->Free();
        }
    }

    int LevelOf(const TCustomForm *form) const {
        for (size_t i = 0; i < windows_.size(); ++i)
            if (windows_[i] == form)
                return static_cast<int>(i);
        return -1;
    }

    void SetHot(size_t level, TMenuItem *item) {
        TMenuWindow *w = windows_[level];
        if (w->hot_ != item) {
            w->hot_ = item;
            w->Invalidate();
        }
    }

    void OpenSub(size_t level, TMenuItem *item) {
        // Deeper windows go first, so at most one submenu is open per level.
        CloseFrom(level + 1);
        if (item && item->Enabled() && item->Count() > 0) {
            TMenuWindow *w = windows_[level];
            TRect r = w->ItemRect(item);
            // Overlaps the parent by 3 pixels. The 2 pixels upward make up for the new window's
            // edge, so its first row lines up with the item it belongs to.
            Open(item, {w->Left() + w->Width() - 3, w->Top() + r.Top - 2});
        }
    }

    bool Mouse(const WindowEvent &event) {
        int level = LevelOf(event.form);
        // The event belongs to none of the menu windows: it is either on the form's menu bar or
        // elsewhere, where a press dismisses the menu.
        if (level < 0) {
            // The form's menu bar: moving over another item opens that one.
            if (barForm_ && event.form == barForm_ && event.y >= 0 && event.y < barForm_->MenuHeight()) {
                TMenuItem *item = barForm_->MenuBarItemAt({event.x, event.y});
                if (event.kind == WindowEvent::MouseMove && item && item != barItem_ && item->Enabled() &&
                    item->Count() > 0) {
                    // Switches to the neighbouring bar item within the same loop. Event
                    // coordinates belong to the form while Open wants screen coordinates, so the
                    // form's surface origin is added.
                    CloseFrom(0);
                    barItem_ = item;
                    barForm_->SetMenuBarHot(item);
                    TRect r = barForm_->MenuBarItemRect(item);
                    Open(item, {barForm_->SurfaceOrigin().X + r.Left, barForm_->SurfaceOrigin().Y + r.Bottom});
                    return true;
                }
                if (event.kind == WindowEvent::MouseDown)
                    done_ = true;
                return true;
            }
            if (event.kind == WindowEvent::MouseDown)
                done_ = true;
            return true;
        }
        TMenuWindow *w = windows_[level];
        TMenuItem *item = w->ItemAt({event.x, event.y});
        if (event.kind == WindowEvent::MouseMove) {
            // Over a separator or the window's edge the highlight goes away, but an open submenu
            // stays, since both branches below need an item.
            if (item && item->IsLine())
                item = nullptr;
            SetHot(level, item);
            if (item && item->Count() > 0)
                OpenSub(level, item);
            else if (item)
                CloseFrom(level + 1);
            return true;
        }
        // The choice is made on release. Releasing on a separator, a disabled item or one with a
        // submenu leaves the menu open.
        if (event.kind == WindowEvent::MouseUp && item && !item->IsLine() && item->Enabled() &&
            item->Count() == 0) {
            chosen_ = item;
            done_ = true;
        }
        return true;
    }

    // Keys act on the deepest open window. Separators are skipped, while disabled items can still
    // be reached.
    void Key(uint16_t key) {
        if (windows_.empty()) {
            done_ = true;
            return;
        }
        size_t level = windows_.size() - 1;
        TMenuWindow *w = windows_[level];
        std::vector<TMenuItem *> items;
        for (TMenuItem *i : w->Shown())
            if (!i->IsLine())
                items.push_back(i);
        auto pos = std::find(items.begin(), items.end(), w->hot_);
        switch (key) {
        case VK_ESCAPE:
            // Escape closes one level at a time and ends the session at the first.
            if (level == 0)
                done_ = true;
            else
                CloseFrom(level);
            break;
        case VK_DOWN:
        case VK_UP:
            if (!items.empty()) {
                int n = static_cast<int>(items.size());
                // Wraps around at both ends. With three items and none hot, Down computes (-1 + 1)
                // % 3 = 0, the first, and Up (0 + 2) % 3 = 2, the last. Adding n - 1 instead of
                // subtracting 1 keeps the remainder from being negative.
                int i = pos == items.end() ? (key == VK_DOWN ? -1 : 0) : static_cast<int>(pos - items.begin());
                i = (i + (key == VK_DOWN ? 1 : n - 1)) % n;
                SetHot(level, items[i]);
            }
            break;
        case VK_RIGHT:
            if (w->hot_ && w->hot_->Count() > 0)
                OpenSub(level, w->hot_);
            break;
        case VK_LEFT:
            // The first level stays open, so Left does nothing there.
            if (level > 0)
                CloseFrom(level);
            break;
        case VK_RETURN:
            if (w->hot_) {
                if (w->hot_->Count() > 0)
                    OpenSub(level, w->hot_);
                else
                    Choose(w->hot_);
            }
            break;
        default:
            break;
        }
    }

    // Null for a popup menu. With a form, barItem_ is the bar item whose menu is open, and it
    // changes as the mouse moves along the bar.
    TCustomForm *barForm_;
    TMenuItem *barItem_;
    std::vector<TMenuWindow *> windows_;
    TMenuItem *chosen_ = nullptr;
    bool done_ = false;
};

} // namespace

// Returns null at once if another tracker is active, so sessions do not nest, or if no child is
// visible, so an empty window is not opened. barForm and barItem are null for a popup menu.
TMenuItem *TrackMenu(TMenuItem *menu, TPoint screen, TCustomForm *barForm, TMenuItem *barItem) {
    if (!menu || Application->Tracker())
        return nullptr;
    bool any = false;
    for (int i = 0; i < menu->Count(); ++i)
        any = any || menu->Items(i)->Visible();
    if (!any)
        return nullptr;
    Tracker tracker(barForm, barItem);
    return tracker.Run(menu, screen);
}

} // namespace platform
