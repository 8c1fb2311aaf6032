#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "rules/piece_data.h"

// The standard start layout, indexed [y][x]; the same types stand on rows 0/9, 2/7 and 3/6.
// A covered piece moves as the type this table names for the square it stands on.
inline constexpr std::array<std::array<PieceType, 9>, 10> DefaultBoard = [] {
    using T = PieceType;
    std::array<std::array<PieceType, 9>, 10> b{};
    const std::array<PieceType, 9> back{T::Chariot1, T::Horse1, T::Elephant1, T::Advisor1, T::General,
                                        T::Advisor2, T::Elephant2, T::Horse2, T::Chariot2};
    const std::array<PieceType, 9> cannons{T::None, T::Cannon1, T::None, T::None, T::None,
                                           T::None, T::None, T::Cannon2, T::None};
    const std::array<PieceType, 9> soldiers{T::Soldier1, T::None, T::Soldier2, T::None, T::Soldier3,
                                            T::None, T::Soldier4, T::None, T::Soldier5};
    b[0] = b[9] = back;
    b[2] = b[7] = cannons;
    b[3] = b[6] = soldiers;
    return b;
}();

// One position: 10 x 9 piece data words and the variant flag. A plain copyable value, so the
// client, the server, the bot and the perft tool can hold as many as they like.
// Invariant kept by every builder and by ApplyMove: a word's own column/row bits name its square.
struct Position {
    std::array<int32_t, 90> Cells{};  // index y * 9 + x
    bool IsTovik = false;             // the covered-piece variant

    static constexpr int Index(int32_t x, int32_t y) { return y * 9 + x; }
    // 0 for an empty square and for anything off the board.
    int32_t At(int32_t x, int32_t y) const { return OnBoard(x, y) ? Cells[Index(x, y)] : 0; }
    // Ignored off the board.
    void Set(int32_t x, int32_t y, int32_t word) {
        if (OnBoard(x, y)) Cells[Index(x, y)] = word;
    }
    // Puts the word on the square its own bits name; a word naming an off-board square, and 0, are ignored.
    void Place(int32_t word) {
        if (word != 0) Set(GetPiecePosX(word), GetPiecePosY(word), word);
    }
    void Clear() { Cells.fill(0); }
    bool operator==(const Position&) const = default;
};

// What ApplyMove did, for the capture record and the view.
struct AppliedMove {
    int32_t Moved = 0;     // the word now on the target square (uncovered, target coordinates)
    int32_t Captured = 0;  // the word that stood on the target before, 0 when it was empty
};

// The standard start position; with isHidden every piece but the two generals lies face down.
Position StartPosition(bool isTovik, bool isHidden);

// A table's start as the server or a match record gives it: in the covered variant an empty board
// with every word on the square its own bits name (the later of two words on a square wins; 0 and
// words naming no square of the board are dropped); in standard xiangqi the standard start, the
// words ignored.
Position TableStart(bool isTovik, const std::vector<int32_t>& words);

// The covered variant's local deal: each colour's 15 covered identities shuffled over that colour's
// 15 non-general start squares. `range(min, maxExclusive)` is a uniform integer source (an answer
// outside the range is clamped, so a bad source cannot reach outside the pool).
Position DealCoveredStart(const std::function<int(int, int)>& range);

// Moves the word on (fromX, fromY) to (toX, toY), uncovering it. Nothing changes, and nullopt comes
// back, when a coordinate is off the board or the origin is empty. No legality test: callers apply
// what the server decided or what they generated.
std::optional<AppliedMove> ApplyMove(Position& pos, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
std::optional<AppliedMove> ApplyMove(Position& pos, int32_t move);

// Takes back one applied move: the piece on the target returns to the origin (still uncovered),
// `captured` returns to the target. False, and nothing changes, when a coordinate is off the board.
bool UndoMove(Position& pos, int32_t move, int32_t captured);
