#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "rules/position.h"

// The bot's judgement of a finished or running game, move by move, for the replay's review. Each
// position is judged as the player to move saw it: face-down pieces are unknown to the search (it
// masks them), so nothing in a review depends on an identity that player had not seen. A move that
// turns a piece face up is judged by what it showed: its luck counts in its score.

enum class ReviewMark : int32_t { None = 0, Mistake = 1, Blunder = 2 };

// How much a move may lose against the bot's best, in points (a chariot is 900), before it is
// marked.
struct ReviewThresholds {
    static constexpr int Mistake = 120;
    static constexpr int Blunder = 350;
    static ReviewMark MarkFor(int loss) {
        return loss >= Blunder ? ReviewMark::Blunder : loss >= Mistake ? ReviewMark::Mistake : ReviewMark::None;
    }
};

struct ReviewedMove {
    int32_t Played = 0;
    // The bot's choice in the position before the move; 0 when it had none.
    int32_t Better = 0;
    // Both from the mover's side: the position before the move at the bot's best, and after the
    // move played (the opponent's best, turned round).
    int ScoreBefore = 0;
    int ScoreAfter = 0;
    ReviewMark Mark = ReviewMark::None;
};

struct ReviewOptions {
    // Searched positions per judged position (no clock: the same game gets the same review).
    uint64_t NodesPerPosition = 150'000;
    // Set from another thread to stop; the moves judged so far come back.
    const std::atomic<bool>* Cancel = nullptr;
    // Called after each judged position with how many of how many are done.
    std::function<void(int, int)> Progress;
};

// The review of `moves` played from `start` (Red first). Stops at the first move that is not
// legal where it stands.
std::vector<ReviewedMove> ReviewGame(const Position& start, const std::vector<int32_t>& moves,
                                     const ReviewOptions& options = {});
