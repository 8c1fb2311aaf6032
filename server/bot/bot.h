#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/bot/bot_level.h"
#include "server/bot/bot_rules.h"

// The computer opponent of the local server. It sees exactly what a seated player sees:
// face-down pieces are unknown to it (their types in the given position are ignored), and
// it weighs them by what is still unrevealed. Safe to call from any thread; every call owns
// its whole state.

struct BotOptions {
    // Wall-clock budget of one answer; <= 0 means no time limit (then MaxDepth or MaxNodes bound it).
    // Unless WholeBudget is set, no deeper iteration starts past half of it, so answers often come sooner.
    double TimeLimitSeconds = 0.5;
    // Keep deepening until the budget runs out: a deeper iteration cut short still counts for the
    // moves it finished.
    bool WholeBudget = false;
    // Deepest full-width iteration (plies).
    int MaxDepth = 6;
    // Stop after about this many searched positions; 0 means no limit. A legal move comes back
    // even when a budget runs out before the first iteration is done.
    uint64_t MaxNodes = 0;
    // Picks among near-equal moves; the same seed on the same position gives the same move.
    uint64_t Seed = 0;
    // Moves within this many points (a chariot is 900) of the best are near-equal; 0 always plays the best.
    int VarietyMargin = 20;
    // Piece words captured so far by either side, as the captured-piece docks show them (face up):
    // they narrow down what the covered pieces can still be. May be empty.
    std::vector<int32_t> Captured;
    // The moves that led to this position, oldest first, none of them a capture or a reveal: the
    // positions they passed through count for repetitions. Taken back from the given position as
    // far as they fit it; only that stretch is used, so nothing hidden can be learned from it.
    std::vector<int32_t> Recent;
    // A position that comes again is a draw, unless this is set and one side gave check with
    // every move of the cycle while the other did not: then the side that kept checking loses.
    bool PerpetualCheckLoses = false;
    // The transposition table holds 2^TableBits entries (16 bytes each).
    int TableBits = 16;
    // Keep the table on this thread for its next search: when that one's position follows from
    // this one by a move of each side (the same game going on), what this search learned about
    // the moves ahead is not lost. Any other position starts with an empty table, so the same
    // question asked twice still gets the same answer.
    bool KeepTable = false;
    // Threads searching the one question (sharing the transposition table); the answer no
    // longer repeats exactly with more than one.
    int Threads = 1;
    static constexpr int MaxThreads = 16;
    // Set from another thread to stop early; the best move found so far is returned.
    const std::atomic<bool>* Cancel = nullptr;

    // What each level plays with, `seconds` the thinking budget: easy looks two plies ahead and
    // picks at random among moves up to 150 points worse than its best; normal searches
    // a few plies deeper with a little variety; hard searches as deep as the whole budget allows
    // and always plays its best move.
    static BotOptions ForLevel(BotLevel level, double seconds);

    bool operator==(const BotOptions&) const = default;
};

struct BotMove {
    int FromX = 0;
    int FromY = 0;
    int ToX = 0;
    int ToY = 0;
    // The move integer: fromX, fromY, toX, toY from the lowest byte up.
    int32_t Packed() const {
        return static_cast<int32_t>(static_cast<uint32_t>(FromX) | static_cast<uint32_t>(FromY) << 8 |
                                    static_cast<uint32_t>(ToX) << 16 | static_cast<uint32_t>(ToY) << 24);
    }
    bool operator==(const BotMove&) const = default;
};

struct BotSearchInfo {
    int Depth = 0;       // deepest completed iteration
    uint64_t Nodes = 0;  // positions searched
    int Score = 0;       // of the chosen move, from the bot's side (a chariot is 900)
    int Candidates = 0;  // near-equal moves the choice was made among
};

// The move `side` plays in `visible`, or nullopt when it has no legal move (the game is lost)
// or `side` is not Red or Blue. The same as AnswerBot(AskBot(visible, side, opts), info).
std::optional<BotMove> ChooseMove(const Position& visible, PieceColor side, const BotOptions& opts = {},
                                  BotSearchInfo* info = nullptr);

// All that the searching threads of one answer are given: the position with every covered
// identity masked, the side and the options. With several threads the answer does not repeat
// exactly, so what keeps it from the identities is that they never reach this.
struct BotQuestion {
    Position Seen;
    PieceColor Side = PieceColor::None;
    BotOptions Options;
    bool operator==(const BotQuestion&) const = default;
};
BotQuestion AskBot(const Position& visible, PieceColor side, const BotOptions& opts);
std::optional<BotMove> AnswerBot(const BotQuestion& question, BotSearchInfo* info = nullptr);
