/*
 * Fills the numbered placeholders of a text in one pass from left to right. Doubled braces are
 * tried first, then ParsePlaceholder, and a character that neither accepts is copied as it is.
 * Inserted arguments are not scanned again, so braces inside them stay.
 */
#include "i18n/composite_format.h"

#include <cstdlib>

namespace {

// Characters, not bytes, decide the padding of aligned arguments.
size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two
        // bytes of "é" count as one.
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses "{index[,alignment][:format]}" starting at format[pos] == '{'. On success
// sets `end` just past the closing brace.
bool ParsePlaceholder(std::string_view f, size_t pos, size_t& index, long& alignment, size_t& end) {
    size_t i = pos + 1;
    if (i >= f.size() || !IsDigit(f[i])) return false;
    // The outputs are written along the way and mean something only when the result is true.
    index = 0;
    while (i < f.size() && IsDigit(f[i])) {
        index = index * 10 + static_cast<size_t>(f[i] - '0');
        // The cap keeps a long run of digits from overflowing the index.
        if (index > 1'000'000) return false;
        ++i;
    }
    while (i < f.size() && f[i] == ' ') ++i;
    alignment = 0;
    if (i < f.size() && f[i] == ',') {
        ++i;
        while (i < f.size() && f[i] == ' ') ++i;
        bool negative = false;
        if (i < f.size() && f[i] == '-') {
            negative = true;
            ++i;
        }
        if (i >= f.size() || !IsDigit(f[i])) return false;
        long a = 0;
        while (i < f.size() && IsDigit(f[i])) {
            a = a * 10 + (f[i] - '0');
            // This also bounds the padding, to 10,000 spaces.
            if (a > 10'000) return false;
            ++i;
        }
        alignment = negative ? -a : a;
        while (i < f.size() && f[i] == ' ') ++i;
    }
    if (i < f.size() && f[i] == ':') {
        while (i < f.size() && f[i] != '}') {
            if (f[i] == '{') return false;
            ++i;
        }
    }
    if (i >= f.size() || f[i] != '}') return false;
    end = i + 1;
    return true;
}

}  // namespace

std::string FormatComposite(std::string_view f, const std::vector<std::string_view>& args) {
    std::string out;
    out.reserve(f.size() + 16);
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        // Tested before placeholders, so "{{0}}" comes out as "{0}" and not as an argument.
        if (c == '{' && i + 1 < f.size() && f[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        if (c == '}' && i + 1 < f.size() && f[i + 1] == '}') {
            out += '}';
            i += 2;
            continue;
        }
        size_t index = 0, end = 0;
        long alignment = 0;
        if (c == '{' && ParsePlaceholder(f, i, index, alignment, end) && index < args.size()) {
            std::string_view arg = args[index];
            // "{0,5}" with "abc" gets two spaces in front, "{0,-5}" two behind. An argument longer
            // than the width is not cut.
            size_t width = static_cast<size_t>(std::labs(alignment));
            size_t len = Utf8Length(arg);
            size_t pad = width > len ? width - len : 0;
            if (alignment > 0) out.append(pad, ' ');
            out += arg;
            if (alignment < 0) out.append(pad, ' ');
            i = end;
            continue;
        }
        // A rejected placeholder loses nothing: its brace is copied here and the rest follows as
        // ordinary text.
        out += c;
        ++i;
    }
    return out;
}
