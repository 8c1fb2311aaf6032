#pragma once
#include <optional>
#include <string>

// The application's private, writable data folder.
class IDataFolder {
public:
    virtual ~IDataFolder() = default;
    virtual std::string Path() const = 0;
};

// The read-only asset folder and text resources by relative path.
class IAssets {
public:
    virtual ~IAssets() = default;
    virtual std::string Root() const = 0;
    virtual std::optional<std::string> ReadText(const std::string& relativePath) const = 0;
};
