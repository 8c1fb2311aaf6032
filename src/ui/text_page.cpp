/*
 * Splits running text at blank lines, estimates how tall each paragraph will be once wrapped, and
 * stacks one label per paragraph downwards from the page's top edge. The estimate walks the UTF-8
 * text in ems, so the font size enters only when the column width is divided by it and when lines
 * become units. TextPage must give ParagraphHeight the same string, size and width that the label
 * then gets, or the labels overlap or drift apart.
 */
#include "ui/text_page.h"

#include <cmath>
#include <vector>

#include "ui/ui_kit.h"

namespace Ui {

namespace {

constexpr float kLineSkip = 1.45f;  // the CJK font's line height in ems
constexpr float kParagraphGap = Theme::SpaceS;

// Needs i < s.size() and moves i past the whole character. The lead byte gives the count of
// trailing bytes, and the mask keeps its payload bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
// A character cut off by the end of the view stops there instead of reading on.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

bool IsWide(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
}

// Ems of one unbreakable piece.
float Ems(std::string_view piece) {
    float ems = 0;
    for (size_t i = 0; i < piece.size();) {
        const uint32_t cp = NextCodepoint(piece, i);
        // Capitals, m and w are broader than other narrow letters: "Warm" is 0.62 + 0.5 + 0.5 +
        // 0.62 = 2.24 ems.
        ems += IsWide(cp) ? 1.0f : (cp >= 'A' && cp <= 'Z') || cp == 'm' || cp == 'w' ? 0.62f : 0.5f;
    }
    return ems;
}

// The results are views into `text`, which must outlive them. Trimming absorbs extra blank lines:
// "a\n\n\nb" leaves "\nb" for the second piece, which becomes "b". Single line breaks inside a
// paragraph stay and count as line ends later.
std::vector<std::string_view> Paragraphs(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\n\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view p = text.substr(start, end - start);
        while (!p.empty() && (p.front() == '\n' || p.front() == ' ')) p.remove_prefix(1);
        while (!p.empty() && (p.back() == '\n' || p.back() == ' ' || p.back() == '\r')) p.remove_suffix(1);
        if (!p.empty()) out.push_back(p);
        start = end + 2;
    }
    return out;
}

}  // namespace

// Empty text still takes one line. `fontSize` must not be zero, as it divides the width: 560 units
// at size 28 hold 20 ems.
float ParagraphHeight(std::string_view text, int fontSize, float width) {
    // Greedy lines as the renderer makes them: words (or single wide characters) that would pass
    // the edge start a new line.
    const float limit = width / static_cast<float>(fontSize);
    int lines = 1;
    float line = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            ++lines;
            line = 0;
            ++i;
            continue;
        }
        size_t j = i;
        const uint32_t cp = NextCodepoint(text, j);
        float piece = 0;
        if (cp == ' ') {
            piece = 0.25f;
        } else if (IsWide(cp)) {
            piece = 1.0f;
        } else {
            // A word also ends before a wide character, so a line can break between Latin and CJK
            // text with no space.
            while (j < text.size() && text[j] != ' ' && text[j] != '\n') {
                size_t k = j;
                if (IsWide(NextCodepoint(text, k))) break;
                j = k;
            }
            piece = Ems(text.substr(i, j - i));
        }
        // With a limit of 20, a word of 2.24 after 18.25 ems starts a new line. Spaces never wrap,
        // and `line > 0` keeps a word wider than the column from leaving an empty line before it.
        if (cp != ' ' && line > 0 && line + piece > limit) {
            ++lines;
            line = 0;
        }
        line += piece;
        i = j;
    }
    return std::ceil(lines * kLineSkip * fontSize);
}

Node* TextPage(Node* parent, const std::string& name, std::string_view text, float width) {
    auto* page = parent->AddChild<Node>(name);
    float y = 0;
    int index = 0;
    for (std::string_view p : Paragraphs(text)) {
        const bool heading = p.starts_with("# ");
        const bool point = p.starts_with("- ");
        std::string shown;
        if (point) shown = "\u2022 ";
        // The bullet is put in before measuring, so its width counts towards the wrap.
        shown.append(heading || point ? p.substr(2) : p);
        const int size = heading ? Theme::FontHeading - 4 : Theme::FontBody - 2;
        const float indent = point ? Theme::SpaceM : 0;
        const float height = ParagraphHeight(shown, size, width - indent);
        if (heading && index > 0) y += Theme::SpaceS;
        // The empty key keeps the label out of translation. y grows downwards here while canvas y
        // grows upwards, hence -y.
        auto* label = Label(page, std::string("P").append(std::to_string(index++)), "",
                            {{0, 1}, {0, 1}, {0, 1}, {indent, -y}, {width - indent, height}},
                            heading ? TextStyle::Heading : TextStyle::Body);
        // Label has already applied the style's own size (38 or 30), so the measured size (34 or
        // 28) has to be set after it.
        label->SetFontSize(size);
        label->SetAlign(TextAlign::TopLeft);
        label->SetText(shown);
        y += height + kParagraphGap;
    }
    page->SetAnchors({0, 1}, {0, 1});
    page->SetPivot({0, 1});
    page->SetAnchoredPosition({0, 0});
    // Known only after the loop. It includes the gap below the last paragraph: a single body line
    // gives 41 + 12 = 53 units, and text without paragraphs gives 0.
    page->SetSizeDelta({width, y});
    return page;
}

}  // namespace Ui
