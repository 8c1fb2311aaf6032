/*
 * Tracks which covered pieces have had their identity shown, and builds start words that hide the
 * others. Note marks start squares in Known as moves reveal them; WithheldStartWords reads Known,
 * deals each colour's unrevealed types back over its unrevealed squares, then replays the moves to
 * find pieces that an undone move left face up.
 */
#include "server/core/covered_reveal.h"

#include <array>

std::vector<int32_t> CoveredReveals::Note(const Position& pos, int32_t move) {
    std::vector<int32_t> shown;
    const auto note = [&](int32_t x, int32_t y) {
        const int32_t w = pos.At(x, y);
        if (w == 0 || !GetPieceHidden(w)) return;
        const int sq = Position::Index(x, y);
        // A square already known adds nothing, so a move taken back and played again does not
        // report its piece twice.
        if (!Known[sq]) shown.push_back(w);
        Known.set(sq);
    };
    // The squares index the board and Known, so a move off the board must stop here and reveals
    // nothing.
    if (!OnBoard(MoveFromX(move), MoveFromY(move)) || !OnBoard(MoveToX(move), MoveToY(move))) return shown;
    note(MoveFromX(move), MoveFromY(move));
    note(MoveToX(move), MoveToY(move));
    return shown;
}

std::vector<int32_t> WithheldStartWords(const Position& start, const CoveredReveals& reveals,
                                        const std::vector<int32_t>& moves, const Position& now) {
    // Per colour, which types are still unrevealed: exactly the placeholders to give out.
    std::array<std::array<bool, 17>, 3> free{};
    const auto hidden = [&](int sq) {
        const int32_t w = start.Cells[sq];
        return w != 0 && GetPieceHidden(w) && !reveals.Known[sq];
    };
    for (int sq = 0; sq < 90; ++sq)
        if (hidden(sq)) free[static_cast<int>(GetPieceColor(start.Cells[sq]))][static_cast<int>(GetPieceType(start.Cells[sq]))] = true;

    Position out = start;
    std::bitset<90> given;
    const auto give = [&](int sq, PieceType type) {
        const int32_t w = start.Cells[sq];
        free[static_cast<int>(GetPieceColor(w))][static_cast<int>(type)] = false;
        out.Cells[sq] = MakePieceData(GetPieceColor(w), type, sq % 9, sq / 9, true);
        given.set(sq);
    };
    // Own start types are given over the whole board first; in a single pass the fallback below
    // could hand a later square's type to an earlier one.
    for (int sq = 0; sq < 90; ++sq) {
        if (!hidden(sq)) continue;
        const PieceType own = DefaultBoard[sq / 9][sq % 9];
        if (free[static_cast<int>(GetPieceColor(start.Cells[sq]))][static_cast<int>(own)]) give(sq, own);
    }
    for (int sq = 0; sq < 90; ++sq) {
        if (!hidden(sq) || given[sq]) continue;
        const auto& pool = free[static_cast<int>(GetPieceColor(start.Cells[sq]))];
        // `give` clears the type in this same pool, so with types 3 and 7 free the first square
        // gets 3 and the next 7.
        for (int t = 1; t <= 16; ++t)
            if (pool[t]) {
                give(sq, static_cast<PieceType>(t));
                break;
            }
    }
    // A covered piece stands on its start square; where the replay leaves one covered that the
    // table shows face up, an undone move turned it up.
    Position replay = start;
    for (int32_t m : moves) ApplyMove(replay, m);
    for (int sq = 0; sq < 90; ++sq)
        if (GetPieceHidden(replay.Cells[sq]) && now.Cells[sq] != 0 && !GetPieceHidden(now.Cells[sq]))
            out.Cells[sq] &= ~kCoveredBit;
    return StartWords(out);
}

std::vector<int32_t> StartWords(const Position& start) {
    std::vector<int32_t> words;
    for (int32_t w : start.Cells)
        if (w != 0) words.push_back(w);
    return words;
}
