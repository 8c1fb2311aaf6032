/*
 * Builds starting positions and applies or takes back single moves on a Position value. The
 * covered deal begins with the face-down standard layout and redistributes its words, while a
 * covered table start places words given by the caller. ApplyMove and UndoMove are a pair: the
 * Captured word returned by the first must be handed to the second, because the board does not
 * remember it. Neither tests whether a move is legal.
 */
#include "rules/position.h"

#include <vector>

namespace {

PieceColor StartColor(int32_t y) { return y <= 4 ? PieceColor::Red : PieceColor::Blue; }

}  // namespace

Position StartPosition(bool isTovik, bool isHidden) {
    Position pos;
    pos.IsTovik = isTovik;
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            const PieceType type = DefaultBoard[y][x];
            if (type == PieceType::None) continue;
            const bool covered = isHidden && type != PieceType::General;
            pos.Set(x, y, MakePieceData(StartColor(y), type, x, y, covered));
        }
    }
    return pos;
}

Position TableStart(bool isTovik, const std::vector<int32_t>& words) {
    if (!isTovik) return StartPosition(false, false);
    Position pos;
    pos.IsTovik = true;
    for (int32_t word : words) pos.Place(word);
    return pos;
}

Position DealCoveredStart(const std::function<int(int, int)>& range) {
    Position pos = StartPosition(true, true);
    // Pool 0 holds Red's words and pool 1 Blue's, 15 each, collected before any square is
    // overwritten.
    std::vector<int32_t> pools[2];
    for (int32_t word : pos.Cells) {
        if (word != 0 && GetPieceType(word) != PieceType::General) {
            pools[GetPieceColor(word) == PieceColor::Red ? 0 : 1].push_back(word);
        }
    }
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t word = pos.Cells[sq];
        if (word == 0 || GetPieceType(word) == PieceType::General) continue;
        // Squares already dealt lie behind sq, so the colour read here is still that of the start
        // layout. The pool holds one word per undealt square of its colour, so it is not empty
        // here.
        std::vector<int32_t>& pool = pools[GetPieceColor(word) == PieceColor::Red ? 0 : 1];
        const int size = static_cast<int>(pool.size());
        // Without a source the first word is drawn each time; the pools were filled in square
        // order, so the pieces keep their standard squares.
        int pick = range ? range(0, size) : 0;
        if (pick < 0) pick = 0;
        if (pick >= size) pick = size - 1;
        const int32_t drawn = pool[pick];
        pool.erase(pool.begin() + pick);
        // Keep this square's coordinates, take the drawn identity (colour, covered bit, type).
        pos.Cells[sq] = IdentityAt(drawn, sq % 9, sq / 9);
    }
    return pos;
}

std::optional<AppliedMove> ApplyMove(Position& pos, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    if (!OnBoard(fromX, fromY) || !OnBoard(toX, toY)) return std::nullopt;
    const int32_t word = pos.Cells[Position::Index(fromX, fromY)];
    if (word == 0) return std::nullopt;
    // Clearing the origin before reading the target matters when both are the same square:
    // Captured is then 0 and not the moving piece itself.
    pos.Cells[Position::Index(fromX, fromY)] = 0;
    AppliedMove applied;
    applied.Captured = pos.Cells[Position::Index(toX, toY)];
    applied.Moved = MovedPieceData(word, toX, toY);
    pos.Cells[Position::Index(toX, toY)] = applied.Moved;
    return applied;
}

std::optional<AppliedMove> ApplyMove(Position& pos, int32_t move) {
    return ApplyMove(pos, MoveFromX(move), MoveFromY(move), MoveToX(move), MoveToY(move));
}

bool UndoMove(Position& pos, int32_t move, int32_t captured) {
    const int32_t fromX = MoveFromX(move), fromY = MoveFromY(move), toX = MoveToX(move), toY = MoveToY(move);
    if (!OnBoard(fromX, fromY) || !OnBoard(toX, toY)) return false;
    const int32_t moved = pos.Cells[Position::Index(toX, toY)];
    // The captured word goes back first, so a move onto its own square does not lose the piece.
    pos.Cells[Position::Index(toX, toY)] = captured;
    if (moved != 0) pos.Cells[Position::Index(fromX, fromY)] = IdentityAt(moved, fromX, fromY);
    return true;
}
