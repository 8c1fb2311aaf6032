/*
 * Builds positions for tests: from a short piece list, by dealing covered identities anew within a
 * given position, or as a full covered start. The random helpers take a seed and create their own
 * generator from it, so a call can be repeated and calls do not affect each other.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "rules/move_gen.h"
#include "rules/position.h"

namespace botfix {

constexpr PieceColor R = PieceColor::Red;
constexpr PieceColor B = PieceColor::Blue;

struct P {
    PieceColor Color;
    PieceType Type;
    int X;
    int Y;
    bool Covered = false;
};

inline Position Build(std::initializer_list<P> pieces, bool tovik = false) {
    Position pos;
    pos.IsTovik = tovik;
    for (const P& p : pieces) pos.Place(MakePieceData(p.Color, p.Type, p.X, p.Y, p.Covered));
    return pos;
}

// The same position with the covered identities of each colour dealt differently: what a
// seated player sees does not change.
inline Position ShuffleHidden(const Position& pos, uint32_t seed) {
    Position out = pos;
    std::mt19937 rng(seed);
    for (int color = 1; color <= 2; ++color) {
        std::vector<int> squares;
        std::vector<int32_t> types;
        for (int sq = 0; sq < 90; ++sq) {
            const int32_t w = pos.Cells[sq];
            // The low two bits hold the colour; the covered bit lies just above them and does not
            // disturb the comparison.
            if (w != 0 && GetPieceHidden(w) && (w & 3) == color) {
                squares.push_back(sq);
                types.push_back(w & 0xFF00);
            }
        }
        std::shuffle(types.begin(), types.end(), rng);
        // Only the type byte is replaced, so square, colour and covered bit stay, and each colour
        // keeps the same set of hidden types.
        for (size_t i = 0; i < squares.size(); ++i)
            out.Cells[squares[i]] = (pos.Cells[squares[i]] & ~0xFF00) | types[i];
    }
    return out;
}

inline Position Deal(uint32_t seed) {
    std::mt19937 rng(seed);
    return DealCoveredStart([&rng](int lo, int hi) {
        // The range excludes hi while the distribution includes its upper bound, hence hi - 1. An
        // empty range returns lo, because the distribution needs its bounds in order.
        return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi - 1)(rng);
    });
}

}  // namespace botfix
