#pragma once
// The pictures of the two variants, drawn in code: a piece face up (Chinese Chess) and a piece
// face down (Dark Chess).
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/picture.h"

namespace GameTypeArt {

constexpr int Size = 96;

std::shared_ptr<const Picture> Draw(int gameType);
// Registers both as the sprites "gametype/0" and "gametype/1" and returns the names in order.
std::vector<std::string> RegisterSprites();

}  // namespace GameTypeArt
