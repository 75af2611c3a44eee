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
};

} // namespace platform
