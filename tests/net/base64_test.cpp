/*
 * Checks Base64 against known pairs covering no, one and two padding signs, and the strictness of
 * the decoder.
 */
#include <gtest/gtest.h>

#include "net/base64.h"

TEST(Base64, RoundTripsAndRejectsMalformed) {
    struct Case { std::string plain, encoded; };
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(Kesto::Base64Encode(c.plain), c.encoded);
        auto back = Kesto::Base64Decode(c.encoded);
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), c.plain);
    }
    // Wrong length, misplaced padding, and whitespace, which is refused instead of skipped.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm 9v", "Zm9v\n", "=Zm9"}) {
        EXPECT_FALSE(Kesto::Base64Decode(bad)) << bad;
    }
}
