#pragma once
#include <array>
#include <cstdint>

#include "rules/piece_data.h"

// The bot reasons in kinds (how a piece moves), never in the sixteen individual names; the
// values are those of PieceKind, as plain ints to index tables with.
enum BotKind : int {
    KindNone = 0,
    KindGeneral = 1,
    KindAdvisor = 2,
    KindElephant = 3,
    KindHorse = 4,
    KindChariot = 5,
    KindCannon = 6,
    KindSoldier = 7,
    KindCount = 8,
};

// Piece type 1..16 -> kind; anything else is KindNone.
constexpr BotKind KindOfType(int type) { return static_cast<BotKind>(KindOf(static_cast<PieceType>(type))); }

// One type of each kind, for a piece whose kind the search has assumed.
constexpr int RepresentativeType(BotKind kind) {
    constexpr std::array<int, KindCount> types = {0, 1, 2, 4, 6, 8, 10, 12};
    return kind > KindNone && kind < KindCount ? types[kind] : 0;
}

// How many pieces of each kind one side owns at the start, the general excluded.
constexpr std::array<int, KindCount> StartKindCount = {0, 0, 2, 2, 2, 2, 2, 5};
