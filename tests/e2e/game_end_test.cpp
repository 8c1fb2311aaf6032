// The end of a game as the players meet it: what a resignation cost the one and brought the other
// shows on the rating banner, as after a mate, and the last position stays on the board, to be
// looked at, also when the opponent leaves the table afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/table_player.h"

namespace {

namespace P = e2e::GamePaths;

// The change a rating banner shows ("Elo -16" gives -16); 0 when the text is none of that form.
int BannerChange(const std::string& text) {
    if (text.rfind("Elo ", 0) != 0) return 0;
    return std::atoi(text.c_str() + 4);
}

TEST(GameEnd, AResignationShowsWhatItCostAndTheLastPositionStaysWhenTheOpponentLeaves) {
    e2e::Server server;
    ASSERT_TRUE(server.Running());
    e2e::Client ca(server.Url()), cb(server.Url());
    e2e::TablePlayer a(ca), b(cb);
    ASSERT_TRUE(e2e::SeatBoth(a, b, false)) << ca.GetProcess().ErrorText() << cb.GetProcess().ErrorText();
    e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
    e2e::TablePlayer& black = &red == &a ? b : a;
    Position pos = StartPosition(false, false);
    ASSERT_TRUE(e2e::PlayMove(red, black, pos, MakeMove(7, 2, 4, 2)));

    // Black resigns: the loss costs Black what it brings Red.
    ASSERT_TRUE(black.GetClient().Tap(P::kLose));
    ASSERT_TRUE(black.GetClient().TapWhenFree(P::kYes));
    int lost = 0, won = 0;
    EXPECT_TRUE(black.GetClient().UntilScene([&](const e2e::Json& n) {
        lost = BannerChange(e2e::TextAt(n, P::kGame + "BoardArea/EloLose"));
        return lost != 0;
    })) << "no rating banner for the one who resigned";
    EXPECT_TRUE(red.GetClient().UntilScene([&](const e2e::Json& n) {
        won = BannerChange(e2e::TextAt(n, P::kGame + "BoardArea/EloWin"));
        return won != 0;
    })) << "no rating banner for the winner";
    EXPECT_LT(lost, 0);
    EXPECT_GT(won, 0);

    // Red leaves; Black's table, sent anew with an empty seat, still shows the last position.
    ASSERT_TRUE(red.GetClient().TapWhenFree(P::kBack));
    ASSERT_TRUE(black.GetClient().UntilScene([&](const e2e::Json& n) {
        return e2e::TextAt(n, P::kGame + "Side/Opp/Name") == "Finding Opponent";
    })) << "the opponent's seat never emptied";
    const std::optional<e2e::HeldBoard> held = black.ReadBoard();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Moves, 1u);
    EXPECT_EQ(held->Pos, pos);
    EXPECT_TRUE(black.UntilShows(pos));
}

}  // namespace
