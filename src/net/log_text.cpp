/*
 * Text is taken apart one piece at a time, a piece being a whole UTF-8 sequence or one stray byte,
 * and each piece is appended either as it stands or as an escape. LogText drives the loop,
 * Utf8Sequence decides what counts as a character and Escaped spells out the rest. Since output
 * grows only by whole pieces, the length limit can be applied at a piece boundary.
 */
#include "net/log_text.h"

#include <cstdint>
#include <cstdio>

namespace Kesto {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` (no overlong forms, no
// surrogates, nothing above U+10FFFF) and its code point; 0 when it is not one.
size_t Utf8Sequence(std::string_view s, uint32_t& codePoint) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t lead = byte(0);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > s.size()) return 0;
    // The shift leaves just the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07
    // for 4. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong.
    static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < Least[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

std::string Escaped(uint32_t value, bool codePoint) {
    switch (value) {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\\': return "\\\\";
        default: break;
    }
    char buf[12];
    std::snprintf(buf, sizeof buf, codePoint && value > 0xFF ? "\\u%04X" : "\\x%02X", static_cast<unsigned>(value));
    return buf;
}

}  // namespace

std::string LogText(std::string_view text, size_t maxBytes) {
    static constexpr std::string_view More = "...";
    const size_t room = maxBytes > More.size() ? maxBytes - More.size() : 0;
    std::string out;
    size_t cut = 0;  // the end of the last whole piece that leaves room for "..."
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        size_t length = Utf8Sequence(text.substr(at), codePoint);
        if (length == 0) {
            out += Escaped(static_cast<uint8_t>(text[at]), false);
            length = 1;
        } else if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0) ||
                   codePoint == '\\') {
            out += Escaped(codePoint, true);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
        // With maxBytes 5, "abcde" returns whole, while "abcdef" goes over at "f" and falls back
        // to cut = 2, giving "ab...". Under 3 bytes the dots themselves are shortened.
        if (out.size() > maxBytes) {
            out.resize(cut);
            return out.append(More.substr(0, maxBytes - cut));
        }
        if (out.size() <= room) cut = out.size();
    }
    return out;
}

}  // namespace Kesto
