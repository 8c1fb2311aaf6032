#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "rules/position.h"

// Direction tables; their order is the order in which targets come out.
inline constexpr int NormalUnit[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
inline constexpr int CrossUnit[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
inline constexpr int HorseDirect1[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};  // the leg square
inline constexpr int HorseDirect2[4][2][2] = {{{-1, -1}, {-1, 1}}, {{1, 1}, {1, -1}},
                                              {{-1, 1}, {1, 1}}, {{-1, -1}, {1, -1}}};  // from the leg

// Targets of one piece without allocation. No piece has more than 17 (a chariot on an open row and
// column), so the fixed capacity always suffices.
struct TargetList {
    std::array<int32_t, 17> Items{};
    int Count = 0;

    void Add(int32_t target) {
        if (Count < static_cast<int>(Items.size())) Items[Count++] = target;
    }
    const int32_t* begin() const { return Items.data(); }
    const int32_t* end() const { return Items.data() + Count; }
    int32_t operator[](int i) const { return Items[i]; }
    std::vector<int32_t> ToVector() const { return {begin(), end()}; }
};

// How a word moves: by the kind of its type, or, while covered, by the kind of its square's start
// type. None for a type outside 1..16, covered or not.
PieceKind MovingKind(int32_t piece);

// Pseudo-legal targets of `piece` (its square and colour taken from the word) as target integers, in
// the fixed order of the direction tables. Empty for a word off the board or without a moving kind.
void GetPossibleMove(const Position& pos, int32_t piece, TargetList& out);
std::vector<int32_t> GetPossibleMove(const Position& pos, int32_t piece);

// The same targets, each flagged with kTargetUnsafe when making it would leave the mover's general
// attacked. Nothing is removed; `pos` is not changed.
void GetMovablePoints(const Position& pos, int32_t piece, TargetList& out);
std::vector<int32_t> GetMovablePoints(const Position& pos, int32_t piece);

// The general of `color` is attacked by a piece of another colour, or faces the other general on an
// open column. False when `color` has no general on the board.
bool IsDanger(const Position& pos, PieceColor color);

// A legal move is a pseudo-legal target that does not leave the own general attacked. The mover is
// the word on the origin square, moving for its own colour.
bool IsLegalMove(const Position& pos, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);

// Every legal move of `color`, as move integers, squares in board order (row 0 first) and targets
// in generation order.
std::vector<int32_t> LegalMoves(const Position& pos, PieceColor color);

// False means the side to move has lost (mate or stalemate: in xiangqi both lose).
bool HasLegalMove(const Position& pos, PieceColor color);

// Leaf count of the legal move tree of the given depth, `color` to move.
uint64_t Perft(const Position& pos, PieceColor color, int depth);

// Leaf count under each legal root move (move integer, count), in LegalMoves order.
std::vector<std::pair<int32_t, uint64_t>> PerftDivide(const Position& pos, PieceColor color, int depth);
