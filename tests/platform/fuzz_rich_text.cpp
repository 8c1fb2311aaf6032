// Label text can come from other players (chat): the rich-text reader must take anything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const TextRun& r : ParseRichText(text)) {
        total += r.text.size();
        if (r.IsSprite() && (r.spriteIndex < 0 || r.spriteSheet.empty())) __builtin_trap();
    }
    // Tags only ever remove characters.
    if (total > text.size() || PlainText(text).size() != total) __builtin_trap();
    return 0;
}
