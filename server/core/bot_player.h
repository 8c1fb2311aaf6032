#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "rules/position.h"
#include "server/bot/bot_level.h"

// One question to the bot: the position as the bot's seat sees it and the side it plays.
struct BotJob {
    Position Visible;
    PieceColor Side = PieceColor::Red;
    std::vector<int32_t> Captured;  // piece words captured so far, for the covered variant
    // The moves that led here since the last capture or reveal, oldest first (see QuietTail).
    std::vector<int32_t> Recent;
    double Seconds = 0.5;
    BotLevel Level = BotLevel::Normal;
    uint64_t Seed = 0;
    // Threads the hard level may search with (the other levels use one); a pool grants fewer
    // when it has no cores to spare.
    int Threads = 1;
    // The transposition table holds 2^TableBits entries of 16 bytes; 0 keeps the level's own.
    int TableBits = 0;
};

// The bot's move (a move integer), or nullopt when it has none. Blocking; any thread.
std::optional<int32_t> ChooseBotMove(const BotJob& job);

// The trailing moves of a game from `start` that neither captured nor turned a piece face up:
// the stretch in which a position can come again.
std::vector<int32_t> QuietTail(const Position& start, const std::vector<int32_t>& moves);

// The thinking time of a job that waited `waited` seconds for one of `workers` threads, given
// what is left of the budget of each job waiting behind it, in queue order: a share small
// enough that each of those still answers within its own budget after the ones ahead of it
// have had theirs, never more than what is left of this one's, never below a small floor (a
// move always comes back, if a weak one).
double BudgetUnderLoad(double seconds, double waited, int workers, std::span<const double> leftBehind);

// Runs bot searches away from the game thread. `done` is called on the worker thread; the
// server wraps it so that the result is posted back to the game thread.
class BotRunner {
public:
    virtual ~BotRunner() = default;
    virtual void Think(BotJob job, std::function<void(std::optional<int32_t>)> done) = 0;
};

// Answers at once, on the caller's thread (tests, fuzzing).
class InlineBotRunner : public BotRunner {
public:
    void Think(BotJob job, std::function<void(std::optional<int32_t>)> done) override { done(ChooseBotMove(job)); }
};

// The threads a job asking for `wanted` gets from a pool of `workers` cores of which `inUse` are
// searching and `queued` jobs wait for at least one each: what is spare, at least one.
int GrantThreads(int wanted, int workers, int inUse, size_t queued);

// A pool of worker threads on one queue; each job's budget shrinks with the queue (see
// BudgetUnderLoad), and a job that may search with several threads gets only the cores no other
// job needs (GrantThreads, over the cores the process may run on), so that a full pool runs one
// thread a job. Stops and joins when destroyed; jobs still queued then are dropped.
class ThreadBotRunner : public BotRunner {
public:
    // 0 workers means the machine's cores less one, at least one. Searches end by the clock, so
    // on fewer cores they only go less deep.
    explicit ThreadBotRunner(int workers = 0);
    ~ThreadBotRunner() override;
    void Think(BotJob job, std::function<void(std::optional<int32_t>)> done) override;
    int Workers() const { return mWorkers; }

private:
    struct Pending {
        BotJob Job;
        std::function<void(std::optional<int32_t>)> Done;
        std::chrono::steady_clock::time_point Queued;
    };
    void Run();
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Pending> mJobs;
    bool mStop = false;
    int mWorkers = 1;
    int mCores = 1;  // of those the process may run on, at most one a worker: what threads are granted from
    int mInUse = 0;  // threads of the jobs being searched
    std::vector<double> mLeft;  // scratch: what is left of each queued job's budget
    std::vector<std::thread> mThreads;
};
