// The bot's search: cost of fixed-depth answers and what the default half-second budget reaches,
// for the opening and a middlegame of both variants. Figures to keep, not assertions.
#include <benchmark/benchmark.h>

#include <random>

#include "rules/move_gen.h"
#include "server/bot/bot.h"

namespace {

Position Opening(bool tovik) {
    if (!tovik) return StartPosition(false, false);
    std::mt19937 rng(2024);
    return DealCoveredStart(
        [&rng](int lo, int hi) { return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi - 1)(rng); });
}

// Sixteen plies of quick bot play from the opening: a reproducible middlegame.
struct Game {
    Position Pos;
    std::vector<int32_t> Captured;
};

Game Middlegame(bool tovik) {
    Game g{Opening(tovik), {}};
    PieceColor side = PieceColor::Red;
    for (int ply = 0; ply < 16; ++ply) {
        BotOptions o;
        o.TimeLimitSeconds = 0;
        o.MaxDepth = 2;
        o.MaxNodes = 20000;
        o.Seed = static_cast<uint64_t>(ply);
        o.Captured = g.Captured;
        const auto m = ChooseMove(g.Pos, side, o);
        if (!m) break;
        const auto applied = ApplyMove(g.Pos, m->FromX, m->FromY, m->ToX, m->ToY);
        if (applied && applied->Captured != 0) g.Captured.push_back(applied->Captured);
        side = side == PieceColor::Red ? PieceColor::Blue : PieceColor::Red;
    }
    return g;
}

void Report(benchmark::State& state, uint64_t nodes, int64_t depthSum) {
    const double n = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(nodes) / n;
    state.counters["depth"] = static_cast<double>(depthSum) / n;
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

// Red's search on the position the first two arguments name (variant, phase), again and again.
void SearchRepeatedly(benchmark::State& state, BotOptions o) {
    const bool tovik = state.range(0) != 0;
    const Game g = state.range(1) == 0 ? Game{Opening(tovik), {}} : Middlegame(tovik);
    o.Captured = g.Captured;
    uint64_t nodes = 0;
    int64_t depth = 0;
    for (auto _ : state) {
        BotSearchInfo info;
        benchmark::DoNotOptimize(ChooseMove(g.Pos, PieceColor::Red, o, &info));
        nodes += info.Nodes;
        depth += info.Depth;
    }
    Report(state, nodes, depth);
}

// Args: variant (0 standard, 1 covered), phase (0 opening, 1 middlegame), depth.
void BM_BotFixedDepth(benchmark::State& state) {
    BotOptions o;
    o.TimeLimitSeconds = 0;
    o.MaxDepth = static_cast<int>(state.range(2));
    SearchRepeatedly(state, o);
}
BENCHMARK(BM_BotFixedDepth)
    ->ArgNames({"covered", "middle", "depth"})
    ->Args({0, 0, 4})
    ->Args({0, 1, 4})
    ->Args({1, 0, 3})
    ->Args({1, 1, 3})
    ->Unit(benchmark::kMillisecond);

// The server's default budget: how deep half a second gets.
void BM_BotDefaultBudget(benchmark::State& state) {
    BotOptions o;
    o.MaxDepth = 32;
    SearchRepeatedly(state, o);
}
BENCHMARK(BM_BotDefaultBudget)
    ->ArgNames({"covered", "middle"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
