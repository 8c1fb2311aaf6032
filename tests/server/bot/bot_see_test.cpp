/*
 * Checks BotSee::Exchange, which scores a capture by the swaps that follow on the same square,
 * against a slow reference built from GetPossibleMove. Boards with hand-computed results test both
 * routines first, so the reference is itself checked. Random games of both variants then compare
 * the two on each legal capture they meet. Both sides of a comparison get the same board and the
 * same covered-piece values.
 */
#include "server/bot/bot_see.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "bot_fixtures.h"
#include "server/bot/bot_eval.h"
#include "server/bot/bot_view.h"

using namespace botfix;

namespace {

// MakeMove packs into a signed word while Exchange takes an unsigned one, so the cast is kept
// here.
uint32_t Move(int fx, int fy, int tx, int ty) { return static_cast<uint32_t>(MakeMove(fx, fy, tx, ty)); }

// The same exchange worked out the slow way: every attacker found by asking the rules for each
// piece's targets, the whole swap list played out, then folded back from the end.
int SlowExchange(Position pos, uint32_t move, const int covered[3]) {
    const int fx = MoveFromX(static_cast<int32_t>(move)), fy = MoveFromY(static_cast<int32_t>(move));
    const int tx = MoveToX(static_cast<int32_t>(move)), ty = MoveToY(static_cast<int32_t>(move));
    // gains[i] is the net result for the side making capture i if the swapping stopped there;
    // covered is indexed by colour, 1 or 2, so slot 0 is unused.
    std::vector<int> gains{BotEval::CaptureValue(pos.At(tx, ty), covered)};
    int fromX = fx, fromY = fy;
    int color = static_cast<int>(GetPieceColor(pos.At(fx, fy)));
    for (;;) {
        const int32_t mover = pos.At(fromX, fromY);
        // The mover leaves its square before attackers are sought, so a line it blocked opens and
        // a cannon can gain or lose its screen. SetPosition rewrites the coordinates inside the
        // word to match its new square.
        pos.Set(fromX, fromY, 0);
        pos.Set(tx, ty, SetPosition(mover, tx, ty));
        color = color == 1 ? 2 : 1;
        int best = -1, bestValue = 1 << 30;
        for (int sq = 0; sq < 90; ++sq) {
            const int32_t w = pos.Cells[static_cast<size_t>(sq)];
            if (w == 0 || sq == ty * 9 + tx || static_cast<int>(GetPieceColor(w)) != color) continue;
            bool reaches = false;
            for (int32_t t : GetPossibleMove(pos, w)) reaches = reaches || (TargetX(t) == tx && TargetY(t) == ty);
            // The cheapest attacker recaptures; the strict comparison keeps the lowest square on a
            // tie.
            if (reaches && BotEval::CaptureValue(w, covered) < bestValue) {
                bestValue = BotEval::CaptureValue(w, covered);
                best = sq;
            }
        }
        if (best < 0) break;
        // The piece at risk is the one that has just landed, hence mover and not the new attacker.
        // A chariot taking a soldier that a horse defends gives 100, then 900 - 100 = 800.
        gains.push_back(BotEval::CaptureValue(mover, covered) - gains.back());
        fromX = best % 9;
        fromY = best / 9;
    }
    // Working backwards, each side recaptures only if that beats stopping. For 100, 800 the result
    // is -max(-100, 800) = -800. The first capture is never declined, so the answer can be
    // negative; with no recapture the loop does not run.
    for (size_t d = gains.size() - 1; d > 0; --d) gains[d - 1] = -std::max(-gains[d - 1], gains[d]);
    return gains[0];
}

}  // namespace

TEST(BotSee, ExchangesByHand) {
    const int covered[3] = {0, 300, 300};
    struct Case {
        const char* What;
        Position Pos;
        uint32_t Capture;
        int Expected;
    };
    const Case cases[] = {
        {"chariot takes a soldier a horse defends",
         Build({{R, PieceType::General, 4, 0}, {R, PieceType::Chariot1, 0, 5}, {B, PieceType::General, 4, 9},
                {B, PieceType::Soldier1, 0, 6}, {B, PieceType::Horse1, 1, 8}}),
         Move(0, 5, 0, 6), 100 - 900},
        {"cannon over a screen takes a defended chariot",
         Build({{R, PieceType::General, 4, 0}, {R, PieceType::Cannon1, 1, 2}, {R, PieceType::Soldier1, 1, 4},
                {B, PieceType::General, 4, 9}, {B, PieceType::Chariot1, 1, 7}, {B, PieceType::Chariot2, 0, 7}}),
         Move(1, 2, 1, 7), 900 - 450},
        {"a recapture that only a cannon behind its own piece can make",
         Build({{R, PieceType::General, 4, 0}, {R, PieceType::Chariot1, 2, 3}, {B, PieceType::General, 3, 9},
                {B, PieceType::Horse1, 2, 6}, {B, PieceType::Soldier1, 2, 7}, {B, PieceType::Cannon1, 2, 8}}),
         Move(2, 3, 2, 6), 400 - 900},
        {"a horse with its leg blocked defends nothing",
         Build({{R, PieceType::General, 4, 0}, {R, PieceType::Chariot1, 0, 5}, {B, PieceType::General, 4, 9},
                {B, PieceType::Soldier1, 0, 6}, {B, PieceType::Horse1, 1, 8}, {B, PieceType::Advisor1, 1, 7}}),
         Move(0, 5, 0, 6), 100},
        {"a soldier at home does not defend sideways",
         Build({{R, PieceType::General, 4, 0}, {R, PieceType::Chariot1, 3, 2}, {B, PieceType::General, 4, 9},
                {B, PieceType::Cannon1, 3, 6}, {B, PieceType::Soldier1, 2, 6}}),
         Move(3, 2, 3, 6), 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(BotSee::Exchange(c.Pos, c.Capture, covered), c.Expected);
        EXPECT_EQ(SlowExchange(c.Pos, c.Capture, covered), c.Expected);
    }
}

// Every capture of positions met in random play of both variants: the quick exchange agrees with
// the slow one, covered pieces (attacking as their square's kind) included.
TEST(BotSee, AgreesWithTheRulesOnEveryCaptureOfRandomGames) {
    int captures = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const bool tovik = seed % 2 == 0;
        Position pos = tovik ? Deal(seed) : StartPosition(false, false);
        std::mt19937 rng(seed);
        PieceColor side = R;
        for (int ply = 0; ply < 120; ++ply) {
            // Both routines see only the masked board, while the game advances on the true one, so
            // later plies can hold revealed pieces.
            const Position seen = MaskHidden(pos);
            const HiddenPool pool = HiddenPool::FromVisible(seen, {});
            // Recomputed each ply, since the pool of unrevealed pieces changes as the game goes
            // on.
            const int covered[3] = {0, BotEval::CoveredValue(pool, 1), BotEval::CoveredValue(pool, 2)};
            const auto moves = LegalMoves(seen, side);
            if (moves.empty()) break;
            for (int32_t m : moves) {
                if (seen.At(MoveToX(m), MoveToY(m)) == 0) continue;
                ++captures;
                ASSERT_EQ(BotSee::Exchange(seen, static_cast<uint32_t>(m), covered),
                          SlowExchange(seen, static_cast<uint32_t>(m), covered))
                    << "seed " << seed << " ply " << ply << " move " << m;
            }
            ApplyMove(pos, moves[rng() % moves.size()]);
            side = Opposite(side);
        }
    }
    // Guards against a pass in which hardly any captures were compared.
    EXPECT_GT(captures, 1000);
}
