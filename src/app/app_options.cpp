/*
 * Turns the argument list into an AppOptions, or into a message and an exit code when the program
 * should print something and stop. ParseAppOptions walks the words once, and each branch either
 * stores a checked value or returns early. Mistakes go through Fail, which adds the usage text and
 * exit code 2, while help and version keep exit code 0. FindAssetRoot stands apart from the
 * parsing and picks the asset folder by looking beside the running program.
 */
#include "app/app_options.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "ui/game_version.h"

namespace {

// Accepts a number only when it fills the whole string, so "12x" fails because the scan stops at
// the x, and empty text fails outright. The range is inclusive, and `out` keeps its old value on
// failure.
bool ParseLong(const std::string& s, long& out, long min, long max) {
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < min || v > max) return false;
    out = v;
    return true;
}

// Leaves `options` absent, which is the caller's sign to print the message and exit.
AppOptionsResult Fail(const std::string& message) {
    AppOptionsResult r;
    r.message = message + "\n" + AppUsage();
    r.exitCode = 2;
    return r;
}

}  // namespace

std::string AppUsage() {
    return "usage: pavoro [--headless] [--control] [--frames N] [--screenshot PATH.png]\n"
           "              [--server ws://HOST:PORT/PATH] [--size WIDTHxHEIGHT] [--ads house|none]\n"
           "              [--version]\n"
           "  --ads      house: the game's own ads (the default); none: no ads, and no free hearts;\n"
           "             kept for later runs\n"
           "  --control  one command a line on standard input, one JSON answer a line on standard\n"
           "             output (frames, wait, until, untiltext, tap, click, type, submit, back,\n"
           "             key, drag, wheel, scene, clipboard, shot, quit); logs go to standard error\n"
           "  --size     the window's size; without it the window opens where and as large as it\n"
           "             was when the last run ended\n";
}

// Resolves the link to the running program, so the result doesn't depend on the working directory.
// With the program in /opt/p/bin and "../share", the candidate is /opt/p/share, and it counts only
// if config/client.json is a regular file there. The error_code overloads turn a failed lookup
// into the built-in folder instead of an exception.
std::string FindAssetRoot(const std::string& builtIn, const std::string& relativeToExe) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || relativeToExe.empty()) return builtIn;
    const std::filesystem::path installed = (exe.parent_path() / relativeToExe).lexically_normal();
    if (std::filesystem::is_regular_file(installed / "config" / "client.json", ec)) return installed.string();
    return builtIn;
}

std::string AppVersionLine() { return std::string("pavoro ") + GameVersion::BuildVersion(); }

// `o` starts as the caller's defaults and is changed in place, so options not given keep their
// default and a repeated option takes its last value. The first mistake, or a help or version
// request, ends the walk before later words are looked at.
AppOptionsResult ParseAppOptions(const std::vector<std::string>& args, AppOptions o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value and moves `i` past it, so the loop doesn't
        // read it again as an option. It doesn't look at the word, so even one starting with
        // dashes is taken.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            AppOptionsResult r;
            r.message = AppUsage();
            return r;
        } else if (a == "--version") {
            AppOptionsResult r;
            r.message = AppVersionLine() + "\n";
            return r;
        } else if (a == "--ads") {
            if (!value(v) || (v != "house" && v != "none")) return Fail("--ads needs house or none");
            o.ads = v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--control") {
            o.control = true;
        } else if (a == "--frames") {
            if (!value(v) || !ParseLong(v, o.frames, 1, 1'000'000'000)) return Fail("--frames needs a count from 1");
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return Fail("--screenshot needs a file name");
            o.screenshotPath = v;
        } else if (a == "--server") {
            if (!value(v) || !(v.rfind("ws://", 0) == 0 || v.rfind("wss://", 0) == 0) || v.size() < 7)
                return Fail("--server needs a ws:// or wss:// address");
            o.serverUrl = v;
        } else if (a == "--size") {
            // A missing value becomes npos and so meets the same refusal as a missing x. "450x800"
            // splits at index 3 into 450 and 800; in "450x800x2" the second part isn't a whole
            // number and is refused.
            const size_t x = value(v) ? v.find('x') : std::string::npos;
            long w = 0, h = 0;
            if (x == std::string::npos || !ParseLong(v.substr(0, x), w, 100, 8192) ||
                !ParseLong(v.substr(x + 1), h, 100, 8192))
                return Fail("--size needs WIDTHxHEIGHT");
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            o.sizeGiven = true;
        } else {
            return Fail("unknown option: " + a);
        }
    }
    // Conflicts are checked after the loop so that the order of the options doesn't matter.
    // `frames` is -1 unless set, so the test for more than 0 means it was given.
    if (o.control && o.frames > 0) return Fail("--control runs until quit: leave out --frames");
    if (o.headless && !o.screenshotPath.empty()) return Fail("--screenshot draws a window: leave out --headless");
    AppOptionsResult r;
    r.options = o;
    return r;
}
