#pragma once
#include <string>
#include <string_view>

// Translation at the point of display. Before the language manager exists both
// return the key as it is.
class LanguageUtils {
public:
    // For single-line use; `endSpace` appends a space.
    static std::string L(std::string_view key, bool endSpace = false);
    // For texts with line breaks: backslash-"n" pairs of the translation become breaks.
    static std::string LB(std::string_view key);

    static std::string RestoreLineBreaks(std::string_view text);
};

// Marks a text as a language key where it is written down but translated elsewhere (a table of
// captions, a text picked at run time), so that the check of the language tables finds it.
// It returns the text unchanged.
constexpr const char* TextKey(const char* key) { return key; }
