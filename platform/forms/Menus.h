#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/graphics/Bitmap.h"

class TMenu;
class TCustomForm;

// One item of a main or popup menu: a caption ("-" for a separator), a check mark, a bitmap,
// sub-items, and the click event.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent *owner);
    ~TMenuItem() override;
    const char *ClassName() const override { return "TMenuItem"; }

    const std::string &Caption() const { return caption_; }
    void SetCaption(std::string_view caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool RadioItem = false;
    int GroupIndex = 0;
    std::string Hint;
    // The item's picture (made empty on first use).
    TBitmap *Bitmap();
    bool HasBitmap() const { return bitmap_ && !bitmap_->Empty(); }
    void SetBitmap(const TBitmap *bitmap);
    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem *Items(int index) const { return items_.at(index); }
    void Add(TMenuItem *item);
    void Insert(int index, TMenuItem *item);
    // Takes the item out (it is not freed).
    void Remove(TMenuItem *item);
    // Takes item index out and frees it.
    void Delete(int index);
    // Frees every sub-item.
    void Clear();
    int IndexOf(const TMenuItem *item) const;
    TMenuItem *Parent() const { return parent_; }
    TMenu *GetParentMenu() const;
    // The sub-item whose caption without '&' matches (letter case ignored), or null.
    TMenuItem *Find(std::string_view caption) const;
    bool IsLine() const { return caption_ == "-"; }

    // What a choice of the item does: OnClick.
    virtual void Click();

private:
    friend class TMenu;
    void Changed();
    std::string caption_;
    bool checked_ = false, enabled_ = true, visible_ = true, default_ = false;
    std::unique_ptr<TBitmap> bitmap_;
    std::vector<TMenuItem *> items_;
    TMenuItem *parent_ = nullptr;
    TMenu *menu_ = nullptr;
};

enum TMenuAutoFlag { maAutomatic, maManual, maParent };

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent *owner);
    ~TMenu() override;
    const char *ClassName() const override { return "TMenu"; }
    TMenuItem *Items() const { return items_; }
    // Hot keys are never added to captions here; the value is kept for the forms that set it.
    TMenuAutoFlag AutoHotkeys = maAutomatic;
    virtual void Changed() {}

private:
    TMenuItem *items_;
};

// The menu bar of a form (TCustomForm::SetMenu).
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent *owner) : TMenu(owner) {}
    const char *ClassName() const override { return "TMainMenu"; }
    void Changed() override;
    TCustomForm *Form = nullptr;
};

// A menu shown at a point: by a right click on a control that names it, or by Popup.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent *owner) : TMenu(owner) {}
    const char *ClassName() const override { return "TPopupMenu"; }
    // Runs OnPopup, shows the menu at a screen point and waits for a choice or a dismissal;
    // the chosen item's Click runs after the menu has closed.
    void Popup(int x, int y);
    TNotifyEvent OnPopup;
    bool AutoPopup = true;
    TAlignment Alignment = taLeftJustify;
    // The control that was right-clicked, when the menu popped up that way.
    TComponent *PopupComponent = nullptr;
};

namespace platform {

// Runs a menu on screen: the open drop-down windows, the highlighted items, the choice.
class MenuTracker {
public:
    virtual ~MenuTracker() = default;
    // The chain of open menus (the top one last) and their windows.
    virtual std::vector<TMenuItem *> OpenMenus() const = 0;
    // Chooses an item of an open menu (as a click would), or closes everything.
    virtual void Choose(TMenuItem *item) = 0;
    virtual void Dismiss() = 0;
    // Input while the menu is open; true when the tracker took it.
    virtual bool HandleEvent(const struct WindowEvent &event) = 0;
};

// Shows the sub-items of a menu item at a screen point and waits; returns the chosen item or
// null. The bar form and item are given when the menu drops from a form's menu bar.
TMenuItem *TrackMenu(TMenuItem *menu, TPoint screen, TCustomForm *barForm, TMenuItem *barItem);

// Sizes of the classic menus.
constexpr int kMenuBarHeight = 19;
constexpr int kMenuItemHeight = 18;
constexpr int kMenuSeparatorHeight = 8;

} // namespace platform
