// One node on each store under the same paced load, side by side: N tables of two guests moving
// every 100 ms (a game ends drawn at kMaxMoves, a 12 s game, so game ends reach the store), at a rising
// N. Per row: the turn latency (send of a move to its echo) at p50 and p99, moves and game ends
// measured. Each store twice: as the server calls it today, and with the game-end writes handed to
// worker threads (the server's store-work queue) instead of the game thread. At the end: the most
// tables each store holds at p99 <= 10 ms, and their ratio. The SQLite file (WAL) and the PostgreSQL
// server (started by the test kit; commits reach the system before they are acknowledged, fsync off)
// are both local.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "bench/server/paced_load.h"
#include "server/core/game_server.h"
#include "server/core/work_queue.h"
#include "server/store/open_storage.h"
#include "server/ws/ws_server.h"
#include "tests/kit/postgres_server.h"
#include "tests/server/proto.h"

namespace {

constexpr int kMaxMoves = 120;
constexpr double kGoalMs = 10;
constexpr const char* kBackends[] = {"sqlite", "postgresql"};
constexpr const char* kModes[] = {"as built", "game ends off the game thread"};

// Each run's p99 (or a miss: a table not playing, a connection lost), by mode, backend and table
// count; the summary takes the median of the repetitions, as one run on a busy machine can be off.
std::map<std::string, std::map<std::string, std::map<int, std::vector<double>>>>& Runs() {
    static std::map<std::string, std::map<std::string, std::map<int, std::vector<double>>>> runs;
    return runs;
}

void BM_PacedTablesByStore(benchmark::State& state) {
    const std::string backend = kBackends[state.range(0)];
    const std::string mode = kModes[state.range(1)];
    const int tables = static_cast<int>(state.range(2));
    static int run = 0;
    const std::string name = "bench_" + std::to_string(::getpid()) + "_" + std::to_string(run++);
    for (auto _ : state) {
        std::string address, error;
        std::filesystem::path dir;
        if (backend == "sqlite") {
            dir = std::filesystem::temp_directory_path() / ("pavoro-" + name);
            std::filesystem::remove_all(dir);
            address = "sqlite:" + (dir / "pavoro-server.db").string();
        } else {
            testkit::PostgresServer* pg = testkit::SharedPostgres(&error);
            if (!pg) return state.SkipWithError(("no PostgreSQL: " + error).c_str());
            if (!pg->CreateDatabase(name)) return state.SkipWithError(pg->Error().c_str());
            address = pg->Url(name);
        }
        std::unique_ptr<Storage> store = OpenStorage(address, &error);
        if (!store) return state.SkipWithError(error.c_str());
        ServerSettings settings;
        settings.EncryptKey = proto::kKey;
        settings.BotWaitSeconds = 0;
        settings.StartHearts = 1000000;
        settings.MaxMoves = kMaxMoves;
        settings.MaxConnections = 100000;
        WsServer server(settings, *store);
        ThreadWork storeWork(1, 1000000);  // one thread, in order, as the server runs it
        if (state.range(1) == 1) server.Game().SetStoreWork(&storeWork);
        const uint16_t port = server.Listen(0, &error);
        if (port == 0) return state.SkipWithError(error.c_str());
        std::thread io([&] { server.Run(); });

        PacedLoadOptions load;
        load.Ports = {port};
        load.Tables = tables;
        load.MaxMoves = kMaxMoves;
        const PacedLoadResult r = RunPacedLoad(load);
        server.Stop();
        io.join();
        store.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);

        state.counters["playing"] = r.TablesPlaying;
        state.counters["moves"] = static_cast<double>(r.Moves);
        state.counters["game_ends"] = static_cast<double>(r.Games);
        state.counters["p50_ms"] = r.P50Ms;
        state.counters["p99_ms"] = r.P99Ms;
        state.counters["max_ms"] = r.MaxMs;
        state.counters["errors"] = r.Errors;
        const bool held = r.Errors == 0 && r.TablesPlaying == tables && r.P99Ms <= kGoalMs;
        state.counters["held"] = held ? 1 : 0;
        Runs()[mode][backend][tables].push_back(r.Errors == 0 && r.TablesPlaying == tables ? r.P99Ms : 1e9);
        if (r.Errors) state.SetLabel(r.Error);
    }
}
// Each store in turn at the same table count (the first argument varies fastest).
BENCHMARK(BM_PacedTablesByStore)
    ->ArgsProduct({{0, 1}, {0, 1}, {250, 500, 750, 1000, 1250}})
    ->ArgNames({"store", "off_thread", "tables"})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The largest count held (median p99 of its runs within the goal), every smaller count held too.
    for (const char* mode : kModes) {
        if (!Runs().count(mode)) continue;
        std::map<std::string, int> most;
        for (const char* b : kBackends) {
            most[b] = 0;
            for (auto& [n, p99s] : Runs()[mode][b]) {
                std::sort(p99s.begin(), p99s.end());
                if (p99s.empty() || p99s[p99s.size() / 2] > kGoalMs) break;
                most[b] = n;
            }
        }
        std::printf("%s: tables held at p99 <= %.0f ms (median of runs): sqlite %d, postgresql %d", mode, kGoalMs,
                    most["sqlite"], most["postgresql"]);
        if (most["sqlite"] > 0)
            std::printf(" (postgresql/sqlite %.2f)", static_cast<double>(most["postgresql"]) / most["sqlite"]);
        std::printf("\n");
    }
    return 0;
}
