#pragma once
// Clock, random source, device id and URL opener of a Linux desktop.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/random.h"

class SystemClock : public IClock {
public:
    int64_t NowTicks() const override;
    double RealtimeSeconds() const override;
    // Wall-clock time from now on runs this much ahead (a test's way to let caches age); the
    // monotonic clock is left alone.
    void MoveOn(double seconds) { mAheadTicks += static_cast<int64_t>(seconds * 10'000'000.0); }
    // 100-ns ticks since 0001-01-01 00:00 for a calendar date and time (proleptic Gregorian).
    static int64_t TicksFromCivil(int year, int month, int day, int hour, int minute, int second,
                                  int64_t subSecondTicks = 0);

private:
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    std::atomic<int64_t> mAheadTicks{0};
};

class SystemRandom : public IRandom {
public:
    SystemRandom() : mGen(std::random_device{}()) {}
    int Range(int minInclusive, int maxExclusive) override;

private:
    std::mt19937 mGen;
};

// A random identifier made once and kept in "device_id" in the data folder: stable for the
// user, unrelated to any hardware or machine id.
class DesktopDeviceId : public IDeviceId {
public:
    explicit DesktopDeviceId(std::string dataFolder) : mFolder(std::move(dataFolder)) {}
    std::string Get() override;

private:
    std::string mFolder;
    std::string mCached;
};

// Opens http, https and mailto links with xdg-open, started directly (no shell) and not
// waited for; false when it could not be started. Anything else, or text with spaces or
// control characters, is refused.
class XdgUrlOpener : public IUrlOpener {
public:
    explicit XdgUrlOpener(std::string program = "xdg-open") : mProgram(std::move(program)) {}
    bool Open(const std::string& url) override;
    static bool Acceptable(const std::string& url);

private:
    std::string mProgram;
};
