#pragma once
// The built-in avatar pictures, drawn in code: a bust on a coloured disc, one colour each.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/picture.h"

namespace AvatarArt {

constexpr int Count = 6;
constexpr int Size = 128;

// The picture of template `index` (0 .. Count - 1).
std::shared_ptr<const Picture> Draw(int index);
// Registers every template as the sprite "avatars/N" and returns the names in order.
std::vector<std::string> RegisterTemplates();

}  // namespace AvatarArt
