#pragma once
#include "platform/files/Clock.h"

namespace platform::testing {

// A clock that moves only when told: Sleep and Advance add to it. Its wall time starts at a
// fixed moment (8 December 2007, 15:15:15 UTC) and follows the milliseconds.
class VirtualClock : public Clock {
public:
    uint64_t Milliseconds() override { return now_; }
    std::time_t WallTime() override { return wallStart_ + static_cast<std::time_t>(now_ / 1000); }
    void Sleep(uint32_t ms) override { now_ += ms; }
    bool IsVirtual() const override { return true; }

    void Set(uint64_t ms) { now_ = ms; }
    void SetWallStart(std::time_t t) { wallStart_ = t; }

private:
    uint64_t now_ = 1000;
    std::time_t wallStart_ = 1197126915;
};

} // namespace platform::testing
