#pragma once
// Monotonic clocks and the local wall clock, behind one small interface so that tests
// control time exactly (a manual clock advances by the steps a test gives).

#include <cstdint>

namespace platform {

// A broken-down local date and time (month 1-12, day of week 0 = Sunday).
struct TLocalDateTime {
    int Year = 1980;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    int DayOfWeek = 2;
};

class TClock {
public:
    virtual ~TClock() = default;
    // Monotonic time in nanoseconds from an arbitrary origin; never goes back.
    virtual int64_t NowNs() const = 0;
    // The local wall-clock date and time.
    virtual TLocalDateTime LocalNow() const = 0;
    // Waits `ns` nanoseconds of this clock.
    virtual void SleepNs(int64_t ns) = 0;
};

// steady_clock and the system's local time.
class TSystemClock : public TClock {
public:
    int64_t NowNs() const override;
    TLocalDateTime LocalNow() const override;
    void SleepNs(int64_t ns) override;
};

// A clock that moves only when told to. A sleep returns at once; with SleepsMoveTime it also
// moves the clock by the time slept, so a test sees how long a loop would have waited.
class TManualClock : public TClock {
public:
    int64_t NowNs() const override { return FNowNs; }
    TLocalDateTime LocalNow() const override { return FLocal; }
    void AdvanceNs(int64_t ns) { FNowNs += ns; }
    void AdvanceMs(int64_t ms) { FNowNs += ms * 1000000; }
    void SetNowNs(int64_t ns) { FNowNs = ns; }
    void SetLocalNow(const TLocalDateTime& t) { FLocal = t; }
    void SleepNs(int64_t ns) override {
        if (SleepsMoveTime && ns > 0) FNowNs += ns;
    }
    bool SleepsMoveTime = false;

private:
    int64_t FNowNs = 0;
    TLocalDateTime FLocal;
};

// The clock every caller reads. SetClock(nullptr) restores the system clock; the caller
// keeps ownership of the clock it installs.
TClock& Clock();
void SetClock(TClock* clock);

int64_t MonotonicNs();
double MonotonicSeconds();
// Milliseconds since the clock's origin, wrapping like the system tick count.
uint32_t TickCountMs();
// Local time of a file-system time stamp (seconds since the epoch).
TLocalDateTime LocalTimeOf(int64_t unixSeconds);

}  // namespace platform
