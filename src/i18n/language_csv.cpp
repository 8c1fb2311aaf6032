/*
 * Turns the text of a language file into pairs of key and translation. Each line is split at the
 * commas outside quotes, and its first two fields, trimmed and unquoted, go into the table.
 */
#include "i18n/language_csv.h"

namespace {

std::string_view TrimChars(std::string_view s, std::string_view chars) {
    size_t b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(chars);
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string_view TrimWhiteSpace(std::string_view s) { return TrimChars(s, " \t\n\v\f\r"); }

std::vector<std::string> SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields;
    bool inQuotes = false;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            inQuotes = !inQuotes;
        } else if (line[i] == ',' && !inQuotes) {
            // The piece still holds its separating comma, which the trimming takes off.
            fields.emplace_back(TrimChars(line.substr(start, i + 1 - start), " ,"));
            start = i + 1;
        }
    }
    if (start < line.size()) fields.emplace_back(TrimWhiteSpace(line.substr(start)));
    // Quotes come off after the trimming, so spaces just inside them are kept. The size check
    // keeps a lone quote from passing as a pair.
    for (std::string& f : fields) {
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
    }
    return fields;
}

void ParseLanguageTable(std::string_view text, LanguageTable& table) {
    // An editor's byte-order mark is not part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    ForEachLine(text, [&](std::string_view line) {
        std::vector<std::string> fields = SplitCsvLine(line);
        if (fields.size() < 2) return;
        table[std::move(fields[0])] = std::move(fields[1]);
    });
}
