#pragma once
// The rich-text tags a label's text may carry, read by renderers (and by tests):
//   <b>..</b>                         bold
//   <color=red>..</color>, <color=#RRGGBB>.. or #RRGGBBAA   colour
//   <sprite="EmojiOne" index=N>       an inline sprite from a named sheet
// Anything that is not a well-formed tag is kept as text.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"

struct TextRun {
    std::string text;             // UTF-8; empty for a sprite run
    bool bold = false;
    std::optional<Color> color;   // absent: the label's own colour
    std::string spriteSheet;      // set for a sprite run
    int spriteIndex = -1;
    bool IsSprite() const { return spriteIndex >= 0; }
};

// Splits a label's text into runs of one style; line breaks stay inside the text.
std::vector<TextRun> ParseRichText(const std::string& text);
// The text with every tag removed (sprites dropped).
std::string PlainText(const std::string& text);
// A colour name (red, green, blue, yellow, white, black, grey/gray, orange, purple, cyan,
// magenta, brown, lime) or #RRGGBB / #RRGGBBAA.
std::optional<Color> ParseColor(const std::string& value);
