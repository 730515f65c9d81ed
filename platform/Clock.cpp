/*
 * Supplies time through one replaceable clock. The monotonic functions ask whichever clock gClock
 * points to, while LocalTimeOf converts a given time stamp and does not consult it.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

namespace {
TSystemClock gSystemClock;
TClock* gClock = &gSystemClock;
}  // namespace

int64_t TSystemClock::NowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TLocalDateTime TSystemClock::LocalNow() const {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    TLocalDateTime t = LocalTimeOf(ms / 1000);
    t.Millisecond = int(ms % 1000);
    return t;
}

void TSystemClock::SleepNs(int64_t ns) {
    if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

TLocalDateTime LocalTimeOf(int64_t unixSeconds) {
    std::time_t s = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&s, &tm);
    TLocalDateTime t;
    t.Year = tm.tm_year + 1900;
    t.Month = tm.tm_mon + 1;
    t.Day = tm.tm_mday;
    t.Hour = tm.tm_hour;
    t.Minute = tm.tm_min;
    t.Second = tm.tm_sec;
    t.Millisecond = 0;
    t.DayOfWeek = tm.tm_wday;
    return t;
}

TClock& Clock() { return *gClock; }
// Only the pointer is kept, so an installed clock has to outlive its use.
void SetClock(TClock* clock) { gClock = clock ? clock : &gSystemClock; }

int64_t MonotonicNs() { return gClock->NowNs(); }
double MonotonicSeconds() { return double(gClock->NowNs()) * 1e-9; }
// The cast keeps the low 32 bits, so the count starts again at 0 after 2^32 ms, about 49.7 days;
// unsigned subtraction still gives the right interval across one wrap.
uint32_t TickCountMs() { return static_cast<uint32_t>(gClock->NowNs() / 1000000); }

}  // namespace platform
