// What a connection that is not told the deal gets of it: reveals as pieces turn up, and a start
// that replays to the table with placeholders for everything not yet shown.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>

#include "rules/move_gen.h"
#include "server/core/covered_reveal.h"

namespace {

Position Deal(uint32_t seed) {
    std::mt19937 rng(seed);
    return DealCoveredStart([&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rng); });
}

// The table after `moves` (and `undone` of them taken back), with what was revealed on the way.
struct Table {
    Position Start, Now;
    std::vector<int32_t> Moves, Taken;
    CoveredReveals Reveals;
    std::vector<std::vector<int32_t>> Shown;  // per move, what it revealed

    explicit Table(const Position& start) : Start(start), Now(start) {}
    void Play(int32_t m) {
        Shown.push_back(Reveals.Note(Now, m));
        Taken.push_back(ApplyMove(Now, m)->Captured);
        Moves.push_back(m);
    }
    void TakeBack() {
        UndoMove(Now, Moves.back(), Taken.back());
        Moves.pop_back();
        Taken.pop_back();
    }
};

TEST(CoveredReveals, AMoveRevealsItsCoveredMoverAndACoveredPieceItTakesOnce) {
    Table t(Deal(3));
    const Position& d = t.Start;
    t.Play(MakeMove(1, 2, 1, 9));  // a covered cannon square takes a covered horse square
    t.Play(MakeMove(0, 9, 0, 8));  // a covered chariot square moves
    t.Play(MakeMove(1, 9, 1, 5));  // the first piece, face up now, moves on
    EXPECT_EQ(t.Shown[0], (std::vector<int32_t>{d.At(1, 2), d.At(1, 9)}));
    EXPECT_EQ(t.Shown[1], (std::vector<int32_t>{d.At(0, 9)}));
    EXPECT_TRUE(t.Shown[2].empty());
    EXPECT_EQ(t.Reveals.Known.count(), 3u);
    // Taken back and played again: nothing new is shown.
    t.TakeBack();
    t.TakeBack();
    t.Play(MakeMove(0, 9, 0, 7));
    EXPECT_TRUE(t.Shown.back().empty());
}

// The withheld start replays, with the moves, to the table as it stands, but for which placeholder
// each unrevealed covered piece shows: also after moves that turned pieces up were taken back.
TEST(CoveredReveals, TheWithheldStartReplaysToTheTableWithPlaceholdersForTheRest) {
    struct Case {
        const char* what;
        std::vector<int32_t> moves;
        int takeBack;
    };
    const std::vector<Case> cases = {
        {"the start", {}, 0},
        {"a covered piece moved", {MakeMove(1, 2, 4, 2)}, 0},
        {"its move taken back: face up on its start square", {MakeMove(1, 2, 4, 2)}, 1},
        {"a covered piece taken, then the capture taken back: face down, but known",
         {MakeMove(1, 2, 1, 9)}, 1},
        {"several, one taken back", {MakeMove(1, 2, 1, 9), MakeMove(0, 9, 0, 8), MakeMove(0, 3, 0, 4)}, 1},
    };
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", deal " + std::to_string(seed));
            Table t(Deal(seed));
            for (int32_t m : c.moves) t.Play(m);
            for (int i = 0; i < c.takeBack; ++i) t.TakeBack();
            const std::vector<int32_t> words = WithheldStartWords(t.Start, t.Reveals, t.Moves, t.Now);
            Position seen = TableStart(true, words);
            for (int32_t m : t.Moves) ApplyMove(seen, m);
            std::set<std::pair<int, int>> unrevealed, named;
            for (int sq = 0; sq < 90; ++sq) {
                const int32_t w = t.Now.Cells[sq];
                if (w && GetPieceHidden(w) && !t.Reveals.Known[sq])
                    unrevealed.insert({static_cast<int>(GetPieceColor(w)), static_cast<int>(GetPieceType(w))});
            }
            for (int sq = 0; sq < 90; ++sq) {
                const int32_t truth = t.Now.Cells[sq], w = seen.Cells[sq];
                if (w) {
                    EXPECT_TRUE(named.insert({static_cast<int>(GetPieceColor(w)), static_cast<int>(GetPieceType(w))}).second)
                        << "two words name one view";
                }
                if (truth && GetPieceHidden(truth) && !t.Reveals.Known[sq]) {
                    // A placeholder: face down, its colour, one of the identities not yet shown.
                    EXPECT_EQ(GetPieceColor(w), GetPieceColor(truth)) << sq;
                    EXPECT_TRUE(GetPieceHidden(w)) << sq;
                    EXPECT_EQ(unrevealed.count({static_cast<int>(GetPieceColor(w)), static_cast<int>(GetPieceType(w))}), 1u);
                } else {
                    EXPECT_EQ(w, truth) << sq;
                }
            }
        }
    }
}

}  // namespace
