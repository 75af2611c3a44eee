/*
 * Keeps the display in memory: pushed events come back in order from WaitEvent, and display mode
 * requests are recorded, then given preset answers.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>

#include "platform/files/Clock.h"

namespace platform {

// Without this, WaitEvent could hand out a pointer to a form that is gone.
void HeadlessBackend::ForgetForm(TCustomForm &form) {
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [&](const WindowEvent &e) { return e.form == &form; }),
                 queue_.end());
}

bool HeadlessBackend::WaitEvent(WindowEvent &event, int timeoutMs) {
    if (!queue_.empty()) {
        event = queue_.front();
        queue_.pop_front();
        return true;
    }
    // One call sleeps at most 50 ms, so a timeout of 1000 returns false early; a virtual clock is
    // not slept on.
    if (timeoutMs > 0 && !CurrentClock().IsVirtual())
        CurrentClock().Sleep(static_cast<uint32_t>(std::min(timeoutMs, 50)));
    return false;
}

int32_t HeadlessBackend::ChangeDisplayMode(int width, int height, int bitsPerPixel, uint32_t flags) {
    requests_.push_back({width, height, bitsPerPixel, flags});
    if (flags & 0x2)
        return answers_.test;
    if (flags & 0x1)
        return answers_.store;
    // Only the answer 0 gives the screen the new size.
    if (answers_.change == 0)
        screen_ = {width, height, bitsPerPixel};
    return answers_.change;
}

HWND HeadlessBackend::AddForeignWindow(const std::string &className, const std::string &title) {
    ForeignWindow w;
    // Handles are made-up numbers: 0x7F000000, then 0x7F000004.
    w.handle = reinterpret_cast<HWND>(nextForeign_);
    nextForeign_ += 4;
    w.className = className;
    w.title = title;
    foreign_.push_back(w);
    return w.handle;
}

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

} // namespace platform
