/*
 * Implements what visible controls share: the parent tree, bounds and alignment, inherited font
 * and colour, repainting, focus and messages. A change of place or size travels up: the setter
 * marks the old and new areas on the form's surface and asks the parent to lay out its aligned
 * children again. Font and colour travel down, to children that still follow their parent.
 * Windowed controls add a handle, a child list and a tab list, and give up the focus when they are
 * hidden, disabled or removed. Two shared tables, of live controls and of handles, let a caller
 * test a pointer or handle before using it.
 */
#include "platform/forms/Controls.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/forms/Backend.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"

namespace platform {

namespace {

// Built on first use, so a control created during static initialisation still finds the table
// ready.
std::map<uintptr_t, TWinControl *> &Handles() {
    static std::map<uintptr_t, TWinControl *> handles;
    return handles;
}
uintptr_t gNextHandle = 0x10000;

std::set<const TControl *> &Alive() {
    static std::set<const TControl *> alive;
    return alive;
}

} // namespace

// Compares the address without reading through it, so it can be asked about a control that is
// already destroyed. A newer control at the same address also counts as alive.
bool IsAlive(const TControl *control) { return control && Alive().count(control) != 0; }

TWinControl *WindowFromHandle(HWND handle) {
    auto it = Handles().find(reinterpret_cast<uintptr_t>(handle));
    return it == Handles().end() ? nullptr : it->second;
}

// A doubled ampersand yields one and a single ampersand is dropped, also at the end of the text:
// "Save && E&xit" becomes "Save & Exit".
std::string StripAccelerator(std::string_view caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out.push_back('&');
                ++i;
            }
            continue;
        }
        out.push_back(caption[i]);
    }
    return out;
}

} // namespace platform

bool IsWindow(HWND window) { return platform::WindowFromHandle(window) != nullptr; }

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent *owner) : TComponent(owner) {
    platform::Alive().insert(this);
    // A font edit made on the control itself ends its following of the parent. Edits copied down
    // by ParentFontChanged run with fontFromParent_ set, so they leave parentFont_ as it is.
    font_.OnChange = [this] {
        if (!fontFromParent_)
            parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl() {
    // From here on IsAlive answers false, also for code that the following steps call.
    platform::Alive().erase(this);
    if (popupMenu_)
        RemoveFreeNotification(reinterpret_cast<TComponent *>(popupMenu_));
    if (parent_)
        parent_->RemoveControl(this);
    if (Application)
        Application->ControlGone(this);
}

void TControl::SetParent(TWinControl *parent) {
    if (parent == parent_)
        return;
    if (parent == this)
        throw EInvalidOperation("A control cannot be its own parent");
    if (parent_) {
        // The old area must be marked while the parent chain still leads to the form; after
        // RemoveControl the form can no longer be found from here.
        Invalidate();
        parent_->RemoveControl(this);
    }
    if (parent)
        parent->InsertControl(this);
    // Inherited font and colour can be fetched only now that parent_ is set. They come before the
    // layout, which then works with the final font.
    if (parent_) {
        if (parentFont_)
            ParentFontChanged();
        if (parentColor_)
            ParentColorChanged();
        RequestAlign();
        Invalidate();
    }
}

TCustomForm *TControl::ParentForm() const {
    const TControl *c = this;
    while (c) {
        if (auto form = dynamic_cast<const TCustomForm *>(c))
            return const_cast<TCustomForm *>(form);
        c = c->parent_;
    }
    return nullptr;
}

// Negative sizes become 0, and a limit of 0 or less means no limit. The maximum is applied after
// the minimum and so wins a conflict: with MinWidth 100 and MaxWidth 80, a width of 50 goes to 100
// and then to 80.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (Constraints.MinWidth > 0 && width < Constraints.MinWidth)
        width = Constraints.MinWidth;
    if (Constraints.MaxWidth > 0 && width > Constraints.MaxWidth)
        width = Constraints.MaxWidth;
    if (Constraints.MinHeight > 0 && height < Constraints.MinHeight)
        height = Constraints.MinHeight;
    if (Constraints.MaxHeight > 0 && height > Constraints.MaxHeight)
        height = Constraints.MaxHeight;
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    bool resized = width != width_ || height != height_;
    // Invalidate reads the current bounds, so it is called twice: here for the area being left,
    // and after the assignments for the area now covered.
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
    // A plain move of an unaligned control does not affect its siblings. An aligned control is
    // sent through the layout even after a mere move, which puts it back in its place.
    if (resized || align_ != alNone)
        RequestAlign();
    BoundsChanged();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_)
        return;
    align_ = align;
    RequestAlign();
}

void TControl::RequestAlign() {
    // AlignControls sets settingBounds_ on the child it is placing, so that the placing does not
    // ask for another layout.
    if (parent_ && !settingBounds_)
        parent_->AlignControls();
}

// Adds up positions level by level; the control without a parent also adds its client origin. For
// a control at (10,20) in a parentless window at (100,50) with origin (4,30), the point (1,1)
// becomes (11,21) and then (115,101).
TPoint TControl::ClientToScreen(TPoint p) const {
    if (!parent_) {
        TPoint o = ClientOrigin();
        return {p.X + left_ + o.X, p.Y + top_ + o.Y};
    }
    return parent_->ClientToScreen({p.X + left_, p.Y + top_});
}

TPoint TControl::ScreenToClient(TPoint p) const {
    TPoint origin = ClientToScreen({0, 0});
    return {p.X - origin.X, p.Y - origin.Y};
}

// Stops at the nearest form without adding that form's own position, so the result is relative to
// the form's client area, below its menu.
TPoint TControl::ClientToForm(TPoint p) const {
    if (!parent_ || dynamic_cast<const TCustomForm *>(this))
        return p;
    return parent_->ClientToForm({p.X + left_, p.Y + top_});
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_)
        return;
    if (!visible)
        Invalidate();
    visible_ = visible;
    VisibleChanged();
}

void TControl::VisibleChanged() {
    Invalidate();
    RequestAlign();
    if (!visible_ && Application)
        Application->ControlGone(this);
}

// The nearest form decides: parents above it are not asked. A control that is on no form is not
// showing, even if its own flag says visible.
bool TControl::Showing() const {
    const TControl *c = this;
    while (c) {
        if (!c->visible_)
            return false;
        if (dynamic_cast<const TCustomForm *>(c))
            return true;
        c = c->parent_;
    }
    return false;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    EnabledChanged();
}

// Unlike Showing, this climbs past the form to the topmost parent.
bool TControl::EffectivelyEnabled() const {
    for (const TControl *c = this; c; c = c->parent_)
        if (!c->enabled_)
            return false;
    return true;
}

void TControl::SetCaption(std::string_view caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    TextChanged();
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v)
        ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_)
        return;
    // The flag covers the OnChange that Assign may set off, which would otherwise be taken for an
    // edit of the control's own font and cut the tie to the parent.
    fontFromParent_ = true;
    font_.Assign(*parent_->Font());
    fontFromParent_ = false;
}

void TControl::SetColor(TColor color) {
    // Cleared before the comparison, so setting even the present colour stops the control from
    // following its parent.
    parentColor_ = false;
    if (color == color_)
        return;
    color_ = color;
    ColorChanged();
}

void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    if (v)
        ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_)
        return;
    if (color_ != parent_->Color()) {
        // Assigned directly because SetColor would clear parentColor_ and end the inheritance.
        color_ = parent_->Color();
        ColorChanged();
    }
}

bool TControl::ShowHint() const {
    if (!parentShowHint_)
        return showHint_;
    return parent_ ? parent_->ShowHint() : showHint_;
}

void TControl::SetPopupMenu(TPopupMenu *menu) {
    if (popupMenu_)
        RemoveFreeNotification(popupMenu_);
    popupMenu_ = menu;
    // The link works both ways, so when the menu ends its destructor reaches Notification below,
    // which clears popupMenu_ before it can dangle.
    if (menu)
        FreeNotification(menu);
}

void TControl::Notification(TComponent *component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == popupMenu_)
        popupMenu_ = nullptr;
}

void TControl::BringToFront() {
    if (!parent_)
        return;
    // The end of controls_ is the front: later entries are painted later and hit first. PaintOrder
    // still puts windowed controls above the others, so a graphic control rises only among its own
    // kind.
    auto &list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_)
        return;
    auto &list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
    Invalidate();
}

void TControl::Invalidate() { InvalidateRect(Bounds(0, 0, width_, height_)); }

void TControl::InvalidateRect(const TRect &area) {
    TCustomForm *form = ParentForm();
    if (!form)
        return;
    // Surface coordinates include the menu and client coordinates start below it, hence the added
    // MenuHeight: with a menu 20 high, client row 10 is surface row 30.
    if (form == this) {
        form->InvalidateSurface(area.Offset(0, form->MenuHeight()));
        return;
    }
    // A hidden control that has a parent still marks its area. VisibleChanged relies on this, as
    // it invalidates after visible_ is cleared and the parent must be redrawn there.
    if (!visible_ && !parent_)
        return;
    TPoint at = ClientToForm({0, 0});
    form->InvalidateSurface(area.Offset(at.X, at.Y + form->MenuHeight()));
}

// Paints at once what is pending on the whole form, not just on this control. Presenting is
// skipped when nothing was painted or no backend is set.
void TControl::Update() {
    if (TCustomForm *form = ParentForm()) {
        if (!form->Visible())
            return;
        TRect painted = form->PaintPending();
        if (!painted.IsEmpty() && platform::HasBackend())
            platform::CurrentBackend().Present(*form, painted);
    }
}

void TControl::Paint(TCanvas &) {}

void TControl::WndProc(TMessage &message) { Dispatch(message); }

void TControl::Dispatch(TMessage &message) { DefaultHandler(message); }

void TControl::DefaultHandler(TMessage &message) {
    switch (message.Msg) {
    case WM_PAINT:
        Repaint();
        break;
    default:
        break;
    }
}

// Calls the control directly, without a queue. The message passes WndProc, Dispatch and
// DefaultHandler in turn, and the caller gets what they left in Result, 0 if it was not set.
intptr_t TControl::Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

// Gives the letter after the first single ampersand, in upper case, or 0 for none. In "R&&D &save"
// the doubled pair is stepped over as a literal, and the result is 'S'. The loop stops one short
// of the end, so c[i + 1] exists.
char TControl::Accelerator() const {
    const std::string &c = caption_;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        if (c[i] != '&')
            continue;
        if (c[i + 1] == '&') {
            ++i;
            continue;
        }
        char a = c[i + 1];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        return a;
    }
    return 0;
}

void TControl::Describe(TControlDescription &out) const {
    out.Add("class", ClassName());
    out.Add("name", Name);
    if (!caption_.empty())
        out.Add("caption", caption_);
    out.Add("visible", visible_ ? "1" : "0");
    out.Add("enabled", enabled_ ? "1" : "0");
    out.Add("bounds", std::to_string(left_) + "," + std::to_string(top_) + "," +
                          std::to_string(width_) + "," + std::to_string(height_));
    if (Tag)
        out.Add("tag", std::to_string(Tag));
    if (!Hint.empty())
        out.Add("hint", Hint);
    if (Cursor != crDefault)
        out.Add("cursor", std::to_string(Cursor));
}

// ---------------------------------------------------------------------------------------------
// TGraphicControl

TGraphicControl::TGraphicControl(TComponent *owner) : TControl(owner) { SetParentColor(true); }

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent *owner) : TControl(owner) {
    // Handles are counted up in steps of 4, not derived from addresses, so the handle of a
    // destroyed window is not soon given to another one and its lookup yields null.
    uintptr_t id = platform::gNextHandle;
    platform::gNextHandle += 4;
    if (platform::gNextHandle == 0xFFFF)
        platform::gNextHandle += 4;
    handle_ = reinterpret_cast<HWND>(id);
    platform::Handles()[id] = this;
}

TWinControl::~TWinControl() {
    // Removed first, so WindowFromHandle no longer finds this window while its children are being
    // destroyed.
    platform::Handles().erase(reinterpret_cast<uintptr_t>(handle_));
    // Children end with their window, whoever owns them. Detaching each one first shrinks the
    // list, so the loop ends, and clears its parent_, so its destructor does not call back here.
    while (!controls_.empty()) {
        TControl *c = controls_.back();
        RemoveControl(c);
        DestroyComponent(c);
    }
}

// From back to front: graphic controls first, then windowed ones, each group in the order of
// controls_. ControlAtPos walks the same list backwards, so what is drawn on top is also hit
// first.
std::vector<TControl *> TWinControl::PaintOrder() const {
    std::vector<TControl *> out;
    out.reserve(controls_.size());
    for (TControl *c : controls_)
        if (!c->IsWindowed())
            out.push_back(c);
    for (TControl *c : controls_)
        if (c->IsWindowed())
            out.push_back(c);
    return out;
}

// Only makes the links; SetParent has already left the old parent and does the inheriting and
// layout afterwards. A new windowed child comes last in the tab order.
void TWinControl::InsertControl(TControl *control) {
    controls_.push_back(control);
    control->parent_ = this;
    if (auto w = dynamic_cast<TWinControl *>(control))
        tabList_.push_back(w);
}

void TWinControl::RemoveControl(TControl *control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end())
        return;
    controls_.erase(it);
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
    // The focus may sit on the removed control or deeper inside it, so the search climbs from the
    // active control. It must run before parent_ is cleared, or the chain would be broken.
    if (TCustomForm *form = ParentForm()) {
        for (TControl *a = form->ActiveControl(); a; a = a->Parent())
            if (a == control) {
                form->SetActiveControl(nullptr);
                break;
            }
    }
    control->parent_ = nullptr;
    // Closes the gap in the layout. A hidden control took no space, and a window being destroyed
    // needs no new layout.
    if (!Destroying() && control->Visible())
        AlignControls();
}

// Searches direct children only, front to back, with the point in this window's client
// coordinates. A disabled graphic control lets the point through to what lies behind, while a
// disabled windowed one still covers it and is returned.
TControl *TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
    std::vector<TControl *> order = PaintOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TControl *c = *it;
        if (!c->Visible() || !c->BoundsRect().Contains(p))
            continue;
        if (!c->Enabled() && !allowDisabled && !c->IsWindowed())
            continue;
        return c;
    }
    return nullptr;
}

int TWinControl::TabOrder() const {
    TWinControl *p = Parent();
    if (!p)
        return -1;
    auto it = std::find(p->tabList_.begin(), p->tabList_.end(), this);
    return it == p->tabList_.end() ? -1 : static_cast<int>(it - p->tabList_.begin());
}

void TWinControl::SetTabOrder(int order) {
    TWinControl *p = Parent();
    if (!p)
        return;
    auto &list = p->tabList_;
    // Taken out before the index is applied, so the order given is the final position: in A, B, C,
    // moving A to 1 gives B, A, C. An order out of range puts the control last.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (order < 0 || order > static_cast<int>(list.size()))
        order = static_cast<int>(list.size());
    list.insert(list.begin() + order, this);
}

// The control and its parents up to and including the form must be visible and enabled. Without a
// form there is nothing to hold the focus.
bool TWinControl::CanFocus() const {
    TCustomForm *form = ParentForm();
    if (!form)
        return false;
    for (const TControl *c = this; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled())
            return false;
        if (c == form)
            break;
    }
    return true;
}

void TWinControl::SetFocus() {
    TCustomForm *form = ParentForm();
    if (!form)
        return;
    // A form is not its own active control; focusing it means bringing it to the front.
    if (form == this) {
        form->BringToFront();
        return;
    }
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    form->SetActiveControl(this);
}

bool TWinControl::Focused() const {
    TCustomForm *form = ParentForm();
    return form && form->ActiveControl() == this;
}

void TWinControl::KeyDown(uint16_t &key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t &key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char &key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

// Offers the key depth first, in child order, until one control takes it. A hidden or disabled
// child is skipped together with all it contains.
bool TWinControl::DialogKey(uint16_t key, TShiftState shift) {
    for (TControl *c : controls_)
        if (auto w = dynamic_cast<TWinControl *>(c))
            if (w->Visible() && w->Enabled() && w->DialogKey(key, shift))
                return true;
    return false;
}

void TWinControl::DoEnter() {
    Invalidate();
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    Invalidate();
    if (OnExit)
        OnExit(this);
}

void TWinControl::AlignControls() {
    // Resizing one child can lead to a request for layout from another. Such a nested call returns
    // here, since a second run would move children while r is only partly used up.
    if (aligning_)
        return;
    aligning_ = true;
    TRect r = AlignRect();
    auto place = [&](TAlign align) {
        std::vector<TControl *> list;
        for (TControl *c : controls_)
            if (c->Visible() && c->Align() == align)
                list.push_back(c);
        // Controls with the same alignment keep the order in which they now lie, judged by their
        // outer edge; equal edges keep the list order. Moving a top-aligned control below its
        // neighbour therefore swaps the two.
        std::stable_sort(list.begin(), list.end(), [align](TControl *a, TControl *b) {
            switch (align) {
            case alTop:
                return a->Top() < b->Top();
            case alBottom:
                return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft:
                return a->Left() < b->Left();
            case alRight:
                return a->Left() + a->Width() > b->Left() + b->Width();
            default:
                return false;
            }
        });
        // Each control takes its strip off r, measured after SetBounds so that size constraints
        // count. In an area of 200 by 100, a top bar 20 high leaves rows 20 to 100, and a left
        // panel 50 wide then leaves 150 by 80.
        for (TControl *c : list) {
            c->settingBounds_ = true;
            switch (align) {
            case alTop:
                c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
                r.Top += c->Height();
                break;
            case alBottom:
                c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
                r.Bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
                r.Left += c->Width();
                break;
            case alRight:
                c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
                r.Right -= c->Width();
                break;
            case alClient:
                c->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
                break;
            default:
                break;
            }
            c->settingBounds_ = false;
        }
    };
    // The order decides the corners: top and bottom take the full width before left and right
    // share the height between them. Client controls come last and do not reduce r, so several of
    // them get the same rectangle.
    place(alTop);
    place(alBottom);
    place(alLeft);
    place(alRight);
    place(alClient);
    aligning_ = false;
}

// A new size changes the area available to the children, so the layout continues down the tree.
void TWinControl::BoundsChanged() { AlignControls(); }

// A child that copies the font gets its own FontChanged call through font_.OnChange, which carries
// the change on to its children.
void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl *c : controls_)
        if (c->ParentFont())
            c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    for (TControl *c : controls_)
        if (c->ParentColor())
            c->ParentColorChanged();
}

void TWinControl::VisibleChanged() {
    TControl::VisibleChanged();
    // A hidden window must not keep the focus, whether on itself or on a control inside it. A form
    // is exempt and keeps its active control for when it is shown again.
    if (!Visible())
        if (TCustomForm *form = ParentForm())
            for (TControl *a = form->ActiveControl(); a; a = a->Parent())
                if (a == this && form != this) {
                    form->SetActiveControl(nullptr);
                    break;
                }
}

void TWinControl::EnabledChanged() {
    TControl::EnabledChanged();
    // Same rule as for hiding: the focus leaves a disabled window and all it contains, but a
    // disabled form keeps its active control.
    if (!Enabled())
        if (TCustomForm *form = ParentForm())
            for (TControl *a = form->ActiveControl(); a; a = a->Parent())
                if (a == this && form != this) {
                    form->SetActiveControl(nullptr);
                    break;
                }
}

void TWinControl::Paint(TCanvas &) {}

void TWinControl::DefaultHandler(TMessage &message) {
    // WParam carries a pointer to a TCanvas here, not a device context handle. Result 1 reports
    // the background as erased, also when the canvas is null and nothing was filled.
    if (message.Msg == WM_ERASEBKGND) {
        auto *canvas = reinterpret_cast<TCanvas *>(message.WParam);
        if (canvas) {
            canvas->Brush.Color = Color();
            canvas->Brush.Style = bsSolid;
            canvas->FillRect(ClientRect());
        }
        message.Result = 1;
        return;
    }
    TControl::DefaultHandler(message);
}
