// A third client watching a live table between two others, all processes on the real server: it
// finds the table among the live matches, sees the position and every move as it is played, and
// the spectator count shows on all three screens until it leaves.
#include <gtest/gtest.h>

#include "rules/move_gen.h"
#include "tests/e2e/table_player.h"

namespace {

namespace P = e2e::GamePaths;

const std::string kLiveMatches = "Canvas/MenuUI/Lobby/GoodMatch";
const std::string kFirstRow = "Canvas/GoodMatchDialog/Window/Bg/List/Content/OnPlayingRow0";

e2e::Client::Options Headless(const e2e::Server& server) {
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    o.extraArgs = {"--ads", "none"};
    return o;
}

TEST(Spectator, AThirdClientWatchesTheMovesOfALiveTableAndIsCounted) {
    e2e::Server server;
    e2e::Client ca(Headless(server)), cb(Headless(server)), cv(Headless(server));
    e2e::TablePlayer a(ca), b(cb), viewer(cv);
    ASSERT_TRUE(e2e::SeatBoth(a, b, false)) << ca.GetProcess().ErrorText() << cb.GetProcess().ErrorText();
    e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
    e2e::TablePlayer& blue = &red == &a ? b : a;
    Position pos = StartPosition(false, false);
    ASSERT_TRUE(e2e::PlayMove(red, blue, pos, MakeMove(7, 2, 4, 2)));

    // Found among the live matches, joined from its row.
    ASSERT_TRUE(viewer.SignInAsGuest()) << cv.GetProcess().ErrorText();
    ASSERT_TRUE(cv.TapWhenFree(kLiveMatches));
    ASSERT_TRUE(cv.Until(kFirstRow));
    ASSERT_TRUE(cv.TapWhenFree(kFirstRow));
    ASSERT_TRUE(cv.UntilText("Chinese Chess")) << cv.GetProcess().ErrorText();
    ASSERT_TRUE(viewer.LearnBoard());  // not seated: Red below
    EXPECT_TRUE(viewer.UntilShows(pos));
    for (e2e::Client* c : {&ca, &cb, &cv})
        EXPECT_TRUE(c->UntilScene([](const e2e::Json& n) { return e2e::TextAt(n, P::kViewerCount) == "1"; }));
    // Watching, not playing: no game controls, the first seat below.
    EXPECT_FALSE(cv.SceneNode(P::kLose).value("interactable", true));
    EXPECT_TRUE(cv.SceneNode(P::kGame + "Side/MyFlag").is_null());
    // The first to sit (a) holds the first seat.
    EXPECT_EQ(cv.SceneNode(P::kGame + "Side/Me/Name").value("text", "?"), ca.SceneNode(P::kGame + "Side/Me/Name").value("text", ""));
    EXPECT_EQ(cv.SceneNode(P::kGame + "Side/Opp/Name").value("text", "?"), cb.SceneNode(P::kGame + "Side/Me/Name").value("text", ""));

    // The moves as they are played, a capture among them.
    for (int32_t m : {MakeMove(7, 7, 7, 3), MakeMove(4, 2, 4, 6), MakeMove(1, 9, 2, 7)}) {
        const Position last = pos;
        e2e::TablePlayer& mover = GetPieceColor(pos.At(MoveFromX(m), MoveFromY(m))) == PieceColor::Red ? red : blue;
        ASSERT_TRUE(e2e::PlayMove(mover, &mover == &red ? blue : red, pos, m));
        ASSERT_TRUE(viewer.UntilShows(pos, &last));
    }
    // Its pieces take no selection.
    ASSERT_TRUE(cv.Tap(P::kBoard + "RedChariot1"));
    EXPECT_FALSE(cv.Until(P::kBoard + "MovablePoint0-1", 0.5));

    // Leaving lowers the count: the players' badge goes.
    ASSERT_TRUE(cv.Tap(P::kBack));
    ASSERT_TRUE(cv.Until(P::kStandardMatch));
    for (e2e::Client* c : {&ca, &cb})
        EXPECT_TRUE(c->UntilScene([](const e2e::Json& n) { return !e2e::NodeAt(n, P::kViewerCount); }));
    for (e2e::Client* c : {&ca, &cb, &cv}) EXPECT_EQ(c->Quit(), 0);
}

}  // namespace
