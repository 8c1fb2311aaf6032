#pragma once
// The language files: one CSV line per entry, the English key in the first field and
// its translation in the second.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using LanguageTable = std::unordered_map<std::string, std::string>;

// Splits one line into fields:
//  - a double quote toggles an inside-quotes state (it neither starts nor ends a field);
//  - a comma outside quotes ends a field, which is then trimmed of spaces and commas;
//  - text after the last separating comma is a last field, trimmed of white space
//    (a line ending in a separating comma has no empty last field);
//  - a field that begins and ends with a double quote loses those two quotes
//    (doubled quotes inside are kept as they are).
std::vector<std::string> SplitCsvLine(std::string_view line);

// `s` without leading and trailing white space (space, tab, line ends, vertical tab, form feed).
std::string_view TrimWhiteSpace(std::string_view s);

// Calls `onLine` for every line of `text`; lines end at LF, CR LF or CR.
template <typename F>
void ForEachLine(std::string_view text, F&& onLine) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\n' && c != '\r') continue;
        onLine(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) onLine(text.substr(start));
}

// Adds the entries of a language file to `table`: every line of two or more fields maps
// field 0 to field 1 (a later line replaces an earlier one); shorter lines are skipped.
void ParseLanguageTable(std::string_view text, LanguageTable& table);
