#pragma once
// The built-in avatar pictures, drawn in code: an animal's face from the colour emoji font on a
// coloured disc, one colour each (a bust in its place where the font cannot be read).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/picture.h"

namespace AvatarArt {

constexpr int Count = 20;
constexpr int Size = 160;

// A colour picture of one emoji code point, or null when there is none.
using EmojiSource = std::function<std::shared_ptr<const Picture>(char32_t)>;

// The animal of template `index`.
char32_t AnimalOf(int index);
// The picture of template `index` (0 .. Count - 1): its animal from `emoji` on its disc.
std::shared_ptr<const Picture> Draw(int index, const EmojiSource& emoji = nullptr);
// Registers every template as the sprite "avatars/N" and returns the names in order.
std::vector<std::string> RegisterTemplates(const EmojiSource& emoji = nullptr);

}  // namespace AvatarArt
