#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rules/position.h"
#include "server/core/work_queue.h"

struct StoredMatch;

// The bot's judgement of a finished game, move by move, for its replay: the score of the
// position before and after every move, what the move cost its mover, the bot's own move where
// it was better, and a mark when the cost is large. The bot sees each position as the players
// saw it at that ply: a covered piece stays unknown to it until it was turned up in the game.

enum class MoveMark : int { None = 0, Mistake = 1, Blunder = 2 };

// What a move may cost before it is marked, in the bot's points (a chariot is 900). Scores are
// held within +-ScoreCap, so a mate seen or missed counts as a large loss, not as an endless one.
struct ReviewThresholds {
    static constexpr int Mistake = 150;
    static constexpr int Blunder = 400;
    static constexpr int ScoreCap = 2000;
};
MoveMark MarkForLoss(int loss);

struct MoveJudgement {
    int Before = 0;     // the position before the move, from Red's side
    int After = 0;      // after it, from Red's side
    int Loss = 0;       // before less after from the mover's side, never below 0
    int32_t Best = 0;   // the bot's move in the position before (a move integer), 0 when none
    MoveMark Mark = MoveMark::None;
};

struct JudgeOptions {
    // Positions searched for each position of the game: a bounded, repeatable budget, so a game
    // of a hundred moves is judged in a few seconds on one core.
    uint64_t Nodes = 40'000;
    // Set from another thread to stop; what is judged so far comes back.
    const std::atomic<bool>* Cancel = nullptr;
    // Called after each position searched with the count done so far (of moves + 1).
    std::function<void(size_t)> Progress;
};

// The judgement of `moves` played from `start` (a table's start: rules/position.h TableStart).
// Stops at the first move that does not apply. Blocking; any thread.
std::vector<MoveJudgement> JudgeGame(const Position& start, const std::vector<int32_t>& moves,
                                     const JudgeOptions& options = {});

// The judgements as the review query answers them.
std::string ReviewJson(int32_t matchId, const std::vector<MoveJudgement>& moves);

// The review query's work: judges stored matches on one thread of its own, away from the game
// thread, a few at a time, and keeps the latest answers. Ask again for a match still being judged
// and the answer says how far it got. Game thread only (the worker keeps to its own entries).
class GameReviews {
public:
    static constexpr size_t Kept = 32;
    static constexpr size_t MaxWaiting = 4;
    static constexpr size_t MaxPlies = 400;

    explicit GameReviews(uint64_t nodes = JudgeOptions{}.Nodes) : mNodes(nodes) {}
    ~GameReviews();
    GameReviews(const GameReviews&) = delete;
    GameReviews& operator=(const GameReviews&) = delete;

    // The answer for `match`: the whole judgement once done, else
    // {"id":N,"done":false,"analysed":K,"total":T} (the work started if it was not yet). "" when the
    // match's data does not read.
    std::string Reply(const StoredMatch& match);

private:
    struct Entry {
        std::atomic<size_t> Analysed{0};
        size_t Total = 0;
        std::mutex Mutex;
        bool Done = false;
        std::string Json;  // once Done
        uint64_t LastAsked = 0;
    };
    void Forget();

    const uint64_t mNodes;
    std::atomic<bool> mCancel{false};
    std::map<int32_t, std::shared_ptr<Entry>> mEntries;
    uint64_t mAsked = 0;
    std::unique_ptr<ThreadWork> mWork;  // started with the first question
};
