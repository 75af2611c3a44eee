/*
 * Runs the life of a form: creation, showing, modal loops, closing, painting, its menu bar and
 * keyboard focus, and keeps the screen's list of forms. A form draws its menu bar and client area
 * into one bitmap, surface_, and gathers changed areas in dirty_ until PaintPending draws them.
 * Showing and hiding pass through VisibleChanged, which tells the backend and the application. The
 * outer size includes frame, caption and menu bar, so code that changes one of these saves the
 * client size first and sets it again. The last form in the screen's list is the front one.
 */
#include "platform/forms/Forms.h"

#include <algorithm>

#include "platform/Observer.h"
#include "platform/forms/Backend.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Theme.h"

namespace {

// Paints a control and what it holds. origin: where the control's (0, 0) lies on the
// surface; clip: the part of the surface it may paint.
void PaintTree(TControl *control, TCanvas &canvas, TPoint origin, TRect clip) {
    // Ends the recursion for controls that lie wholly outside the area being painted.
    if (clip.IsEmpty())
        return;
    auto prepare = [&] {
        canvas.SetOrigin(origin.X, origin.Y);
        canvas.SetClip(clip);
        canvas.Font.Assign(*control->Font());
        canvas.Brush = TBrush{control->Color(), bsSolid};
        canvas.Pen = TPen{};
        canvas.CopyMode = cmSrcCopy;
    };
    prepare();
    auto *windowed = dynamic_cast<TWinControl *>(control);
    if (windowed)
        control->Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(&canvas));
    // The erase handler was given the canvas and may have changed it, so Paint gets the control's
    // own font, colours, origin and clip again.
    prepare();
    control->Paint(canvas);
    if (!windowed)
        return;
    // Children come after their parent and so cover it.
    for (TControl *child : windowed->PaintOrder()) {
        if (!child->Visible())
            continue;
        // A child's bounds are relative to its parent: one at (10, 20) in a parent at (5, 30)
        // lands at (15, 50). Intersecting the clip at each level keeps it inside all its
        // ancestors.
        TRect r = child->BoundsRect().Offset(origin.X, origin.Y);
        PaintTree(child, canvas, {r.Left, r.Top}, clip.Intersect(r));
    }
}

// Counts up at each show, so a form shown later has the higher number.
uint64_t gShowSerial = 0;

} // namespace

// ---------------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent *owner) : TWinControl(owner) {
    // Forms start hidden.
    TControl::visible_ = false;
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    Font()->SetColor(clWindowText);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    // Listed from construction on, so FindForm also finds forms that were never shown.
    if (Screen)
        Screen->forms_.push_back(this);
}

// Unhooks the form from what may still point to it: the menu, the screen's list and active form,
// the application and the backend. Screen and Application may be null here.
TCustomForm::~TCustomForm() {
    if (menu_) {
        menu_->Form = nullptr;
        menu_ = nullptr;
    }
    if (Screen) {
        auto &forms = Screen->forms_;
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
        if (Screen->activeForm_ == this)
            Screen->activeForm_ = nullptr;
    }
    if (Application) {
        Application->FormHidden(this);
        if (Application->MainForm() == this)
            Application->SetMainForm(nullptr);
    }
    if (platform::HasBackend())
        platform::CurrentBackend().ForgetForm(*this);
}

void TCustomForm::BeforeDestruction() {
    if (!destroyed_) {
        // Set before the handler runs, so OnDestroy runs once even if this method is called again.
        destroyed_ = true;
        if (OnDestroy)
            OnDestroy(this);
    }
}

void TCustomForm::DoCreate() {
    if (created_)
        return;
    // Set before OnCreate for the same reason as in BeforeDestruction: a nested or repeated call
    // does nothing.
    created_ = true;
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_)
        return;
    // Read under the old style, since frame and caption sizes depend on it. Without a menu, a
    // client area of 200 by 100 needs 208 by 127 outside with bsSizeable but 200 by 100 with
    // bsNone.
    int cw = ClientWidth(), ch = ClientHeight();
    borderStyle_ = style;
    SetClientSize(cw, ch);
    if (Visible() && platform::HasBackend())
        platform::CurrentBackend().FormGeometryChanged(*this);
}

int TCustomForm::FrameWidth() const {
    switch (borderStyle_) {
    case bsNone:
        return 0;
    case bsSizeable:
    case bsSizeToolWin:
        return 4;
    default:
        return 3;
    }
}

int TCustomForm::CaptionHeight() const {
    switch (borderStyle_) {
    case bsNone:
        return 0;
    case bsToolWindow:
    case bsSizeToolWin:
        return 16;
    default:
        return 19;
    }
}

// A bsDialog form shows no menu bar even when a menu is set. Surface size, client size, hit
// testing and painting all rely on this value, so they agree about it.
int TCustomForm::MenuHeight() const {
    return menu_ && borderStyle_ != bsDialog ? platform::kMenuBarHeight : 0;
}

int TCustomForm::ClientWidth() const { return std::max(0, Width() - 2 * FrameWidth()); }

int TCustomForm::ClientHeight() const {
    return std::max(0, Height() - 2 * FrameWidth() - CaptionHeight() - MenuHeight());
}

void TCustomForm::SetClientWidth(int v) { SetWidth(v + 2 * FrameWidth()); }

void TCustomForm::SetClientHeight(int v) {
    SetHeight(v + 2 * FrameWidth() + CaptionHeight() + MenuHeight());
}

void TCustomForm::SetMenu(TMainMenu *menu) {
    if (menu == menu_)
        return;
    // MenuHeight depends on menu_, so the client size has to be read before the menu changes. The
    // form then grows or shrinks by the bar and the client area keeps its size.
    int cw = ClientWidth(), ch = ClientHeight();
    if (menu_) {
        menu_->Form = nullptr;
        RemoveFreeNotification(menu_);
    }
    menu_ = menu;
    menuHot_ = nullptr;
    if (menu_) {
        menu_->Form = this;
        // Asks to be told when the menu is destroyed, so that Notification can clear the pointer.
        FreeNotification(menu_);
    }
    SetClientSize(cw, ch);
    MenuChanged();
}

void TCustomForm::Notification(TComponent *component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // The menu is going away before the form. As in SetMenu, the client size is read while menu_
    // is still set; a form that is itself being destroyed is not resized.
    if (operation == opRemove && component == menu_) {
        int cw = ClientWidth(), ch = ClientHeight();
        menu_ = nullptr;
        menuHot_ = nullptr;
        if (!Destroying())
            SetClientSize(cw, ch);
    }
}

void TCustomForm::MenuChanged() { InvalidateSurface(Bounds(0, 0, Width(), MenuHeight())); }

void TCustomForm::SetActiveControl(TWinControl *control) {
    if (control == activeControl_)
        return;
    TWinControl *old = activeControl_;
    // Changed before DoExit and DoEnter run, so their handlers already see the new active control.
    activeControl_ = control;
    // The old control may have been destroyed while it was still recorded here, so its address is
    // checked before the call.
    if (old && platform::IsAlive(old))
        old->DoExit();
    if (control)
        control->DoEnter();
}

void TCustomForm::SetVisible(bool visible) {
    // Showing a visible form just raises it; OnShow does not run again.
    if (visible && Visible()) {
        BringToFront();
        return;
    }
    TWinControl::SetVisible(visible);
}

void TCustomForm::Show() {
    SetVisible(true);
    // Makes a newly shown form the active one. If OnShow hid the form again, BringToFront does
    // nothing.
    BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

// Centres the form on another form or on the screen; other positions leave the bounds alone. For a
// form 200 wide over one at 100 that is 400 wide, the left edge is 100 + (400 - 200) / 2 = 200.
void TCustomForm::ApplyPosition() {
    TCustomForm *around = nullptr;
    if (Position == poMainFormCenter && Application && Application->MainForm() != this)
        around = Application->MainForm();
    if (Position == poOwnerFormCenter)
        around = dynamic_cast<TCustomForm *>(Owner());
    // A hidden form is no use as a reference, so the screen's centre is used instead, as when
    // there is no such form.
    if (around && !around->Visible())
        around = nullptr;
    if (around) {
        TControl::SetBounds(around->Left() + (around->Width() - Width()) / 2,
                            around->Top() + (around->Height() - Height()) / 2, Width(), Height());
        return;
    }
    if (Position == poScreenCenter || Position == poDesktopCenter ||
        Position == poMainFormCenter || Position == poOwnerFormCenter) {
        TControl::SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2,
                            Width(), Height());
    }
}

void TCustomForm::VisibleChanged() {
    if (Visible()) {
        shownOnce_ = true;
        showSerial_ = ++gShowSerial;
        if (OnShow)
            OnShow(this);
        // OnShow may have hidden the form. The nested call has then done the hiding, and going on
        // would show the form in the backend after all.
        if (!Visible())
            return;
        // Placed after OnShow, so a size set by that handler counts for the centring.
        ApplyPosition();
        AlignControls();
        surface_.SetSize(ClientWidth(), ClientHeight() + MenuHeight());
        dirty_ = Bounds(0, 0, surface_.Width(), surface_.Height());
        // An active control that can still take the focus keeps it. Otherwise the field is cleared
        // directly, without DoExit, and the first control in tab order is chosen; it stays null if
        // there is none.
        if (!activeControl_ || !activeControl_->CanFocus()) {
            activeControl_ = nullptr;
            SelectNext(nullptr, true);
        }
        Perform(WM_SHOWWINDOW, 1, 0);
        if (platform::HasBackend())
            platform::CurrentBackend().ShowForm(*this);
        if (Application)
            Application->FormShown(this);
        platform::NoteEvent("show " + Name);
    } else {
        if (OnHide)
            OnHide(this);
        Perform(WM_SHOWWINDOW, 0, 0);
        if (platform::HasBackend())
            platform::CurrentBackend().HideForm(*this);
        if (Application)
            Application->FormHidden(this);
    }
}

void TCustomForm::BoundsChanged() {
    int w = ClientWidth(), h = ClientHeight() + MenuHeight();
    // A plain move keeps the surface and its pixels. A new size calls for a full repaint.
    if (surface_.Width() != w || surface_.Height() != h) {
        surface_.SetSize(w, h);
        dirty_ = Bounds(0, 0, w, h);
    }
    TWinControl::BoundsChanged();
    if (Visible() && platform::HasBackend())
        platform::CurrentBackend().FormGeometryChanged(*this);
    if (OnResize)
        OnResize(this);
}

void TCustomForm::TextChanged() {
    platform::NoteEvent("caption " + Name + ": " + Caption());
    if (Visible() && platform::HasBackend())
        platform::CurrentBackend().FormTitleChanged(*this);
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction &action) {
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Close() {
    // A modal form is not closed here. The result is noticed by the loop in ShowModal, which calls
    // CloseModal, and that asks CloseQuery.
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    // Hiding is what happens unless OnClose chooses another action.
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form ends the application, whichever action was chosen, unless it was
    // caNone.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        WindowState = wsMinimized;
        break;
    default:
        // Posted instead of freed at once, because the form's own code is still running.
        Release();
        break;
    }
}

// Asks whether the modal form may close. A refusal, from CloseQuery or as caNone from OnClose,
// puts ModalResult back to mrNone, and the loop in ShowModal goes on. For caFree the release is
// only posted, so ShowModal can still finish its work on the form.
void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone)
        ModalResult = mrNone;
    else if (action == caFree)
        Release();
}

int TCustomForm::ShowModal() {
    // Also thrown for a disabled form and for one that is already in a modal loop.
    if (Visible() || !Enabled() || modal_)
        throw EInvalidOperation("Cannot make a visible window modal");
    Application->Initialize();
    Application->CancelHint();
    // Drops a mouse capture held by a control, which would otherwise keep drawing mouse input away
    // from the modal form.
    Application->SetCapture(nullptr);
    TCursor savedCursor = Screen->Cursor();
    Screen->SetCursor(crDefault);
    modal_ = true;
    Application->PushModal(this);
    ModalResult = mrNone;
    int result = mrCancel;
    try {
        Show();
        while (true) {
            Application->HandleMessage();
            // When the application is ending, the loop stops with mrCancel without asking
            // CloseQuery, so a form cannot hold up the exit.
            if (Application->Terminated())
                ModalResult = mrCancel;
            else if (ModalResult != mrNone)
                CloseModal();
            if (ModalResult != mrNone)
                break;
        }
        // Read before Hide, whose OnHide handler could change ModalResult.
        result = ModalResult;
    } catch (...) {
        // The same undoing as after a normal end. A step added to one of the two places belongs in
        // the other as well.
        modal_ = false;
        Application->PopModal();
        Hide();
        Screen->SetCursor(savedCursor);
        throw;
    }
    modal_ = false;
    Application->PopModal();
    Hide();
    Screen->SetCursor(savedCursor);
    platform::NoteModal(Name, result);
    return result;
}

// Destruction is put off: the message is posted to the form's handle, and DefaultHandler frees the
// form when it arrives. Without an Application nothing is posted.
void TCustomForm::Release() {
    if (Application)
        Application->Post(Handle(), TMessage{CM_RELEASE, 0, 0, 0});
}

bool TCustomForm::Active() const { return Screen && Screen->ActiveForm() == this; }

void TCustomForm::BringToFront() {
    if (Screen && Visible()) {
        auto &forms = Screen->forms_;
        // Moving the form to the end of the list makes it the front one. A hidden form keeps its
        // place.
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
        forms.push_back(this);
        // A popup is raised without becoming active, so the form that opened it stays the active
        // one.
        if (!popup_)
            Screen->activeForm_ = this;
        if (platform::HasBackend())
            platform::CurrentBackend().RaiseForm(*this);
    }
}

// Takes surface coordinates, in which the menu bar starts at 0 and the client area at MenuHeight.
// dirty_ is a single rectangle, so two areas far apart merge into one that covers both.
void TCustomForm::InvalidateSurface(const TRect &area) {
    TRect r = area.Intersect(Bounds(0, 0, ClientWidth(), ClientHeight() + MenuHeight()));
    dirty_ = dirty_.Union(r);
}

// Draws what has been invalidated since the last call and returns the area drawn, which is empty
// when there was nothing to do.
TRect TCustomForm::PaintPending() {
    int w = ClientWidth(), h = ClientHeight() + MenuHeight();
    if (surface_.Width() != w || surface_.Height() != h) {
        surface_.SetSize(w, h);
        dirty_ = Bounds(0, 0, w, h);
    }
    TRect area = dirty_.Intersect(Bounds(0, 0, w, h));
    // Cleared before painting, so that an area invalidated by a paint handler is kept for the next
    // round.
    dirty_ = {};
    if (area.IsEmpty())
        return {};
    TCanvas canvas(&surface_);
    if (MenuHeight() > 0 && area.Top < MenuHeight()) {
        canvas.SetClip(area.Intersect(Bounds(0, 0, w, MenuHeight())));
        canvas.Font.Assign(*Font());
        PaintMenuBar(canvas);
    }
    // The client area's (0, 0) lies below the menu bar, and the clip keeps controls from painting
    // over the bar.
    PaintTree(this, canvas, {0, MenuHeight()}, area.Intersect(Bounds(0, MenuHeight(), w, h - MenuHeight())));
    return area;
}

TBitmap &TCustomForm::PaintAll() {
    InvalidateSurface(Bounds(0, 0, ClientWidth(), ClientHeight() + MenuHeight()));
    PaintPending();
    return surface_;
}

TCanvas *TCustomForm::Canvas() {
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(&surface_);
    // Set at each call, since the menu may have come or gone since the canvas was made.
    canvas_->SetOrigin(0, MenuHeight());
    return canvas_.get();
}

void TCustomForm::Paint(TCanvas &canvas) {
    if (OnPaint) {
        // OnPaint handlers draw through Canvas, not through the canvas passed in, so origin, clip,
        // font and brush are carried over. Without the clip a handler could draw over children
        // outside the area being painted, which are not drawn again in this round.
        TCanvas *c = Canvas();
        c->SetOrigin(canvas.Origin().X, canvas.Origin().Y);
        c->SetClip(canvas.TargetClip());
        c->Font.Assign(*Font());
        c->Brush = TBrush{Color(), bsSolid};
        OnPaint(this);
        // Outside of painting the canvas covers the whole client area again.
        c->ResetClip();
        c->SetOrigin(0, MenuHeight());
    }
}

void TCustomForm::DefaultHandler(TMessage &message) {
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case WM_PAINT:
        InvalidateSurface(Bounds(0, 0, ClientWidth(), ClientHeight() + MenuHeight()));
        Update();
        return;
    case CM_RELEASE: // release
        // The form no longer exists after this, so nothing may touch it before the return.
        Free();
        return;
    default:
        TWinControl::DefaultHandler(message);
    }
}

// Menu bar ---------------------------------------------------------------------------------

namespace {

// Used for both painting and hit testing, so the two agree on where an item lies. A caption 30
// pixels wide gives 44, which leaves 7 on each side when centred.
int MenuBarItemWidth(TCanvas &canvas, const TMenuItem *item) {
    return canvas.TextWidth(platform::StripAccelerator(item->Caption())) + 14;
}

} // namespace

TRect TCustomForm::MenuBarItemRect(const TMenuItem *target) const {
    if (!menu_ || MenuHeight() == 0)
        return {};
    // Text can only be measured on a canvas, and none is at hand outside of painting. The font
    // must be the one PaintPending sets for the bar.
    TBitmap scratch(1, 1);
    TCanvas canvas(&scratch);
    canvas.Font.Assign(*Font());
    int x = 0;
    TMenuItem *items = menu_->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem *item = items->Items(i);
        if (!item->Visible())
            continue;
        int w = MenuBarItemWidth(canvas, item);
        if (item == target)
            return Bounds(x, 0, w, MenuHeight());
        // Only visible items take up room: after an item 44 wide, the next one starts at 44. A
        // null, hidden or unknown target ends in an empty rectangle.
        x += w;
    }
    return {};
}

TMenuItem *TCustomForm::MenuBarItemAt(TPoint p) const {
    if (!menu_ || p.Y < 0 || p.Y >= MenuHeight())
        return nullptr;
    TMenuItem *items = menu_->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem *item = items->Items(i);
        if (item->Visible() && MenuBarItemRect(item).Contains(p))
            return item;
    }
    return nullptr;
}

void TCustomForm::SetMenuBarHot(TMenuItem *item) {
    // Saves a repaint of the bar when the same item is set again.
    if (item == menuHot_)
        return;
    menuHot_ = item;
    MenuChanged();
}

void TCustomForm::PaintMenuBar(TCanvas &canvas) {
    int h = MenuHeight();
    canvas.Brush = TBrush{clMenu, bsSolid};
    canvas.FillRect(Bounds(0, 0, ClientWidth(), h));
    if (!menu_)
        return;
    TMenuItem *items = menu_->Items();
    int x = 0;
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem *item = items->Items(i);
        if (!item->Visible())
            continue;
        int w = MenuBarItemWidth(canvas, item);
        TRect r = Bounds(x, 0, w, h);
        bool hot = item == menuHot_;
        if (hot) {
            canvas.Brush = TBrush{clHighlight, bsSolid};
            canvas.FillRect(r);
        }
        canvas.Brush.Style = bsClear;
        if (!item->Enabled()) {
            platform::theme::DisabledText(canvas, item->Caption(), r,
                                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            // Set for each enabled item, since the colour used for an earlier one is still on the
            // canvas.
            canvas.Font.SetColor(hot ? clHighlightText : clMenuText);
            canvas.DrawText(item->Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        x += w;
    }
}

// Keys ---------------------------------------------------------------------------------------

namespace {

// Lists a control before the controls it holds, and these before its next sibling: a panel with
// tab order 0 holding an edit, next to a button with order 1, gives panel, edit, button. The
// stable sort keeps controls with equal tab order in the order of Controls.
void CollectTabOrder(TWinControl *parent, std::vector<TWinControl *> &out) {
    std::vector<std::pair<int, TWinControl *>> list;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto w = dynamic_cast<TWinControl *>(parent->Controls(i)))
            list.emplace_back(w->TabOrder(), w);
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[order, w] : list) {
        out.push_back(w);
        CollectTabOrder(w, out);
    }
}

} // namespace

void TCustomForm::SelectNext(TWinControl *from, bool forward) {
    std::vector<TWinControl *> order;
    CollectTabOrder(this, order);
    std::vector<TWinControl *> candidates;
    // Filtered after collecting, so a panel that is no tab stop still contributes the controls
    // inside it.
    for (TWinControl *w : order)
        if (w->TabStop && w->CanFocus())
            candidates.push_back(w);
    if (candidates.empty())
        return;
    // Wraps around at both ends: among a, b and c, forward from c gives a and backward from a
    // gives c. If from is null or cannot take the focus, the search starts at the first or the
    // last candidate.
    auto it = std::find(candidates.begin(), candidates.end(), from);
    TWinControl *next;
    if (it == candidates.end()) {
        next = forward ? candidates.front() : candidates.back();
    } else if (forward) {
        ++it;
        next = it == candidates.end() ? candidates.front() : *it;
    } else {
        next = it == candidates.begin() ? candidates.back() : *(it - 1);
    }
    SetActiveControl(next);
}

bool TCustomForm::DialogKey(uint16_t key, TShiftState shift) {
    if (!(shift & ssAlt)) {
        if (key == VK_TAB && !(shift & ssCtrl)) {
            SelectNext(activeControl_, !(shift & ssShift));
            return true;
        }
        // Reached only with an active control to move from, whereas Tab also works without one.
        // Right and Down go forward, Left and Up backward.
        if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) && activeControl_) {
            SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN);
            return true;
        }
    }
    return TWinControl::DialogKey(key, shift);
}

namespace {

// Writes one line for each item, followed by the items below it, with the path of names in front:
// Open inside File gives menu File/Open "Open". Items without a name use their caption, and hidden
// ones are listed too.
void DescribeMenu(const TMenuItem *item, const std::string &prefix, std::vector<std::string> &out) {
    for (int i = 0; i < item->Count(); ++i) {
        const TMenuItem *child = item->Items(i);
        std::string name = prefix + (child->Name.empty() ? child->Caption() : child->Name);
        std::string line = "menu " + name + " \"" + child->Caption() + "\"";
        if (!child->Visible())
            line += " hidden";
        if (!child->Enabled())
            line += " disabled";
        if (child->Checked())
            line += " checked";
        out.push_back(line);
        DescribeMenu(child, name + "/", out);
    }
}

} // namespace

void TCustomForm::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    out.Add("client", std::to_string(ClientWidth()) + "x" + std::to_string(ClientHeight()));
    if (modal_)
        out.Add("modal", "1");
    if (menu_)
        DescribeMenu(menu_->Items(), "", out.items);
}

// ---------------------------------------------------------------------------------------------
// TScreen

int TScreen::Width() const { return platform::CurrentBackend().Screen().width; }
int TScreen::Height() const { return platform::CurrentBackend().Screen().height; }
int TScreen::BitsPerPixel() const { return platform::CurrentBackend().Screen().bitsPerPixel; }

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    if (Application)
        Application->UpdateCursor();
}

const CursorImage *TScreen::Cursors(int index) const {
    // Uses find, so asking for an unknown index adds no entry to the map.
    auto it = cursors_.find(index);
    return it == cursors_.end() ? nullptr : it->second;
}

// Keeps just the pointer, so the image has to live as long as its entry. Storing null makes
// Cursors answer as for an unknown index.
void TScreen::SetCursors(int index, const CursorImage *image) { cursors_[index] = image; }

// Searches from the back form to the front one. If two forms share a name, the one further back is
// found, and BringToFront can change which that is.
TCustomForm *TScreen::FindForm(std::string_view name) const {
    for (TCustomForm *f : forms_)
        if (SameName(f->Name, name))
            return f;
    return nullptr;
}
