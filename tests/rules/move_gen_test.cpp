#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "reference_rules.h"
#include "rules/fen.h"
#include "rules/move_gen.h"

namespace {

using Targets = std::vector<std::pair<int, int>>;

Targets Squares(const std::vector<int32_t>& targets) {
    Targets out;
    for (int32_t t : targets) out.emplace_back(TargetX(t), TargetY(t));
    return out;
}

Position Empty(bool tovik) {
    Position p;
    p.IsTovik = tovik;
    return p;
}

int32_t Put(Position& p, PieceColor c, PieceType t, int x, int y, bool covered = false) {
    const int32_t w = MakePieceData(c, t, x, y, covered);
    p.Set(x, y, w);
    return w;
}

}  // namespace

TEST(MoveGen, StartPositionTargetsInOrder) {
    const Position start = StartPosition(false, false);
    struct Case { int x, y; Targets expected; };
    const Case cases[] = {
        {1, 0, {{0, 2}, {2, 2}}},  // horse: both legs beside it are blocked
        {1, 2, {{0, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 9}, {1, 1}}},
        {0, 3, {{0, 4}}},          // soldier before the river
        {2, 0, {{0, 2}, {4, 2}}},  // elephant
        {3, 0, {{4, 1}}},          // advisor
        {4, 0, {{4, 1}}},          // general
        {0, 0, {{0, 1}, {0, 2}}},  // chariot
        {7, 7, {{6, 7}, {5, 7}, {4, 7}, {3, 7}, {2, 7}, {8, 7}, {7, 8}, {7, 6}, {7, 5}, {7, 4}, {7, 3}, {7, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Squares(GetPossibleMove(start, start.At(c.x, c.y))), c.expected) << c.x << "," << c.y;
    }
}

TEST(MoveGen, SoldiersBeforeAndAfterTheRiver) {
    struct Case { PieceColor color; int x, y; std::vector<std::pair<int, int>> blockers; Targets expected; };
    const Case cases[] = {
        {PieceColor::Red, 4, 4, {}, {{4, 5}}},
        {PieceColor::Red, 4, 5, {}, {{4, 6}, {5, 5}, {3, 5}}},
        {PieceColor::Red, 4, 5, {{4, 6}}, {{5, 5}, {3, 5}}},  // own piece ahead
        {PieceColor::Red, 8, 9, {}, {{7, 9}}},                // far rank: sideways only, edge dropped
        {PieceColor::Red, 0, 6, {}, {{0, 7}, {1, 6}}},
        {PieceColor::Blue, 4, 5, {}, {{4, 4}}},
        {PieceColor::Blue, 4, 4, {}, {{4, 3}, {5, 4}, {3, 4}}},
        {PieceColor::Blue, 0, 0, {}, {{1, 0}}},
    };
    for (const Case& c : cases) {
        Position p = Empty(false);
        const int32_t s = Put(p, c.color, PieceType::Soldier3, c.x, c.y);
        for (auto [bx, by] : c.blockers) Put(p, c.color, PieceType::Chariot1, bx, by);
        EXPECT_EQ(Squares(GetPossibleMove(p, s)), c.expected) << c.x << "," << c.y;
    }
}

TEST(MoveGen, CoveredPiecesMoveByTheirSquareThenByTheirType) {
    Position p = StartPosition(true, true);
    // A chariot's identity on a soldier's square moves as a soldier while covered.
    const int32_t onSoldierSquare = Put(p, PieceColor::Red, PieceType::Chariot1, 0, 3, true);
    EXPECT_EQ(Squares(GetPossibleMove(p, onSoldierSquare)), (Targets{{0, 4}}));
    const int32_t onHorseSquare = Put(p, PieceColor::Red, PieceType::Soldier2, 1, 0, true);
    EXPECT_EQ(Squares(GetPossibleMove(p, onHorseSquare)), (Targets{{0, 2}, {2, 2}}));
    // Once moved it is uncovered and moves by its type: a chariot from (0, 4).
    ASSERT_TRUE(ApplyMove(p, 0, 3, 0, 4));
    const int32_t moved = p.At(0, 4);
    EXPECT_EQ(GetPieceHidden(moved), 0);
    EXPECT_EQ(Squares(GetPossibleMove(p, moved)),
              (Targets{{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {0, 5}, {0, 6}, {0, 3}, {0, 2}, {0, 1}}));
    // A covered word on a square the start layout leaves empty has no moves.
    EXPECT_TRUE(GetPossibleMove(p, Put(p, PieceColor::Red, PieceType::Chariot2, 4, 4, true)).empty());
}

// A covered word whose type is no piece's has no targets and attacks nothing, whatever its square.
TEST(MoveGen, CoveredWordsOfNoTypeNeitherMoveNorCheck) {
    for (int type : {0, 17, 200, 255}) {
        Position p = Empty(true);
        Put(p, PieceColor::Red, PieceType::General, 4, 0);
        Put(p, PieceColor::Blue, PieceType::General, 3, 9);
        // A chariot's start square, open along the back rank to the Red general, and a soldier's.
        const int32_t onChariotSquare = Put(p, PieceColor::Blue, static_cast<PieceType>(type), 8, 0, true);
        const int32_t onSoldierSquare = Put(p, PieceColor::Blue, static_cast<PieceType>(type), 4, 3, true);
        EXPECT_EQ(MovingKind(onChariotSquare), PieceKind::None) << type;
        EXPECT_TRUE(GetPossibleMove(p, onChariotSquare).empty()) << type;
        EXPECT_TRUE(GetMovablePoints(p, onSoldierSquare).empty()) << type;
        EXPECT_FALSE(IsDanger(p, PieceColor::Red)) << type;
        // The same squares with a real covered identity do give check.
        Put(p, PieceColor::Blue, PieceType::Horse1, 8, 0, true);
        EXPECT_TRUE(IsDanger(p, PieceColor::Red)) << type;
    }
}

TEST(MoveGen, ElephantAndAdvisorLimitsInBothVariants) {
    struct Case { bool tovik; PieceType type; int x, y; bool covered; Targets expected; };
    const Case cases[] = {
        {false, PieceType::Elephant1, 2, 4, false, {{0, 2}, {4, 2}}},  // river holds
        {true, PieceType::Elephant1, 2, 4, false, {{0, 6}, {4, 6}, {0, 2}, {4, 2}}},
        {false, PieceType::Advisor1, 4, 1, false, {{3, 2}, {5, 2}, {5, 0}, {3, 0}}},
        {false, PieceType::Advisor1, 3, 2, false, {{4, 1}}},  // palace corner
        {true, PieceType::Advisor1, 0, 5, false, {{1, 6}, {1, 4}}},
        {true, PieceType::Advisor1, 3, 2, false, {{2, 3}, {4, 3}, {4, 1}, {2, 1}}},
        {true, PieceType::Advisor1, 3, 0, true, {{4, 1}}},  // covered: palace centre only
    };
    for (const Case& c : cases) {
        Position p = Empty(c.tovik);
        const int32_t w = Put(p, PieceColor::Red, c.type, c.x, c.y, c.covered);
        EXPECT_EQ(Squares(GetPossibleMove(p, w)), c.expected) << c.tovik << " " << c.x << "," << c.y;
    }
    // A blocked eye stops the elephant in either variant.
    Position p = Empty(true);
    const int32_t e = Put(p, PieceColor::Red, PieceType::Elephant1, 2, 4);
    Put(p, PieceColor::Blue, PieceType::Soldier1, 3, 5);
    EXPECT_EQ(Squares(GetPossibleMove(p, e)), (Targets{{0, 6}, {0, 2}, {4, 2}}));
}

TEST(MoveGen, CannonNeedsExactlyOneScreen) {
    Position p = Empty(false);
    const int32_t c = Put(p, PieceColor::Red, PieceType::Cannon1, 0, 0);
    Put(p, PieceColor::Red, PieceType::Soldier1, 0, 2);   // screen
    Put(p, PieceColor::Blue, PieceType::Horse1, 0, 5);    // capturable over it
    Put(p, PieceColor::Blue, PieceType::Horse2, 3, 0);    // screen on the row...
    Put(p, PieceColor::Red, PieceType::Chariot1, 6, 0);   // ...with an own piece behind
    EXPECT_EQ(Squares(GetPossibleMove(p, c)), (Targets{{1, 0}, {2, 0}, {0, 1}, {0, 5}}));
}

TEST(Check, FacingGeneralsAndPins) {
    Position p = Empty(false);
    Put(p, PieceColor::Red, PieceType::General, 4, 0);
    Put(p, PieceColor::Blue, PieceType::General, 4, 9);
    EXPECT_TRUE(IsDanger(p, PieceColor::Red));
    EXPECT_TRUE(IsDanger(p, PieceColor::Blue));
    // One Red chariot between them: every target off column 4 is flagged, none removed.
    const int32_t r = Put(p, PieceColor::Red, PieceType::Chariot1, 4, 4);
    EXPECT_FALSE(IsDanger(p, PieceColor::Red));
    const Position before = p;
    const std::vector<int32_t> targets = GetMovablePoints(p, r);
    EXPECT_EQ(p, before);
    EXPECT_EQ(targets.size(), 16u);  // up to the Blue general, down to just before its own
    for (int32_t t : targets) EXPECT_EQ(IsTargetUnsafe(t), TargetX(t) != 4) << TargetX(t) << "," << TargetY(t);
    EXPECT_FALSE(IsLegalMove(p, 4, 4, 3, 4));
    EXPECT_TRUE(IsLegalMove(p, 4, 4, 4, 9));
}

TEST(Check, AttackersOfEveryKind) {
    struct Case { const char* fen; bool redInCheck; };
    const Case cases[] = {
        {"4k4/9/9/9/9/9/9/9/9/4K4 w", true},              // facing generals
        {"3k5/9/9/9/9/9/9/9/9/r3K4 w", true},            // chariot
        {"3k5/9/9/9/9/9/9/9/9/r1N1K4 w", false},         // blocked
        {"3k5/9/9/9/4c4/9/9/4N4/9/4K4 w", true},         // cannon over a screen
        {"3k5/9/9/9/4c4/9/4n4/4N4/9/4K4 w", false},      // two screens
        {"3k5/9/9/9/9/9/9/5n3/9/4K4 w", true},           // horse
        {"3k5/9/9/9/9/9/9/5n3/5P3/4K4 w", false},        // horse leg blocked
        {"3k5/9/9/9/9/9/9/9/4p4/4K4 w", true},           // soldier ahead
        {"3k5/9/9/9/9/9/9/9/3pK4/9 w", true},            // soldier beside, over the river
        {"3k5/9/9/9/9/9/9/9/9/3pK4 w", true},
        {"3k5/9/9/9/9/9/9/9/9/4K4 w", false},
    };
    for (const Case& c : cases) {
        const auto fp = ParseFen(c.fen);
        ASSERT_TRUE(fp) << c.fen;
        EXPECT_EQ(IsDanger(fp->Pos, PieceColor::Red), c.redInCheck) << c.fen;
    }
    // In the covered variant a revealed advisor or elephant may give check; covered pieces attack
    // as the piece of their square.
    const auto advisor = ParseFen("3k5/9/9/9/9/9/9/9/3a5/4K4 w dark");
    ASSERT_TRUE(advisor);
    EXPECT_TRUE(IsDanger(advisor->Pos, PieceColor::Red));
    const auto elephant = ParseFen("3k5/9/9/9/9/9/9/2b6/9/4K4 w dark");
    ASSERT_TRUE(elephant);
    EXPECT_TRUE(IsDanger(elephant->Pos, PieceColor::Red));
    const auto coveredSoldierSquare = ParseFen("3k5/9/9/9/9/9/4*r4/9/9/4K4 w");
    ASSERT_TRUE(coveredSoldierSquare);
    EXPECT_FALSE(IsDanger(coveredSoldierSquare->Pos, PieceColor::Red));  // moves as a soldier
    const auto revealed = ParseFen("3k5/9/9/9/9/9/4r4/9/9/4K4 w");
    ASSERT_TRUE(revealed);
    EXPECT_TRUE(IsDanger(revealed->Pos, PieceColor::Red));
    const auto standardAdvisor = ParseFen("3k5/9/9/9/9/9/9/9/3a5/4K4 w");
    ASSERT_TRUE(standardAdvisor);
    EXPECT_FALSE(IsDanger(standardAdvisor->Pos, PieceColor::Red));  // kept in its own palace
}

TEST(MoveGen, MovablePointsLeaveTheBoardIdentical) {
    const auto fp = ParseFen("r2akab1r/4n4/4b1n2/p1p1C1p1p/9/2P6/P3P1c1P/2N1B1N2/4A4/R1BAK3R b");
    ASSERT_TRUE(fp);
    for (int32_t w : fp->Pos.Cells) {
        if (w == 0) continue;
        const Position before = fp->Pos;
        const std::vector<int32_t> movable = GetMovablePoints(fp->Pos, w);
        EXPECT_EQ(fp->Pos, before);
        EXPECT_EQ(movable.size(), GetPossibleMove(fp->Pos, w).size());
    }
}

// Words of every colour, type, cover and square, including ones the server should never send: the
// engine's tables and reverse attack test must give what a plain reading of the rules gives.
TEST(MoveGen, AgreesWithPlainRulesOnArbitraryWords) {
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        Position p = Empty(round % 2 == 1);
        const int pieces = std::uniform_int_distribution<int>(2, 30)(rng);
        for (int i = 0; i < pieces; ++i) {
            const int x = std::uniform_int_distribution<int>(0, 8)(rng);
            const int y = std::uniform_int_distribution<int>(0, 9)(rng);
            const int color = std::uniform_int_distribution<int>(0, 3)(rng);
            const int type = std::uniform_int_distribution<int>(0, 18)(rng);
            const bool covered = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
            p.Set(x, y, MakePieceData(static_cast<PieceColor>(color), static_cast<PieceType>(type), x, y, covered));
        }
        for (int g = 0; g < 2; ++g) {  // make check likely: generals of both colours somewhere
            const int x = std::uniform_int_distribution<int>(0, 8)(rng), y = std::uniform_int_distribution<int>(0, 9)(rng);
            p.Set(x, y, MakePieceData(g ? PieceColor::Blue : PieceColor::Red, PieceType::General, x, y, false));
        }
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(IsDanger(p, static_cast<PieceColor>(c)), Reference::IsDanger(p, static_cast<PieceColor>(c)))
                << ToFen(p, PieceColor::Red) << " colour " << c;
        }
        for (int32_t w : p.Cells) {
            if (w == 0) continue;
            EXPECT_EQ(GetPossibleMove(p, w), Reference::PossibleMoves(p, w)) << w;
            EXPECT_EQ(GetMovablePoints(p, w), Reference::MovablePoints(p, w)) << w;
        }
        if (round % 8 == 0) {
            for (PieceColor side : {PieceColor::Red, PieceColor::Blue}) {
                EXPECT_EQ(Perft(p, side, 2), Reference::Perft(p, side, 2)) << ToFen(p, side);
            }
        }
    }
}

TEST(MoveGen, WordsOffTheBoardHaveNoTargets) {
    const Position start = StartPosition(false, false);
    for (int x : {0, 9, 15}) {
        for (int y : {0, 10, 15}) {
            if (OnBoard(x, y)) continue;
            const int32_t w = MakePieceData(PieceColor::Red, PieceType::Chariot1, x, y, false);
            EXPECT_TRUE(GetPossibleMove(start, w).empty());
            EXPECT_TRUE(GetMovablePoints(start, w).empty());
        }
    }
    EXPECT_TRUE(GetPossibleMove(start, 0).empty());
}

TEST(MoveGen, LegalMovesAndMate) {
    const Position start = StartPosition(false, false);
    EXPECT_EQ(LegalMoves(start, PieceColor::Red).size(), 44u);
    EXPECT_TRUE(HasLegalMove(start, PieceColor::Blue));
    const auto mated = ParseFen("3k5/9/9/9/9/9/9/9/r8/r3K4 w");
    ASSERT_TRUE(mated);
    EXPECT_FALSE(HasLegalMove(mated->Pos, PieceColor::Red));
    EXPECT_TRUE(IsDanger(mated->Pos, PieceColor::Red));
    // Stalemate: not in check, yet no move (this loses in xiangqi).
    const auto stalemate = ParseFen("3k5/9/9/9/9/5r3/9/9/r8/4K4 w");
    ASSERT_TRUE(stalemate);
    EXPECT_FALSE(IsDanger(stalemate->Pos, PieceColor::Red));
    EXPECT_FALSE(HasLegalMove(stalemate->Pos, PieceColor::Red));
}

TEST(MoveGen, LegalMoveQueriesForTheServer) {
    const auto fp = ParseFen("3k5/9/9/9/4r4/9/9/4R4/9/4KN2r w");  // Red chariot and horse both pinned
    ASSERT_TRUE(fp);
    const Position& p = fp->Pos;
    struct Case { int fx, fy, tx, ty; bool legal; };
    const Case cases[] = {
        {4, 2, 4, 5, true},    // the chariot takes along its file
        {4, 2, 3, 2, false},   // leaving the file uncovers the general
        {5, 0, 6, 2, false},   // the horse shields the general from the chariot on the rank
        {4, 0, 4, 1, true},    // the general steps up behind its chariot
        {4, 0, 3, 0, false},   // would face the Blue general on the open d-file
        {4, 0, 5, 1, false},   // generals step orthogonally only
        {4, 0, 2, 0, false},   // outside the palace
        {4, 4, 4, 5, false},   // empty origin
        {9, 0, 8, 0, false},   // off the board
        {4, 2, 4, 10, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLegalMove(p, c.fx, c.fy, c.tx, c.ty), c.legal) << c.fx << c.fy << c.tx << c.ty;
    // LegalMoves lists exactly the unflagged targets, squares in board order.
    std::vector<int32_t> fromTargets;
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t w = p.Cells[sq];
        if (w == 0 || GetPieceColor(w) != PieceColor::Red) continue;
        for (int32_t t : GetMovablePoints(p, w)) {
            if (!IsTargetUnsafe(t)) fromTargets.push_back(MakeMove(sq % 9, sq / 9, TargetX(t), TargetY(t)));
        }
    }
    EXPECT_EQ(LegalMoves(p, PieceColor::Red), fromTargets);
    EXPECT_EQ(fromTargets.size(), 5u);  // four along the file, one general step
}
