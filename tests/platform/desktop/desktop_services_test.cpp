/*
 * Exercises the desktop services against the real file system, environment and processes. Files go
 * into a TempDir, and variables are changed through ScopedEnv, which puts the old value back at
 * the end of its scope. The preference tests save with one object and load with another, so that
 * values have to travel through the file, and then damage that file on purpose. Others cover the
 * clock, random numbers, the device id, link opening, the credential store without a working
 * service, and the data and asset folders.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/desktop/atomic_file.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/desktop/file_preferences.h"
#include "platform/desktop/secret_credential_store.h"
#include "platform/desktop/system_services.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id keeps test programs running at the same time apart, and the counter keeps
        // folders within one process apart.
        path = fs::temp_directory_path() / ("pavoro-desktop-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++));
        // Process ids get reused, so an earlier run that was cut short may have left a folder of
        // this name.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;  // a daemon may still be removing its socket inside
        // With an error code a failed removal does not throw; an exception leaving a destructor
        // would end the process.
        fs::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    static inline int counter = 0;
};

// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    // Empty means the variable was not set, which differs from being set to empty text.
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        // Copied into a string at once, because the pointer from getenv may not survive the setenv
        // below.
        if (const char* v = std::getenv(n)) old = v;
        // A null value removes the variable for the scope.
        if (value) ::setenv(n, value, 1); else ::unsetenv(n);
    }
    ~ScopedEnv() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1); else ::unsetenv(name.c_str());
    }
};

TEST(FilePreferences, SurviveARestart) {
    TempDir dir;
    // TempDir does not make the folder sub, so the successful Save shows that missing folders are
    // created.
    const std::string path = dir.File("sub/prefs.txt");
    {
        FilePreferences p(path);
        p.SetString("SettingData", "AQID+/==");
        // Tabs, line breaks and backslashes in both key and value would upset a file of
        // tab-separated lines unless they are escaped and restored exactly.
        p.SetString("odd key\twith\\tabs\n", "line\nbreaks\tand 象棋 \\n");
        p.SetInt("neverRating", 1);
        // The smallest int, written as a subtraction because 2147483648 itself does not fit an
        // int.
        p.SetInt("rateCareTime", -2147483647 - 1);
        p.SetString("empty", "");
        p.SetString("gone", "x");
        p.DeleteKey("gone");
        ASSERT_TRUE(p.Save());
        // Set after the Save and followed only by the destructor, which must not write it out.
        p.SetString("unsaved", "only in memory");
    }
    FilePreferences q(path);
    EXPECT_EQ(q.DamagedLines(), 0);
    EXPECT_EQ(q.GetString("SettingData"), "AQID+/==");
    EXPECT_EQ(q.GetString("odd key\twith\\tabs\n"), "line\nbreaks\tand 象棋 \\n");
    EXPECT_EQ(q.GetInt("neverRating"), 1);
    EXPECT_EQ(q.GetInt("rateCareTime"), -2147483647 - 1);
    EXPECT_TRUE(q.HasKey("empty"));
    EXPECT_FALSE(q.HasKey("gone"));
    EXPECT_FALSE(q.HasKey("unsaved"));
    // A value read as the other kind gives the fallback.
    EXPECT_EQ(q.GetInt("SettingData", 7), 7);
    EXPECT_EQ(q.GetString("neverRating", "fb"), "fb");
}

TEST(FilePreferences, ATornFileKeepsEveryCompleteEntry) {
    std::map<std::string, FilePreferences::Entry> entries;
    // The fields are isInt, text and number; the one that does not belong to the kind stays at its
    // default, and the loop below compares all three.
    entries["a"] = {false, "first", 0};
    entries["b"] = {true, "", 42};
    entries["c"] = {false, "third\nvalue", 0};
    const std::string full = FilePreferences::Serialize(entries);
    // Cut the file at every length: whatever survives is exactly right.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        int damaged = 0;
        auto got = FilePreferences::Parse(full.substr(0, cut), &damaged);
        const std::string kept = full.substr(0, cut);
        for (const auto& [key, e] : got) {
            ASSERT_TRUE(entries.count(key)) << cut;
            EXPECT_EQ(e.isInt, entries[key].isInt) << cut;
            EXPECT_EQ(e.text, entries[key].text) << cut;
            EXPECT_EQ(e.number, entries[key].number) << cut;
        }
        // Every line that ended before the cut is kept.
        const size_t lines = std::count(kept.begin(), kept.end(), '\n');
        // The first line is a header, not an entry. A cut inside the second entry leaves two
        // complete lines and so one entry. The test for zero keeps the unsigned subtraction from
        // wrapping round.
        EXPECT_EQ(got.size(), lines > 0 ? lines - 1 : 0) << cut;
    }
}

TEST(FilePreferences, GarbageLosesOnlyTheDamagedLines) {
    TempDir dir;
    const std::string path = dir.File("prefs.txt");
    {
        FilePreferences p(path);
        p.SetString("keep1", "one");
        p.SetString("lost", "two");
        p.SetInt("keep2", 3);
        ASSERT_TRUE(p.Save());
    }
    std::string text = *desktop::ReadWholeFile(path);
    const size_t at = text.find("two");
    text[at] = 'X';                         // checksum no longer matches
    // The length is given because the text contains a zero byte, where a plain C string would end:
    // 3 + 7 + 1 = 11 bytes.
    text.insert(0, std::string("\xff\xfe\x00garbage\n", 11));
    text += "s\tnocheck\tvalue\n";           // no checksum at all
    text += "half a line with no end";
    { std::ofstream(path, std::ios::binary) << text; }
    FilePreferences q(path);
    EXPECT_EQ(q.GetString("keep1"), "one");
    EXPECT_EQ(q.GetInt("keep2"), 3);
    EXPECT_FALSE(q.HasKey("lost"));
    EXPECT_FALSE(q.HasKey("nocheck"));
    // The garbage, the altered entry, the line without a checksum and the unfinished one. The
    // header, pushed to second place by the garbage, is not counted.
    EXPECT_EQ(q.DamagedLines(), 4);
}

TEST(FilePreferences, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("prefs");
    fs::create_directories(path);  // a folder in the file's place: the rename must fail
    FilePreferences p(path);
    p.SetInt("k", 1);
    EXPECT_FALSE(p.Save());
    EXPECT_TRUE(fs::is_directory(path));
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path)) { (void)e; ++files; }
    // The one entry is the blocking folder itself; a leftover temporary would make it two.
    EXPECT_EQ(files, 1);
}

TEST(SystemClock, TicksAtKnownDates) {
    EXPECT_EQ(SystemClock::TicksFromCivil(1, 1, 1, 0, 0, 0), 0);
    // Ticks are 100 ns long, 10'000'000 to the second, counted from the start of year 1. By 1970
    // that is 719162 days of 864'000'000'000 ticks.
    EXPECT_EQ(SystemClock::TicksFromCivil(1970, 1, 1, 0, 0, 0), 621'355'968'000'000'000);
    EXPECT_EQ(SystemClock::TicksFromCivil(2000, 1, 1, 0, 0, 0), 630'822'816'000'000'000);
    EXPECT_EQ(SystemClock::TicksFromCivil(2026, 1, 1, 0, 0, 0), 639'028'224'000'000'000);
    // 2024-02-29 12:34:56.789 (a leap day).
    EXPECT_EQ(SystemClock::TicksFromCivil(2024, 2, 29, 12, 34, 56, 7'890'000),
              SystemClock::TicksFromCivil(2024, 3, 1, 0, 0, 0) - (11LL * 3600 + 25 * 60 + 4) * 10'000'000 +
                  7'890'000);
}

TEST(SystemClock, NowIsLocalTime) {
    // POSIX zone strings count westwards as positive, hence the minus sign. The C library takes up
    // the change at tzset.
    ScopedEnv tz("TZ", "UTC-3");  // three hours east of UTC
    ::tzset();
    SystemClock clock;
    const int64_t utcTicks = 621'355'968'000'000'000 + static_cast<int64_t>(std::time(nullptr)) * 10'000'000;
    // Taking off UTC and the three-hour offset leaves just the time that passed between the two
    // clock readings.
    const int64_t diff = clock.NowTicks() - utcTicks - 3LL * 3600 * 10'000'000;
    EXPECT_LT(std::llabs(diff), 20'000'000);  // within two seconds
    ::unsetenv("TZ");
    ::tzset();
}

TEST(SystemRandom, StaysInRange) {
    SystemRandom r;
    // The upper bound is exclusive, so this range is empty and gives its lower bound.
    EXPECT_EQ(r.Range(5, 5), 5);
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 300; ++i) {
        int v = r.Range(-1, 2);
        ASSERT_GE(v, -1);
        ASSERT_LT(v, 2);
        // Shifts -1..1 to the indexes 0..2. With equally likely values, 300 draws practically
        // never miss one.
        seen[v + 1] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(DesktopDeviceId, MadeOnceAndKept) {
    TempDir a, b;
    const std::string first = DesktopDeviceId(a.path.string()).Get();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Each call uses a new object, so an equal id can only have come from the folder.
    EXPECT_EQ(DesktopDeviceId(a.path.string()).Get(), first);
    EXPECT_NE(DesktopDeviceId(b.path.string()).Get(), first);
    { std::ofstream(a.File("device_id")) << "not an id"; }
    const std::string fresh = DesktopDeviceId(a.path.string()).Get();
    EXPECT_NE(fresh, first);
    // The malformed file was replaced, not just ignored: the new id is found again.
    EXPECT_EQ(DesktopDeviceId(a.path.string()).Get(), fresh);
}

TEST(AtomicFile, CreateOnceNeverReplaces) {
    TempDir dir;
    const std::string path = dir.File("once");
    EXPECT_TRUE(desktop::CreateFileOnce(path, "first"));
    EXPECT_FALSE(desktop::CreateFileOnce(path, "second"));
    EXPECT_EQ(desktop::ReadWholeFile(path).value_or(""), "first");
    EXPECT_TRUE(desktop::AtomicWriteFile(path, "third"));
    EXPECT_EQ(desktop::ReadWholeFile(path).value_or(""), "third");
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path)) { (void)e; ++files; }
    EXPECT_EQ(files, 1);  // no temporaries left behind
}

TEST(XdgUrlOpener, OnlyWebAndMailLinks) {
    struct Case { const char* url; bool ok; };
    // The scheme is matched without regard to case, and a web link needs something after the
    // slashes. A space or line break refuses the link, and "--help" must not reach the program,
    // where it would read as an option.
    const Case cases[] = {
        {"https://example.org/store?id=1", true}, {"HTTP://EXAMPLE.ORG", true},
        {"mailto:support@example.org?subject=Hi", true}, {"https://", false},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"--help", false},
        {"https://a.org/ b", false}, {"https://a.org/\nb", false}, {"", false}, {"market://details?id=x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(XdgUrlOpener::Acceptable(c.url), c.ok) << c.url;
}

TEST(XdgUrlOpener, PassesTheLinkAsOneArgumentWithoutAShell) {
    TempDir dir;
    const std::string out = dir.File("arg"), script = dir.File("opener.sh"), marker = dir.File("pwned");
    {
        std::ofstream s(script);
        // The script writes to a side file and renames it, so the polling loop below sees either
        // no file or the complete argument.
        s << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out << ".part' && mv '" << out << ".part' '" << out << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    XdgUrlOpener opener(script);
    // Were a shell to evaluate this, the separators or the $( ) would run touch and create the
    // marker. ${IFS} stands in for a space, which the opener would refuse.
    const std::string url = "https://example.org/a;touch${IFS}" + marker + "&b=$(touch${IFS}" + marker + ")'\"`";
    EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    ASSERT_TRUE(opener.Open(url));
    std::optional<std::string> got;
    for (int i = 0; i < 250 && !got; ++i) {  // the opener does not wait; give it up to 5 s
        got = desktop::ReadWholeFile(out);
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, url);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(XdgUrlOpener, AProgramThatCannotStartIsAFailure) {
    TempDir dir;
    const std::string notExecutable = dir.File("opener.sh");
    { std::ofstream(notExecutable) << "#!/bin/sh\nexit 0\n"; }  // no execute permission
    // One program is missing and the other lacks execute permission. Open has to report both,
    // although it does not wait for a started program to finish.
    for (const std::string& program : {dir.File("missing-opener"), notExecutable})
        EXPECT_FALSE(XdgUrlOpener(program).Open("https://example.org/")) << program;
}

TEST(SecretCredentialStore, WithoutASessionBusNothingIsKept) {
    TempDir home;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pavoro-test-bus");
    // Both variables point into the temporary home, so a file written to either place would show
    // up in the emptiness check at the end.
    ScopedEnv h("HOME", home.path.c_str());
    ScopedEnv x("XDG_DATA_HOME", home.File("data").c_str());
    SecretCredentialStore store("test");
    EXPECT_FALSE(store.Available());
    EXPECT_FALSE(store.Store("hunter2"));
    EXPECT_FALSE(store.Load().has_value());
    EXPECT_TRUE(fs::is_empty(home.path));  // no clear-text fallback anywhere
}

// A private session bus of our own, with no Secret Service on it: its configuration names no
// service folders, so a keyring daemon installed on the machine is never started on it.
struct PrivateBus {
    // Stays empty, with pid at 0, when the bus could not be started; the test then skips itself.
    std::string address;
    long pid = 0;
    TempDir dir;
    PrivateBus() {
        if (::access("/usr/bin/dbus-daemon", X_OK) != 0) return;
        // The machine's own session configuration without its service folders.
        std::ifstream in("/usr/share/dbus-1/session.conf");
        if (!in) return;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string folders = "<standard_session_servicedirs />";
        if (size_t at = text.find(folders); at != std::string::npos) text.erase(at, folders.size());
        const std::string config = dir.File("bus.conf");
        // The temporary stream closes at the end of this statement, so the daemon finds the
        // complete file.
        std::ofstream(config) << text;
        const std::string command =
            "/usr/bin/dbus-daemon --config-file=" + config + " --fork --print-address=1 --print-pid=1";
        // Because of --fork the command itself ends while the daemon runs on. It prints the
        // address on the first line and the process id on the second, the order in which they are
        // read.
        FILE* f = ::popen(command.c_str(), "r");
        if (!f) return;
        char line[512];
        if (std::fgets(line, sizeof line, f)) address = line;
        if (std::fgets(line, sizeof line, f)) pid = std::strtol(line, nullptr, 10);
        ::pclose(f);
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    }
    ~PrivateBus() {
        // The check matters: kill with process id 0 would signal the whole process group of the
        // tests. The folder is a member, so it is removed after this body has run.
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
};

TEST(SecretCredentialStore, ABusWithoutTheServiceOffersNothing) {
    PrivateBus bus;
    if (bus.address.empty() || bus.pid <= 0) GTEST_SKIP() << "no dbus-daemon";
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str());
    SecretCredentialStore store("test");
    EXPECT_FALSE(store.Available());
    EXPECT_FALSE(store.Store("hunter2"));
    EXPECT_FALSE(store.Load().has_value());
}

TEST(DesktopPaths, DataFolderFollowsXdgAndAssetsStayInside) {
    TempDir dir;
    {
        ScopedEnv x("XDG_DATA_HOME", dir.path.c_str());
        EXPECT_EQ(DesktopDataFolder::DefaultPath(), dir.File("pavoro"));
        // Constructing the object creates the folder; DefaultPath above only works out its name.
        DesktopDataFolder folder;
        EXPECT_TRUE(fs::is_directory(folder.Path()));
    }
    {
        // The XDG rules want an absolute path here, so a relative one is passed over in favour of
        // .local/share under HOME.
        ScopedEnv x("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv h("HOME", dir.path.c_str());
        EXPECT_EQ(DesktopDataFolder::DefaultPath(), dir.File(".local/share/pavoro"));
    }
    fs::create_directories(dir.path / "assets/lang");
    { std::ofstream(dir.path / "assets/lang/en") << "key,value\n"; }
    { std::ofstream(dir.path / "secret") << "outside"; }
    {
        ScopedEnv env("PAVORO_ASSETS", dir.File("assets").c_str());
        DesktopAssets assets = DesktopAssets::FromEnvironment("/nonexistent");
        EXPECT_EQ(assets.Root(), dir.File("assets"));
        EXPECT_EQ(assets.ReadText("lang/en").value_or(""), "key,value\n");
        // The file exists, so a refusal is not merely a missing file. It is tried by stepping up
        // directly, from within a subfolder and by absolute path.
        EXPECT_FALSE(assets.ReadText("../secret").has_value());
        EXPECT_FALSE(assets.ReadText("lang/../../secret").has_value());
        EXPECT_FALSE(assets.ReadText(dir.File("secret")).has_value());
        EXPECT_FALSE(assets.ReadText("lang/missing").has_value());
    }
    // Without the variable, the path given by the caller is used.
    ScopedEnv env("PAVORO_ASSETS", nullptr);
    EXPECT_EQ(DesktopAssets::FromEnvironment("/built/in").Root(), "/built/in");
}

}  // namespace
