#include "server/bot/bot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "bot_fixtures.h"

using namespace botfix;

namespace {

// Deterministic budget: no clock, a depth and a node bound.
BotOptions Fixed(int depth, uint64_t nodes = 300000, int margin = 0) {
    BotOptions o;
    o.TimeLimitSeconds = 0;
    o.MaxDepth = depth;
    o.MaxNodes = nodes;
    o.VarietyMargin = margin;
    return o;
}

bool IsLegal(const Position& pos, const BotMove& m) { return IsLegalMove(pos, m.FromX, m.FromY, m.ToX, m.ToY); }

Position After(const Position& pos, const BotMove& m) {
    Position next = pos;
    ApplyMove(next, m.FromX, m.FromY, m.ToX, m.ToY);
    return next;
}

std::string Describe(const BotMove& m) {
    char text[48];
    std::snprintf(text, sizeof text, "(%d,%d)->(%d,%d)", m.FromX, m.FromY, m.ToX, m.ToY);
    return text;
}

}  // namespace

TEST(Bot, NoAnswerWithoutLegalMoveOrSeat) {
    // Blue is mated: two chariots hold rows 8 and 9.
    const Position mated = Build({{R, PieceType::General, 3, 0},
                                  {R, PieceType::Chariot1, 0, 8},
                                  {R, PieceType::Chariot2, 8, 9},
                                  {B, PieceType::General, 4, 9}});
    ASSERT_FALSE(HasLegalMove(mated, B));
    EXPECT_FALSE(ChooseMove(mated, B, Fixed(3)).has_value());
    EXPECT_FALSE(ChooseMove(StartPosition(false, false), PieceColor::None, Fixed(3)).has_value());
}

// Bot against bot for a stretch of each variant, on one thread and on several sharing a table:
// every answer is legal on the true position (covered identities included), and no answer comes
// exactly when the side has lost.
TEST(Bot, SelfPlayStaysLegalInBothVariants) {
    for (const auto& [tovik, threads] : {std::pair{false, 1}, {true, 1}, {false, 3}, {true, 3}}) {
        SCOPED_TRACE(std::string(tovik ? "covered, " : "standard, ") + std::to_string(threads) + " thread(s)");
        Position pos = tovik ? Deal(7) : StartPosition(false, false);
        std::vector<int32_t> captured;
        PieceColor side = R;
        for (int ply = 0; ply < 40; ++ply) {
            BotOptions o = Fixed(3, 4000, 20);
            o.Seed = static_cast<uint64_t>(ply);
            o.Captured = captured;
            o.Threads = threads;
            const auto m = ChooseMove(pos, side, o);
            if (!m) {
                EXPECT_FALSE(HasLegalMove(pos, side)) << "ply " << ply;
                break;
            }
            ASSERT_TRUE(IsLegal(pos, *m)) << "ply " << ply << " " << Describe(*m);
            const auto applied = ApplyMove(pos, m->FromX, m->FromY, m->ToX, m->ToY);
            ASSERT_TRUE(applied.has_value());
            if (applied->Captured != 0) captured.push_back(applied->Captured & ~kCoveredBit);
            EXPECT_FALSE(IsDanger(pos, side));
            side = Opposite(side);
        }
    }
}

// In check, or with a piece pinned to its general, only a move that keeps the general safe comes back.
TEST(Bot, NeverLeavesItsGeneralAttacked) {
    struct Case {
        const char* Name;
        Position Pos;
        PieceColor Side;
    };
    const Case cases[] = {
        // The Red chariot on (4, 3) stands between its general and a Blue chariot; the free Blue
        // cannon on (0, 3) is bait it may not take.
        {"pinned chariot",
         Build({{R, PieceType::General, 4, 0},
                {R, PieceType::Chariot1, 4, 3},
                {B, PieceType::Chariot1, 4, 7},
                {B, PieceType::Cannon1, 0, 3},
                {B, PieceType::General, 3, 9}}),
         R},
        // Red is in check from a chariot on its file and has a capture of a free chariot elsewhere.
        {"in check",
         Build({{R, PieceType::General, 4, 0},
                {R, PieceType::Horse1, 1, 5},
                {B, PieceType::Chariot1, 4, 6},
                {B, PieceType::Chariot2, 2, 6},
                {B, PieceType::General, 3, 9}}),
         R},
        // The face-down Blue piece on (3, 9) shields its general from the chariot on row 9; taking
        // the horse on (4, 8) with it would expose the general, taking it with the general is fine.
        {"covered piece pinned on its row",
         Build({{R, PieceType::General, 4, 0},
                {R, PieceType::Soldier3, 4, 3, true},
                {R, PieceType::Chariot1, 0, 9},
                {R, PieceType::Horse1, 4, 8},
                {B, PieceType::Chariot2, 3, 9, true},
                {B, PieceType::General, 4, 9}},
               true),
         B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(HasLegalMove(c.Pos, c.Side));
        for (uint64_t seed = 0; seed < 4; ++seed) {
            BotOptions o = Fixed(3, 50000, 30);
            o.Seed = seed;
            const auto m = ChooseMove(c.Pos, c.Side, o);
            ASSERT_TRUE(m.has_value());
            EXPECT_TRUE(IsLegal(c.Pos, *m)) << Describe(*m);
            EXPECT_FALSE(IsDanger(After(c.Pos, *m), c.Side)) << Describe(*m);
        }
    }
}

TEST(Bot, TakesAHangingPieceAndLeavesAPoisonedOne) {
    struct Case {
        const char* Name;
        Position Pos;
        PieceColor Side;
        BotMove Expected;
        bool Take;  // false: the listed capture must not be played
    };
    const Case cases[] = {
        {"chariot takes a loose cannon",
         Build({{R, PieceType::General, 3, 0},
                {R, PieceType::Chariot1, 0, 4},
                {B, PieceType::Cannon1, 0, 7},
                {B, PieceType::Soldier1, 8, 6},
                {B, PieceType::General, 4, 9}}),
         R, BotMove{0, 4, 0, 7}, true},
        {"horse takes a loose chariot (Blue)",
         Build({{R, PieceType::General, 4, 0},
                {R, PieceType::Chariot1, 5, 5},
                {R, PieceType::Soldier1, 0, 3},
                {B, PieceType::Horse1, 4, 7},
                {B, PieceType::General, 3, 9}}),
         B, BotMove{4, 7, 5, 5}, true},
        {"revealed chariot takes a revealed horse in the covered variant",
         Build({{R, PieceType::General, 3, 0},
                {R, PieceType::Chariot2, 2, 5},
                {R, PieceType::Soldier1, 0, 3, true},
                {R, PieceType::Horse2, 7, 0, true},
                {B, PieceType::Horse1, 6, 5},
                {B, PieceType::Soldier5, 8, 6, true},
                {B, PieceType::Cannon2, 7, 7, true},
                {B, PieceType::Soldier3, 4, 6, true},
                {B, PieceType::General, 4, 9}},
               true),
         R, BotMove{2, 5, 6, 5}, true},
        // The soldier on (0, 6) is guarded by the chariot behind it: taking it loses the chariot.
        {"guarded soldier is not taken",
         Build({{R, PieceType::General, 3, 0},
                {R, PieceType::Chariot1, 0, 3},
                {B, PieceType::Soldier1, 0, 6},
                {B, PieceType::Chariot1, 0, 9},
                {B, PieceType::General, 4, 9}}),
         R, BotMove{0, 3, 0, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(IsLegal(c.Pos, c.Expected));
        for (uint64_t seed = 0; seed < 3; ++seed) {
            BotOptions o = Fixed(4, 200000, 20);
            o.Seed = seed;
            const auto m = ChooseMove(c.Pos, c.Side, o);
            ASSERT_TRUE(m.has_value());
            if (c.Take)
                EXPECT_EQ(*m, c.Expected) << Describe(*m);
            else
                EXPECT_NE(*m, c.Expected);
        }
    }
}

TEST(Bot, FindsAMateInOne) {
    struct Case {
        const char* Name;
        Position Pos;
        PieceColor Side;
    };
    const Case cases[] = {
        {"two chariots",
         Build({{R, PieceType::General, 3, 0},
                {R, PieceType::Chariot1, 0, 8},
                {R, PieceType::Chariot2, 8, 5},
                {R, PieceType::Soldier1, 0, 3},
                {B, PieceType::Soldier1, 8, 3},
                {B, PieceType::General, 4, 9}}),
         R},
        {"horse with a chariot on the escape row",
         Build({{R, PieceType::General, 3, 0},
                {R, PieceType::Chariot1, 0, 8},
                {R, PieceType::Horse1, 6, 5},
                {B, PieceType::Advisor1, 3, 9},
                {B, PieceType::Advisor2, 5, 9},
                {B, PieceType::Soldier1, 2, 3},
                {B, PieceType::General, 4, 9}}),
         R},
        {"Blue mates with two chariots",
         Build({{B, PieceType::General, 5, 9},
                {B, PieceType::Chariot1, 0, 1},
                {B, PieceType::Chariot2, 8, 4},
                {B, PieceType::Soldier1, 8, 6},
                {R, PieceType::Soldier1, 0, 6},
                {R, PieceType::General, 4, 0}}),
         B},
        {"covered variant, face-down pieces on the board",
         Build({{R, PieceType::General, 3, 0},
                {R, PieceType::Chariot1, 0, 8},
                {R, PieceType::Chariot2, 8, 5},
                {R, PieceType::Cannon1, 0, 3, true},
                {R, PieceType::Soldier4, 6, 3, true},
                {B, PieceType::Horse1, 0, 6, true},
                {B, PieceType::Chariot2, 2, 6, true},
                {B, PieceType::General, 4, 9}},
               true),
         R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool mateExists = false;
        for (int32_t mv : LegalMoves(c.Pos, c.Side)) {
            Position next = c.Pos;
            ApplyMove(next, mv);
            mateExists = mateExists || !HasLegalMove(next, Opposite(c.Side));
        }
        ASSERT_TRUE(mateExists);
        // The last seed with helper threads on the same table.
        for (uint64_t seed = 0; seed < 4; ++seed) {
            BotOptions o = Fixed(3, 200000, 50);
            o.Seed = seed;
            o.Threads = seed == 3 ? 4 : 1;
            BotSearchInfo info;
            const auto m = ChooseMove(c.Pos, c.Side, o, &info);
            ASSERT_TRUE(m.has_value());
            EXPECT_FALSE(HasLegalMove(After(c.Pos, *m), Opposite(c.Side))) << Describe(*m);
            EXPECT_GT(info.Score, 50000);
        }
    }
}

// Far behind in material is where the search skips quiet moves near the horizon; the checks
// that mate must still be searched there. Red, down a horse, a cannon and an advisor against
// two soldiers, mates in three with its chariots; the free cannon on (6, 4) is searched first,
// so the mating checks come in null-window searches behind its score, and two plies are enough
// to see the mate only when no check is skipped.
TEST(Bot, MatesInThreeWhenFarBehindInMaterial) {
    const Position pos = Build({{R, PieceType::General, 3, 0},
                                {R, PieceType::Chariot1, 0, 4},
                                {R, PieceType::Chariot2, 8, 4},
                                {R, PieceType::Soldier1, 6, 3},
                                {R, PieceType::Soldier2, 7, 3},
                                {B, PieceType::General, 4, 9},
                                {B, PieceType::Advisor1, 4, 8},
                                {B, PieceType::Chariot1, 7, 1},
                                {B, PieceType::Chariot2, 6, 1},
                                {B, PieceType::Horse1, 8, 0},
                                {B, PieceType::Cannon1, 6, 4}});
    // Whether Red mates within `moves` of its moves whatever Blue replies.
    auto mates = [](auto& self, const Position& p, int moves) -> bool {
        for (int32_t mv : LegalMoves(p, R)) {
            Position next = p;
            ApplyMove(next, mv);
            const auto replies = LegalMoves(next, B);
            if (replies.empty()) return true;
            if (moves == 1) continue;
            bool all = true;
            for (size_t i = 0; i < replies.size() && all; ++i) {
                Position after = next;
                ApplyMove(after, replies[i]);
                all = self(self, after, moves - 1);
            }
            if (all) return true;
        }
        return false;
    };
    ASSERT_FALSE(mates(mates, pos, 2));
    for (int depth : {2, 3}) {
        SCOPED_TRACE(depth);
        BotSearchInfo info;
        const auto m = ChooseMove(pos, R, Fixed(depth, 400000, 0), &info);
        ASSERT_TRUE(m.has_value());
        EXPECT_GT(info.Score, 50000) << Describe(*m);
        const Position next = After(pos, *m);
        const auto replies = LegalMoves(next, B);
        ASSERT_FALSE(replies.empty()) << Describe(*m);
        for (int32_t reply : replies) {
            Position after = next;
            ApplyMove(after, reply);
            EXPECT_TRUE(mates(mates, after, 2)) << Describe(*m);
        }
    }
}

// A quiet check that mates is seen even at the horizon: one ply deep, Red does not take the free
// horse on (0, 8), because the Blue chariot would then mate from (3, 2) (the Red general's
// neighbours are its own horse and a square on the checked file).
TEST(Bot, SeesAQuietMatingCheckAtTheHorizon) {
    const Position pos = Build({{R, PieceType::General, 3, 0},
                                {R, PieceType::Horse1, 4, 0},
                                {R, PieceType::Soldier3, 4, 1},
                                {R, PieceType::Chariot1, 0, 7},
                                {B, PieceType::Chariot1, 8, 2},
                                {B, PieceType::Horse1, 0, 8},
                                {B, PieceType::General, 4, 9}});
    const BotMove greedy{0, 7, 0, 8};
    ASSERT_TRUE(IsLegal(pos, greedy));
    Position mate = After(After(pos, greedy), BotMove{8, 2, 3, 2});
    ASSERT_FALSE(HasLegalMove(mate, R));
    BotSearchInfo info;
    const auto m = ChooseMove(pos, R, Fixed(1, 100000, 0), &info);
    ASSERT_TRUE(m.has_value());
    EXPECT_NE(*m, greedy);
    // Whatever it plays instead, the chariot's check no longer mates.
    const BotMove check{8, 2, 3, 2};
    const Position next = After(pos, *m);
    if (IsLegal(next, check)) {
        EXPECT_TRUE(HasLegalMove(After(next, check), R)) << Describe(*m);
    }
}

namespace {

// Positions of the covered variant: two fresh deals and a middlegame a few plies in, some pieces
// revealed and some captured.
std::vector<Position> CoveredPositions() {
    std::vector<Position> positions = {Deal(1), Deal(2)};
    Position pos = Deal(3);
    PieceColor side = R;
    for (int ply = 0; ply < 12; ++ply) {
        BotOptions o = Fixed(2, 3000, 30);
        o.Seed = static_cast<uint64_t>(ply) * 7;
        const auto m = ChooseMove(pos, side, o);
        if (!m) break;
        ApplyMove(pos, m->FromX, m->FromY, m->ToX, m->ToY);
        side = Opposite(side);
    }
    positions.push_back(pos);
    return positions;
}

}  // namespace

// The bot decides from what a seated player sees: dealing the covered identities differently
// changes nothing, down to the count of searched positions and the score.
TEST(Bot, HiddenIdentitiesDoNotChangeTheAnswer) {
    const std::vector<Position> positions = CoveredPositions();
    ASSERT_EQ(positions.size(), 3u);
    for (size_t i = 0; i < positions.size(); ++i) {
      for (BotLevel level : {BotLevel::Easy, BotLevel::Normal, BotLevel::Hard}) {
        SCOPED_TRACE(testing::Message() << "position " << i << ", level " << static_cast<int>(level));
        for (PieceColor side : {R, B}) {
            // Every level, bounded by nodes rather than the clock so that runs compare.
            BotOptions o = BotOptions::ForLevel(level, 0);
            o.MaxDepth = std::min(o.MaxDepth, 4);
            o.MaxNodes = 25000;
            o.Seed = 99;
            BotSearchInfo first;
            const auto expected = ChooseMove(positions[i], side, o, &first);
            ASSERT_TRUE(expected.has_value());
            for (uint32_t shuffle = 1; shuffle <= 3; ++shuffle) {
                const Position other = ShuffleHidden(positions[i], shuffle);
                BotSearchInfo info;
                const auto m = ChooseMove(other, side, o, &info);
                ASSERT_TRUE(m.has_value());
                EXPECT_EQ(*m, *expected);
                EXPECT_EQ(info.Nodes, first.Nodes);
                EXPECT_EQ(info.Score, first.Score);
            }
        }
      }
    }
}

// Several threads on one answer (the hard level's) do not repeat it exactly, so the comparison
// above cannot hold there. What holds instead: every thread is given one question, and that
// question is the same however the covered pieces are dealt.
TEST(Bot, ThreadedAnswersAreAskedTheSameUnderAnyDeal) {
    for (const Position& pos : CoveredPositions()) {
        for (PieceColor side : {R, B}) {
            BotOptions o = BotOptions::ForLevel(BotLevel::Hard, 0.5);
            o.Threads = 4;
            o.Seed = 5;
            const BotQuestion asked = AskBot(pos, side, o);
            for (uint32_t shuffle = 1; shuffle <= 3; ++shuffle) {
                const Position other = ShuffleHidden(pos, shuffle);
                ASSERT_FALSE(other == pos) << "the deal changed nothing";
                EXPECT_TRUE(AskBot(other, side, o) == asked) << "shuffle " << shuffle;
            }
        }
    }
}

// A face-down piece is worth what it may still be: with only soldiers left unrevealed a known
// cannon is the better capture, with only chariots left the covered piece is.
TEST(Bot, WeighsACoveredPieceByWhatIsStillUnrevealed) {
    const Position pos = Build({{R, PieceType::General, 3, 0},
                                {R, PieceType::Chariot1, 2, 6},
                                {B, PieceType::Cannon1, 0, 6},
                                {B, PieceType::Horse1, 4, 6, true},
                                {B, PieceType::General, 5, 9}},
                               true);
    auto blue = [](PieceType t) { return MakePieceData(B, t, 0, 0, false); };
    BotOptions onlySoldiers = Fixed(3, 200000, 0);
    for (PieceType t : {PieceType::Advisor1, PieceType::Advisor2, PieceType::Elephant1, PieceType::Elephant2,
                        PieceType::Horse1, PieceType::Horse2, PieceType::Chariot1, PieceType::Chariot2,
                        PieceType::Cannon2})
        onlySoldiers.Captured.push_back(blue(t));
    BotOptions onlyChariots = Fixed(3, 200000, 0);
    for (PieceType t : {PieceType::Advisor1, PieceType::Advisor2, PieceType::Elephant1, PieceType::Elephant2,
                        PieceType::Horse1, PieceType::Horse2, PieceType::Cannon2, PieceType::Soldier1,
                        PieceType::Soldier2, PieceType::Soldier3, PieceType::Soldier4, PieceType::Soldier5})
        onlyChariots.Captured.push_back(blue(t));

    const auto a = ChooseMove(pos, R, onlySoldiers);
    const auto b = ChooseMove(pos, R, onlyChariots);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, (BotMove{2, 6, 0, 6})) << Describe(*a);
    EXPECT_EQ(*b, (BotMove{2, 6, 4, 6})) << Describe(*b);
}

TEST(Bot, VarietyAmongNearEqualMovesIsSeeded) {
    const Position start = StartPosition(false, false);
    std::set<int32_t> seen;
    for (uint64_t seed = 0; seed < 12; ++seed) {
        BotOptions o = Fixed(2, 100000, 30);
        o.Seed = seed;
        const auto m = ChooseMove(start, R, o);
        ASSERT_TRUE(m.has_value());
        seen.insert(m->Packed());
        // The same seed gives the same move.
        EXPECT_EQ(ChooseMove(start, R, o)->Packed(), m->Packed());
    }
    EXPECT_GE(seen.size(), 2u);

    std::set<int32_t> strict;
    for (uint64_t seed = 0; seed < 6; ++seed) {
        BotOptions o = Fixed(2, 100000, 0);
        o.Seed = seed;
        strict.insert(ChooseMove(start, R, o)->Packed());
    }
    EXPECT_EQ(strict.size(), 1u);
}

// Down a chariot, Red can check forever: the Blue general has only two squares (the third
// would face the Red general) and the Red chariot follows it. Whether that saves the game depends on the rule in force, and the game's
// earlier moves tell the search the cycle has begun.
TEST(Bot, PerpetualCheckIsADrawOrALossByTheRule) {
    const Position pos = Build({{R, PieceType::General, 5, 0},
                                {R, PieceType::Advisor1, 3, 0},
                                {R, PieceType::Advisor2, 4, 1},
                                {R, PieceType::Elephant2, 6, 0},
                                {R, PieceType::Chariot1, 3, 5},
                                {B, PieceType::Chariot1, 0, 4},
                                {B, PieceType::Chariot2, 8, 4},
                                {B, PieceType::General, 4, 9}});
    const BotMove check{3, 5, 4, 5};
    const std::vector<int32_t> cycle = {MakeMove(3, 5, 4, 5), MakeMove(4, 9, 3, 9), MakeMove(4, 5, 3, 5),
                                        MakeMove(3, 9, 4, 9)};
    for (bool withHistory : {false, true}) {
        SCOPED_TRACE(withHistory ? "with the game's moves" : "without");
        BotOptions draw = Fixed(5, 2'000'000, 0);
        if (withHistory) draw.Recent = cycle;
        BotSearchInfo info;
        const auto m = ChooseMove(pos, R, draw, &info);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(*m, check) << Describe(*m);
        EXPECT_EQ(info.Score, 0);

        BotOptions loses = draw;
        loses.PerpetualCheckLoses = true;
        const auto n = ChooseMove(pos, R, loses, &info);
        ASSERT_TRUE(n.has_value());
        if (withHistory) {
            // The check would be the third time round: lost at once, so anything that holds out
            // is better.
            EXPECT_NE(*n, check) << Describe(*n);
        }
        EXPECT_LT(info.Score, -150);
    }
    // Moves that do not fit the position are not taken for its past.
    BotOptions wrong = Fixed(5, 2'000'000, 0);
    wrong.PerpetualCheckLoses = true;
    wrong.Recent = {MakeMove(0, 0, 0, 1), MakeMove(7, 7, 7, 8)};
    BotSearchInfo info;
    ASSERT_TRUE(ChooseMove(pos, R, wrong, &info).has_value());
    EXPECT_LT(info.Score, -150);
}

// The levels differ as documented: easy picks among a wide band of moves at a shallow depth,
// hard always plays its best.
TEST(Bot, LevelsDifferInDepthAndVariety) {
    const BotOptions easy = BotOptions::ForLevel(BotLevel::Easy, 0.5);
    const BotOptions normal = BotOptions::ForLevel(BotLevel::Normal, 0.5);
    const BotOptions hard = BotOptions::ForLevel(BotLevel::Hard, 0.5);
    EXPECT_LT(easy.MaxDepth, normal.MaxDepth);
    EXPECT_LT(normal.MaxDepth, hard.MaxDepth);
    EXPECT_GT(easy.VarietyMargin, normal.VarietyMargin);
    EXPECT_EQ(hard.VarietyMargin, 0);
    for (const BotOptions& o : {easy, normal, hard}) EXPECT_DOUBLE_EQ(o.TimeLimitSeconds, 0.5);

    const Position start = StartPosition(false, false);
    std::set<int32_t> easyMoves, hardMoves;
    for (uint64_t seed = 0; seed < 16; ++seed) {
        BotOptions e = BotOptions::ForLevel(BotLevel::Easy, 0);
        e.Seed = seed;
        easyMoves.insert(ChooseMove(start, R, e)->Packed());
        BotOptions h = BotOptions::ForLevel(BotLevel::Hard, 0);
        h.MaxDepth = 4;
        h.Seed = seed;
        hardMoves.insert(ChooseMove(start, R, h)->Packed());
    }
    EXPECT_GE(easyMoves.size(), 4u);
    EXPECT_EQ(hardMoves.size(), 1u);
}

// A kept table carries over from one move of a game to the next. Asking about the same position
// twice starts afresh, so the answers agree down to the count of positions.
TEST(Bot, KeptTableCarriesOverToTheNextMoveOfTheGame) {
    const Position start = StartPosition(false, false);
    BotOptions kept = Fixed(6, 0, 0);
    kept.KeepTable = true;
    kept.TableBits = 18;
    BotSearchInfo first, again;
    const auto m = ChooseMove(start, R, kept, &first);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(ChooseMove(start, R, kept, &again), m);
    EXPECT_EQ(again.Nodes, first.Nodes);
    EXPECT_EQ(again.Score, first.Score);

    // After a move of each side the last search's entries for the moves ahead answer a shallower
    // search almost at once, over a few moves of the game (a deeper one may cost more than from an
    // empty table: the entries steer it along other lines).
    BotOptions shallow = kept;
    shallow.MaxDepth = 4;
    BotOptions fresh = shallow;
    fresh.KeepTable = false;
    Position pos = start;
    uint64_t withTable = 0, withoutTable = 0;
    for (int move = 0; move < 4; ++move) {
        SCOPED_TRACE(move);
        const auto played = ChooseMove(pos, R, kept);
        ASSERT_TRUE(played.has_value());
        Position next = After(pos, *played);
        const auto reply = ChooseMove(next, B, Fixed(3, 0, 0));
        ASSERT_TRUE(reply.has_value());
        next = After(next, *reply);
        BotSearchInfo a, b;
        const auto keptMove = ChooseMove(next, R, shallow, &a);
        const auto freshMove = ChooseMove(next, R, fresh, &b);
        ASSERT_TRUE(keptMove && freshMove);
        EXPECT_TRUE(IsLegal(next, *keptMove)) << Describe(*keptMove);
        EXPECT_EQ(a.Depth, b.Depth);
        withTable += a.Nodes;
        withoutTable += b.Nodes;
        pos = next;
    }
    EXPECT_LT(withTable, withoutTable);
}

// Budgets end the search, and a legal move comes back however early they do.
TEST(Bot, AnswersWithinItsBudget) {
    const Position positions[] = {StartPosition(false, false), Deal(11)};
    for (const Position& pos : positions) {
        BotOptions byNodes = Fixed(30, 20000, 20);
        BotSearchInfo info;
        const auto m = ChooseMove(pos, R, byNodes, &info);
        ASSERT_TRUE(m.has_value());
        EXPECT_TRUE(IsLegal(pos, *m));
        EXPECT_GE(info.Depth, 1);
        EXPECT_LT(info.Depth, 30);
        // Budgets are checked every 256 positions.
        EXPECT_LE(info.Nodes, byNodes.MaxNodes + 256);

        BotOptions byTime;
        byTime.TimeLimitSeconds = 0.02;
        byTime.MaxDepth = 30;
        byTime.MaxNodes = 2'000'000;
        const auto t = ChooseMove(pos, R, byTime, &info);
        ASSERT_TRUE(t.has_value());
        EXPECT_TRUE(IsLegal(pos, *t));
        EXPECT_LE(info.Nodes, byTime.MaxNodes + 256);

        std::atomic<bool> cancel{true};
        BotOptions cancelled = Fixed(30, 0, 20);
        cancelled.Cancel = &cancel;
        const auto c = ChooseMove(pos, R, cancelled, &info);
        ASSERT_TRUE(c.has_value());
        EXPECT_TRUE(IsLegal(pos, *c));
        EXPECT_LE(info.Depth, 1);
        EXPECT_LE(info.Nodes, 256u);
    }
}

// Words the rules would never build (bad colours, types out of range, covered pieces off the
// start squares, coordinates that name another square, missing generals): the bot answers
// with nothing or with a move of its own piece, and stays inside the board.
TEST(Bot, MalformedBoardsGetASaneAnswerOrNone) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 60; ++round) {
        Position pos = round % 2 ? Deal(static_cast<uint32_t>(round)) : StartPosition(false, false);
        pos.IsTovik = (round % 3) != 0;
        for (int k = 0; k < 12; ++k) {
            const int sq = std::uniform_int_distribution<int>(0, 89)(rng);
            pos.Cells[sq] = static_cast<int32_t>(rng());
        }
        const PieceColor side = round % 4 < 2 ? R : B;
        BotOptions o = Fixed(2, 2000, 20);
        o.Captured = {static_cast<int32_t>(rng()), -1, 0x7FFFFFFF};
        const auto m = ChooseMove(pos, side, o);
        if (!m) continue;
        EXPECT_TRUE(OnBoard(m->FromX, m->FromY) && OnBoard(m->ToX, m->ToY)) << Describe(*m);
        EXPECT_EQ(GetPieceColor(pos.At(m->FromX, m->FromY)), side) << Describe(*m);
    }
}
