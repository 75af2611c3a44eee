/*
 * Runs the program's forms under a test, with a headless backend, a clock set by hand, silent
 * sound and the driver itself as observer. Calls that act on a control queue window events on the
 * backend and let Application process them; menu picks call the item's Click directly. A modal
 * form or tracked menu may show inside such a call, so its answer has to be queued beforehand with
 * Answer or AnswerMenu. Stall, installed as Application's OnStall hook, hands those answers out
 * and moves the clock on to the next timer. Boxes, sounds and launches are logged as they happen,
 * and things that went unanswered end up in problems_.
 */
#include "platform/testing/Driver.h"

#include "platform/graphics/Cp1252.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "platform/files/SystemBox.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Menus.h"
#include "platform/graphics/Png.h"
#include "platform/media/Sound.h"

namespace platform::testing {

namespace {

// The one live driver. The clock, the backend and Application are shared by the whole process, so
// a second driver would replace them under the first.
Driver *gDriver = nullptr;

// Empty pieces are kept: "File//Open" gives "File", "" and "Open", and an empty text gives one
// empty piece.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            break;
        start = at + 1;
    }
    return out;
}

// Every component of a form by name, the form's own controls first.
TComponent *FindDeep(TComponent *root, std::string_view name) {
    if (TComponent *c = root->FindComponent(name))
        return c;
    for (int i = 0; i < root->ComponentCount(); ++i)
        if (TComponent *c = FindDeep(root->Components(i), name))
            return c;
    // The search above follows ownership; this one follows containment, and so also finds a
    // control that sits in root but is owned by another component. When names repeat, the first
    // one met wins.
    if (auto w = dynamic_cast<TWinControl *>(root))
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl *c = w->Controls(i);
            if (SameName(c->Name, name))
                return c;
            if (TComponent *d = FindDeep(c, name))
                return d;
        }
    return nullptr;
}

// Writes one line for the control, indented two blanks per level, then its items, then its
// children in paint order. The class and name stand bare; other values are written as key=value.
void DumpInto(const TControl &control, int depth, std::ostringstream &out) {
    TControlDescription d;
    control.Describe(d);
    out << std::string(static_cast<size_t>(depth) * 2, ' ');
    bool first = true;
    for (auto &[key, value] : d.values) {
        if (key == "class" || key == "name") {
            out << (first ? "" : " ") << value;
        } else {
            out << " " << key << "=";
            // A value with a blank, newline or quotation mark is quoted, and its newlines are
            // written as \n, so that a control keeps to one line and a blank inside a value does
            // not look like the start of the next.
            if (value.find_first_of(" \n\"") != std::string::npos) {
                out << '"';
                for (char c : value)
                    out << (c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c));
                out << '"';
            } else {
                out << value;
            }
        }
        first = false;
    }
    out << "\n";
    for (const std::string &item : d.items)
        out << std::string(static_cast<size_t>(depth) * 2 + 2, ' ') << "- " << item << "\n";
    if (auto w = dynamic_cast<const TWinControl *>(&control))
        for (TControl *child : w->PaintOrder())
            DumpInto(*child, depth + 1, out);
}

} // namespace

std::string DumpControl(const TControl &control) {
    std::ostringstream out;
    DumpInto(control, 0, out);
    return out.str();
}

Driver::Driver() {
    // Thrown before anything is installed. The destructor does not run for a constructor that
    // throws, so the first driver's set-up stays as it was.
    if (gDriver)
        throw std::logic_error("only one test driver may exist at a time");
    gDriver = this;
    SetClock(&clock_);
    ResetApplication();
    auto backend = std::make_unique<HeadlessBackend>();
    // The plain pointer has to be taken first, because the move into SetBackend leaves the local
    // one empty. The other methods push their events through it.
    backend_ = backend.get();
    SetBackend(std::move(backend));
    SetSoundOutput(MakeSilentSoundOutput());
    SetObserver(this);
    // The system's box is a modal box like the others: answered from the queue, logged.
    SetSystemBoxPresenter(&PresentSystemBox);
    Application->OnStall = [this] { return Stall(); };
}

// Takes back what the constructor installed. The observer and clock_ were handed over by address,
// so they must be withdrawn before the members are destroyed. gDriver is cleared last, when
// another driver may be made.
Driver::~Driver() {
    SetSystemBoxPresenter(nullptr);
    SetObserver(nullptr);
    ResetApplication();
    SetSoundOutput(nullptr);
    SetBackend(nullptr);
    SetClock(nullptr);
    gDriver = nullptr;
}

void Driver::SetScreen(int width, int height, int bitsPerPixel) {
    backend_->SetScreen({width, height, bitsPerPixel});
}

namespace {

// Timers as the loop runs them: an exception goes to the application's exception box.
void RunTimers() {
    try {
        Application->RunDueTimers();
    } catch (const std::exception &e) {
        Application->ShowException(e);
    }
}

} // namespace

// Messages go first, so that timers see the state they leave; the second round handles what the
// timers have posted.
void Driver::Pump() {
    Application->ProcessMessages();
    RunTimers();
    Application->ProcessMessages();
}

// Steps the clock from one due time to the next instead of jumping, so each timer runs at its own
// time. With a timer every 100 ms, Advance(250) from 0 stops at 100 and 200, finds 300 past the
// target, and ends at 250.
void Driver::Advance(uint32_t ms) {
    uint64_t target = clock_.Milliseconds() + ms;
    Pump();
    while (true) {
        int next = Application->NextTimerIn();
        // A negative result means that no timer is waiting.
        if (next < 0 || clock_.Milliseconds() + static_cast<uint64_t>(next) > target)
            break;
        clock_.Set(clock_.Milliseconds() + static_cast<uint64_t>(next));
        RunTimers();
        Application->ProcessMessages();
        if (clock_.Milliseconds() > target)
            break;
    }
    // An answer's action may itself call Advance and take the clock past this target; the test
    // keeps the clock from being set back.
    if (clock_.Milliseconds() < target)
        clock_.Set(target);
    Pump();
}

// Finding -------------------------------------------------------------------------------------

TCustomForm *Driver::Form(std::string_view name) const {
    if (TCustomForm *f = Screen->FindForm(name))
        return f;
    throw std::runtime_error("no form named " + std::string(name));
}

// The first step names the form, and each later step searches everything below the one before.
// "Main.OK" therefore finds a button inside a panel too; "Main.Panel.OK" is needed only when the
// name repeats. Steps may pass through components that are not controls, but the last must be one.
TControl *Driver::Find(std::string_view path) const {
    size_t dot = path.find('.');
    TCustomForm *form = Form(path.substr(0, dot));
    if (dot == std::string_view::npos)
        return form;
    std::string_view rest = path.substr(dot + 1);
    TComponent *c = form;
    for (const std::string &step : Split(rest, '.')) {
        c = FindDeep(c, step);
        if (!c)
            throw std::runtime_error("no control " + step + " in " + std::string(path));
    }
    auto control = dynamic_cast<TControl *>(c);
    if (!control)
        throw std::runtime_error(std::string(path) + " is not a control");
    return control;
}

// Uses Find, not Reachable, so hidden and disabled controls can be examined as well. The result is
// a copy, taken at the time of the call.
ControlState Driver::State(std::string_view path) const {
    TControl *c = Find(path);
    ControlState s;
    s.className = c->ClassName();
    s.name = c->Name;
    s.caption = c->Caption();
    s.visible = c->Visible();
    s.showing = c->Showing();
    s.enabled = c->EffectivelyEnabled();
    s.bounds = c->BoundsRect();
    s.tag = c->Tag;
    TControlDescription d;
    c->Describe(d);
    s.items = d.items;
    for (auto &[k, v] : d.values)
        s.values[k] = v;
    return s;
}

// Guards the actions that need a control a user could get at: a hidden or disabled one fails the
// test with its path, before any event is queued.
TControl *Driver::Reachable(std::string_view path) const {
    TControl *c = Find(path);
    if (!c->Showing())
        throw std::runtime_error(std::string(path) + " does not show");
    if (!c->EffectivelyEnabled())
        throw std::runtime_error(std::string(path) + " is disabled");
    return c;
}

// Acting --------------------------------------------------------------------------------------

void Driver::PushMouse(TControl *control, WindowEvent::Kind kind, TMouseButton button, int x, int y) {
    TCustomForm *form = control->ParentForm();
    TPoint at = control->ClientToForm({x, y});
    WindowEvent e;
    e.kind = kind;
    e.form = form;
    e.x = at.X;
    e.y = at.Y + form->MenuHeight();
    e.button = button;
    backend_->Push(e);
}

// Aims at the middle of the control. All three events are queued before the first is handled, and
// c is not used afterwards, since a handler may destroy the control.
void Driver::Click(std::string_view path) {
    TControl *c = Reachable(path);
    int x = c->Width() / 2, y = c->Height() / 2;
    PushMouse(c, WindowEvent::MouseMove, mbLeft, x, y);
    PushMouse(c, WindowEvent::MouseDown, mbLeft, x, y);
    PushMouse(c, WindowEvent::MouseUp, mbLeft, x, y);
    Application->ProcessMessages();
}

// Queues two presses with no clock step between them and no event kind of their own; telling them
// from two single clicks is left to whatever handles them.
void Driver::DoubleClick(std::string_view path) {
    TControl *c = Reachable(path);
    int x = c->Width() / 2, y = c->Height() / 2;
    for (int i = 0; i < 2; ++i) {
        PushMouse(c, WindowEvent::MouseDown, mbLeft, x, y);
        PushMouse(c, WindowEvent::MouseUp, mbLeft, x, y);
    }
    Application->ProcessMessages();
}

void Driver::RightClick(std::string_view path, int x, int y) {
    TControl *c = Reachable(path);
    // Each negative coordinate is replaced separately: (-1, 3) on a control 80 wide means (40, 3).
    if (x < 0)
        x = c->Width() / 2;
    if (y < 0)
        y = c->Height() / 2;
    PushMouse(c, WindowEvent::MouseMove, mbRight, x, y);
    PushMouse(c, WindowEvent::MouseDown, mbRight, x, y);
    PushMouse(c, WindowEvent::MouseUp, mbRight, x, y);
    Application->ProcessMessages();
}

void Driver::MouseDown(std::string_view path, TMouseButton button, int x, int y) {
    PushMouse(Reachable(path), WindowEvent::MouseDown, button, x, y);
    Application->ProcessMessages();
}

// Find instead of Reachable, because the press may have hidden or disabled the control, and the
// release must still be sent.
void Driver::MouseUp(std::string_view path, TMouseButton button, int x, int y) {
    PushMouse(Find(path), WindowEvent::MouseUp, button, x, y);
    Application->ProcessMessages();
}

void Driver::MouseMove(std::string_view path, int x, int y) {
    PushMouse(Find(path), WindowEvent::MouseMove, mbLeft, x, y);
    Application->ProcessMessages();
}

// The coordinates go out as given, with no menu height added, so they count from the top of the
// menu bar and can hit the bar itself.
void Driver::ClickAt(TCustomForm *form, int x, int y, TMouseButton button) {
    WindowEvent e;
    e.form = form;
    e.x = x;
    e.y = y;
    e.button = button;
    e.kind = WindowEvent::MouseMove;
    backend_->Push(e);
    e.kind = WindowEvent::MouseDown;
    backend_->Push(e);
    e.kind = WindowEvent::MouseUp;
    backend_->Push(e);
    Application->ProcessMessages();
}

void Driver::Type(std::string_view path, std::string_view text) {
    TControl *c = Reachable(path);
    TCustomForm *form = c->ParentForm();
    // Events name only the form, so the control has to be made active first for the keys to reach
    // it.
    if (auto w = dynamic_cast<TWinControl *>(c); w && w != form)
        form->SetActiveControl(w);
    // The text is what a user types (UTF-8); it reaches the program as the display gives it.
    int refused = 0;
    // Characters that cannot be converted are counted in refused; the whole text gives one beep,
    // however many there were.
    std::string typed = platform::cp1252::FromTyped(text, &refused);
    if (refused)
        backend_->Beep();
    for (char ch : typed) {
        WindowEvent e;
        e.form = form;
        if (static_cast<unsigned char>(ch) >= 0x80) {
            // No key of its own: only the character arrives.
            e.kind = WindowEvent::Char;
            e.ch = ch;
            backend_->Push(e);
            continue;
        }
        // Either line character presses Enter and arrives as '\r'.
        bool enter = ch == '\n' || ch == '\r';
        // The virtual-key code of a letter is its upper-case ASCII code: 'a' goes out as key 0x41,
        // followed by the character 'a'.
        uint16_t key = enter ? VK_RETURN
                       : (ch >= 'a' && ch <= 'z') ? static_cast<uint16_t>(ch - 'a' + 'A')
                                                   : static_cast<uint16_t>(static_cast<unsigned char>(ch));
        e.kind = WindowEvent::KeyDown;
        e.key = key;
        backend_->Push(e);
        e.kind = WindowEvent::Char;
        e.ch = enter ? '\r' : ch;
        backend_->Push(e);
        e.kind = WindowEvent::KeyUp;
        backend_->Push(e);
    }
    Application->ProcessMessages();
}

// Unlike Type, this accepts hidden or disabled controls and moves the focus only to one that can
// take it. Otherwise the key goes to the form with its active control unchanged.
void Driver::Key(std::string_view path, uint16_t key, TShiftState shift) {
    TControl *c = Find(path);
    TCustomForm *form = c->ParentForm();
    if (auto w = dynamic_cast<TWinControl *>(c); w && w != form && w->CanFocus())
        form->SetActiveControl(w);
    WindowEvent e;
    e.form = form;
    e.key = key;
    e.shift = shift;
    e.kind = WindowEvent::KeyDown;
    backend_->Push(e);
    // These keys also produce a character, sent between key down and key up as Windows does. For
    // other keys ch stays 0 and no Char event follows, so text is entered with Type.
    char ch = key == VK_RETURN ? '\r' : key == VK_ESCAPE ? 27 : key == VK_BACK ? 8 : key == VK_TAB ? 9
              : key == VK_SPACE ? ' ' : 0;
    if (ch) {
        e.kind = WindowEvent::Char;
        e.ch = ch;
        backend_->Push(e);
    }
    e.kind = WindowEvent::KeyUp;
    backend_->Push(e);
    Application->ProcessMessages();
}

// Looks at the direct children of parent only, by name or by caption without its accelerator mark.
// It throws rather than return null, so callers can go on to the next step unchecked.
TMenuItem *Driver::FindItem(TMenuItem *parent, std::string_view step) const {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->Items(i);
        if (SameName(item->Name, step) || SameName(StripAccelerator(item->Caption()), step))
            return item;
    }
    throw std::runtime_error("no menu item " + std::string(step));
}

// Does not ask whether the items show or are enabled, so a test can examine a disabled one;
// PickMenu makes those checks.
TMenuItem *Driver::MenuItem(std::string_view formName, std::string_view path) const {
    TCustomForm *form = Form(formName);
    if (!form->Menu())
        throw std::runtime_error(std::string(formName) + " has no menu");
    TMenuItem *item = form->Menu()->Items();
    for (const std::string &step : Split(path, '/'))
        item = FindItem(item, step);
    return item;
}

void Driver::PickMenu(std::string_view formName, std::string_view path) {
    TCustomForm *form = Form(formName);
    if (!form->Visible())
        throw std::runtime_error(std::string(formName) + " does not show");
    if (!form->Menu())
        throw std::runtime_error(std::string(formName) + " has no menu");
    TMenuItem *item = form->Menu()->Items();
    for (const std::string &step : Split(path, '/')) {
        item = FindItem(item, step);
        // Checked at every level, since a user could not get through a hidden or disabled submenu
        // to the item below it.
        if (!item->Visible())
            throw std::runtime_error("menu item " + step + " does not show");
        if (!item->Enabled())
            throw std::runtime_error("menu item " + step + " is disabled");
    }
    item->Click();
    Application->ProcessMessages();
}

void Driver::PickPopup(std::string_view control, std::string_view caption) {
    TControl *c = Reachable(control);
    TPopupMenu *menu = nullptr;
    TControl *owner = c;
    // The control's own menu comes first, then that of the nearest parent that has one.
    for (; owner && !menu; owner = owner->Parent())
        menu = owner->PopupMenu();
    if (!menu)
        throw std::runtime_error(std::string(control) + " has no popup menu");
    // Set before OnPopup runs, so the handler can tell which control was meant. The items are
    // searched after it, because such handlers may add, hide or enable them.
    menu->PopupComponent = c;
    if (menu->OnPopup)
        menu->OnPopup(menu);
    TMenuItem *item = menu->Items();
    for (const std::string &step : Split(caption, '/')) {
        item = FindItem(item, step);
        if (!item->Visible() || !item->Enabled() || item->IsLine())
            throw std::runtime_error("popup item " + step + " cannot be chosen");
    }
    item->Click();
    Application->ProcessMessages();
}

// Answers -------------------------------------------------------------------------------------

void Driver::Answer(int modalResult) { answers_.push_back({modalResult, nullptr}); }

// The 0 is a filler: Stall looks at the result only when there is no action.
void Driver::Answer(std::function<void(TCustomForm &)> action) { answers_.push_back({0, std::move(action)}); }

// Kept apart from the answers for modal forms; one entry is used for each tracked menu. An empty
// caption dismisses the menu.
void Driver::AnswerMenu(std::string caption) { menuAnswers_.push_back(std::move(caption)); }

// Clicks a button that carries the result, so that its click handler runs as it would for a user.
// The events are only queued here, and the form closes once they are handled.
void Driver::Press(TCustomForm &form, int result) {
    std::vector<TWinControl *> stack{&form};
    while (!stack.empty()) {
        TWinControl *w = stack.back();
        stack.pop_back();
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl *c = w->Controls(i);
            if (auto b = dynamic_cast<TButton *>(c)) {
                if (b->ModalResult == result && b->Showing() && b->EffectivelyEnabled()) {
                    int x = b->Width() / 2, y = b->Height() / 2;
                    PushMouse(b, WindowEvent::MouseMove, mbLeft, x, y);
                    PushMouse(b, WindowEvent::MouseDown, mbLeft, x, y);
                    PushMouse(b, WindowEvent::MouseUp, mbLeft, x, y);
                    return;
                }
            }
            if (auto wc = dynamic_cast<TWinControl *>(c))
                stack.push_back(wc);
        }
    }
    // No usable button has this result, so the form gets it directly and no click handler runs.
    form.ModalResult = result;
}

// Does at most one thing per call, in a fixed order: an open menu, then the top modal form, then
// the next timer, then the end of the program. Every path returns true.
bool Driver::Stall() {
    // Puts a bound on a program that would otherwise go on for ever, such as one whose timers
    // never stop.
    if (++stalls_ > 10000) {
        problems_.push_back("the program stalled");
        Application->Terminate();
        return true;
    }
    if (platform::MenuTracker *tracker = Application->Tracker()) {
        std::vector<TMenuItem *> open = tracker->OpenMenus();
        if (menuAnswers_.empty()) {
            problems_.push_back("a menu showed with no answer queued");
            tracker->Dismiss();
            return true;
        }
        std::string caption = menuAnswers_.front();
        menuAnswers_.pop_front();
        if (caption.empty() || open.empty()) {
            tracker->Dismiss();
            return true;
        }
        TMenuItem *chosen = nullptr;
        // Goes from the last open menu back to the first, so a caption that occurs in two of them
        // is taken from the later one.
        for (auto it = open.rbegin(); it != open.rend() && !chosen; ++it)
            for (int i = 0; i < (*it)->Count(); ++i)
                if (SameName(StripAccelerator((*it)->Items(i)->Caption()), caption)) {
                    chosen = (*it)->Items(i);
                    break;
                }
        if (!chosen)
            problems_.push_back("no menu item " + caption);
        tracker->Choose(chosen);
        return true;
    }
    TCustomForm *modal = Application->TopModal();
    if (modal) {
        // Press only queues its clicks. Until they are handled the form is still on top, and
        // taking the next answer now would spend it on the same form.
        if (backend_->HasEvents())
            return true;
        if (!answers_.empty()) {
            // Moved out and popped before it runs, because an action may queue further answers, or
            // open another modal form whose stall takes the next entry.
            AnswerEntry a = std::move(answers_.front());
            answers_.pop_front();
            try {
                if (a.action)
                    a.action(*modal);
                else
                    Press(*modal, a.result);
            } catch (const std::exception &e) {
                // A fault of the test's answer: reported, and the form is closed.
                problems_.push_back(std::string("an answer for ") + modal->Name + " failed: " + e.what());
                if (IsAlive(modal) && Application->TopModal() == modal)
                    modal->ModalResult = mrCancel;
            }
            return true;
        }
        // Without an answer a form gets two chances: the first stall presses Enter, and if the
        // same form is still on top at the next one, it is cancelled below.
        if (enterPressed_ != modal) {
            // Press Enter, as a user would, and report it.
            problems_.push_back("modal form " + modal->Name + " showed with no answer queued");
            enterPressed_ = modal;
            WindowEvent e;
            e.form = modal;
            e.key = VK_RETURN;
            e.kind = WindowEvent::KeyDown;
            backend_->Push(e);
            e.kind = WindowEvent::Char;
            e.ch = '\r';
            backend_->Push(e);
            e.kind = WindowEvent::KeyUp;
            backend_->Push(e);
            return true;
        }
        // Forgets the form, so that showing it again starts once more with Enter.
        enterPressed_ = nullptr;
        modal->ModalResult = mrCancel;
        return true;
    }
    // The main loop idles: let the next timer come.
    int next = Application->NextTimerIn();
    // Sets the clock to the moment the timer is due, so waiting takes no real time: with 500 ms to
    // go, the clock moves on by 500 at once.
    if (next >= 0) {
        clock_.Set(clock_.Milliseconds() + static_cast<uint64_t>(next));
        return true;
    }
    // No menu, modal form or timer is left to set anything going, so the program is ended.
    Application->Terminate();
    return true;
}

// Looking -------------------------------------------------------------------------------------

std::string Driver::Dump(std::string_view form) const { return DumpControl(*Form(form)); }

TBitmap &Driver::Snapshot(std::string_view form) { return Form(form)->PaintAll(); }

bool Driver::SavePng(std::string_view form, const std::string &path) {
    return platform::SavePng(Snapshot(form), path);
}

TCursor Driver::Cursor() const { return Application->CurrentCursor(); }

std::string Driver::HintText() const { return Application->ActiveHint(); }

// Keeps the whole record and adds a line to events_, where boxes, sounds and launches stand in the
// order they happened. A line reads: box message icon 16 "Error" "Disk full" -> 1; an icon of 0 is
// left out.
void Driver::Box(const BoxRecord &r) {
    boxes_.push_back(r);
    std::string line = "box " + r.kind;
    if (r.icon)
        line += " icon " + std::to_string(r.icon);
    line += " \"" + r.caption + "\" \"" + r.text + "\" -> " + std::to_string(r.result);
    events_.push_back(line);
}

void Driver::Sound(const SoundRecord &r) {
    sounds_.push_back(r);
    // Indexed by r.action, so the words must stay in the order of the action values in
    // SoundRecord, and a new action needs a word here.
    static const char *const kActions[] = {"play", "stop", "refused", "failed"};
    std::string line = std::string("sound ") + kActions[r.action];
    if (r.action != SoundRecord::Stop)
        line += " " + r.name;
    events_.push_back(line);
}

// The line joins the arguments with blanks and no quotes, so it cannot show where an argument
// containing a blank ends; launches_ keeps them apart.
void Driver::Launch(const LaunchRecord &r) {
    launches_.push_back(r);
    std::string line = "launch";
    for (const std::string &a : r.argv)
        line += " " + a;
    events_.push_back(line);
}

// Compares the start of the line: "sound" gives every sound event, "sound play" just those played,
// and an empty prefix the whole log.
std::vector<std::string> Driver::EventsOf(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string &e : events_)
        if (e.compare(0, prefix.size(), prefix) == 0)
            out.push_back(e);
    return out;
}

// Empties the logs alone. Answers still queued for forms and menus stay, as does the clock, so it
// can be called between two steps of a test.
void Driver::ClearLogs() {
    events_.clear();
    boxes_.clear();
    sounds_.clear();
    launches_.clear();
    messages_.clear();
    modals_.clear();
    system_.clear();
    problems_.clear();
}

} // namespace platform::testing
