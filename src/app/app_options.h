#pragma once
// Command-line options of the pavoro client.
#include <optional>
#include <string>
#include <vector>

struct AppOptions {
    bool headless = false;        // the same scene with no window
    bool control = false;         // commands on standard input, JSON answers on standard output
    long frames = -1;             // stop after this many frames (exit 0); -1 runs until closed
    std::string screenshotPath;   // PNG of the last frame drawn
    std::string serverUrl;        // ws:// or wss:// address of the game server; empty: built-in
    std::string assetRoot;        // read-only assets (PAVORO_ASSETS overrides it)
    std::string ads;              // "house" or "none"; empty: the player's "ads" preference
    int width = 450, height = 800;
    bool sizeGiven = false;       // --size: this size, not the one the last run's window had
};

struct AppOptionsResult {
    std::optional<AppOptions> options;  // absent: print `message` and exit with `exitCode`
    std::string message;
    int exitCode = 0;
};

// Parses argv[1..]; "--help" answers with the usage text and "--version" with the version line,
// both with exit code 0, a mistake with a message and exit code 2.
AppOptionsResult ParseAppOptions(const std::vector<std::string>& args, AppOptions defaults = {});
std::string AppUsage();
// "pavoro " and the release number.
std::string AppVersionLine();
// The assets of an installed client (`relativeToExe` from the running program's folder) when
// they are there, otherwise the folder the build was made from.
std::string FindAssetRoot(const std::string& builtIn, const std::string& relativeToExe);
