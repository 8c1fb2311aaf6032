// The bot's seat in the server: budgets under load, the worker pool, and many bot tables at once.
#include "server/core/bot_player.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "rules/move_gen.h"
#include "server/core/game_server.h"
#include "server/store/sqlite_storage.h"
#include "tests/server/fakes.h"
#include "tests/server/proto.h"

using namespace proto;

namespace {

using Clock = std::chrono::steady_clock;

// FakeHost with a lock: the pool posts from its workers while the test runs what was posted.
struct LockedHost : FakeHost {
    std::mutex Mutex;
    void Post(std::function<void()> fn) override {
        std::lock_guard lock(Mutex);
        Posted.push_back(std::move(fn));
    }
    void RunPostedLocked() {
        std::deque<std::function<void()>> ready;
        {
            std::lock_guard lock(Mutex);
            ready.swap(Posted);
        }
        for (auto& fn : ready) fn();
    }
};

}  // namespace

TEST(BotPlayer, BudgetShrinksWithTheQueueAndTheWait) {
    struct Case {
        double Seconds, Waited;
        int Workers;
        size_t Queued;
        double LeftEach;  // of the budget of each job behind
        double Expected;
    };
    const Case cases[] = {
        {0.5, 0, 4, 0, 0.5, 0.5},          // idle: the whole budget
        {0.5, 0, 4, 4, 0.5, 0.25},         // as many waiting as workers: half each
        {0.5, 0, 14, 186, 0.5, 0.035},     // 200 tables on 14 workers
        {0.5, 0.4, 4, 0, 0.5, 0.1},        // it waited: what is left
        {0.5, 0.6, 4, 0, 0.5, 0.025},      // waited past its budget: the floor, still an answer
        {0.5, 0, 1, 1000, 0.5, 0.025},     // never below the floor
        {0.5, 0, 0, 1, 0.5, 0.25},         // no workers counts as one
        {0, 0, 4, 10, 0.5, 0},             // no time limit stays none
        // A burst that has waited: the ones behind have less left, so this one gets less too.
        {0.5, 0.2, 14, 60, 0.3, 0.3 * 14 / 74},
        {0.5, 0, 4, 3, 1e300, 0.5},        // behind it only jobs without a time limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Seconds << " s, waited " << c.Waited << ", " << c.Workers << " workers, "
                                        << c.Queued << " queued with " << c.LeftEach << " s left");
        const std::vector<double> behind(c.Queued, c.LeftEach);
        EXPECT_NEAR(BudgetUnderLoad(c.Seconds, c.Waited, c.Workers, behind), c.Expected, 1e-9);
    }
    // The tightest need not be the last: an old front with little left ahead of a fresh tail.
    std::vector<double> behind(10, 0.5);
    behind[0] = 0.05;
    EXPECT_NEAR(BudgetUnderLoad(0.5, 0, 4, behind), 0.05 * 4 / 5, 1e-9);
}

TEST(BotPlayer, ThreadsOfAJobAreWhatThePoolHasToSpare) {
    struct Case {
        int Wanted, Workers, InUse;
        size_t Queued;
        int Expected;
    };
    const Case cases[] = {
        {2, 14, 0, 0, 2},     // idle pool: what it asks for
        {4, 14, 12, 0, 2},    // only two cores left
        {4, 14, 10, 3, 1},    // the waiting jobs need the rest
        {2, 14, 13, 186, 1},  // 200 tables: one thread each
        {1, 14, 0, 0, 1},     // one asked, one given
        {0, 14, 0, 0, 1},     // never none
        {3, 1, 0, 0, 1},      // a pool of one core
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Wanted << " wanted, " << c.Workers << " workers, " << c.InUse
                                        << " in use, " << c.Queued << " queued");
        EXPECT_EQ(GrantThreads(c.Wanted, c.Workers, c.InUse, c.Queued), c.Expected);
    }
}

TEST(BotPlayer, QuietTailStartsAfterTheLastCaptureOrReveal) {
    const Position start = StartPosition(false, false);
    // Cannon takes the horse at (1,9), then four quiet moves.
    const std::vector<int32_t> game = {MakeMove(1, 2, 1, 9), MakeMove(0, 9, 1, 9), MakeMove(0, 0, 0, 1),
                                       MakeMove(1, 9, 1, 8), MakeMove(0, 1, 0, 0), MakeMove(1, 8, 1, 9)};
    EXPECT_EQ(QuietTail(start, game), std::vector<int32_t>(game.begin() + 2, game.end()));
    EXPECT_EQ(QuietTail(start, {}), std::vector<int32_t>{});
    // In the covered variant every first move of a piece turns it face up: nothing before the
    // last such move counts.
    const Position covered = StartPosition(true, true);
    const std::vector<int32_t> reveal = {MakeMove(0, 3, 0, 4), MakeMove(4, 9, 4, 8), MakeMove(4, 0, 4, 1)};
    EXPECT_EQ(QuietTail(covered, reveal), std::vector<int32_t>(reveal.begin() + 1, reveal.end()));
}

TEST(BotPlayer, PoolAnswersEveryJobOnSeveralWorkers) {
    ThreadBotRunner pool(4);
    EXPECT_EQ(pool.Workers(), 4);
    EXPECT_GE(ThreadBotRunner().Workers(), 1);
    constexpr int jobs = 40;
    std::mutex mutex;
    std::condition_variable cv;
    int answered = 0, legal = 0;
    std::set<std::thread::id> threads;
    const Position pos = StartPosition(false, false);
    for (int i = 0; i < jobs; ++i) {
        BotJob job;
        job.Visible = pos;
        job.Seconds = 0.5;
        job.Seed = static_cast<uint64_t>(i);
        // Some at the hard level asking for helper threads, which the pool grants while it can.
        job.Level = i % 4 == 0 ? BotLevel::Hard : BotLevel::Normal;
        job.Threads = 3;
        pool.Think(job, [&](std::optional<int32_t> move) {
            std::lock_guard lock(mutex);
            ++answered;
            if (move && IsLegalMove(pos, MoveFromX(*move), MoveFromY(*move), MoveToX(*move), MoveToY(*move))) ++legal;
            threads.insert(std::this_thread::get_id());
            cv.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    // Forty half-second budgets on four workers would take five seconds unshrunk; the bound only
    // keeps a broken pool from hanging the test.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return answered == jobs; })) << answered;
    EXPECT_EQ(legal, jobs);
    EXPECT_GT(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// Searches must not crowd out the game thread: a worker runs at a lower priority than the
// thread that made the pool.
TEST(BotPlayer, WorkersRunBelowTheGameThread) {
    errno = 0;
    const int mine = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    ASSERT_EQ(errno, 0);
    if (mine >= 19) GTEST_SKIP() << "already at the lowest priority";
    ThreadBotRunner pool(1);
    std::promise<int> seen;
    BotJob job;
    job.Visible = StartPosition(false, false);
    job.Level = BotLevel::Easy;
    job.Seconds = 0.05;
    pool.Think(job, [&](std::optional<int32_t>) {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        seen.set_value(errno == 0 ? nice : mine);
    });
    auto answer = seen.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_GT(answer.get(), mine);
}

// Many tables of one human and the bot each, the bot on the pool: every bot answers its
// player's move, through the server's own thread.
TEST(BotPlayer, ManyBotTablesAllGetMoves) {
    constexpr int tables = 48;
    ServerSettings s;
    s.EncryptKey = kKey;
    s.PwHashOpsLimit = 1;
    s.PwHashMemLimit = 8192;
    s.BotWaitSeconds = 1;
    s.BotMinDelaySeconds = 0;
    s.BotThinkSeconds = 0.2;
    SqliteStorage storage;
    ASSERT_TRUE(storage.Open(":memory:"));
    LockedHost host;
    ThreadBotRunner pool(4);
    GameServer server(s, storage, host, pool);

    struct Human {
        std::shared_ptr<FakeConnection> Conn = std::make_shared<FakeConnection>();
        uint64_t ConnId = 0;
        int32_t Id = 0;
    };
    std::vector<Human> humans(tables);
    auto send = [&](Human& h, const std::vector<uint8_t>& f) {
        server.OnBinary(h.ConnId, f.data(), f.size());
        host.RunPostedLocked();
    };
    for (int i = 0; i < tables; ++i) {
        Human& h = humans[static_cast<size_t>(i)];
        h.ConnId = server.OnOpen(h.Conn);
        send(h, SignInGuest("many-" + std::to_string(i), "Many" + std::to_string(i)));
        h.Id = server.PlayerOf(h.ConnId);
        ASSERT_NE(h.Id, 0);
        send(h, Match(0));
        // Alone for the bot's wait: the bot sits down, and the next player gets a table of its own.
        host.Time += 1.5;
        server.Tick();
        const GameTable* t = server.TableOfPlayer(h.Id);
        ASSERT_TRUE(t && t->TakenSeats() == 2) << i;
    }
    // A human playing Red moves first and waits for the bot's answer; against a Red bot the
    // bot's opening move is the answer.
    std::vector<size_t> due;
    for (Human& h : humans) {
        send(h, Ready());
        const GameTable* t = server.TableOfPlayer(h.Id);
        ASSERT_TRUE(t && t->Playing);
        const bool red = t->Seats[t->SeatOf(h.Id)].Color == PieceColor::Red;
        if (red) send(h, Turn(MakeMove(7, 2, 4, 2)));  // central cannon
        due.push_back(red ? 2 : 1);
    }
    auto answered = [&] {
        int n = 0;
        for (size_t i = 0; i < humans.size(); ++i)
            n += humans[i].Conn->Count(C::CategoryGame, C::FlagGameTurn) >= due[i] ? 1 : 0;
        return n;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (answered() < tables && Clock::now() < deadline) {
        host.Time += 0.05;
        server.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        host.RunPostedLocked();
    }
    EXPECT_EQ(answered(), tables);
    for (size_t i = 0; i < humans.size(); ++i) {
        const GameTable* t = server.TableOfPlayer(humans[i].Id);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Moves.size(), due[i]);
        EXPECT_EQ(t->Seats[t->SeatOfColor(t->ToMove)].PlayerId, humans[i].Id);
    }
}
