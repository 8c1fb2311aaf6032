#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

#include "rules/position.h"

// What both sides have been shown of the covered pieces in one game. A covered piece never leaves
// its start square while covered (its first move uncovers it), so a start square names the piece.
// A connection that is not told the deal learns an identity only here: when the piece first moves,
// or when it is captured still covered.
struct CoveredReveals {
    std::bitset<90> Known;  // start squares (y * 9 + x) whose identity has been shown

    void Clear() { Known.reset(); }
    // Call before `move` is applied to `pos`: notes what it reveals and returns those true words
    // (covered bit set, on their squares), the mover's first; empty when it reveals nothing new.
    std::vector<int32_t> Note(const Position& pos, int32_t move);
};

// The start words for a connection that is told only what has been revealed: each revealed piece
// with its true identity, every other covered square a placeholder. The placeholders are the
// identities not yet revealed, given out by public facts only (the square's own start type where
// still free, then in order), so they tell nothing, and no two words name the same piece view.
// `moves` from `start` lead to `now`; a piece that stands face up on its start square only because
// the move that turned it up was taken back starts face up, so that the moves replay to `now`.
std::vector<int32_t> WithheldStartWords(const Position& start, const CoveredReveals& reveals,
                                        const std::vector<int32_t>& moves, const Position& now);

// Every word of a start position, in board order: what a connection that is told the deal gets.
std::vector<int32_t> StartWords(const Position& start);
