#pragma once
#include <string>
#include <string_view>
#include <vector>

// Composite formatting of text arguments: "{0}" is the first argument, "{1,5}" the
// second right-aligned in 5 characters ("{1,-5}" left-aligned), "{{" and "}}" are
// literal braces; a format part after ':' is ignored, as text has none. A placeholder
// that names a missing argument, or a stray brace, is kept literally instead of
// failing: a translation with a typo must still show something.
std::string FormatComposite(std::string_view format, const std::vector<std::string_view>& args);
