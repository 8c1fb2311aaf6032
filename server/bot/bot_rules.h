#pragma once
#include <cstdint>

#include "rules/move_gen.h"
#include "rules/piece_data.h"
#include "rules/position.h"

// The few operations of the shared rules engine the bot's search is written in, on plain ints.
namespace BotRules {

inline int Color(int32_t w) { return w & 3; }
inline bool Covered(int32_t w) { return GetPieceHidden(w) != 0; }
inline int Type(int32_t w) { return static_cast<int>(GetPieceType(w)); }
inline int32_t WithType(int32_t w, int type) {
    return static_cast<int32_t>((static_cast<uint32_t>(w) & ~0xFF00u) | (static_cast<uint32_t>(type) & 0xFFu) << 8);
}
inline int Opponent(int color) { return color == 1 ? 2 : 1; }

inline int32_t At(const Position& p, int x, int y) { return p.At(x, y); }
inline void Set(Position& p, int x, int y, int32_t w) { p.Set(x, y, w); }

// Calls f(toX, toY) for every pseudo-legal target of the word `w`.
template <class F>
void ForEachTarget(const Position& p, int32_t w, F&& f) {
    TargetList targets;
    GetPossibleMove(p, w, targets);
    for (int32_t t : targets) f(TargetX(t), TargetY(t));
}

inline bool InDanger(const Position& p, int color) { return IsDanger(p, static_cast<PieceColor>(color)); }

// The mover is uncovered and keeps its type; a word on the target is replaced.
inline void Play(Position& p, int fx, int fy, int tx, int ty) { ApplyMove(p, fx, fy, tx, ty); }

}  // namespace BotRules
