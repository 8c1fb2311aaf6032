#pragma once
#include <cstdint>

#include "server/bot/bot_rules.h"

// Static exchange evaluation: what the side making a capture wins on the target square if both
// sides then keep recapturing there with their least valuable piece, each free to stop. Pins are
// ignored; a face-down piece attacks as the kind its square moves as and counts at `coveredValue`
// of its colour (index 1 and 2).
namespace BotSee {

// The outcome of `move` (fromX, fromY, toX, toY from the lowest byte up) for its mover.
int Exchange(const Position& pos, uint32_t move, const int coveredValue[3]);

}  // namespace BotSee
