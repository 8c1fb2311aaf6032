#pragma once
// The user's data folder and the read-only asset folder on a Linux desktop.
#include <optional>
#include <string>

#include "platform/storage.h"

// $XDG_DATA_HOME/pavoro (when absolute), else ~/.local/share/pavoro; created on first use.
class DesktopDataFolder : public IDataFolder {
public:
    DesktopDataFolder();
    explicit DesktopDataFolder(std::string path) : mPath(std::move(path)) {}
    std::string Path() const override;
    // Where the folder would be for this environment (no side effects).
    static std::string DefaultPath();

private:
    std::string mPath;
};

// Files under a root folder: $PAVORO_ASSETS when set, else the given built-in root.
// Paths are relative: absolute paths and ".." are refused, so no text read from settings or
// the network can reach outside the folder.
class DesktopAssets : public IAssets {
public:
    explicit DesktopAssets(std::string root) : mRoot(std::move(root)) {}
    static DesktopAssets FromEnvironment(const std::string& builtInRoot);
    std::string Root() const override { return mRoot; }
    std::optional<std::string> ReadText(const std::string& relativePath) const override;
    // The full path for a relative one, or nothing when it is refused.
    std::optional<std::string> Resolve(const std::string& relativePath) const;

private:
    std::string mRoot;
};
