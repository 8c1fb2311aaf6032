#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Checks and cuts on the texts clients send.
namespace ServerText {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s);
// Valid UTF-8 without NUL, which would cut the text short wherever it is read as a C string.
bool IsValidText(std::string_view s);
// Code points of valid UTF-8.
size_t CodePoints(std::string_view s);
// The first `maxChars` code points of valid UTF-8.
std::string CutUtf8(std::string_view s, size_t maxChars);
// Leading and trailing ASCII white space removed.
std::string Trim(std::string_view s);
// Valid UTF-8 of minChars..maxChars code points without control characters.
bool IsCleanName(std::string_view s, size_t minChars, size_t maxChars);

// "name?k=v&k=v" split; keys repeated keep the first value. Nothing is unescaped.
struct Query {
    std::string Name;
    std::map<std::string, std::string, std::less<>> Params;
};
Query ParseQuery(std::string_view text);
// A whole decimal integer within the type's range (optional leading '-'); nullopt otherwise.
std::optional<int64_t> ParseInt(std::string_view s);

// Unix seconds as UTC in a strftime format ("%Y-%m-%d").
std::string UtcTime(int64_t unix, const char* format);

}  // namespace ServerText
