/*
 * Checks FormatComposite against a table of exact results, covering valid placeholders and
 * malformed ones, which must come out unchanged.
 */
#include <gtest/gtest.h>

#include "i18n/composite_format.h"

TEST(CompositeFormat, FillsPlaceholdersAndSurvivesBadPatterns) {
    struct Case { const char* format; std::vector<std::string_view> args; const char* out; };
    // Padding counts characters, not bytes: "Đỏ" is two characters in more than three bytes, so a
    // width of 3 adds one space.
    const Case cases[] = {
        {"v{0} (client {1})", {"1.2", "34"}, "v1.2 (client 34)"},
        {"{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
        {"no placeholders", {"x"}, "no placeholders"},
        {"{{0}} is {0}", {"x"}, "{0} is x"},
        {"[{0,4}][{0,-4}]", {"ab"}, "[  ab][ab  ]"},
        {"[{0,3}]", {"Đỏ"}, "[ Đỏ]"},
        {"{0:N0}", {"12"}, "12"},
        {"missing {2}", {"a"}, "missing {2}"},
        {"stray { and }", {}, "stray { and }"},
        {"{0", {"a"}, "{0"},
        {"{x}", {"a"}, "{x}"},
        {"{}", {"a"}, "{}"},
        {"{0}", {""}, ""},
        {"{99999999999}", {"a"}, "{99999999999}"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatComposite(c.format, c.args), c.out) << c.format;
}
