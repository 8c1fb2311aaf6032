/*
 * Checks the move generator by perft, the number of legal move sequences of a given length,
 * against recorded counts, a locally installed fairy-stockfish and a plain reference version of
 * the rules. FairyPerft writes one UCI script for its whole job list, runs the engine once and
 * collects the counts in order, so results and jobs line up by index. RandomPlayouts supplies
 * positions from seeded play for the last two comparisons.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "reference_rules.h"
#include "rules/fen.h"
#include "rules/move_gen.h"

namespace {

const char* kFairy = "/usr/games/fairy-stockfish";

struct PerftCase {
    const char* what;
    const char* fen;
    int depth;
    uint64_t nodes;  // as fairy-stockfish counts them (UCI_Variant xiangqi)
};

// Two of the counts can be followed by hand. In "mated" Red has no move, so no sequence of three
// exists and the count is 0. In "generals may not face" Red's general on d0 can only go to d1,
// since e0 would face the one on e9, and the total at depth 4 stays at 11.
const PerftCase kCases[] = {
    {"start", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", 4, 3290240},
    {"developed horses", "r1bakabr1/9/1cn3nc1/p1p1p1p1p/9/9/P1P1P1P1P/1CN3NC1/9/R1BAKABR1 w", 3, 40785},
    {"chariot between facing generals", "4k4/4a4/9/9/4R4/9/9/9/9/4K4 w", 4, 2484},
    {"cannon screens on one file", "4k4/9/4c4/9/4P4/4p4/9/4C4/9/3K5 w", 4, 72184},
    {"blocked legs and eyes", "2bak4/4a4/4b4/9/9/9/9/2N1B4/3N5/2BAKA3 w", 4, 19337},
    {"soldiers over the river", "3k5/9/9/2PPP4/9/p7p/9/9/9/4K4 w", 4, 2487},
    {"check by a horse", "3k5/9/9/9/9/9/9/5n3/9/R3K4 w", 4, 1837},
    {"check by a cannon over a horse", "4k4/9/9/9/9/4c4/9/4N4/9/4K4 w", 4, 11770},
    {"pins on file and rank", "3k5/9/9/9/4r4/9/9/4R4/9/4KN2r w", 4, 31736},
    {"mated", "3k5/9/9/9/9/9/9/9/r8/r3K4 w", 3, 0},
    {"mate in one to find", "3k5/9/9/9/9/9/9/r8/r8/4K4 b", 3, 777},
    {"generals may not face", "4k4/9/9/9/9/9/9/9/9/3K5 w", 4, 11},
    {"middlegame, Black to move", "r2akab1r/4n4/4b1n2/p1p1C1p1p/9/2P6/P3P1c1P/2N1B1N2/4A4/R1BAK3R b", 3, 15390},
    {"open chariots and cannons", "3akab2/9/4b4/2p1c3p/5r3/2P3R2/8P/4B4/4A4/2BAK1C2 w", 3, 17015},
    {"endgame, Black to move", "2ba1k3/4a4/4b4/p3N3p/2p6/6P2/P7P/4C4/3KA4/2B6 b", 4, 77010},
};

bool HaveFairy() { return access(kFairy, X_OK) == 0; }

// One fairy-stockfish run for all positions; returns the "Nodes searched" figures in order.
std::vector<uint64_t> FairyPerft(const std::vector<std::pair<std::string, int>>& jobs) {
    char path[] = "/tmp/pavoro_fairy_XXXXXX";
    const int fd = mkstemp(path);
    // An empty result is how a failed run shows; the size check in the caller turns it into a test
    // failure.
    if (fd < 0) return {};
    // Only the unique name is needed; the stream below reopens the file by path.
    close(fd);
    {
        // The inner scope closes the stream, and so flushes the script, before the shell opens the
        // file as the engine's input.
        std::ofstream in(path);
        in << "uci\nsetoption name UCI_Variant value xiangqi\nisready\n";
        for (const auto& [fen, depth] : jobs) in << "position fen " << fen << "\ngo perft " << depth << "\n";
        in << "isready\nquit\n";
    }
    std::vector<uint64_t> counts;
    const std::string command = std::string(kFairy) + " < " + path + " 2>/dev/null";
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, out)) {
            unsigned long long n = 0;
            // Other engine output doesn't match the prefix and is skipped, leaving the totals in
            // the order of the go perft commands.
            if (std::sscanf(line, "Nodes searched: %llu", &n) == 1) counts.push_back(n);
        }
        pclose(out);
    }
    std::remove(path);
    return counts;
}

FenPosition Parse(const char* fen) {
    std::string error;
    auto parsed = ParseFen(fen, &error);
    EXPECT_TRUE(parsed) << fen << ": " << error;
    return parsed.value_or(FenPosition{});
}

// Positions reached by seeded random legal play, standard or covered.
std::vector<FenPosition> RandomPlayouts(bool dark, int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<FenPosition> out;
    while (static_cast<int>(out.size()) < count) {
        FenPosition fp;
        fp.Pos = dark ? DealCoveredStart([&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi - 1)(rng);
        })
                      : StartPosition(false, false);
        const int plies = std::uniform_int_distribution<int>(4, 70)(rng);
        for (int i = 0; i < plies; ++i) {
            const std::vector<int32_t> moves = LegalMoves(fp.Pos, fp.SideToMove);
            // A game that is over early still gives its final position, so the result can hold
            // positions with no legal move, where the counters must agree on 0.
            if (moves.empty()) break;
            ApplyMove(fp.Pos, moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)]);
            fp.SideToMove = Opposite(fp.SideToMove);
        }
        out.push_back(fp);
    }
    return out;
}

}  // namespace

TEST(Perft, MatchesRecordedCountsOfVariedPositions) {
    for (const PerftCase& c : kCases) {
        const FenPosition fp = Parse(c.fen);
        EXPECT_EQ(Perft(fp.Pos, fp.SideToMove, c.depth), c.nodes) << c.what;
    }
}

TEST(Perft, StartDepthOneToThree) {
    const FenPosition fp = Parse("startpos");
    // Depth 0 counts the position itself, hence 1.
    const uint64_t expected[] = {1, 44, 1920, 79666};
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(Perft(fp.Pos, PieceColor::Red, d), expected[d]) << d;
    uint64_t sum = 0;
    // The count is split by first move: 44 entries that add up to the 1920 of depth 2.
    const auto divide = PerftDivide(fp.Pos, PieceColor::Red, 2);
    EXPECT_EQ(divide.size(), 44u);
    for (const auto& [move, n] : divide) sum += n;
    EXPECT_EQ(sum, 1920u);
}

TEST(Perft, AgreesWithFairyStockfish) {
    if (!HaveFairy()) GTEST_SKIP() << kFairy << " is not installed";
    std::vector<std::pair<std::string, int>> jobs;
    std::vector<uint64_t> ours;
    for (const PerftCase& c : kCases) {
        jobs.emplace_back(c.fen, c.depth);
        const FenPosition fp = Parse(c.fen);
        ours.push_back(Perft(fp.Pos, fp.SideToMove, c.depth));
    }
    // Positions nobody picked by hand: random games, standard rules, at depth 3.
    for (const FenPosition& fp : RandomPlayouts(false, 16, 20261223)) {
        jobs.emplace_back(ToFen(fp.Pos, fp.SideToMove), 3);
        ours.push_back(Perft(fp.Pos, fp.SideToMove, 3));
    }
    const std::vector<uint64_t> theirs = FairyPerft(jobs);
    // Has to stop the test on a mismatch, because the loop below indexes both lists together. The
    // 15 table rows and 16 random positions call for 31 figures.
    ASSERT_EQ(theirs.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << jobs[i].first;
}

// The covered variant has no outside witness: the engine's walker (reverse attack test, shortcuts)
// must agree with the plain reading of the rules.
TEST(Perft, WalkerAgreesWithPlainRulesInBothVariants) {
    for (bool dark : {false, true}) {
        for (const FenPosition& fp : RandomPlayouts(dark, 24, dark ? 7u : 11u)) {
            EXPECT_EQ(Perft(fp.Pos, fp.SideToMove, 2), Reference::Perft(fp.Pos, fp.SideToMove, 2))
                << ToFen(fp.Pos, fp.SideToMove);
        }
    }
    const FenPosition covered = Parse("startpos dark");
    EXPECT_EQ(Perft(covered.Pos, PieceColor::Red, 3), Reference::Perft(covered.Pos, PieceColor::Red, 3));
}
