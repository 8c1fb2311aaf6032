#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "rules/position.h"

// One question to the bot: the position as the bot's seat sees it and the side it plays.
struct BotJob {
    Position Visible;
    PieceColor Side = PieceColor::Red;
    std::vector<int32_t> Captured;  // piece words captured so far, for the covered variant
    double Seconds = 0.5;
    uint64_t Seed = 0;
};

// The bot's move (a move integer), or nullopt when it has none. Blocking; any thread.
std::optional<int32_t> ChooseBotMove(const BotJob& job);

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

// One worker thread with a queue; stops and joins when destroyed.
class ThreadBotRunner : public BotRunner {
public:
    ThreadBotRunner();
    ~ThreadBotRunner() override;
    void Think(BotJob job, std::function<void(std::optional<int32_t>)> done) override;

private:
    void Run();
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::pair<BotJob, std::function<void(std::optional<int32_t>)>>> mJobs;
    bool mStop = false;
    std::thread mThread;
};
