#include "server/bot/bot_view.h"

#include <gtest/gtest.h>

#include "bot_fixtures.h"
#include "server/bot/bot_eval.h"

using namespace botfix;

TEST(BotView, MaskingLeavesNothingOfTheHiddenIdentities) {
    const Position dealt = Deal(5);
    const Position masked = MaskHidden(dealt);
    for (uint32_t seed = 1; seed <= 3; ++seed) EXPECT_EQ(MaskHidden(ShuffleHidden(dealt, seed)), masked);
    // Squares, colours, the covered bit and everything face up stay as they were.
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t w = dealt.Cells[sq];
        SCOPED_TRACE(sq);
        EXPECT_EQ(masked.Cells[sq] & 0x00FF00FF, w & 0x00FF00FF);
        if (w != 0 && !GetPieceHidden(w)) {
            EXPECT_EQ(masked.Cells[sq], w);
        }
        // A covered word never reads as a general, whatever square it is on.
        if (GetPieceHidden(w)) {
            EXPECT_NE(GetPieceType(masked.Cells[sq]), PieceType::General);
        }
    }
}

TEST(BotView, PoolIsWhatIsNeitherFaceUpNorCaptured) {
    const Position start = Deal(9);
    const HiddenPool full = HiddenPool::FromVisible(start, {});
    for (int color : {1, 2}) {
        EXPECT_EQ(full.Total[color], 15);
        EXPECT_EQ(full.Count[color][KindSoldier], 5);
        EXPECT_EQ(full.Count[color][KindChariot], 2);
        EXPECT_EQ(full.Count[color][KindGeneral], 0);
    }

    // A revealed Red chariot on the board, a captured Blue horse (covered when taken) in the dock.
    Position pos = start;
    pos.Set(0, 0, MakePieceData(R, PieceType::Chariot1, 0, 0, false));
    const std::vector<int32_t> captured = {MakePieceData(B, PieceType::Horse2, 7, 9, true),
                                           MakePieceData(B, PieceType::Horse1, 1, 9, false),
                                           MakePieceData(B, PieceType::Horse1, 1, 9, false)};
    const HiddenPool pool = HiddenPool::FromVisible(pos, captured);
    EXPECT_EQ(pool.Total[1], 14);
    EXPECT_EQ(pool.Count[1][KindChariot], 1);
    // More horses in the docks than a side owns: counts never go below zero.
    EXPECT_EQ(pool.Count[2][KindHorse], 0);
    EXPECT_EQ(pool.Total[2], 13);
}

TEST(BotView, CoveredPieceIsWorthTheMeanOfThePool) {
    HiddenPool pool;
    pool.Count[1][KindChariot] = 1;
    pool.Count[1][KindSoldier] = 1;
    pool.Total[1] = 2;
    EXPECT_EQ(BotEval::CoveredValue(pool, 1), (900 + 100) / 2);
    pool.Take(1, KindChariot);
    EXPECT_EQ(BotEval::CoveredValue(pool, 1), 100);
    pool.Take(1, KindChariot);  // nothing left of that kind: no change
    EXPECT_EQ(pool.Total[1], 1);
}
