#include "server/bot/bot_review.h"

#include <gtest/gtest.h>

#include "bot_fixtures.h"
#include "server/bot/bot.h"

using namespace botfix;

namespace {

ReviewOptions Quick() {
    ReviewOptions o;
    o.NodesPerPosition = 60'000;
    return o;
}

}  // namespace

// Red's chariot steps onto the file of Blue's chariot and is taken: a blunder, with the bot's own
// move shown instead; the bot's own move in the same position loses nothing.
TEST(BotReview, MarksAHangingChariotAndNotTheBotsOwnMove) {
    const Position pos = Build({{R, PieceType::General, 4, 0},
                                {R, PieceType::Chariot1, 0, 4},
                                {R, PieceType::Soldier1, 2, 3},
                                {B, PieceType::General, 3, 9},
                                {B, PieceType::Chariot1, 8, 6},
                                {B, PieceType::Soldier1, 6, 6}});
    const int32_t hang = MakeMove(0, 4, 8, 4);
    ASSERT_TRUE(IsLegalMove(pos, 0, 4, 8, 4));
    const auto bad = ReviewGame(pos, {hang, MakeMove(8, 6, 8, 4)}, Quick());
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].Played, hang);
    EXPECT_EQ(bad[0].Mark, ReviewMark::Blunder);
    EXPECT_NE(bad[0].Better, hang);
    EXPECT_GE(bad[0].ScoreBefore - bad[0].ScoreAfter, ReviewThresholds::Blunder);
    // Blue's capture was its best: no mark.
    EXPECT_EQ(bad[1].Mark, ReviewMark::None);

    const auto good = ReviewGame(pos, {bad[0].Better}, Quick());
    ASSERT_EQ(good.size(), 1u);
    EXPECT_EQ(good[0].Mark, ReviewMark::None);
    EXPECT_EQ(good[0].Better, bad[0].Better);
}

TEST(BotReview, StopsAtAMoveThatIsNotLegalAndReportsProgress) {
    const Position start = StartPosition(false, false);
    int calls = 0, lastDone = 0, lastTotal = 0;
    ReviewOptions o = Quick();
    o.NodesPerPosition = 5'000;
    o.Progress = [&](int done, int total) {
        ++calls;
        lastDone = done;
        lastTotal = total;
    };
    // A cannon to the centre, Blue's horse out, then Red moving a Blue piece.
    const auto r = ReviewGame(start, {MakeMove(7, 2, 4, 2), MakeMove(7, 9, 6, 7), MakeMove(1, 9, 2, 7)}, o);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(lastDone, 3);
    EXPECT_EQ(lastTotal, 4);
}

// The judgement of moves that turn nothing up is the same whatever the face-down pieces are.
TEST(BotReview, HiddenIdentitiesDoNotChangeTheReview) {
    const Position dealt = Deal(11);
    const std::vector<int32_t> generals = {MakeMove(4, 0, 4, 1), MakeMove(4, 9, 4, 8), MakeMove(4, 1, 3, 1)};
    for (uint32_t seed : {1u, 2u}) {
        const Position shuffled = ShuffleHidden(dealt, seed);
        ASSERT_NE(shuffled, dealt);
        const auto a = ReviewGame(dealt, generals, Quick());
        const auto b = ReviewGame(shuffled, generals, Quick());
        ASSERT_EQ(a.size(), generals.size());
        ASSERT_EQ(b.size(), generals.size());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a[i].Better, b[i].Better);
            EXPECT_EQ(a[i].ScoreBefore, b[i].ScoreBefore);
            EXPECT_EQ(a[i].ScoreAfter, b[i].ScoreAfter);
            EXPECT_EQ(a[i].Mark, b[i].Mark);
        }
    }
}
