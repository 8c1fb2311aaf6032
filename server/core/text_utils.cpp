/*
 * Validates, measures, cuts and splits raw text without altering its bytes. SequenceLength
 * underlies the UTF-8 functions: the validators reject a text at its first malformed sequence,
 * while the counting and cutting loops step over a bad byte as one character, so they end on any
 * input. The query and number parsers work on plain bytes, and nothing is kept between calls.
 */
#include "server/core/text_utils.h"

#include <charconv>
#include <ctime>

namespace ServerText {

namespace {
// Length of the UTF-8 sequence at s[i], or 0 when it is malformed.
size_t SequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end when the text stops
    // mid-sequence.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms: C0 80 decodes to 0, below the 0x80 where two bytes become necessary, so it
    // is refused.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
    // ED A0 80 yields 0xD800, a surrogate, and F4 90 80 80 yields 0x110000; their bit patterns
    // pass every check above.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool IsValidText(std::string_view s) { return s.find('\0') == std::string_view::npos && IsValidUtf8(s); }

size_t CodePoints(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        size_t n = SequenceLength(s, i);
        i += n == 0 ? 1 : n;
    }
    return count;
}

std::string CutUtf8(std::string_view s, size_t maxChars) {
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < maxChars; ++count) {
        size_t n = SequenceLength(s, i);
        i += n == 0 ? 1 : n;
    }
    return std::string(s.substr(0, i));
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

bool IsCleanName(std::string_view s, size_t minChars, size_t maxChars) {
    if (!IsValidUtf8(s)) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    size_t n = CodePoints(s);
    return n >= minChars && n <= maxChars;
}

Query ParseQuery(std::string_view text) {
    Query q;
    size_t mark = text.find('?');
    q.Name = std::string(text.substr(0, mark));
    if (mark == std::string_view::npos) return q;
    std::string_view rest = text.substr(mark + 1);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        size_t eq = pair.find('=');
        std::string key(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
        // try_emplace leaves an existing key alone, so "a=1&a=2" keeps "1"; "=x" is dropped and a
        // bare "a" gets an empty value.
        if (!key.empty()) q.Params.try_emplace(std::move(key), std::move(value));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return q;
}

std::optional<int64_t> ParseInt(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first non-digit, so "12x" leaves p short of the end; overflow is
    // reported in ec.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string UtcTime(int64_t unix, const char* format) {
    const std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // strftime returns 0 when the result does not fit the buffer, which gives an empty string.
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

}  // namespace ServerText
