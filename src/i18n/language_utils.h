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
