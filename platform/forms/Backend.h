#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"

namespace platform {

// An input or window event from the display, for one form.
struct WindowEvent {
    enum Kind {
        None,
        MouseMove,
        MouseDown,
        MouseUp,
        MouseWheel,
        KeyDown,
        KeyUp,
        Char,
        CloseRequest,
        Expose,
        Resized,
        Moved,
        FocusIn,
        FocusOut,
        MouseLeave,
        Quit
    };
    Kind kind = None;
    TCustomForm *form = nullptr;
    int x = 0, y = 0;                 // mouse position on the form's surface
    TMouseButton button = mbLeft;
    TShiftState shift = 0;
    uint16_t key = 0;                 // virtual key of KeyDown and KeyUp
    char ch = 0;                      // the character of Char (Windows code page)
    int width = 0, height = 0;        // Resized: new surface size; Moved: x, y are the origin
    int wheel = 0;
};

struct ScreenInfo {
    int width = 1024, height = 768, bitsPerPixel = 32;
};

// The display: real windows (SDL) or windows in memory (headless).
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char *Name() const = 0;

    // A form is shown (a window is made on first use), hidden, or gone for good.
    virtual void ShowForm(TCustomForm &form) = 0;
    virtual void HideForm(TCustomForm &form) = 0;
    virtual void ForgetForm(TCustomForm &form) = 0;
    // The form's place, size or caption changed.
    virtual void FormGeometryChanged(TCustomForm &form) = 0;
    virtual void FormTitleChanged(TCustomForm &form) = 0;
    virtual void RaiseForm(TCustomForm &) {}
    // Puts a painted part of the form's surface on the display.
    virtual void Present(TCustomForm &form, const TRect &area) = 0;
    // Whether the loop should paint changed forms at once (a real display) or leave them to
    // be painted on demand (memory).
    virtual bool PaintsEagerly() const = 0;

    // The next event, waiting at most that long; false when none came.
    virtual bool WaitEvent(WindowEvent &event, int timeoutMs) = 0;

    virtual void SetCursor(TCursor cursor, const CursorImage *image) = 0;
    virtual TPoint CursorPos() = 0;
    virtual void SetCursorPos(TPoint p) = 0;
    virtual void ClipCursor(const TRect *area) = 0;
    virtual void ShowCursorDisplay(bool shown) = 0;
    virtual ScreenInfo Screen() = 0;
    virtual void Beep() {}
    // Tests (CDS_TEST), switches (0) or stores (CDS_UPDATEREGISTRY) a display mode; the
    // platform's DISP_CHANGE answers.
    virtual int32_t ChangeDisplayMode(int width, int height, int bitsPerPixel, uint32_t flags) = 0;
    // Windows of other programs (the headless screen's, put there by tests).
    struct ForeignWindow {
        HWND handle = nullptr;
        std::string className, title;
        bool visible = true;
    };
    virtual std::vector<ForeignWindow> *ForeignWindows() { return nullptr; }
    // The application's icon for every window (pixels $AARRGGBB, rows from the top).
    virtual void SetIcon(int /*width*/, int /*height*/, const uint32_t * /*pixels*/) {}
};

// The backend in use (made by TApplication::Initialize on first need).
Backend &CurrentBackend();
bool HasBackend();
// Installs a backend (owned); the previous one goes.
void SetBackend(std::unique_ptr<Backend> backend);

std::unique_ptr<Backend> MakeHeadlessBackend();
// Throws std::runtime_error when SDL cannot open the display.
std::unique_ptr<Backend> MakeSdlBackend();

} // namespace platform
