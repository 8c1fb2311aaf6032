/*
 * Turns tagged label text into runs that each carry a single style. ParseRichText scans from left
 * to right and collects plain characters in pending; a recognised tag first flushes them as a run,
 * then changes the style or adds a sprite run. Whatever fails to parse as a tag stays in the text.
 * PlainText reuses the same scan, and ParseColor reads the value of colour tags.
 */
#include "platform/engine/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unquote(std::string s) {
    // The size check keeps a lone quote from counting as both ends; unmatched quotes stay in
    // place.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// Open tags: each closing tag ends the latest open tag of its own kind, so a stray or
// crossed "</b>" cannot end a colour (and "</color>" cannot end bold).
struct Style {
    int boldDepth = 0;
    std::vector<Color> colors;
    bool Bold() const { return boldDepth > 0; }
    // Colours nest: the innermost open one applies, and closing it brings back the one outside it.
    std::optional<Color> Current() const {
        return colors.empty() ? std::nullopt : std::optional<Color>(colors.back());
    }
};

}  // namespace

std::optional<Color> ParseColor(const std::string& raw) {
    const std::string v = Lower(Unquote(raw));
    if (!v.empty() && v[0] == '#') {
        if (v.size() != 7 && v.size() != 9) return std::nullopt;
        // Alpha starts at 255, so the six-digit form comes out opaque.
        int bytes[4] = {0, 0, 0, 255};
        // Each step reads one pair of digits: i = 2 takes v[3] and v[4] into bytes[1]. "#ff8000"
        // gives 255, 128, 0.
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            int hi = HexDigit(v[i + 1]), lo = i + 2 < v.size() ? HexDigit(v[i + 2]) : -1;
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes[i / 2] = hi * 16 + lo;
        }
        return Color{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    }
    struct Named { const char* name; uint32_t rgb; };
    static const Named kNames[] = {
        {"red", 0xFF0000}, {"green", 0x008000}, {"blue", 0x0000FF}, {"yellow", 0xFFFF00},
        {"white", 0xFFFFFF}, {"black", 0x000000}, {"grey", 0x808080}, {"gray", 0x808080},
        {"orange", 0xFFA500}, {"purple", 0x800080}, {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF},
        {"brown", 0xA52A2A}, {"lime", 0x00FF00},
    };
    for (const auto& n : kNames)
        if (v == n.name) return Color::FromRgb(n.rgb);
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(const std::string& text) {
    std::vector<TextRun> runs;
    Style style;
    std::string pending;
    // Has to run before a style change, because the run takes the style in force at the flush. The
    // clear() puts the moved-from string back into a known state.
    auto flush = [&] {
        if (pending.empty()) return;
        TextRun r;
        r.text = std::move(pending);
        r.bold = style.Bold();
        r.color = style.Current();
        runs.push_back(std::move(r));
        pending.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') { pending += text[i++]; continue; }
        const size_t close = text.find('>', i + 1);
        if (close == std::string::npos) { pending += text[i++]; continue; }
        const std::string tag = text.substr(i + 1, close - i - 1);
        // Used for matching only; values are cut from tag, so a sheet name keeps its case. Both
        // strings have the same length, so an offset found in one holds in the other.
        const std::string lower = Lower(tag);
        bool handled = true;
        if (lower == "b") {
            flush();
            ++style.boldDepth;
        } else if (lower == "/b") {
            flush();
            // A stray closing tag is swallowed without taking the depth below zero.
            if (style.boldDepth > 0) --style.boldDepth;
        } else if (lower == "/color") {
            flush();
            if (!style.colors.empty()) style.colors.pop_back();
        } else if (lower.rfind("color=", 0) == 0) {
            auto c = ParseColor(tag.substr(6));
            if (c) {
                flush();
                style.colors.push_back(*c);
            } else {
                handled = false;
            }
        } else if (lower.rfind("sprite=", 0) == 0) {
            // sprite="Sheet" index=N
            const size_t idx = lower.find("index=");
            // For sprite="EmojiOne" index=3, idx is 18, so 11 characters from offset 7 are taken:
            // the quoted name and a space. The space has to go before Unquote can see the closing
            // quote.
            std::string sheet = tag.substr(7, idx == std::string::npos ? std::string::npos : idx - 7);
            while (!sheet.empty() && sheet.back() == ' ') sheet.pop_back();
            sheet = Unquote(sheet);
            char* end = nullptr;
            long n = idx == std::string::npos ? -1 : std::strtol(tag.c_str() + idx + 6, &end, 10);
            // If end has not moved, there were no digits after "index=". The upper bound makes n
            // fit an int and also rejects the clamped result of an overflowing number.
            if (idx != std::string::npos && end != tag.c_str() + idx + 6 && n >= 0 && n < 1'000'000 && !sheet.empty()) {
                flush();
                TextRun r;
                r.spriteSheet = sheet;
                r.spriteIndex = static_cast<int>(n);
                r.bold = style.Bold();
                r.color = style.Current();
                runs.push_back(std::move(r));
            } else {
                handled = false;
            }
        } else {
            handled = false;
        }
        if (handled) {
            i = close + 1;
        } else {
            // Only the '<' becomes text and the scan resumes right behind it, so a real tag
            // further on still counts: in "a<b<b>x" the first '<' and "b" are text, then "<b>"
            // turns bold on.
            pending += text[i++];
        }
    }
    flush();
    return runs;
}

std::string PlainText(const std::string& text) {
    std::string out;
    for (const auto& r : ParseRichText(text)) out += r.text;
    return out;
}
