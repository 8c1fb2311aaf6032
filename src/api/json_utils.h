#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Tolerant readers of the JSON replies, and the writer of the JSON the client keeps itself.
// A missing key reads as "" or 0; numbers are read from their text, quoted or bare; text that
// is not a whole number in range reads as 0. Nothing here throws.
class JsonUtils {
public:
    // Objects keep their keys in the order read or added, so what the client writes back
    // lists the fields in the order it received or set them.
    using Json = nlohmann::ordered_json;

    // The parsed text; a discarded value (IsValid false) when it is not JSON.
    static Json Parse(std::string_view text);
    static bool IsValid(const Json& value) { return !value.is_discarded(); }

    // The value's text: a string as it is, a number or bool as written, null or missing as "".
    static std::string GetString(const Json& object, std::string_view key);
    static int32_t GetInt(const Json& object, std::string_view key);
    static int64_t GetLong(const Json& object, std::string_view key);
    // The items of an array; an empty array for anything else.
    static const Json& GetArray(const Json& value);

    static std::string AsString(const Json& value);
    static int32_t AsInt(const Json& value);
    static int64_t AsLong(const Json& value);
    // Decimal text (surrounding white space and a sign allowed) or 0.
    static int64_t ParseLong(std::string_view text);

    // Arrays as "[ a, b ]", objects as {"k":v, "k2":v2}, every leaf as a JSON string.
    static std::string Write(const Json& value);
};
