#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>

#include "platform/files/Clock.h"

namespace platform {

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
    if (timeoutMs > 0 && !CurrentClock().IsVirtual())
        CurrentClock().Sleep(static_cast<uint32_t>(std::min(timeoutMs, 50)));
    return false;
}

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

} // namespace platform
