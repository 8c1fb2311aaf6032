/*
 * Supplies the desktop's clock, random numbers, a persistent device id and a way to open links, on
 * POSIX calls. Wall-clock time is turned into 100-ns ticks by pure calendar arithmetic, while
 * elapsed time comes from a separate monotonic clock. The device id goes from memory to disk to
 * fresh random bits, and whatever is found or made is cached in the object. Opening a link first
 * filters the text, then starts the program through two forks and learns from a pipe whether the
 * exec worked.
 */
#include "platform/desktop/system_services.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/desktop/atomic_file.h"
#include "platform/engine/log.h"

namespace {

// Days from 0001-01-01 to the given date (Howard Hinnant's days-from-civil, shifted).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, which puts the leap day
    // at a year's end. For 0001-01-01, y becomes 0, doy and doe are 306, and 306 - 719468 + 719162
    // gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t daysFrom1970 = era * 146097 + static_cast<int64_t>(doe) - 719468;
    return daysFrom1970 + 719162;  // 0001-01-01 lies 719162 days before 1970-01-01
}

}  // namespace

int64_t SystemClock::TicksFromCivil(int year, int month, int day, int hour, int minute, int second,
                                    int64_t subSecondTicks) {
    // The parts are not range-checked. 1970-01-01 00:00:00 gives 719162 days, thus 62135596800
    // seconds and 621355968000000000 ticks.
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * 10'000'000 + subSecondTicks;
}

int64_t SystemClock::NowTicks() const {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // Ticks carry local time, so they shift with the time zone and daylight saving and can step
    // backwards. Use RealtimeSeconds to measure durations.
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return TicksFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, ts.tv_nsec / 100) +
           mAheadTicks.load(std::memory_order_relaxed);
}

double SystemClock::RealtimeSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

int SystemRandom::Range(int minInclusive, int maxExclusive) {
    // An empty or reversed range yields its lower bound; the distribution below requires its
    // minimum not to exceed its maximum.
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(mGen);
}

namespace {

std::optional<std::string> ReadDeviceId(const std::string& path) {
    auto text = desktop::ReadWholeFile(path);
    if (!text) return std::nullopt;
    std::string id = *text;
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    // Exactly 32 hex digits of either case count as an id once trailing line ends are gone. A
    // truncated file therefore reads as no id at all.
    bool ok = id.size() == 32;
    for (char c : id) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok) return std::nullopt;
    return id;
}

}  // namespace

std::string DesktopDeviceId::Get() {
    if (!mCached.empty()) return mCached;
    const std::string path = mFolder + "/device_id";
    if (auto id = ReadDeviceId(path)) return mCached = *id;
    std::random_device rd;
    static const char* kHex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {  // 128 random bits
        // Each of the four rounds takes four bytes and writes two digits per byte: 4 * 4 * 2 = 32,
        // the length ReadDeviceId demands.
        const uint32_t v = rd();
        for (int k = 0; k < 4; ++k) {
            const unsigned byte = (v >> (8 * k)) & 0xFF;
            id += kHex[byte >> 4];
            id += kHex[byte & 15];
        }
    }
    // Two processes starting at once agree on whichever id reached the disk first.
    if (!desktop::CreateFileOnce(path, id + "\n")) {
        if (auto theirs = ReadDeviceId(path)) return mCached = *theirs;
        // A damaged file: replace it.
        if (!desktop::AtomicWriteFile(path, id + "\n")) EngineLog::Warning("device id: could not keep it in " + path);
    }
    // If the disk refused the write, the id still holds for the life of this object.
    return mCached = id;
}

bool XdgUrlOpener::Acceptable(const std::string& url) {
    std::string lower;
    for (char c : url) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
        lower += static_cast<char>(std::tolower(u));
    }
    auto starts = [&](const char* p) { return lower.rfind(p, 0) == 0 && lower.size() > std::char_traits<char>::length(p); };
    return starts("http://") || starts("https://") || starts("mailto:");
}

bool XdgUrlOpener::Open(const std::string& url) {
    if (!Acceptable(url)) {
        EngineLog::Warning("url opener: refused a link that is not http, https or mailto");
        return false;
    }
    // A pipe closed by a successful exec: a byte on it means the program could not be started.
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) return false;
    // Fork twice so that the browser is not our child and leaves no zombie behind.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(started[0]);
        ::close(started[1]);
        return false;
    }
    if (child == 0) {
        ::close(started[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // The url travels as one argument, so no shell gets to interpret characters such as &
            // or ; in it.
            char* const argv[] = {const_cast<char*>(mProgram.c_str()), const_cast<char*>(url.c_str()), nullptr};
            ::execvp(argv[0], argv);
            // Reached only when the exec failed, since a successful one does not return.
            const char failed = 1;
            (void)!::write(started[1], &failed, 1);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(started[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // The middle process exits right after its fork, so the wait is short; exit code 1 means the
    // second fork failed.
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok) {
        char byte = 0;
        ssize_t n;
        // Blocks until the exec closes the last write end (0 bytes read) or the failure byte
        // arrives. This process must have closed its own write end first, or the end of the pipe
        // would never be seen.
        while ((n = ::read(started[0], &byte, 1)) < 0 && errno == EINTR) {}
        ok = n == 0;
    }
    ::close(started[0]);
    if (!ok) EngineLog::Warning("url opener: could not start " + mProgram);
    return ok;
}
