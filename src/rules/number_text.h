#pragma once
// Whole numbers read from text, one way for every reader: surrounding white space (space, tab,
// line feed, carriage return, form feed, vertical tab) is trimmed, one leading "+" or "-" is
// taken, and anything else (fractions, letters, overflow, an empty text) is no number.
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace NumberText {

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

constexpr std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    text = Trim(text);
    // from_chars takes a minus sign but not a plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace NumberText
