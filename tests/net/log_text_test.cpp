/*
 * Checks the function that makes foreign text fit for one log line. Control characters,
 * backslashes and bytes that are not valid UTF-8 become visible escapes, while printable text in
 * other scripts stays. Long text is cut to a cap that includes the closing dots.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/log_text.h"

TEST(LogText, EscapesWhatCouldBreakTheLineOrDriveATerminal) {
    struct Case {
        std::string in, out;
    };
    // The NUL case passes its length, since the text would otherwise end at the NUL. The "31m"
    // literal stands apart so that its digits do not join the hex escape before it.
    for (const Case& c : {
             Case{"going away", "going away"},
             Case{"bye\n[error] fake", "bye\\n[error] fake"},
             Case{"a\r\tb", "a\\r\\tb"},
             Case{"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
             Case{std::string("nul\0x", 5), "nul\\x00x"},
             Case{"del\x7f", "del\\x7F"},
             Case{"back\\slash", "back\\\\slash"},
             Case{"c1 \xc2\x9b" "31m", "c1 \\x9B31m"},                     // U+009B, a one-byte CSI
             Case{"caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd", "caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd"},  // kept
             Case{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
             Case{"bad \xff\xc3", "bad \\xFF\\xC3"},                       // not UTF-8, cut sequence
             Case{"\xc0\xaf", "\\xC0\\xAF"},                              // overlong "/"
             Case{"\xed\xa0\x80", "\\xED\\xA0\\x80"},                      // surrogate
         }) {
        EXPECT_EQ(Kesto::LogText(c.in), c.out) << c.in;
    }
}

TEST(LogText, CutsToTheCapWithoutSplittingACharacterOrAnEscape) {
    EXPECT_EQ(Kesto::LogText(std::string(10, 'a'), 10), std::string(10, 'a'));
    // Seven characters and three dots fill the cap of ten.
    EXPECT_EQ(Kesto::LogText(std::string(11, 'a'), 10), "aaaaaaa...");
    // An escape that would cross the cap goes whole.
    EXPECT_EQ(Kesto::LogText("aaaaaa\nbcd", 10), "aaaaaa...");
    EXPECT_EQ(Kesto::LogText("aaaaaa\nb", 10), "aaaaaa\\nb");  // all of it fits
    // So does a character of several bytes.
    EXPECT_EQ(Kesto::LogText("aaaaa\xe4\xbd\xa0xyz", 10), "aaaaa...");
    // Each byte grows to four characters. Under a cap of 200, 49 escapes and the dots take 199.
    std::string flood(100000, '\x1b');
    std::string out = Kesto::LogText(flood);
    EXPECT_LE(out.size(), 200u);
    EXPECT_EQ(out.substr(out.size() - 3), "...");
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}
