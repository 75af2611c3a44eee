#pragma once
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/graphics/Bitmap.h"

class TMainMenu;
class TMenuItem;
class TTimer;

// A cursor picture: the colour image, the pixels it covers and the hot spot.
struct CursorImage {
    TBitmap image;
    TBitmap mask; // black where the cursor is drawn, white where it is not
    int hotX = 0, hotY = 0;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
using TBorderIcons = uint8_t;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

// Raised for operations the form library refuses (showing a visible form modally ...).
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A top-level window. Its bounds are those of the whole window in screen coordinates (frame,
// caption and menu bar included, by the classic metrics of its border style); its controls
// lie in the client area. Each shown form is a window of the display backend.
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent *owner);
    ~TCustomForm() override;
    const char *ClassName() const override { return "TCustomForm"; }

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FormStyle = fsNormal;
    TPosition Position = poDesigned;
    bool KeyPreview = false;
    TWindowState WindowState = wsNormal;
    // The result a modal loop ends with once it is not mrNone.
    TModalResult ModalResult = mrNone;

    TMainMenu *Menu() const { return menu_; }
    void SetMenu(TMainMenu *menu);

    TWinControl *ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl *control);

    void SetVisible(bool visible) override;
    void Show();
    void Hide();
    // Asks to close: a modal form ends with mrCancel; otherwise OnCloseQuery, then OnClose
    // and its action (closing the main form ends the application).
    void Close();
    bool CloseQuery();
    // Shows the form and runs a loop until ModalResult is set; the other windows take no
    // input meanwhile. Returns the result.
    int ShowModal();
    bool IsModal() const { return modal_; }
    // Frees the form from the application's loop, after the current message.
    void Release();
    bool Active() const;
    void BringToFront();

    // Window metrics of the border style.
    int FrameWidth() const;
    int CaptionHeight() const;
    int MenuHeight() const;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    TPoint ClientOrigin() const override { return {FrameWidth(), FrameWidth() + CaptionHeight() + MenuHeight()}; }
    // Screen position of the window's drawn area (menu bar and client) and of the client.
    TPoint SurfaceOrigin() const { return {Left() + FrameWidth(), Top() + FrameWidth() + CaptionHeight()}; }

    // The drawn area of the window: menu bar and client, as the display shows it.
    TBitmap &Surface() { return surface_; }
    // Marks part of the surface for painting.
    void InvalidateSurface(const TRect &area);
    // Paints what is marked into the surface; returns the area painted (empty when none).
    TRect PaintPending();
    // Paints everything into the surface and returns it.
    TBitmap &PaintAll();
    // Drawing on the form's client area outside of painting (its OnPaint uses it too).
    TCanvas *Canvas();

    TNotifyEvent OnCreate, OnShow, OnHide, OnDestroy, OnActivate, OnDeactivate, OnPaint, OnResize;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // Runs OnCreate once; the application's CreateForm and NewForm call it after construction.
    void DoCreate();
    void DefaultHandler(TMessage &message) override;
    void Paint(TCanvas &canvas) override;
    bool DialogKey(uint16_t key, TShiftState shift) override;
    // Moves the focus to the next (or previous) control in tab order.
    void SelectNext(TWinControl *from, bool forward);
    void Describe(TControlDescription &out) const override;
    // Internal windows (menus, hints) that the application makes itself.
    bool IsPopup() const { return popup_; }
    // Rises each time a form is shown: a form shown after a modal one still takes input.
    uint64_t ShowSerial() const { return showSerial_; }
    void SetPopup(bool v) { popup_ = v; }
    // The form's menu bar: the item under a point of the surface (null when none).
    TMenuItem *MenuBarItemAt(TPoint surfacePoint) const;
    TRect MenuBarItemRect(const TMenuItem *item) const;
    void SetMenuBarHot(TMenuItem *item);
    void MenuChanged();

protected:
    void BeforeDestruction() override;
    void BoundsChanged() override;
    void VisibleChanged() override;
    void TextChanged() override;
    void Notification(TComponent *component, TOperation operation) override;
    void DoClose(TCloseAction &action);
    void CloseModal();
    void PaintMenuBar(TCanvas &canvas);
    void ApplyPosition();

private:
    friend class TApplication;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TMainMenu *menu_ = nullptr;
    TWinControl *activeControl_ = nullptr;
    TMenuItem *menuHot_ = nullptr;
    bool modal_ = false, created_ = false, destroyed_ = false, popup_ = false;
    bool shownOnce_ = false;
    uint64_t showSerial_ = 0;
    TBitmap surface_;
    TRect dirty_;
    std::unique_ptr<TCanvas> canvas_;
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent *owner) : TCustomForm(owner) {}
    const char *ClassName() const override { return "TForm"; }
};

// Makes a form and runs its OnCreate; free it with Free().
template <class T, class... A> T *NewForm(A &&...args) {
    T *form = new T(std::forward<A>(args)...);
    form->DoCreate();
    return form;
}

// A form that frees itself when the pointer goes.
struct FormDeleter {
    void operator()(TComponent *c) const { DestroyComponent(c); }
};
template <class T> using FormPtr = std::unique_ptr<T, FormDeleter>;

// Message box flags and answers of the platform.
constexpr int MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
              MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10,
              MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
              MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
              MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The screen: its size, the cursors by number, the forms.
class TScreen {
public:
    int Width() const;
    int Height() const;
    int BitsPerPixel() const;
    int PixelsPerInch = 96;
    TRect WorkAreaRect() const { return Bounds(0, 0, Width(), Height()); }

    // A cursor other than crDefault shows everywhere in place of the controls' cursors.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    // The image of a cursor number (the platform's standard shapes for the negative numbers,
    // the program's own for positive ones); null when none is set.
    const CursorImage *Cursors(int index) const;
    void SetCursors(int index, const CursorImage *image);

    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm *Forms(int index) const { return forms_.at(index); }
    TCustomForm *ActiveForm() const { return activeForm_; }
    TCustomForm *FindForm(std::string_view name) const;

private:
    friend class TCustomForm;
    friend class TApplication;
    TCursor cursor_ = crDefault;
    std::map<int, const CursorImage *> cursors_;
    std::vector<TCustomForm *> forms_;
    TCustomForm *activeForm_ = nullptr;
};

namespace platform {
class Backend;
struct WindowEvent;
class MenuTracker;
} // namespace platform

// The application object: its forms, the message loop, timers, modal loops and hints.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    const char *ClassName() const override { return "TApplication"; }

    // Picks the display backend when none was set (SORBANE_BACKEND=headless or sdl; sdl by
    // default). Throws std::runtime_error when the display cannot be opened.
    void Initialize();
    // Makes a form owned by the application and runs its OnCreate; the first one made is
    // the main form. The reference is set before OnCreate runs.
    template <class T> void CreateForm(T *&reference) {
        reference = new T(this);
        if (!mainForm_)
            mainForm_ = reference;
        reference->DoCreate();
    }
    // Shows the main form and runs the loop until Terminate.
    void Run();
    // Run without its loop: shows the main form unless Terminate was asked already (a
    // creation handler that ends the program); false when the program is ending.
    bool Start();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles every waiting message without waiting.
    void ProcessMessages();
    // Handles one message, waiting for one when there is none.
    void HandleMessage();

    TCustomForm *MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm *form) { mainForm_ = form; }
    std::string Title = "Sorbane";
    // Sets the title (the test driver's event log hears of it).
    void SetTitle(const std::string &title);
    // Makes the picture of an .ICO file the icon of the program's windows; false (nothing
    // changed) when the file cannot be read.
    bool SetIconFile(std::string_view path);
    bool ShowMainForm = true;
    HWND Handle() const;

    // Hints: shown after HintPause ms over a control with a hint, for HintHidePause ms;
    // HintShortPause applies when moving from one hinted control to the next.
    bool ShowHint = true;
    int HintPause = 500, HintHidePause = 2500, HintShortPause = 50;
    TColor HintColor = clInfoBk;
    // The hint text showing now (empty when none) and the control it belongs to.
    const std::string &ActiveHint() const { return hintText_; }
    TControl *HintControl() const { return hintControl_; }
    void CancelHint();

    // The platform's message box (MB_ flags, answers IDOK ...).
    int MessageBox(const char *text, const char *caption, int flags = MB_OK);
    // Shows an exception in the message box (or calls OnException when set).
    void ShowException(const std::exception &e);
    std::function<void(TObject *, const std::exception &)> OnException;

    // Called when the loop has nothing to do and the clock does not move by itself (the
    // virtual clock of the tests); returns true when it made something happen.
    std::function<bool()> OnStall;

    // The layer's own bookkeeping.
    void TimerChanged(TTimer *timer);
    void TimerGone(TTimer *timer);
    // Runs the timers that are due, earliest first; returns the milliseconds until the next
    // one (-1 when none runs).
    int RunDueTimers();
    // Milliseconds until the next timer is due (-1 when none).
    int NextTimerIn() const;
    void ControlGone(TControl *control);
    void FormShown(TCustomForm *form);
    void FormHidden(TCustomForm *form);
    void Post(HWND window, const TMessage &message);
    void DeliverEvent(const platform::WindowEvent &event);
    // Paints and presents every form with pending changes.
    void PaintForms();
    int ModalDepth() const { return static_cast<int>(modalStack_.size()); }
    TCustomForm *TopModal() const { return modalStack_.empty() ? nullptr : modalStack_.back(); }
    void PushModal(TCustomForm *form) { modalStack_.push_back(form); }
    void PopModal() {
        if (!modalStack_.empty())
            modalStack_.pop_back();
    }
    platform::MenuTracker *Tracker() const { return tracker_; }
    void SetTracker(platform::MenuTracker *t) { tracker_ = t; }
    // The control the mouse is over, and the one holding the mouse while a button is down.
    TControl *HoverControl() const { return hover_; }
    TControl *CaptureControl() const { return capture_; }
    void SetCapture(TControl *control) { capture_ = control; }
    // The cursor the mouse shows now.
    TCursor CurrentCursor() const { return shownCursor_; }
    void UpdateCursor();

private:
    struct TimerEntry {
        TTimer *timer;
        uint64_t due;
        uint64_t order;
    };
    bool HandleOne(bool wait);
    void RunPosted();
    void DeliverMouse(const platform::WindowEvent &event);
    void DeliverKey(const platform::WindowEvent &event);
    void SetHover(TControl *control, TPoint screen);
    void UpdateHint();

    TCustomForm *mainForm_ = nullptr;
    bool terminated_ = false;
    std::vector<TimerEntry> timers_;
    uint64_t timerOrder_ = 0;
    std::deque<std::pair<HWND, TMessage>> posted_;
    std::vector<TCustomForm *> modalStack_;
    platform::MenuTracker *tracker_ = nullptr;
    TControl *hover_ = nullptr, *capture_ = nullptr, *hintControl_ = nullptr;
    TCustomForm *hintWindow_ = nullptr;
    std::string hintText_, pendingHint_;
    bool quitPosted_ = false, suppressChar_ = false;
    uint64_t hintShowAt_ = 0, hintHideAt_ = 0;
    bool hintPending_ = false;
    TPoint mouseScreen_;
    TCursor shownCursor_ = crDefault;
    TCursor displayedCursor_ = 1000;
    uint64_t lastClickTime_ = 0;
    TPoint lastClickPos_;
    TControl *lastClickControl_ = nullptr;
    int inLoop_ = 0;
};

extern TApplication *Application;
extern TScreen *Screen;

namespace platform {
// Destroys the application object with all its forms and makes a fresh one (tests).
void ResetApplication();
// The end of the program: every form is freed (its OnDestroy runs), then the application, the
// screen and the display.
void ShutdownApplication();
} // namespace platform
