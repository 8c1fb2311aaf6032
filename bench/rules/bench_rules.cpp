#include <benchmark/benchmark.h>

#include "rules/fen.h"
#include "rules/move_gen.h"
#include "rules/room_data.h"

namespace {

// A middlegame with both sides developed; Red's chariot on i1 sees the i-file and the first rank.
const char* kMiddlegame = "r2akab1r/4n4/4b1n2/p1p1C1p1p/9/2P6/P3P1c1P/2N1B1N2/4A4/R1BAK3R b";

FenPosition Load(const char* fen) { return ParseFen(fen).value_or(FenPosition{}); }

// The work of one tap: the targets of the selected piece, each tried against the own general.
void BM_GetMovablePoints(benchmark::State& state, int x, int y) {
    const FenPosition fp = Load(kMiddlegame);
    const int32_t piece = fp.Pos.At(x, y);
    TargetList targets;
    for (auto _ : state) {
        GetMovablePoints(fp.Pos, piece, targets);
        benchmark::DoNotOptimize(targets);
    }
    state.counters["targets"] = targets.Count;
}
BENCHMARK_CAPTURE(BM_GetMovablePoints, chariot, 8, 0);
BENCHMARK_CAPTURE(BM_GetMovablePoints, horse, 2, 2);
BENCHMARK_CAPTURE(BM_GetMovablePoints, cannon, 4, 6);

// The same through the room model, as the board controller calls it (a fresh list per call).
void BM_RoomDataGetMovablePoints(benchmark::State& state) {
    RoomData::Reset();
    RoomData::BoardData = Load(kMiddlegame).Pos;
    const int32_t piece = RoomData::BoardData.At(8, 0);
    for (auto _ : state) benchmark::DoNotOptimize(RoomData::GetMovablePoints(piece));
    RoomData::Reset();
}
BENCHMARK(BM_RoomDataGetMovablePoints);

void BM_IsDanger(benchmark::State& state) {
    const FenPosition fp = Load(kMiddlegame);
    for (auto _ : state) benchmark::DoNotOptimize(IsDanger(fp.Pos, PieceColor::Blue));
}
BENCHMARK(BM_IsDanger);

void BM_Perft(benchmark::State& state, const char* fen, int depth) {
    const FenPosition fp = Load(fen);
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = Perft(fp.Pos, fp.SideToMove, depth);
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Perft, start_d5, "startpos", 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Perft, middlegame_d4, kMiddlegame, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Perft, covered_start_d4, "startpos dark", 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
