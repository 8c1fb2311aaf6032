#pragma once
// Single emoji as colour pictures, drawn from Noto Color Emoji through SDL_ttf; works without a
// window.
#include <memory>

#include "platform/engine/picture.h"

class SdlEmoji {
public:
    SdlEmoji();
    ~SdlEmoji();
    SdlEmoji(const SdlEmoji&) = delete;
    SdlEmoji& operator=(const SdlEmoji&) = delete;

    // The emoji's picture at the font's bitmap size; null without the font or the glyph.
    std::shared_ptr<const Picture> Render(char32_t codepoint);

private:
    struct Font;
    std::unique_ptr<Font> mFont;
};
