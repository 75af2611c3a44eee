/*
 * Holds the pointer to the clock in use, at first a built-in one over steady_clock and std::time,
 * and routes the free functions through it. A clock set with SetClock thus changes tick counts,
 * wall time and the ctime text together; it is not owned, so it must outlive its use.
 */
#include "platform/files/Clock.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace platform {

namespace {

class SystemClock : public Clock {
public:
    uint64_t Milliseconds() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    std::time_t WallTime() override { return std::time(nullptr); }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock gSystemClock;
Clock *gClock = &gSystemClock;

} // namespace

Clock &CurrentClock() { return *gClock; }

void SetClock(Clock *clock) { gClock = clock ? clock : &gSystemClock; }

uint64_t MonotonicMs() { return gClock->Milliseconds(); }

// The cast drops the high bits: 4294967301 ms gives 5.
uint32_t GetTickCount() { return static_cast<uint32_t>(gClock->Milliseconds()); }

std::time_t WallTime() { return gClock->WallTime(); }

std::tm LocalTime(std::time_t t) {
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
}

std::string CTimeText() {
    std::tm tm = LocalTime(WallTime());
    char buffer[64];
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_year counts from 1900 and tm_mon from 0, so 107 and 11 print as 2007 and Dec; %2d pads
    // day 8 with a blank.
    std::snprintf(buffer, sizeof buffer, "%s %s %2d %02d:%02d:%02d %d\n", kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return buffer;
}

} // namespace platform
