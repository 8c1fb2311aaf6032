/*
 * Derives the user's data folder from the environment and maps relative asset names to paths under
 * one root. The data path is settled at construction, while the folder itself is created when
 * Path() is called. Asset reads pass through Resolve, which refuses a bad name before any file is
 * opened.
 */
#include "platform/desktop/desktop_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/desktop/atomic_file.h"

DesktopDataFolder::DesktopDataFolder() : mPath(DefaultPath()) {}

std::string DesktopDataFolder::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, since the folder would then depend on the working directory.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/pavoro";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty()) {
        // With HOME unset or relative, the user database supplies the home folder.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
    }
    if (h.empty()) h = "/tmp";
    return h + "/.local/share/pavoro";
}

std::string DesktopDataFolder::Path() const {
    desktop::EnsureFolder(mPath);
    return mPath;
}

DesktopAssets DesktopAssets::FromEnvironment(const std::string& builtInRoot) {
    const char* env = std::getenv("PAVORO_ASSETS");
    return DesktopAssets(env && env[0] ? env : builtInRoot);
}

std::optional<std::string> DesktopAssets::Resolve(const std::string& relativePath) const {
    // A NUL would end the path early in a C call, so the name opened would differ from the one
    // checked.
    if (relativePath.empty() || relativePath[0] == '/' || relativePath.find('\0') != std::string::npos)
        return std::nullopt;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t slash = relativePath.find('/', start);
        const std::string part = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Whole parts are compared: "a/../b" is refused but "a..b" passes.
        if (part == "..") return std::nullopt;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return mRoot + "/" + relativePath;
}

std::optional<std::string> DesktopAssets::ReadText(const std::string& relativePath) const {
    auto full = Resolve(relativePath);
    if (!full) return std::nullopt;
    return desktop::ReadWholeFile(*full);
}
