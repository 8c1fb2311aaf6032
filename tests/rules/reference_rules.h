#pragma once
#include <cstdint>
#include <vector>

#include "rules/position.h"

// A second, deliberately plain reading of the move rules: every piece by its own word, every
// attack by generating the attacker's targets, legality by copying the position. The engine's
// tables, reverse attack test and shortcuts are checked against it on many positions.
namespace Reference {

std::vector<int32_t> PossibleMoves(const Position& pos, int32_t piece);
bool IsDanger(const Position& pos, PieceColor color);
std::vector<int32_t> MovablePoints(const Position& pos, int32_t piece);
uint64_t Perft(const Position& pos, PieceColor color, int depth);

}  // namespace Reference
