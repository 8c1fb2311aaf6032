/*
 * Loads the table of the current language, looks texts up in it and refreshes the labels that show
 * them. The constructor moves the labels from Localization::sWaiting into mLocalList and the
 * destructor moves them back, keeping their flags in step. A change of language replaces the table
 * before any label is told, so that a refresh finds the new texts.
 */
#include "i18n/language_manager.h"

#include <algorithm>

#include "i18n/composite_format.h"
#include "i18n/localization.h"
#include "platform/services.h"

namespace {

// The table has one entry per line, so a key with real breaks could not match. CR LF counts as one
// break.
std::string EscapeLineBreaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (s[i] == '\n') {
            out += "\\n";
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

LanguageManager::LanguageManager() {
    instance = this;
    LoadLanguage(Platform::Prefs().GetString(PrefKey, DefaultCode));
    // Labels already on screen (built before the manager) join now, in the order they showed.
    std::vector<Localization*> waiting;
    // The swap empties the shared list, so no label is left both waiting and registered.
    waiting.swap(Localization::sWaiting);
    for (Localization* label : waiting) {
        label->mWaiting = false;
        label->mRegistered = true;
        AddLocalization(label);
    }
    // A second pass, so that all waiting labels are registered before the first one refreshes.
    for (Localization* label : waiting) label->OnLanguageChanged();
}

LanguageManager::~LanguageManager() {
    // A manager that a newer one has replaced must not clear the newer one's pointer.
    if (instance != this) return;
    instance = nullptr;
    // The labels outlive this manager: they wait for the next one.
    for (Localization* label : mLocalList) {
        label->mRegistered = false;
        label->mWaiting = true;
        Localization::sWaiting.push_back(label);
    }
    mLocalList.clear();
}

std::string LanguageManager::ResourcePath(const std::string& code) {
    // Slashes and dots are refused, so "../x" gives an empty path, and so does a code of more than
    // 16 characters.
    bool plain = !code.empty() && code.size() <= 16 && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    return plain ? "lang/" + code : std::string();
}

void LanguageManager::LoadLanguage(const std::string& code) {
    // The new table is in place before reading, so a missing resource leaves it empty.
    mData = LanguageTable();
    mCode = code;
    std::string path = ResourcePath(code);
    // The table stays empty but mCode keeps the code; lookups then fall back to their keys.
    if (path.empty()) return;
    auto text = Platform::Assets().ReadText(path);
    if (!text) return;
    ParseLanguageTable(*text, mData);
}

void LanguageManager::OnLanguageChanged(const std::string& code) {
    Platform::Prefs().SetString(PrefKey, code);
    LoadLanguage(code);
    // A copy: a label may register or unregister another while it refreshes.
    std::vector<Localization*> labels = mLocalList;
    for (Localization* label : labels) {
        // The copy may hold labels removed during this loop, so each is looked up in the live list
        // before it is called.
        if (std::find(mLocalList.begin(), mLocalList.end(), label) != mLocalList.end()) label->OnLanguageChanged();
    }
}

void LanguageManager::AddLocalization(Localization* label) {
    if (!label) return;
    if (std::find(mLocalList.begin(), mLocalList.end(), label) == mLocalList.end()) mLocalList.push_back(label);
}

void LanguageManager::RemoveLocalization(Localization* label) {
    mLocalList.erase(std::remove(mLocalList.begin(), mLocalList.end(), label), mLocalList.end());
}

std::string LanguageManager::GetStringByKey(std::string_view key) const {
    if (key.empty()) return {};
    size_t bar = key.find('|');
    std::string formatKey = EscapeLineBreaks(key.substr(0, bar));
    auto it = mData.find(formatKey);
    // The fallback is the escaped key, so a text without a translation also has its breaks as
    // backslash-"n".
    const std::string& format = (it != mData.end() && !it->second.empty()) ? it->second : formatKey;
    if (bar == std::string_view::npos) return format;

    // Empty parts count: "a||b" has the arguments "" and "b".
    std::vector<std::string_view> args;
    size_t start = bar + 1;
    while (true) {
        size_t next = key.find('|', start);
        if (next == std::string_view::npos) {
            args.push_back(key.substr(start));
            break;
        }
        args.push_back(key.substr(start, next - start));
        start = next + 1;
    }
    // Only the pattern is translated, the arguments go in as given: "{0} wins {1}|Red|3" without a
    // translation gives "Red wins 3". The views in `args` point into `key`, which outlives this
    // call.
    return FormatComposite(format, args);
}
