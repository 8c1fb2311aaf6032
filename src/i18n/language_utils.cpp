/*
 * Each call asks the language manager anew, so a text fetched earlier does not follow a later
 * language switch. LB also passes the translation through the break decoder that Localization
 * uses.
 */
#include "i18n/language_utils.h"

#include "i18n/language_manager.h"

std::string LanguageUtils::RestoreLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and is copied as it is. The four characters
        // a, backslash, n, b come out as three: a, a line break, b.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string LanguageUtils::L(std::string_view key, bool endSpace) {
    if (!LanguageManager::instance) return std::string(key);
    std::string text = LanguageManager::instance->GetStringByKey(key);
    if (endSpace) text += ' ';
    return text;
}

std::string LanguageUtils::LB(std::string_view key) {
    if (!LanguageManager::instance) return std::string(key);
    return RestoreLineBreaks(LanguageManager::instance->GetStringByKey(key));
}
