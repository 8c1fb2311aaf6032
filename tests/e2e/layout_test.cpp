// The game screen's arrangement as a player sees it, against the server's bot: in portrait and,
// after the window is resized in mid-game, in landscape, nothing of the side column or the seats
// lies over the board's frame, the landscape board stands at least nine tenths of the window's
// height, and the game goes on across the resize.
#include <gtest/gtest.h>

#include "rules/move_gen.h"
#include "tests/e2e/table_player.h"

namespace {

namespace P = e2e::GamePaths;

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};
Box RectOf(const e2e::Json& node) {
    const e2e::Json& r = node["rect"];
    return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
}

// Every active node of the column (a passing chat bubble aside; the column's own container spans
// the whole screen in portrait and draws nothing) apart from the board's frame.
::testing::AssertionResult ColumnClearOfTheBoard(const e2e::Json& nodes, int windowHeight, bool landscape) {
    const e2e::Json* frameNode = e2e::NodeAt(nodes, P::kBoard + "BoardSprite/Frame");
    if (!frameNode) return ::testing::AssertionFailure() << "no board frame on screen";
    const Box f = RectOf(*frameNode);
    if (landscape && f.h < 0.9 * windowHeight)
        return ::testing::AssertionFailure() << "the board is " << f.h << " px tall in a " << windowHeight << " px window";
    const std::string side = P::kGame + "Side/";
    int checked = 0;
    for (const e2e::Json& n : nodes) {
        const std::string path = n.value("path", "");
        if (path.rfind(side, 0) != 0 || path.find("InstantMessage") != std::string::npos ||
            path.find("ViewerMessage") != std::string::npos)
            continue;
        const Box r = RectOf(n);
        if (r.w <= 0 || r.h <= 0) continue;
        ++checked;
        const bool apart = r.x + r.w <= f.x + 0.5 || f.x + f.w <= r.x + 0.5 || r.y + r.h <= f.y + 0.5 || f.y + f.h <= r.y + 0.5;
        if (!apart) return ::testing::AssertionFailure() << path << " lies over the board";
    }
    if (checked < 10) return ::testing::AssertionFailure() << "only " << checked << " nodes of the column on screen";
    return ::testing::AssertionSuccess();
}

// Waits for the client's turn (the bot has answered my last move), then plays the first target
// marker of the first of my pieces that has one. False when the turn never came.
bool PlayMyTurn(e2e::Client& c, e2e::TablePlayer& me, size_t& movesAfterMine) {
    e2e::HeldBoard held;
    if (!c.UntilScene([&](const e2e::Json& n) {
            if (!e2e::NodeAt(n, P::kGame + "Side/Me/TimeOut")) return false;
            const std::optional<e2e::HeldBoard> b = me.ReadBoard();
            if (!b || b->Moving || b->Turn != me.Color() || b->Moves < movesAfterMine) return false;
            held = *b;
            return true;
        }, 20))
        return false;
    for (int32_t i = 0; i < 90; ++i) {
        const int32_t w = held.Pos.Cells[i];
        if (w == 0 || GetPieceColor(w) != me.Color()) continue;
        if (!c.Tap(P::kBoard + e2e::PieceName(w))) continue;
        for (const e2e::Json& n : c.Scene()) {
            const std::string p = n.value("path", "");
            const std::string prefix = P::kBoard + "MovablePoint";
            if (p.rfind(prefix, 0) != 0 || p.find('/', prefix.size()) != std::string::npos) continue;
            if (!c.Tap(p)) return false;
            movesAfterMine = held.Moves + 2;  // mine and the bot's answer
            return true;
        }
    }
    return false;
}

TEST(Layout, APortraitGameResizedToLandscapeKeepsTheBoardClearAndGoesOn) {
    e2e::Server::Options so;
    so.botWait = 0.2;
    e2e::Server server(so);
    e2e::Client::Options co;
    co.serverUrl = server.Url();
    co.extraArgs = {"--ads", "none"};
    co.width = 450;
    co.height = 800;
    e2e::Client c(co);
    e2e::TablePlayer me(c);
    ASSERT_TRUE(me.PlayingTheBot());
    ASSERT_TRUE(me.LearnBoard());

    size_t movesAfterMine = 0;
    EXPECT_TRUE(ColumnClearOfTheBoard(c.Scene(), 800, false));
    ASSERT_TRUE(PlayMyTurn(c, me, movesAfterMine)) << "no first move in portrait";

    const e2e::Json resized = c.Send("size 1280 800");
    ASSERT_TRUE(resized.value("ok", false)) << resized.dump();
    EXPECT_EQ(resized.value("width", 0), 1280);
    // The bot's answer arrives on the landscape screen and the game goes on there.
    ASSERT_TRUE(PlayMyTurn(c, me, movesAfterMine)) << "the game stopped at the resize";
    EXPECT_TRUE(ColumnClearOfTheBoard(c.Scene(), 800, true));
    ASSERT_TRUE(PlayMyTurn(c, me, movesAfterMine)) << "no answer after the landscape move";
    EXPECT_TRUE(e2e::NodeAt(c.Scene(), P::kLose));
    EXPECT_EQ(c.Quit(), 0);
}

}  // namespace
