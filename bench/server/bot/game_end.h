#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "rules/move_gen.h"
#include "rules/position.h"

// A game's end by repetition, as the bot's matches judge it: the third time a position comes
// (same side to move) is a draw, unless one side gave check with every move of the cycle and the
// other did not; then the side that kept checking loses.
class RepetitionJudge {
public:
    RepetitionJudge(const Position& start, PieceColor side) {
        mSeen.emplace_back(start, side);
        mChecked.push_back(IsDanger(start, side));
    }

    // After each move: the position reached, the side to move in it, whether the move captured.
    // The winner, PieceColor::None for a draw, nullopt while the game goes on.
    std::optional<PieceColor> After(const Position& pos, PieceColor side, bool captured) {
        if (captured) {
            mSeen.clear();
            mChecked.clear();
        }
        mSeen.emplace_back(pos, side);
        mChecked.push_back(IsDanger(pos, side));
        int repeats = 0;
        size_t previous = mSeen.size() - 1;
        for (size_t i = mSeen.size() - 1; i-- > 0;) {
            if (mSeen[i] != mSeen.back()) continue;
            if (repeats++ == 0) previous = i;
        }
        if (repeats < 2) return std::nullopt;
        // Over the last cycle: positions after the mover's moves (the other side to move) show
        // whether each of its moves gave check.
        const size_t cur = mSeen.size() - 1;
        bool moverChecks = true, otherChecks = true;
        for (size_t j = previous + 1; j <= cur; ++j) ((cur - j) % 2 == 0 ? moverChecks : otherChecks) &= mChecked[j];
        const PieceColor mover = Opposite(side);
        if (moverChecks && !otherChecks) return side;
        if (otherChecks && !moverChecks) return mover;
        return PieceColor::None;
    }

private:
    std::vector<std::pair<Position, PieceColor>> mSeen;  // since the last capture
    std::vector<bool> mChecked;                          // the side to move there was in check
};
