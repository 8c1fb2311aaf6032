#include "server/core/bot_player.h"

#include <random>

#include "rules/move_gen.h"

#if defined(PAVORO_HAVE_BOT)
#include "server/bot/bot.h"
#endif

std::optional<int32_t> ChooseBotMove(const BotJob& job) {
#if defined(PAVORO_HAVE_BOT)
    BotOptions opts;
    opts.TimeLimitSeconds = job.Seconds;
    opts.Seed = job.Seed;
    opts.Captured = job.Captured;
    auto move = ChooseMove(job.Visible, job.Side, opts);
    if (!move) return std::nullopt;
    return move->Packed();
#else
    // Without the search, any legal move keeps the table going.
    auto moves = LegalMoves(job.Visible, job.Side);
    if (moves.empty()) return std::nullopt;
    std::mt19937_64 rng(job.Seed);
    return moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
#endif
}

ThreadBotRunner::ThreadBotRunner() : mThread([this] { Run(); }) {}

ThreadBotRunner::~ThreadBotRunner() {
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

void ThreadBotRunner::Think(BotJob job, std::function<void(std::optional<int32_t>)> done) {
    {
        std::lock_guard lock(mMutex);
        mJobs.emplace_back(std::move(job), std::move(done));
    }
    mWake.notify_one();
}

void ThreadBotRunner::Run() {
    for (;;) {
        std::pair<BotJob, std::function<void(std::optional<int32_t>)>> job;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
            if (mStop) return;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        job.second(ChooseBotMove(job.first));
    }
}
