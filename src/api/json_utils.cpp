/*
 * Turns JSON text into a tree, reads that tree leniently and writes one back with its scalars as
 * quoted strings. Text that does not parse becomes a discarded value, which the readers treat like
 * a missing key: an empty string, 0 or an empty array. A caller therefore cannot tell a real 0
 * from a failed read. The keyed getters look the key up first and then share the conversions that
 * work on a bare value.
 */
#include "api/json_utils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using Json = JsonUtils::Json;

const Json& EmptyArray() {
    static const Json empty = Json::array();
    return empty;
}

// The pointer leads into the object itself, so it holds only while that object lives unchanged.
// Null means no such key or not an object; a key holding JSON null still gives a pointer.
const Json* FindKey(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void WriteString(const std::string& text, std::string& out) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    // Still readable JSON where a raw control character would not be.
                    out += "\\u00";
                    out.push_back(hex[(c >> 4) & 0xF]);
                    out.push_back(hex[c & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

void WriteValue(const Json& value, std::string& out) {
    if (value.is_array()) {
        out += "[ ";
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ", ";
            first = false;
            WriteValue(item, out);
        }
        out += " ]";
    } else if (value.is_object()) {
        out += "{";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            WriteString(it.key(), out);
            out += ":";
            WriteValue(it.value(), out);
        }
        out += "}";
    } else {
        // Numbers, booleans and null lose their type here: {"a":1,"b":null} is written as
        // {"a":"1", "b":""}.
        WriteString(JsonUtils::AsString(value), out);
    }
}

}  // namespace

JsonUtils::Json JsonUtils::Parse(std::string_view text) {
    // The last argument turns exceptions off, so malformed text yields a discarded value.
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

std::string JsonUtils::AsString(const Json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>();
    if (value.is_null() || value.is_discarded()) return {};
    // Compact output; invalid UTF-8 inside a nested string is replaced, where the default handler
    // would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int64_t JsonUtils::ParseLong(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
    // One sign at most: "+-5" is not a number.
    if (b < e && text[b] == '+' && !(b + 1 < e && text[b + 1] == '-')) ++b;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, v);
    // The whole trimmed text must be used up: "12abc", "3.0" and an overflowing number all give 0.
    if (ec != std::errc() || end != text.data() + e || b == e) return 0;
    return v;
}

int64_t JsonUtils::AsLong(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto u = value.get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? 0 : static_cast<int64_t>(u);
        }
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Only a whole number is a number here; 2^63 itself is out of range.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
            return 0;
        }
        return static_cast<int64_t>(d);
    }
    if (value.is_string()) return ParseLong(value.get_ref<const std::string&>());
    return 0;
}

int32_t JsonUtils::AsInt(const Json& value) {
    int64_t v = AsLong(value);
    // Out of range gives 0 instead of wrapping: 4294967297 would otherwise be cut to 1.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(v);
}

std::string JsonUtils::GetString(const Json& object, std::string_view key) {
    const Json* v = FindKey(object, key);
    return v ? AsString(*v) : std::string();
}

int32_t JsonUtils::GetInt(const Json& object, std::string_view key) {
    const Json* v = FindKey(object, key);
    return v ? AsInt(*v) : 0;
}

int64_t JsonUtils::GetLong(const Json& object, std::string_view key) {
    const Json* v = FindKey(object, key);
    return v ? AsLong(*v) : 0;
}

// Returns a reference to the argument itself when it is an array, so the argument must outlive the
// result.
const JsonUtils::Json& JsonUtils::GetArray(const Json& value) { return value.is_array() ? value : EmptyArray(); }

std::string JsonUtils::Write(const Json& value) {
    std::string out;
    WriteValue(value, out);
    return out;
}
