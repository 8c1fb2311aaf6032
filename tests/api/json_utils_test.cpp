/*
 * Pins down the lenient reading and the fixed writing style of the JSON helpers. The readers turn
 * a missing key, an unusable type or a number out of range into 0 or empty text without throwing,
 * so a caller needs no checks but cannot tell a bad value from a real 0. The writer puts every
 * leaf in quotes, which works because the readers also take numbers from text.
 */
#include "api/json_utils.h"

#include <gtest/gtest.h>

TEST(JsonUtils, MissingKeysAndOddValuesReadAsEmptyOrZero) {
    // Limits in the data: big is above the int32 maximum of 2,147,483,647 but fits int64, while
    // huge is 2^64 - 1 and fits neither. The whole number 2.0 reads as 2; 2.5 is not rounded and
    // reads as 0.
    auto j = JsonUtils::Parse(R"({"id":"12","elo":1500,"heart":" 7 ","bad":"12abc","big":"3000000000",
        "avatar":"1234567890123456","neg":-5,"f":2.0,"half":2.5,"name":"Ann","n":null,"b":true,
        "arr":[1,2],"huge":18446744073709551615})");
    ASSERT_TRUE(JsonUtils::IsValid(j));
    struct IntCase {
        const char* key;
        int32_t value;
    };
    // The list type is spelled out because nested braces alone give the loop nothing to deduce it
    // from.
    for (const IntCase& c : std::initializer_list<IntCase>{{"id", 12},
                                                           {"elo", 1500},
                                                           {"heart", 7},
                                                           {"bad", 0},
                                                           {"big", 0},
                                                           {"neg", -5},
                                                           {"f", 2},
                                                           {"half", 0},
                                                           {"name", 0},
                                                           {"n", 0},
                                                           {"b", 0},
                                                           {"arr", 0},
                                                           {"missing", 0}}) {
        EXPECT_EQ(JsonUtils::GetInt(j, c.key), c.value) << c.key;
    }
    EXPECT_EQ(JsonUtils::GetLong(j, "avatar"), 1234567890123456LL);
    EXPECT_EQ(JsonUtils::GetLong(j, "big"), 3000000000LL);
    EXPECT_EQ(JsonUtils::GetLong(j, "huge"), 0);
    EXPECT_EQ(JsonUtils::GetString(j, "name"), "Ann");
    EXPECT_EQ(JsonUtils::GetString(j, "elo"), "1500");
    EXPECT_EQ(JsonUtils::GetString(j, "n"), "");
    EXPECT_EQ(JsonUtils::GetString(j, "missing"), "");
    EXPECT_EQ(JsonUtils::GetString(j, "b"), "true");

    // Not an object, not JSON: every read is empty, nothing throws.
    for (const char* text : {"", "[1,2]", "{\"id\":", "plain text", "0"}) {
        // Whatever Parse returns must be usable in the getters, even for a cut-off object, where
        // IsValid is false.
        auto v = JsonUtils::Parse(text);
        EXPECT_EQ(JsonUtils::GetInt(v, "id"), 0) << text;
        EXPECT_EQ(JsonUtils::GetString(v, "id"), "") << text;
    }
    EXPECT_FALSE(JsonUtils::IsValid(JsonUtils::Parse("{\"id\":")));
    EXPECT_EQ(JsonUtils::GetArray(JsonUtils::Parse("{}")).size(), 0u);
    EXPECT_EQ(JsonUtils::GetArray(JsonUtils::Parse("[{},{}]")).size(), 2u);
}

TEST(JsonUtils, WriterQuotesEveryLeafAndReadsBack) {
    auto j = JsonUtils::Parse(R"([{"userId":5,"userName":"a\"b\\c\n\t","x":null}, {"isConfirm":1}])");
    std::string text = JsonUtils::Write(j);
    // One space inside the outer brackets and after each comma, none after a colon, and null
    // becomes empty text. An empty array therefore shows two spaces, as checked below.
    EXPECT_EQ(text, R"([ {"userId":"5", "userName":"a\"b\\c\n\t", "x":""}, {"isConfirm":"1"} ])");
    auto back = JsonUtils::Parse(text);
    ASSERT_TRUE(JsonUtils::IsValid(back));
    EXPECT_EQ(JsonUtils::GetInt(back[0], "userId"), 5);
    EXPECT_EQ(JsonUtils::GetString(back[0], "userName"), "a\"b\\c\n\t");
    EXPECT_EQ(JsonUtils::Write(JsonUtils::Parse("[]")), "[  ]");
    // Other control characters still come out as readable JSON.
    nlohmann::json odd = {{"k", std::string("a\x01" "b")}};
    // JSON forbids raw control characters inside strings, so the 0x01 byte must be escaped or the
    // parser would refuse the text.
    EXPECT_TRUE(JsonUtils::IsValid(JsonUtils::Parse(JsonUtils::Write(odd))));
}

TEST(JsonUtils, ObjectsAreWrittenWithTheirKeysInTheOrderGiven) {
    // A followed-players record as the client writes it, and a profile read, edited and written back.
    JsonUtils::Json record = JsonUtils::Json::object();
    // The order of insertion must be kept; sorted keys would put avatar first.
    record["userId"] = 5;
    record["userName"] = "Ann";
    record["locale"] = "vn";
    record["avatar"] = "0";
    EXPECT_EQ(JsonUtils::Write(record), R"({"userId":"5", "userName":"Ann", "locale":"vn", "avatar":"0"})");

    auto profile = JsonUtils::Parse(R"({"id":7,"userName":"b","heart":3,"elo":1200,"avatar":"0"})");
    // Assigning to a key that exists changes its value in place, so heart stays third.
    profile["heart"] = JsonUtils::GetInt(profile, "heart") + 1;
    EXPECT_EQ(JsonUtils::Write(profile), R"({"id":"7", "userName":"b", "heart":"4", "elo":"1200", "avatar":"0"})");
}

TEST(JsonUtils, ParseLongTakesOnlyOneOptionalSign) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // Outer spaces, tabs and newlines are trimmed, but a space between digits is refused.
    // 9223372036854775807 is the int64 maximum, and one more gives 0 instead of being clamped.
    for (const Case& c : std::initializer_list<Case>{{"42", 42},
                                                     {" -42 ", -42},
                                                     {"+42", 42},
                                                     {"\t7\n", 7},
                                                     {"+-5", 0},
                                                     {"-+5", 0},
                                                     {"++5", 0},
                                                     {"--5", 0},
                                                     {"+", 0},
                                                     {"-", 0},
                                                     {"", 0},
                                                     {"1 2", 0},
                                                     {"9223372036854775807", 9223372036854775807LL},
                                                     {"9223372036854775808", 0}}) {
        EXPECT_EQ(JsonUtils::ParseLong(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(JsonUtils::GetInt(JsonUtils::Parse(R"({"heart":"+-3"})"), "heart"), 0);
}
