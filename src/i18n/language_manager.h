#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language_csv.h"
#include "i18n/language_type.h"

class Localization;

// The table of the current language and the labels that follow it. One instance,
// created with the first screen; it loads the language stored under "lang".
// Every fixed text is English in the code and is its own key: a text the table
// lacks (or translates as empty) shows in English.
class LanguageManager {
public:
    static inline LanguageManager* instance = nullptr;
    static constexpr const char* PrefKey = "lang";
    static constexpr const char* DefaultCode = "en";

    LanguageManager();
    ~LanguageManager();
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    // The translation of `key`. A key with "|" is a pattern followed by its
    // arguments: the pattern is translated, then "{0}", "{1}"... are filled in.
    // Real line breaks in the key are looked up as backslash-"n".
    std::string GetStringByKey(std::string_view key) const;

    // Replaces the table by the one of `code` (empty when it has no resource).
    void LoadLanguage(const std::string& code);
    // Stores `code` under "lang", loads its table and re-translates every label.
    void OnLanguageChanged(const std::string& code);
    void OnLanguageChanged(LanguageType type) { OnLanguageChanged(LanguageTypeName(type)); }

    // Registration of labels, kept in order and without duplicates.
    void AddLocalization(Localization* label);
    void RemoveLocalization(Localization* label);

    const LanguageTable& Data() const { return mData; }
    const std::vector<Localization*>& LocalList() const { return mLocalList; }
    const std::string& CurrentCode() const { return mCode; }

    // The resource path of a language's table; empty for a code that could escape the
    // language folder (the code comes from the preferences).
    static std::string ResourcePath(const std::string& code);

private:
    LanguageTable mData;
    std::vector<Localization*> mLocalList;
    std::string mCode;
};
