/*
 * Draws single emoji into RGBA pictures held in memory. The constructor starts SDL_ttf and opens
 * the first colour emoji font that it finds and can load; Render turns one glyph into pixels, and
 * the destructor undoes whatever the constructor managed. If either step fails the object still
 * exists, and Render returns null.
 */
#include "platform/sdl/sdl_emoji.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <filesystem>

struct SdlEmoji::Font {
    bool ttf = false;
    TTF_Font* font = nullptr;
};

SdlEmoji::SdlEmoji() : mFont(std::make_unique<Font>()) {
    // SDL_ttf counts its users, so this may live beside the window's own.
    if (TTF_Init() != 0) return;
    mFont->ttf = true;
    for (const char* p : {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "/usr/share/fonts/noto/NotoColorEmoji.ttf"}) {
        std::error_code ec;
        if (std::filesystem::exists(p, ec) && (mFont->font = TTF_OpenFont(p, 109))) break;
    }
}

SdlEmoji::~SdlEmoji() {
    // The font goes before TTF_Quit, which may shut down the library it belongs to.
    if (mFont->font) TTF_CloseFont(mFont->font);
    if (mFont->ttf) TTF_Quit();
}

std::shared_ptr<const Picture> SdlEmoji::Render(char32_t codepoint) {
    if (!mFont->font || !TTF_GlyphIsProvided32(mFont->font, codepoint)) return nullptr;
    SDL_Surface* glyph = TTF_RenderGlyph32_Blended(mFont->font, codepoint, SDL_Color{255, 255, 255, 255});
    if (!glyph) return nullptr;
    // On a little-endian machine this packed format lies in memory as R, G, B, A.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(glyph);
    if (!rgba) return nullptr;
    auto pic = std::make_shared<Picture>();
    pic->width = rgba->w;
    pic->height = rgba->h;
    pic->rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Rows are copied one by one because the surface's pitch may exceed width * 4.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&pic->rgba[static_cast<size_t>(y) * rgba->w * 4], static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return pic;
}
