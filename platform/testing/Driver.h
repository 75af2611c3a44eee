#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Observer.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/forms/Forms.h"
#include "platform/testing/VirtualClock.h"

class TMenuItem;

namespace platform::testing {

// What a test reads of a control.
struct ControlState {
    std::string className, name, caption;
    bool visible = false;  // its own flag
    bool showing = false;  // visible up to a form that shows
    bool enabled = false;  // enabled up to its form
    TRect bounds;          // in its parent's client area (screen, for a form)
    int tag = 0;
    std::vector<std::string> items;
    std::map<std::string, std::string> values; // everything Describe gives
};

// Acts as a user of the program, with no display: the headless backend, a virtual clock, a
// fresh application, and logs of what the program did outside itself. One driver at a time.
class Driver : public Observer {
public:
    Driver();
    ~Driver() override;
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    VirtualClock &Clock() { return clock_; }
    HeadlessBackend &Backend() { return *backend_; }
    // Moves the clock on; the timers that fall due fire in order, each at its own time.
    void Advance(uint32_t ms);
    void SetScreen(int width, int height, int bitsPerPixel = 32);
    // Handles what is waiting (events, posted messages, due timers) without moving the clock.
    void Pump();

    // Finding: "Form" or "Form.Name" (names ignore letter case). Throws std::runtime_error
    // naming what is missing.
    TCustomForm *Form(std::string_view name) const;
    TControl *Find(std::string_view path) const;
    template <class T> T *FindAs(std::string_view path) const {
        T *t = dynamic_cast<T *>(Find(path));
        if (!t)
            throw std::runtime_error(std::string(path) + " is not of the type asked for");
        return t;
    }
    ControlState State(std::string_view path) const;
    // A menu item of a form's main menu by its path of names or captions ("Help/Topics").
    TMenuItem *MenuItem(std::string_view form, std::string_view path) const;

    // Acting, through the same input handling as the display. Each throws when the control
    // does not show or is disabled (a user could not reach it).
    void Click(std::string_view path);
    void DoubleClick(std::string_view path);
    void RightClick(std::string_view path, int x = -1, int y = -1);
    void MouseDown(std::string_view path, TMouseButton button, int x, int y);
    void MouseUp(std::string_view path, TMouseButton button, int x, int y);
    void MouseMove(std::string_view path, int x, int y);
    // Raw input on a form's surface (menu bar included).
    void ClickAt(TCustomForm *form, int x, int y, TMouseButton button = mbLeft);
    // Focuses the control and types the text, UTF-8 as from the keyboard (a line feed or '\r'
    // is Enter); characters without a code page byte are refused with a beep, as on the display.
    void Type(std::string_view path, std::string_view text);
    // A key pressed and released on the form's focused control (or the control named).
    void Key(std::string_view path, uint16_t key, TShiftState shift = 0);
    // Picks a menu item: the form and the path of item names or captions (without '&'),
    // separated by '/': "SorWin", "Help/AboutMe".
    void PickMenu(std::string_view form, std::string_view path);
    // Picks an item of the popup menu of a control, as a right click and a choice would:
    // OnPopup first, then the item's click.
    void PickPopup(std::string_view control, std::string_view item);

    // Answers for the next modal form or box, in order: press the button with this result
    // (or end with it when there is none), or run the function on the form.
    void Answer(int modalResult);
    void Answer(std::function<void(TCustomForm &)> action);
    // The next menu shown on screen (a popup or a menu bar drop-down) chooses this item by
    // caption; an empty caption dismisses it.
    void AnswerMenu(std::string caption);
    size_t PendingAnswers() const { return answers_.size() + menuAnswers_.size(); }

    // Looking.
    std::string Dump(std::string_view form) const;
    // Paints the form and returns its surface (menu bar and client area).
    TBitmap &Snapshot(std::string_view form);
    bool SavePng(std::string_view form, const std::string &path);
    // The cursor shown now and the hint showing now.
    TCursor Cursor() const;
    std::string HintText() const;

    // Logs.
    const std::vector<BoxRecord> &Boxes() const { return boxes_; }
    const std::vector<SoundRecord> &Sounds() const { return sounds_; }
    const std::vector<LaunchRecord> &Launches() const { return launches_; }
    const std::vector<MessageRecord> &Messages() const { return messages_; }
    // Names of the modal forms shown, in order, with what ended them.
    const std::vector<std::pair<std::string, int>> &Modals() const { return modals_; }
    // Requests to the system: display modes ("display WxHxB flags"), "restart".
    const std::vector<std::string> &SystemRequests() const { return system_; }
    // Things a test should hear of: modal forms that no answer was queued for, stalls.
    const std::vector<std::string> &Problems() const { return problems_; }
    // The UI event log: what a user saw and heard, in order, one line each:
    //   box KIND [icon N] "caption" "text" -> RESULT     (every box, the system's included)
    //   caption FORM: text        title text              show FORM
    //   status FORM.BAR: text     status FORM.BAR[i]: text
    //   sound play NAME | sound stop | sound refused NAME | sound failed NAME
    //   launch ARG ...            display WxHxB FLAGS     restart       icon PATH
    const std::vector<std::string> &Events() const { return events_; }
    // The events that start with a prefix ("box", "caption SorWin", "status").
    std::vector<std::string> EventsOf(std::string_view prefix) const;
    void ClearLogs();

    void Box(const BoxRecord &r) override;
    void Sound(const SoundRecord &r) override;
    void Launch(const LaunchRecord &r) override;
    void Message(const MessageRecord &r) override { messages_.push_back(r); }
    void Modal(const std::string &form, int result) override { modals_.emplace_back(form, result); }
    void System(const std::string &what) override {
        system_.push_back(what);
        events_.push_back(what);
    }
    void Event(const std::string &what) override { events_.push_back(what); }

private:
    struct AnswerEntry {
        int result = 0;
        std::function<void(TCustomForm &)> action;
    };
    bool Stall();
    void Press(TCustomForm &form, int result);
    TControl *Reachable(std::string_view path) const;
    void PushMouse(TControl *control, WindowEvent::Kind kind, TMouseButton button, int x, int y);
    TMenuItem *FindItem(TMenuItem *parent, std::string_view step) const;

    VirtualClock clock_;
    HeadlessBackend *backend_ = nullptr;
    std::deque<AnswerEntry> answers_;
    std::deque<std::string> menuAnswers_;
    std::vector<BoxRecord> boxes_;
    std::vector<SoundRecord> sounds_;
    std::vector<LaunchRecord> launches_;
    std::vector<MessageRecord> messages_;
    std::vector<std::pair<std::string, int>> modals_;
    std::vector<std::string> system_;
    std::vector<std::string> problems_;
    std::vector<std::string> events_;
    int stalls_ = 0;
    TCustomForm *enterPressed_ = nullptr;
};

// Formats a control tree as text, one control a line, children indented.
std::string DumpControl(const TControl &control);

} // namespace platform::testing
