// Load on the local server: several tables, each with two loopback clients whose moves come
// from the bot with a tiny budget, played for a fixed time. Reports moves per second over all
// tables and the 50th and 99th percentile of the turn latency (send of a move to its echo).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "rules/move_gen.h"
#include "server/core/bot_player.h"
#include "server/store/sqlite_storage.h"
#include "server/ws/ws_server.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

using namespace proto;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPlayTime = std::chrono::seconds(3);
constexpr auto kBotPlayTime = std::chrono::seconds(10);

struct Table {
    std::unique_ptr<TestClient> A, B;
    int32_t IdA = 0, IdB = 0;
};

int32_t SignIn(TestClient& c, const std::string& device) {
    c.Send(SignInGuest(device, "Bench" + device.substr(device.size() - 3)));
    auto f = c.Expect(C::CategoryAuth, C::FlagAuthSignIn);
    return f ? ReadSignIn(*f).Id : 0;
}

// One table's games until `stop`; returns the turn latencies in milliseconds.
std::vector<double> Drive(Table& t, const std::atomic<bool>& stop, uint64_t seed, bool search) {
    std::vector<double> latencies;
    while (!stop) {
        t.A->Send(Ready());
        t.B->Send(Ready());
        auto start = t.A->Expect(C::CategoryGame, C::FlagGameMatch);
        if (!start || !t.B->Expect(C::CategoryGame, C::FlagGameMatch)) return latencies;
        MatchStart m = ReadMatchStart(*start);
        if (!m.Seats[0] || !m.Seats[1]) return latencies;
        const bool aRed = (m.Seats[0]->Id == t.IdA) == (m.Seats[0]->Color == 1);
        TestClient* red = aRed ? t.A.get() : t.B.get();
        TestClient* blue = aRed ? t.B.get() : t.A.get();
        Position pos = StartPosition(false, false);
        PieceColor side = PieceColor::Red;
        for (int ply = 0; !stop; ++ply) {
            BotJob job;
            job.Visible = pos;
            job.Side = side;
            job.Seconds = 0.001;
            job.Seed = seed++;
            std::optional<int32_t> move;
            if (search) {
                move = ChooseBotMove(job);
            } else {
                auto legal = LegalMoves(pos, side);
                if (!legal.empty()) move = legal[seed++ % legal.size()];
            }
            if (!move) break;
            TestClient* mover = side == PieceColor::Red ? red : blue;
            TestClient* other = side == PieceColor::Red ? blue : red;
            auto t0 = Clock::now();
            mover->Send(Turn(*move));
            auto echo = mover->Expect(C::CategoryGame, C::FlagGameTurn);
            if (!echo) return latencies;
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!other->Expect(C::CategoryGame, C::FlagGameTurn)) return latencies;
            ApplyMove(pos, *move);
            side = Opposite(side);
            if (ReadTurn(*echo).Mate == 1) break;
            if (ply + 1 >= ServerSettings{}.MaxMoves) {
                red->Expect(C::CategoryGame, C::FlagGameForceDraw);
                blue->Expect(C::CategoryGame, C::FlagGameForceDraw);
                break;
            }
        }
        // A game still running at the end is resigned, so the next ready starts clean.
        if (stop) red->Send(Plain(C::CategoryGame, C::FlagGameLose));
    }
    return latencies;
}

void BM_BotTablesOnLoopback(benchmark::State& state) {
    const int tableCount = static_cast<int>(state.range(0));
    const bool search = state.range(1) != 0;
    for (auto _ : state) {
        SqliteStorage storage;
        if (!storage.Open(":memory:")) return state.SkipWithError("storage");
        ServerSettings settings;
        settings.EncryptKey = proto::kKey;
        settings.BotWaitSeconds = 0;
        settings.StartHearts = 1000000;
        settings.FloodRatePerSecond = 1e6;
        settings.FloodBurst = 1e6;
        WsServer server(settings, storage);
        std::string error;
        uint16_t port = server.Listen(0, &error);
        if (port == 0) return state.SkipWithError(error.c_str());
        std::thread io([&] { server.Run(); });

        // Seated one pair at a time, so each pair shares a table.
        std::vector<Table> tables(static_cast<size_t>(tableCount));
        for (int i = 0; i < tableCount; ++i) {
            Table& t = tables[static_cast<size_t>(i)];
            t.A = std::make_unique<TestClient>(port);
            t.B = std::make_unique<TestClient>(port);
            t.IdA = SignIn(*t.A, "bench-a" + std::to_string(100 + i));
            t.IdB = SignIn(*t.B, "bench-b" + std::to_string(100 + i));
            t.A->Send(Match(0));
            t.A->Expect(C::CategoryGame, C::FlagGameMatch);
            t.B->Send(Match(0));
            t.A->Expect(C::CategoryGame, C::FlagGameMatch);
            t.B->Expect(C::CategoryGame, C::FlagGameMatch);
        }

        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::vector<double> all;
        std::vector<std::thread> drivers;
        auto begin = Clock::now();
        for (int i = 0; i < tableCount; ++i)
            drivers.emplace_back([&, i] {
                auto l = Drive(tables[static_cast<size_t>(i)], stop, static_cast<uint64_t>(i) * 1000003u, search);
                std::lock_guard lock(mutex);
                all.insert(all.end(), l.begin(), l.end());
            });
        std::this_thread::sleep_for(kPlayTime);
        stop = true;
        for (auto& d : drivers) d.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        tables.clear();
        server.Stop();
        io.join();

        std::sort(all.begin(), all.end());
        state.counters["moves"] = static_cast<double>(all.size());
        state.counters["moves_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_turn_ms"] = all.empty() ? 0 : all[all.size() / 2];
        state.counters["p99_turn_ms"] = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
}
// Second argument: 1 = moves from the bot's search (1 ms budget), 0 = random legal moves (the
// server's own cost shows).
BENCHMARK(BM_BotTablesOnLoopback)
    ->ArgsProduct({{1, 8, 32}, {1, 0}})
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

namespace {

// One human at a table against the server's bot, random legal moves at once, until `stop`:
// seconds from each move sent to the bot's answer.
std::vector<double> PlayTheBot(TestClient& c, int32_t me, const std::atomic<bool>& stop, uint64_t seed) {
    std::vector<double> replies;
    while (!stop) {
        c.Send(Ready());
        auto start = c.Expect(C::CategoryGame, C::FlagGameMatch);
        if (!start) return replies;
        MatchStart m = ReadMatchStart(*start);
        const auto& mine = m.Seats[0] && m.Seats[0]->Id == me ? m.Seats[0] : m.Seats[1];
        const PieceColor myColor = mine ? static_cast<PieceColor>(mine->Color) : PieceColor::Red;
        Position pos = StartPosition(false, false);
        bool over = false;
        if (myColor == PieceColor::Blue) {
            auto first = c.Expect(C::CategoryGame, C::FlagGameTurn);
            if (!first) return replies;
            ApplyMove(pos, ReadTurn(*first).Move);
        }
        while (!stop && !over) {
            auto legal = LegalMoves(pos, myColor);
            if (legal.empty()) break;
            const int32_t move = legal[seed++ % legal.size()];
            c.Send(Turn(move));
            auto echo = c.Expect(C::CategoryGame, C::FlagGameTurn);
            if (!echo) return replies;
            ApplyMove(pos, move);
            if (ReadTurn(*echo).Mate) break;
            auto t0 = Clock::now();
            auto answer = c.Expect(C::CategoryGame, C::FlagGameTurn, std::chrono::seconds(30));
            if (!answer) return replies;
            replies.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            ApplyMove(pos, ReadTurn(*answer).Move);
            over = ReadTurn(*answer).Mate != 0;
        }
        // A game cut short (or drawn by the move cap) is resigned, so the next ready starts clean.
        if (!over) c.Send(Plain(C::CategoryGame, C::FlagGameLose));
        c.Sync();
        c.Clear();
    }
    return replies;
}

// The server's own bot at its default budget against this many loopback players at once, one
// table each: seconds from a player's move to the bot's answer. The answer is due after the
// least delay, a tick and the thinking budget (0.3 + 0.1 + 0.5 s by default). Second argument:
// 0 = the default level, N = the hard level with N threads an answer (--bot-threads).
void BM_BotReplyTime(benchmark::State& state) {
    const int tableCount = static_cast<int>(state.range(0));
    const int botThreads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        SqliteStorage storage;
        if (!storage.Open(":memory:")) return state.SkipWithError("storage");
        ServerSettings settings;
        settings.EncryptKey = proto::kKey;
        settings.BotWaitSeconds = 0.001;
        settings.StartHearts = 1000000;
        if (botThreads > 0) {
            settings.BotLevel = BotLevel::Hard;
            settings.BotThreads = botThreads;
        }
        WsServer server(settings, storage);
        std::string error;
        uint16_t port = server.Listen(0, &error);
        if (port == 0) return state.SkipWithError(error.c_str());
        std::thread io([&] { server.Run(); });

        // One at a time, so each player gets a table (and a bot) of its own.
        std::vector<std::unique_ptr<TestClient>> players;
        std::vector<int32_t> ids;
        for (int i = 0; i < tableCount; ++i) {
            players.push_back(std::make_unique<TestClient>(port));
            ids.push_back(SignIn(*players.back(), "bench-bot-player" + std::to_string(1000 + i)));
            players.back()->Send(Match(0));
            players.back()->Expect(C::CategoryGame, C::FlagGameMatch);
            players.back()->Expect(C::CategoryGame, C::FlagGameMatch);  // the bot sits down
        }
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::vector<double> replies;
        std::vector<std::thread> drivers;
        for (int i = 0; i < tableCount; ++i)
            drivers.emplace_back([&, i] {
                auto r = PlayTheBot(*players[static_cast<size_t>(i)], ids[static_cast<size_t>(i)], stop,
                                    static_cast<uint64_t>(i) * 7919u);
                std::lock_guard lock(mutex);
                replies.insert(replies.end(), r.begin(), r.end());
            });
        std::this_thread::sleep_for(kBotPlayTime);
        stop = true;
        for (auto& d : drivers) d.join();
        players.clear();
        server.Stop();
        io.join();
        std::sort(replies.begin(), replies.end());
        auto at = [&replies](size_t permille) {
            return replies.empty() ? 0 : replies[std::min(replies.size() - 1, replies.size() * permille / 1000)];
        };
        state.counters["replies"] = static_cast<double>(replies.size());
        state.counters["median_s"] = at(500);
        state.counters["p99_s"] = at(990);
        state.counters["max_s"] = replies.empty() ? 0 : replies.back();
    }
}
BENCHMARK(BM_BotReplyTime)
    ->Args({1, 0})
    ->Args({40, 0})
    ->Args({200, 0})
    ->Args({1, 2})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
