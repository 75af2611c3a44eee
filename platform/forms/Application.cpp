/*
 * Runs the program's event loop and routes messages, mouse, keys, timers and hints to forms and
 * controls. HandleOne takes one step: a posted quit, else one posted message, else one window
 * event, else the due timers, else a wait. DeliverEvent sorts window events and passes input on to
 * DeliverMouse and DeliverKey. The hover, capture, last-click and hint pointers refer to controls
 * owned elsewhere, so ControlGone must hear of a control that goes away, and handlers are followed
 * by IsAlive tests where the control is used again.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Observer.h"
#include "platform/files/Clock.h"
#include "platform/files/SystemBox.h"
#include "platform/forms/Backend.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/graphics/Icon.h"

TApplication *Application = new TApplication();
TScreen *Screen = new TScreen();

namespace platform {

namespace {
std::unique_ptr<Backend> gBackend;
}

// Makes the backend on first use. Application must not be null at that point, since it does the
// choosing.
Backend &CurrentBackend() {
    if (!gBackend)
        Application->Initialize();
    return *gBackend;
}

bool HasBackend() { return gBackend != nullptr; }

void SetBackend(std::unique_ptr<Backend> backend) { gBackend = std::move(backend); }

void ShutdownApplication() {
    TApplication *old = Application;
    // Cleared first, so code that runs during the teardown finds null. The backend and Screen stay
    // until the components are gone, because hiding and destroying forms still uses them.
    Application = nullptr;
    DestroyComponent(old);
    SetBackend(nullptr);
    delete Screen;
    Screen = nullptr;
}

// Starts over with a fresh Screen and Application but keeps the backend, so the next Initialize
// returns at once.
void ResetApplication() {
    TApplication *old = Application;
    Application = nullptr;
    DestroyComponent(old);
    delete Screen;
    Screen = new TScreen();
    Application = new TApplication();
}

namespace {

// Gives the name a message is noted under: "Main.Edit1" for a control, "Main" for the form itself,
// "?" when there is no window.
std::string TargetName(TWinControl *w) {
    if (!w)
        return "?";
    TCustomForm *form = w->ParentForm();
    if (form && form != w)
        return form->Name + "." + w->Name;
    return w->Name;
}

} // namespace

} // namespace platform

// ---------------------------------------------------------------------------------------------
// Messages

intptr_t SendMessage(HWND window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (window == HWND_BROADCAST) {
        platform::NoteMessage({"*", msg, wParam, lParam, false});
        // The list is copied first because a handler may open or destroy forms, which would shift
        // the indexes; a form destroyed on the way is skipped.
        std::vector<TCustomForm *> forms;
        for (int i = 0; i < Screen->FormCount(); ++i)
            forms.push_back(Screen->Forms(i));
        for (TCustomForm *f : forms)
            if (platform::IsAlive(f))
                f->Perform(msg, wParam, lParam);
        return 0;
    }
    TWinControl *w = platform::WindowFromHandle(window);
    if (!w)
        return 0;
    platform::NoteMessage({platform::TargetName(w), msg, wParam, lParam, false});
    return w->Perform(msg, wParam, lParam);
}

// The message is delivered before this returns. The handler's result is dropped, and false means
// that the handle names no window.
bool SendNotifyMessage(HWND window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (window != HWND_BROADCAST && !platform::WindowFromHandle(window))
        return false;
    SendMessage(window, msg, wParam, lParam);
    return true;
}

bool PostMessage(HWND window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    TWinControl *w = platform::WindowFromHandle(window);
    if (!w && window != HWND_BROADCAST)
        return false;
    platform::NoteMessage({platform::TargetName(w), msg, wParam, lParam, true});
    // The handle is queued, not the control, so the window is looked up again at delivery and may
    // be gone by then.
    Application->Post(window, TMessage{msg, wParam, lParam, 0});
    return true;
}

// ---------------------------------------------------------------------------------------------
// The hint window

namespace {

// The small window that shows a hint. UpdateHint creates it once, then it is hidden and shown
// again with new text.
class THintWindow : public TCustomForm {
public:
    explicit THintWindow(TComponent *owner) : TCustomForm(owner) {
        Name = "HintWindow";
        // As a popup it is passed over when the active form is chosen, so a hint does not take the
        // activation from the form being used.
        SetPopup(true);
        SetBorderStyle(bsNone);
        SetColor(Application ? Application->HintColor : clInfoBk);
    }
    const char *ClassName() const override { return "THintWindow"; }
    void Paint(TCanvas &canvas) override {
        TRect r = ClientRect();
        canvas.Brush = TBrush{clBlack, bsSolid};
        canvas.FrameRect(r);
        canvas.Brush.Style = bsClear;
        canvas.Font.SetColor(clInfoText);
        TRect t{r.Left + 3, r.Top + 2, r.Right - 3, r.Bottom - 2};
        canvas.DrawText(Caption(), t, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
    }
    void ShowAt(const std::string &text, TPoint screen) {
        SetCaption(text);
        // The text is measured on a throwaway bitmap with the window's font, so the size is known
        // before the window is shown. Lines wrap at 300 pixels.
        TBitmap scratch(1, 1);
        TCanvas c(&scratch);
        c.Font.Assign(*Font());
        TRect calc{0, 0, 300, 0};
        c.DrawText(text, calc, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT);
        // Paint insets the text by 3 pixels at the sides and 2 above and below; the width has 2
        // more to spare.
        int w = calc.Width() + 8, h = calc.Height() + 4;
        int x = std::min(screen.X, Screen->Width() - w);
        int y = screen.Y + 20;
        // Too low on the screen, the hint flips above the mouse. With a height of 768, the mouse
        // at 750 and h 20, the top would be 770, so it becomes 726.
        if (y + h > Screen->Height())
            y = screen.Y - h - 4;
        SetBounds(std::max(0, x), std::max(0, y), w, h);
        Invalidate();
        if (!Visible())
            Show();
    }
};

// A hint has a short and a long part: "Save|Writes the file" gives "Save". Without a bar the whole
// text is used.
std::string ShortHint(const std::string &hint) {
    size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

TCustomForm *FormOfEvent(const platform::WindowEvent &event) {
    if (!event.form)
        return nullptr;
    // The pointer is compared with the open forms before anything is read through it, so an event
    // for a form that has since gone is dropped.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i) == event.form)
            return event.form;
    return nullptr;
}

// The deepest control at a point of a windowed control's client area.
TControl *HitTest(TWinControl *w, TPoint p) {
    std::vector<TControl *> order = w->PaintOrder();
    // Runs against the paint order, so the control painted last, which lies on top, is tried
    // first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TControl *c = *it;
        if (!c->Visible() || !c->BoundsRect().Contains(p))
            continue;
        if (c->IsTransparentForMouse())
            continue;
        // A disabled windowed control still stops the mouse, and DeliverMouse beeps for it. A
        // disabled control without a window lets the point through to what lies beneath.
        if (!c->Enabled()) {
            if (c->IsWindowed())
                return c;
            continue;
        }
        if (auto child = dynamic_cast<TWinControl *>(c))
            return HitTest(child, {p.X - c->Left(), p.Y - c->Top()});
        return c;
    }
    return w;
}

// Turns a point of the form's client area into the control's own coordinates. They may be negative
// or past its size while the mouse is captured.
TPoint ToControl(TControl *c, TCustomForm *form, TPoint client) {
    TPoint at = c->ClientToForm({0, 0});
    (void)form;
    return {client.X - at.X, client.Y - at.Y};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) { Name = "Application"; }

TApplication::~TApplication() {
    hintWindow_ = nullptr;
    timers_.clear();
}

void TApplication::Initialize() {
    if (platform::HasBackend())
        return;
    const char *choice = std::getenv("SORBANE_BACKEND");
    // Only the exact word selects the backend without a display. That path leaves the box
    // presenter alone, so by default boxes are recorded and nothing waits for an answer.
    if (choice && std::strcmp(choice, "headless") == 0) {
        platform::SetBackend(platform::MakeHeadlessBackend());
    } else {
        platform::SetBackend(platform::MakeSdlBackend());
        // On the display the system's box is a real modal box.
        platform::SetSystemBoxPresenter(&platform::PresentSystemBox);
    }
}

HWND TApplication::Handle() const { return mainForm_ ? mainForm_->Handle() : nullptr; }

// Tells whether the loop should go on. A quit posted before the start keeps the main form from
// being shown.
bool TApplication::Start() {
    Initialize();
    if (terminated_ || quitPosted_)
        return false;
    if (mainForm_ && ShowMainForm)
        mainForm_->Show();
    return !terminated_ && !quitPosted_;
}

void TApplication::Run() {
    // The result can be ignored: a quit already posted is turned into terminated_ by the first
    // HandleMessage.
    Start();
    while (!terminated_)
        HandleMessage();
}

bool TApplication::SetIconFile(std::string_view path) {
    platform::IconImage icon;
    std::string error;
    if (!platform::LoadIconFile(path, icon, error))
        return false;
    platform::CurrentBackend().SetIcon(icon.width, icon.height, icon.pixels.data());
    platform::NoteEvent("icon " + std::string(path));
    return true;
}

void TApplication::SetTitle(const std::string &title) {
    Title = title;
    platform::NoteEvent("title " + title);
}

// Just leaves a note for the loop. The running handler finishes, and the next step sets
// terminated_ ahead of messages still in the queue.
void TApplication::Terminate() { quitPosted_ = true; }

void TApplication::ProcessMessages() {
    // Goes on until a step finds nothing to do, without waiting. A handler that keeps posting
    // messages keeps this loop running.
    while (HandleOne(false)) {
    }
}

void TApplication::HandleMessage() { HandleOne(true); }

void TApplication::Post(HWND window, const TMessage &message) { posted_.emplace_back(window, message); }

void TApplication::RunPosted() {
    auto [window, message] = posted_.front();
    // Taken off the queue before it is delivered, so a handler that pumps messages itself does not
    // run the same one again.
    posted_.pop_front();
    if (window == HWND_BROADCAST) {
        SendMessage(window, message.Msg, message.WParam, message.LParam);
        return;
    }
    // A message whose window has gone since it was posted is dropped here.
    if (TWinControl *w = platform::WindowFromHandle(window)) {
        TMessage m = message;
        w->WndProc(m);
    }
}

// Does one step and returns whether there was work. With wait set it may block until an event or
// the next deadline.
bool TApplication::HandleOne(bool wait) {
    Initialize();
    platform::Backend &backend = platform::CurrentBackend();
    bool did = false;
    ++inLoop_;
    try {
        if (quitPosted_) {
            quitPosted_ = false;
            terminated_ = true;
            did = true;
        } else if (!posted_.empty()) {
            RunPosted();
            did = true;
        } else {
            platform::WindowEvent event;
            // A timeout of 0 polls. Timers get their turn when no window event is ready, so input
            // goes ahead of them.
            if (backend.WaitEvent(event, 0)) {
                DeliverEvent(event);
                did = true;
            } else if (RunDueTimers() > 0) {
                did = true;
            } else if (wait) {
                // Painting comes before the wait, so the screen is up to date while the program
                // sleeps.
                PaintForms();
                // A virtual clock does not advance by sleeping, so waiting for a timer could last
                // forever. OnStall decides instead whether there is more to do.
                if (platform::CurrentClock().IsVirtual()) {
                    did = OnStall && OnStall();
                } else {
                    int timeout = NextTimerIn();
                    uint64_t now = platform::MonotonicMs();
                    // Lowers the timeout to a deadline, 0 if that has passed; a negative timeout
                    // means none was set yet. With a timer in 700 ms and a hint due in 300, the
                    // wait is 300.
                    auto until = [&](uint64_t at) {
                        int t = at > now ? static_cast<int>(std::min<uint64_t>(at - now, 1000)) : 0;
                        timeout = timeout < 0 ? t : std::min(timeout, t);
                    };
                    if (hintPending_)
                        until(hintShowAt_);
                    if (hintWindow_ && hintWindow_->Visible())
                        until(hintHideAt_);
                    // The wait is capped at a second, also when nothing is scheduled.
                    if (timeout < 0 || timeout > 1000)
                        timeout = 1000;
                    if (backend.WaitEvent(event, timeout))
                        DeliverEvent(event);
                    did = true;
                }
            }
        }
        UpdateHint();
    } catch (const std::exception &e) {
        // An exception from a handler ends this step, not the loop: it is reported and counted as
        // work.
        ShowException(e);
        did = true;
    }
    if (backend.PaintsEagerly())
        PaintForms();
    --inLoop_;
    return did;
}

void TApplication::PaintForms() {
    if (!platform::HasBackend())
        return;
    platform::Backend &backend = platform::CurrentBackend();
    if (!backend.PaintsEagerly())
        return;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm *form = Screen->Forms(i);
        if (!form->Visible())
            continue;
        // PaintPending returns the area it painted, and an empty one means there is nothing new to
        // present.
        TRect r = form->PaintPending();
        if (!r.IsEmpty())
            backend.Present(*form, r);
    }
}

// Timers --------------------------------------------------------------------------------------

void TApplication::TimerChanged(TTimer *timer) {
    // Removing the old entry first keeps one entry per timer. A change thus restarts the full
    // interval, and an interval of 0 or a disabled timer leaves it out.
    TimerGone(timer);
    if (timer->Enabled() && timer->Interval() > 0)
        timers_.push_back({timer, platform::MonotonicMs() + timer->Interval(), ++timerOrder_});
}

void TApplication::TimerGone(TTimer *timer) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [timer](const TimerEntry &e) { return e.timer == timer; }),
                  timers_.end());
}

int TApplication::RunDueTimers() {
    uint64_t now = platform::MonotonicMs();
    // The due timers are copied because a handler may start, stop or destroy timers and so change
    // timers_ during the loop.
    std::vector<TimerEntry> due;
    for (const TimerEntry &e : timers_)
        if (e.due <= now)
            due.push_back(e);
    // Earliest first; timers due at the same moment fire in the order they were started.
    std::sort(due.begin(), due.end(), [](const TimerEntry &a, const TimerEntry &b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    int fired = 0;
    for (const TimerEntry &d : due) {
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const TimerEntry &e) { return e.timer == d.timer; });
        // Looked up again before firing. The entry is skipped if its timer was stopped, was
        // restarted and so has a new order number, or already fired in a nested loop and is due
        // later.
        if (it == timers_.end() || it->due > now || it->order != d.order)
            continue;
        // Set before the handler runs, since that may invalidate the iterator. Counting from now
        // folds missed periods into one: with interval 100, due 1000 and now 1350, it fires once
        // and is next due at 1450.
        it->due = now + it->timer->Interval();
        ++fired;
        d.timer->Timer();
    }
    return fired;
}

// Milliseconds until the next timer: -1 without timers, 0 when one is overdue.
int TApplication::NextTimerIn() const {
    if (timers_.empty())
        return -1;
    uint64_t now = platform::MonotonicMs();
    uint64_t next = UINT64_MAX;
    for (const TimerEntry &e : timers_)
        next = std::min(next, e.due);
    return next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, INT32_MAX));
}

// Forms and controls --------------------------------------------------------------------------

void TApplication::ControlGone(TControl *control) {
    if (hover_ == control)
        hover_ = nullptr;
    if (capture_ == control)
        capture_ = nullptr;
    if (lastClickControl_ == control)
        lastClickControl_ = nullptr;
    if (hintControl_ == control) {
        hintControl_ = nullptr;
        CancelHint();
    }
    // A hint window that is merely hidden is kept for the next hint.
    if (control == hintWindow_ && control->Destroying())
        hintWindow_ = nullptr;
    // A control inside something that went away.
    for (TControl *c = hover_; c; c = c->Parent())
        if (c == control) {
            hover_ = nullptr;
            break;
        }
    for (TControl *c = capture_; c; c = c->Parent())
        if (c == control) {
            capture_ = nullptr;
            break;
        }
}

// A popup leaves the active form as it was.
void TApplication::FormShown(TCustomForm *form) {
    if (!form->IsPopup())
        Screen->activeForm_ = form;
}

void TApplication::FormHidden(TCustomForm *form) {
    if (Screen && Screen->activeForm_ == form) {
        Screen->activeForm_ = nullptr;
        // Searches from the end of Screen's list for a visible form that is no popup. If there is
        // none, no form is active.
        for (int i = Screen->FormCount() - 1; i >= 0; --i) {
            TCustomForm *f = Screen->Forms(i);
            if (f != form && f->Visible() && !f->IsPopup()) {
                // The form that is active now comes to the front with the keyboard.
                Screen->activeForm_ = f;
                if (platform::HasBackend() && !form->Destroying())
                    platform::CurrentBackend().RaiseForm(*f);
                break;
            }
        }
    }
    ControlGone(form);
    // A hidden modal form stays on the stack here; a destroyed one must leave it, or TopModal
    // could return a dead form.
    if (form->Destroying())
        modalStack_.erase(std::remove(modalStack_.begin(), modalStack_.end(), form), modalStack_.end());
}

// Hints ---------------------------------------------------------------------------------------

void TApplication::CancelHint() {
    hintPending_ = false;
    hintText_.clear();
    if (hintWindow_ && platform::IsAlive(hintWindow_) && hintWindow_->Visible())
        hintWindow_->Hide();
}

void TApplication::SetHover(TControl *control, TPoint screen) {
    mouseScreen_ = screen;
    if (control == hover_) {
        UpdateCursor();
        return;
    }
    TControl *old = hover_;
    // Changed before the two handlers run, so code they call already sees the new control.
    hover_ = control;
    if (old && platform::IsAlive(old))
        old->MouseLeave();
    if (control)
        control->MouseEnter();
    // Noted before CancelHint hides the window: moving on from a control whose hint is showing
    // uses the short pause for the next one.
    bool hintShowing = hintWindow_ && hintWindow_->Visible();
    // The hint text: the control's own, else the first one up its parents.
    std::string text;
    for (TControl *c = control; c; c = c->Parent())
        if (!c->Hint.empty()) {
            // A hint such as "|Writes the file" ends the search with an empty short text, so no
            // window appears.
            text = ShortHint(c->Hint);
            break;
        }
    TControl *hinted = control && ShowHint && control->ShowHint() && !text.empty() ? control : nullptr;
    // Compares controls, not texts: two buttons that take the same hint from their panel still
    // start a new wait each.
    if (hinted != hintControl_) {
        CancelHint();
        hintControl_ = hinted;
        if (hinted) {
            hintPending_ = true;
            pendingHint_ = text;
            hintShowAt_ = platform::MonotonicMs() +
                          static_cast<uint64_t>(std::max(0, hintShowing ? HintShortPause : HintPause));
        }
    }
    UpdateCursor();
}

// Called after each completed step of the loop. It opens a hint whose pause is over, or else hides
// one that has been up long enough.
void TApplication::UpdateHint() {
    uint64_t now = platform::MonotonicMs();
    if (hintPending_ && hintControl_ && now >= hintShowAt_) {
        hintPending_ = false;
        if (!hintWindow_ || !platform::IsAlive(hintWindow_))
            hintWindow_ = new THintWindow(this);
        hintText_ = pendingHint_;
        static_cast<THintWindow *>(hintWindow_)->ShowAt(hintText_, mouseScreen_);
        hintHideAt_ = now + static_cast<uint64_t>(std::max(0, HintHidePause));
    } else if (hintWindow_ && platform::IsAlive(hintWindow_) && hintWindow_->Visible() &&
               now >= hintHideAt_) {
        hintWindow_->Hide();
        hintText_.clear();
    }
}

void TApplication::UpdateCursor() {
    TCursor cursor = Screen->Cursor();
    // A cursor set on Screen overrides the controls. Otherwise the nearest control up from the
    // mouse with its own cursor decides.
    if (cursor == crDefault)
        for (TControl *c = hover_; c; c = c->Parent())
            if (c->Cursor != crDefault) {
                cursor = c->Cursor;
                break;
            }
    shownCursor_ = cursor;
    // The backend hears of changes only. Without one displayedCursor_ stays as it was, so the
    // cursor is sent once a backend exists.
    if (cursor != displayedCursor_ && platform::HasBackend()) {
        displayedCursor_ = cursor;
        platform::CurrentBackend().SetCursor(cursor, Screen->Cursors(cursor));
    }
}

// Input ---------------------------------------------------------------------------------------

void TApplication::DeliverEvent(const platform::WindowEvent &event) {
    using platform::WindowEvent;
    if (event.kind == WindowEvent::Quit) {
        // Quitting closes the main form like a user would, so its close handling runs; without a
        // main form the loop is ended directly.
        if (mainForm_)
            mainForm_->Close();
        else
            Terminate();
        return;
    }
    TCustomForm *form = FormOfEvent(event);
    if (!form)
        return;
    // An active tracker sees the event first and can use it up.
    if (tracker_ && tracker_->HandleEvent(event))
        return;
    bool input = event.kind == WindowEvent::MouseDown || event.kind == WindowEvent::MouseUp ||
                 event.kind == WindowEvent::KeyDown || event.kind == WindowEvent::KeyUp ||
                 event.kind == WindowEvent::Char || event.kind == WindowEvent::CloseRequest ||
                 event.kind == WindowEvent::MouseWheel;
    TCustomForm *modal = TopModal();
    // A modal form blocks the forms shown before it, not those opened later from it. With a modal
    // serial of 5, a form with 3 is blocked and one with 7 still works.
    bool blocked = modal && form != modal && form->ShowSerial() < modal->ShowSerial();
    switch (event.kind) {
    case WindowEvent::Expose:
        form->InvalidateSurface(Bounds(0, 0, form->Surface().Width(), form->Surface().Height()));
        return;
    case WindowEvent::Resized:
        // The event gives the whole surface, menu bar included: 400 high with a 20 pixel menu
        // leaves 380 for the client area.
        form->SetClientSize(event.width, event.height - form->MenuHeight());
        return;
    case WindowEvent::Moved:
        // The window has already moved, so TControl's version is named to record the place without
        // running an override. The event gives the surface's corner: with frame 4 and caption 20,
        // (104, 124) becomes (100, 100).
        form->TControl::SetBounds(event.x - form->FrameWidth(),
                                  event.y - form->FrameWidth() - form->CaptionHeight(), form->Width(),
                                  form->Height());
        return;
    case WindowEvent::FocusIn:
        if (!form->IsPopup())
            Screen->activeForm_ = form;
        return;
    case WindowEvent::FocusOut:
        CancelHint();
        return;
    case WindowEvent::MouseLeave:
        SetHover(nullptr, mouseScreen_);
        return;
    default:
        break;
    }
    if (blocked) {
        // Releases are left out so that one click on a blocked form beeps once; mouse moves are
        // ignored in silence.
        if (input && event.kind != WindowEvent::MouseUp && event.kind != WindowEvent::KeyUp) {
            platform::CurrentBackend().Beep();
            if (modal)
                modal->BringToFront();
        }
        return;
    }
    if (event.kind == WindowEvent::CloseRequest) {
        form->Close();
        return;
    }
    if (event.kind == WindowEvent::KeyDown || event.kind == WindowEvent::KeyUp ||
        event.kind == WindowEvent::Char) {
        DeliverKey(event);
        return;
    }
    DeliverMouse(event);
}

void TApplication::DeliverMouse(const platform::WindowEvent &event) {
    using platform::WindowEvent;
    if (event.kind == WindowEvent::MouseWheel) {
        // The control under the mouse turns, or the nearest of its parents that scrolls.
        CancelHint();
        // Starts at the control under the mouse and climbs until one uses the wheel, staying
        // within the form that got the event.
        for (TControl *c = hover_; c && platform::IsAlive(c) && c->ParentForm() == event.form; c = c->Parent())
            if (c->EffectivelyEnabled() && c->MouseWheel(event.wheel, event.shift))
                break;
        return;
    }
    TCustomForm *form = event.form;
    TPoint screen{form->SurfaceOrigin().X + event.x, form->SurfaceOrigin().Y + event.y};
    mouseScreen_ = screen;
    int menuH = form->MenuHeight();
    // Client coordinates start below the menu bar: with a 20 pixel menu, y 15 becomes -5, which
    // hits no control.
    TPoint client{event.x, event.y - menuH};
    TShiftState shift = event.shift;

    if (event.kind == WindowEvent::MouseDown && event.y < menuH && event.y >= 0) {
        CancelHint();
        if (TMenuItem *item = form->MenuBarItemAt({event.x, event.y})) {
            if (!item->Enabled())
                return;
            // An item without a submenu acts at once. Otherwise TrackMenu runs the menu under the
            // item, and the choice is clicked after it has closed.
            if (item->Count() == 0) {
                item->Click();
                return;
            }
            TRect r = form->MenuBarItemRect(item);
            TMenuItem *chosen = platform::TrackMenu(item, {screen.X - event.x + r.Left, form->SurfaceOrigin().Y + r.Bottom},
                                                    form, item);
            if (chosen)
                chosen->Click();
        }
        return;
    }

    // While a button is held the control that took the press gets the mouse, even outside its
    // bounds, and the hover does not change.
    TControl *target = capture_;
    if (!target || !platform::IsAlive(target)) {
        target = client.Y >= 0 ? HitTest(form, client) : nullptr;
        if (event.kind == WindowEvent::MouseMove && !capture_)
            SetHover(target, screen);
    } else if (event.kind == WindowEvent::MouseMove) {
        mouseScreen_ = screen;
    }
    if (!target)
        return;
    TPoint local = ToControl(target, form, client);

    switch (event.kind) {
    case WindowEvent::MouseMove:
        if (target->EffectivelyEnabled())
            target->MouseMove(shift, local.X, local.Y);
        return;
    case WindowEvent::MouseDown: {
        CancelHint();
        if (!target->EffectivelyEnabled()) {
            platform::CurrentBackend().Beep();
            return;
        }
        Screen->activeForm_ = form->IsPopup() ? Screen->activeForm_ : form;
        // Set before the handlers run; the matching release clears it.
        capture_ = target;
        // The focus moves before the control sees the press, so its handlers find it already
        // active.
        if (auto w = dynamic_cast<TWinControl *>(target))
            if (w != form && w->TabStop && w->CanFocus())
                form->SetActiveControl(w);
        uint64_t now = platform::MonotonicMs();
        // A double click is a second left press on the same control within 500 ms and 4 pixels
        // each way.
        bool dbl = event.button == mbLeft && lastClickControl_ == target && now - lastClickTime_ <= 500 &&
                   std::abs(lastClickPos_.X - screen.X) <= 4 && std::abs(lastClickPos_.Y - screen.Y) <= 4;
        if (event.button == mbLeft) {
            // The zero keeps a third press from counting as another double: presses at 1000, 1200
            // and 1400 give single, double, single.
            lastClickTime_ = dbl ? 0 : now;
            lastClickPos_ = screen;
            lastClickControl_ = target;
        }
        TShiftState s = shift | (event.button == mbLeft ? ssLeft : event.button == mbRight ? ssRight : ssMiddle);
        if (dbl) {
            target->DblClick();
            // The DblClick handler may have destroyed the control, so MouseDown is sent only if it
            // is still there.
            if (!platform::IsAlive(target))
                return;
            s |= ssDouble;
        }
        target->MouseDown(event.button, s, local.X, local.Y);
        return;
    }
    case WindowEvent::MouseUp: {
        // Released before the handlers, since a click may open a modal form whose mouse events
        // must find their own targets.
        capture_ = nullptr;
        if (!target->EffectivelyEnabled())
            return;
        target->MouseUp(event.button, shift, local.X, local.Y);
        if (!platform::IsAlive(target))
            return;
        // Dragging off the control before letting go cancels the click, though MouseUp is still
        // sent.
        bool inside = local.X >= 0 && local.Y >= 0 && local.X < target->Width() && local.Y < target->Height();
        if (event.button == mbLeft && inside) {
            target->Click();
            return;
        }
        if (event.button == mbRight && inside) {
            // The nearest menu up the parents is used. One with AutoPopup off also ends the
            // search, so a parent's menu does not open in its place.
            for (TControl *c = target; c; c = c->Parent()) {
                TPopupMenu *menu = c->PopupMenu();
                if (!menu)
                    continue;
                if (menu->AutoPopup) {
                    menu->PopupComponent = c;
                    menu->Popup(screen.X, screen.Y);
                }
                break;
            }
        }
        return;
    }
    default:
        return;
    }
}

void TApplication::DeliverKey(const platform::WindowEvent &event) {
    using platform::WindowEvent;
    TCustomForm *form = event.form;
    TWinControl *control = form->ActiveControl();
    if (control && !platform::IsAlive(control))
        control = nullptr;
    // Without a live active control the form itself takes the keys.
    if (!control)
        control = form;
    CancelHint();
    if (event.kind == WindowEvent::KeyDown) {
        // A new key press forgets an old suppression. It is set again below when the key is used
        // up, so that the character which follows is not typed too.
        suppressChar_ = false;
        uint16_t key = event.key;
        // With KeyPreview the form sees the key first. A handler that sets it to 0 has used it up,
        // and the control then gets nothing.
        if (form->KeyPreview && control != form)
            form->KeyDown(key, event.shift);
        if (key && platform::IsAlive(control))
            control->KeyDown(key, event.shift);
        if (key == 0) {
            suppressChar_ = true;
            return;
        }
        // A control that wants the key keeps it from DialogKey, the form's own key handling.
        if (!platform::IsAlive(control) || control->WantsKey(key))
            return;
        if (form->DialogKey(key, event.shift))
            suppressChar_ = true;
        return;
    }
    if (event.kind == WindowEvent::KeyUp) {
        uint16_t key = event.key;
        if (form->KeyPreview && control != form)
            form->KeyUp(key, event.shift);
        if (key && platform::IsAlive(control))
            control->KeyUp(key, event.shift);
        return;
    }
    // A character.
    if (suppressChar_) {
        suppressChar_ = false;
        return;
    }
    char ch = event.ch;
    if (form->KeyPreview && control != form)
        form->KeyPress(ch);
    if (ch && platform::IsAlive(control))
        control->KeyPress(ch);
    if (!ch || !platform::IsAlive(form))
        return;
    bool alt = event.shift & ssAlt;
    // A control that takes text keeps plain characters. With Alt held the accelerators are tried
    // even then.
    if (!alt && platform::IsAlive(control) && control->WantsChars())
        return;
    // Only a to z are raised, so 's' finds the accelerator 'S'. Spaces and control characters are
    // no accelerators.
    char up = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (static_cast<unsigned char>(up) <= ' ')
        return;
    // Accelerators of the form's buttons.
    std::vector<TWinControl *> stack{form};
    while (!stack.empty()) {
        TWinControl *w = stack.back();
        stack.pop_back();
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl *c = w->Controls(i);
            // A hidden or disabled control is passed over together with everything inside it.
            if (!c->Visible() || !c->Enabled())
                continue;
            if (c->ClicksOnAccelerator() && c->Accelerator() == up) {
                if (auto wc = dynamic_cast<TWinControl *>(c))
                    if (wc->CanFocus())
                        form->SetActiveControl(wc);
                c->Click();
                // The first match ends the search. The click may have destroyed controls still on
                // the stack, so going on would be unsafe.
                return;
            }
            if (auto wc = dynamic_cast<TWinControl *>(c))
                stack.push_back(wc);
        }
    }
}

// Boxes ---------------------------------------------------------------------------------------

void TApplication::ShowException(const std::exception &e) {
    // A handler replaces the box completely; without one the message is shown under the
    // application's title.
    if (OnException) {
        OnException(this, e);
        return;
    }
    MessageBox(e.what(), Title.c_str(), MB_OK | MB_ICONSTOP);
}
