#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TCustomForm;

// What the program did outside itself, as the layer reports it: boxes shown, sounds started
// and stopped, programs launched, window messages sent. The test driver listens; nothing else
// needs to.
namespace platform {

struct BoxRecord {
    std::string kind;    // "WinBox", "MessageBox", "SystemError" ...
    std::string text;
    std::string caption;
    int icon = 0;        // icon kind (16 error, 32 question, 48 warning, 64 information)
    int buttonSet = -1;  // the caller's button set or message box flags
    std::vector<std::pair<std::string, int>> buttons; // captions and results of the buttons shown
    int result = 0;
};

struct SoundRecord {
    enum Action { Play, Stop, Refused, Failed };
    Action action = Play;
    std::string name;  // the path as the program gave it (empty for a stop)
    std::string path;  // the file opened
    uint32_t flags = 0;
    bool result = false;
};

struct LaunchRecord {
    std::vector<std::string> argv;
    int mode = 0;
    bool ok = false;
};

struct MessageRecord {
    std::string target; // the window's form and control name
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    bool posted = false;
};

class Observer {
public:
    virtual ~Observer() = default;
    virtual void Box(const BoxRecord &) {}
    virtual void Sound(const SoundRecord &) {}
    virtual void Launch(const LaunchRecord &) {}
    virtual void Message(const MessageRecord &) {}
    // A modal form ended with this result.
    virtual void Modal(const std::string &, int) {}
    // A request to the system outside the program ("restart", "display 1008x749x32 0" ...).
    virtual void System(const std::string &) {}
    // Something the user sees: "caption SorWin: text", "title text", "status SorWin.StatusBar:
    // text", "show WinSplash", "icon BMP\\X.ICO" ... (the driver's event log).
    virtual void Event(const std::string &) {}
};

Observer *CurrentObserver();
void SetObserver(Observer *observer);

inline void NoteBox(const BoxRecord &r) {
    if (Observer *o = CurrentObserver())
        o->Box(r);
}
inline void NoteSound(const SoundRecord &r) {
    if (Observer *o = CurrentObserver())
        o->Sound(r);
}
inline void NoteLaunch(const LaunchRecord &r) {
    if (Observer *o = CurrentObserver())
        o->Launch(r);
}
inline void NoteMessage(const MessageRecord &r) {
    if (Observer *o = CurrentObserver())
        o->Message(r);
}

inline void NoteSystem(const std::string &what) {
    if (Observer *o = CurrentObserver())
        o->System(what);
}
inline void NoteEvent(const std::string &what) {
    if (Observer *o = CurrentObserver())
        o->Event(what);
}
inline void NoteModal(const std::string &form, int result) {
    if (Observer *o = CurrentObserver())
        o->Modal(form, result);
}

} // namespace platform
