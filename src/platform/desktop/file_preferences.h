#pragma once
// Preferences kept in one file in the data folder. Each entry is one line with its own
// checksum, so a damaged file loses only the damaged lines. Save() replaces the file
// atomically; until then changes live in memory only.
#include <map>
#include <string>

#include "platform/preferences.h"

class FilePreferences : public IPreferences {
public:
    // Reads `path` if it exists; a missing or unreadable file starts empty.
    explicit FilePreferences(std::string path);

    bool HasKey(const std::string& key) const override;
    std::string GetString(const std::string& key, const std::string& fallback = "") const override;
    int GetInt(const std::string& key, int fallback = 0) const override;
    void SetString(const std::string& key, const std::string& value) override;
    void SetInt(const std::string& key, int value) override;
    void DeleteKey(const std::string& key) override;
    bool Save() override;

    const std::string& Path() const { return mPath; }
    // Lines skipped as damaged when the file was read.
    int DamagedLines() const { return mDamaged; }

    // The file's text for the given entries, and its reading (for tests and tools).
    struct Entry {
        bool isInt = false;
        std::string text;
        int number = 0;
    };
    static std::string Serialize(const std::map<std::string, Entry>& entries);
    static std::map<std::string, Entry> Parse(const std::string& text, int* damaged);

private:
    std::string mPath;
    std::map<std::string, Entry> mEntries;
    int mDamaged = 0;
};
