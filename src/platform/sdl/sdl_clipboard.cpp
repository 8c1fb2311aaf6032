/*
 * Moves text to and from SDL's clipboard, freeing SDL's copy and reading null as empty text.
 */
#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

bool SdlClipboard::SetText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

std::string SdlClipboard::GetText() {
    char* text = SDL_GetClipboardText();
    if (!text) return "";
    std::string out = text;
    SDL_free(text);
    return out;
}
