#pragma once
#include <deque>

#include "platform/forms/Backend.h"

namespace platform {

// Forms in memory: no display. Events come from the test driver; the screen has the size the
// test sets; painting happens on demand (screenshots, dumps).
class HeadlessBackend : public Backend {
public:
    const char *Name() const override { return "headless"; }
    void ShowForm(TCustomForm &) override {}
    void HideForm(TCustomForm &) override {}
    void ForgetForm(TCustomForm &form) override;
    void FormGeometryChanged(TCustomForm &) override {}
    void FormTitleChanged(TCustomForm &) override {}
    void Present(TCustomForm &, const TRect &) override { ++presents_; }
    bool PaintsEagerly() const override { return false; }
    bool WaitEvent(WindowEvent &event, int timeoutMs) override;
    void SetCursor(TCursor cursor, const CursorImage *) override { cursor_ = cursor; }
    TPoint CursorPos() override { return cursorPos_; }
    void SetCursorPos(TPoint p) override { cursorPos_ = p; }
    void ClipCursor(const TRect *area) override {
        clipped_ = area != nullptr;
        if (area)
            clip_ = *area;
    }
    void ShowCursorDisplay(bool shown) override { cursorCount_ += shown ? 1 : -1; }
    ScreenInfo Screen() override { return screen_; }
    void Beep() override { ++beeps_; }
    int32_t ChangeDisplayMode(int width, int height, int bitsPerPixel, uint32_t flags) override;
    std::vector<ForeignWindow> *ForeignWindows() override { return &foreign_; }

    // The answers of the display mode calls: to a test, a switch and a store.
    struct DisplayAnswers {
        int32_t test = 0, change = 0, store = 0;
    };
    void SetDisplayAnswers(const DisplayAnswers &answers) { answers_ = answers; }
    struct DisplayRequest {
        int width, height, bitsPerPixel;
        uint32_t flags;
    };
    const std::vector<DisplayRequest> &DisplayRequests() const { return requests_; }
    // Puts a window of another program on the screen; returns its handle.
    HWND AddForeignWindow(const std::string &className, const std::string &title);

    // For the test driver.
    void Push(const WindowEvent &event) { queue_.push_back(event); }
    bool HasEvents() const { return !queue_.empty(); }
    void SetScreen(const ScreenInfo &screen) { screen_ = screen; }
    TCursor Cursor() const { return cursor_; }
    bool Clipped() const { return clipped_; }
    TRect Clip() const { return clip_; }
    int CursorCount() const { return cursorCount_; }
    int Beeps() const { return beeps_; }
    int Presents() const { return presents_; }

private:
    std::deque<WindowEvent> queue_;
    ScreenInfo screen_;
    TCursor cursor_ = crDefault;
    TPoint cursorPos_;
    bool clipped_ = false;
    TRect clip_;
    int cursorCount_ = 0, beeps_ = 0, presents_ = 0;
    DisplayAnswers answers_;
    std::vector<DisplayRequest> requests_;
    std::vector<ForeignWindow> foreign_;
    uintptr_t nextForeign_ = 0x7F000000;
};

} // namespace platform
