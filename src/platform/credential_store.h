#pragma once
#include <optional>
#include <string>

// The platform's protected store for the one saved account password.
// When no protected store exists nothing is persisted: never a clear-text file.
class ICredentialStore {
public:
    virtual ~ICredentialStore() = default;
    virtual bool Available() const = 0;
    virtual std::optional<std::string> Load() = 0;
    // An empty secret removes the entry.
    virtual bool Store(const std::string& secret) = 0;
};
