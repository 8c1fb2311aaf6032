#pragma once
#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    // Local wall-clock time in 100-nanosecond ticks since 0001-01-01 00:00 (proleptic Gregorian).
    virtual int64_t NowTicks() const = 0;
    // Monotonic seconds since start-up, unaffected by wall-clock changes.
    virtual double RealtimeSeconds() const = 0;
};
