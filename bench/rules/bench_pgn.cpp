// Reading game records: the same games in each notation, so that the notations compare per game.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "rules/move_gen.h"
#include "rules/pgn.h"

namespace {

// Games played by a seeded random walk over the legal moves, 30 to 130 plies long (80 on average,
// about what collections of played games hold), so every run reads the same text: tandem pieces,
// captures, some games ended by mate.
std::vector<PgnGame> RandomGames(int count) {
    std::mt19937 rng(20270101);
    std::vector<PgnGame> games;
    for (int g = 0; g < count; ++g) {
        Position pos = StartPosition(false, false);
        PieceColor side = PieceColor::Red;
        std::vector<int32_t> moves;
        const int length = 30 + static_cast<int>(rng() % 101);
        for (int ply = 0; ply < length; ++ply) {
            const std::vector<int32_t> legal = LegalMoves(pos, side);
            if (legal.empty()) break;
            const int32_t m = legal[rng() % legal.size()];
            moves.push_back(m);
            ApplyMove(pos, m);
            side = Opposite(side);
        }
        PgnHeader header;
        header.Unfinished = true;
        games.push_back(MakePgnGame(header, StartPosition(false, false), PieceColor::Red, moves, Notation::Iccs));
    }
    return games;
}

void BM_ReadPgn(benchmark::State& state, Notation notation) {
    std::vector<PgnGame> games = RandomGames(200);
    size_t plies = 0;
    for (PgnGame& g : games) {
        g.Format = notation;
        plies += g.Moves.size();
    }
    const std::string text = WritePgn(games);
    size_t read = 0;
    for (auto _ : state) {
        const std::vector<PgnGame> back = ReadPgn(text);
        read = back.size();
        benchmark::DoNotOptimize(back.data());
    }
    if (read != games.size()) state.SkipWithError("a game did not read back");
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(games.size()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["plies/s"] =
        benchmark::Counter(static_cast<double>(plies) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ReadPgn, iccs, Notation::Iccs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPgn, wxf, Notation::Wxf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPgn, chinese, Notation::Chinese)->Unit(benchmark::kMillisecond);

}  // namespace
