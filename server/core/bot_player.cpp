#include "server/core/bot_player.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <random>

#include "rules/move_gen.h"

#if defined(PAVORO_HAVE_BOT)
#include "server/bot/bot.h"
#endif

std::optional<int32_t> ChooseBotMove(const BotJob& job) {
#if defined(PAVORO_HAVE_BOT)
    BotOptions opts = BotOptions::ForLevel(job.Level, job.Seconds);
    opts.Seed = job.Seed;
    opts.Captured = job.Captured;
    opts.Recent = job.Recent;
    if (job.Level == BotLevel::Hard) opts.Threads = job.Threads;
    if (job.TableBits > 0) opts.TableBits = job.TableBits;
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

std::vector<int32_t> QuietTail(const Position& start, const std::vector<int32_t>& moves) {
    Position pos = start;
    size_t quietFrom = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        const int32_t mover = pos.At(MoveFromX(moves[i]), MoveFromY(moves[i]));
        const auto applied = ApplyMove(pos, moves[i]);
        // If the third of five moves captures (i = 2), quietFrom becomes 3 and the last two moves
        // are returned. A move that fails to apply restarts the tail too.
        if (!applied || applied->Captured != 0 || mover == 0 || GetPieceHidden(mover)) quietFrom = i + 1;
    }
    return {moves.begin() + static_cast<std::ptrdiff_t>(quietFrom), moves.end()};
}

double BudgetUnderLoad(double seconds, double waited, int workers, std::span<const double> leftBehind) {
    // A twentieth of the budget still finds the obvious captures and mates in a ply or two.
    constexpr double floorShare = 0.05;
    if (seconds <= 0) return seconds;
    const double w = std::max(workers, 1);
    double share = seconds - waited;
    // The job i places behind this one starts once this one and the i ahead of it have had a
    // share each on the workers; the one that waited longest is not always the tightest.
    for (size_t i = 0; i < leftBehind.size(); ++i)
        share = std::min(share, leftBehind[i] * w / (w + static_cast<double>(i + 1)));
    return std::max(share, seconds * floorShare);
}

int GrantThreads(int wanted, int workers, int inUse, size_t queued) {
    const long spare = static_cast<long>(workers) - inUse - static_cast<long>(queued);
    return static_cast<int>(std::clamp<long>(spare, 1, std::max(wanted, 1)));
}

ThreadBotRunner::ThreadBotRunner(int workers) {
    if (workers <= 0) workers = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    mWorkers = workers;
    // The machine's count says nothing of a server held to a few of its cores (taskset, a cgroup).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    mCores = std::clamp(cores > 0 ? cores : workers, 1, workers);
    mThreads.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) mThreads.emplace_back([this] { Run(); });
}

ThreadBotRunner::~ThreadBotRunner() {
    {
        std::lock_guard lock(mMutex);
        // Set under the mutex: a worker between testing the condition and going to sleep would
        // otherwise miss the wake-up, and join would hang.
        mStop = true;
    }
    mWake.notify_all();
    for (std::thread& t : mThreads) t.join();
}

void ThreadBotRunner::Think(BotJob job, std::function<void(std::optional<int32_t>)> done) {
    {
        std::lock_guard lock(mMutex);
        mJobs.push_back(Pending{std::move(job), std::move(done), std::chrono::steady_clock::now()});
    }
    mWake.notify_one();
}

namespace {

// Searches end by the clock and only play shallower when short of a core, while a game thread
// kept waiting delays every table's moves and messages: the workers (and the helper threads
// they start, which inherit it) run below the game thread's priority.
constexpr int kWorkerNiceness = 10;

void LowerThisThread() {
    const auto tid = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) ::setpriority(PRIO_PROCESS, tid, std::min(nice + kWorkerNiceness, 19));
}

}  // namespace

void ThreadBotRunner::Run() {
    LowerThisThread();
    for (;;) {
        Pending p;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
            if (mStop) return;
            p = std::move(mJobs.front());
            mJobs.pop_front();
            const auto now = std::chrono::steady_clock::now();
            mLeft.clear();
            for (const Pending& q : mJobs)
                mLeft.push_back(q.Job.Seconds > 0
                                    ? q.Job.Seconds - std::chrono::duration<double>(now - q.Queued).count()
                                    : std::numeric_limits<double>::infinity());
            const double waited = std::chrono::duration<double>(now - p.Queued).count();
            p.Job.Seconds = BudgetUnderLoad(p.Job.Seconds, waited, Workers(), mLeft);
            p.Job.Threads = p.Job.Level == BotLevel::Hard ? GrantThreads(p.Job.Threads, mCores, mInUse, mJobs.size()) : 1;
            mInUse += p.Job.Threads;
        }
        auto move = ChooseBotMove(p.Job);
        {
            std::lock_guard lock(mMutex);
            mInUse -= p.Job.Threads;
        }
        p.Done(move);
    }
}
