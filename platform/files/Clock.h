#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// The one clock of the program: monotonic milliseconds for timers, tick counts and waits, and
// the wall-clock time for dates. Tests replace it with a virtual clock (platform/testing).
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual uint64_t Milliseconds() = 0;
    // Seconds since the epoch.
    virtual std::time_t WallTime() = 0;
    // Waits that long (a virtual clock advances instead of waiting).
    virtual void Sleep(uint32_t ms) = 0;
    // True for a clock that moves only when told to: the loop then never waits for it.
    virtual bool IsVirtual() const { return false; }
};

// The clock in use (the system clock unless one was set).
Clock &CurrentClock();
// Installs a clock (not owned); nullptr goes back to the system clock.
void SetClock(Clock *clock);

// Milliseconds of the clock in use.
uint64_t MonotonicMs();
// The system tick count: the low 32 bits of MonotonicMs (wraps after 49.7 days).
uint32_t GetTickCount();
// Seconds since the epoch, from the clock in use.
std::time_t WallTime();
// The broken-down local time of a wall-clock time.
std::tm LocalTime(std::time_t t);
// The runtime's ctime form of the current local time: "Sat Dec  8 15:15:15 2007\n".
std::string CTimeText();

} // namespace platform
