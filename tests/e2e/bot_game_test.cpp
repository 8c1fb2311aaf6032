// One client against the server's bot, played to the end of the game: each turn the client picks
// the first target marker shown for the first of its pieces that has one, the rules engine
// agreeing that it is a legal move in the position the client holds; the server's move limit ends
// a game that no mate ends first.
#include <gtest/gtest.h>

#include "rules/move_gen.h"
#include "tests/e2e/table_player.h"

namespace {

namespace P = e2e::GamePaths;

constexpr int kMaxMoves = 8;

bool AnyBanner(const e2e::Json& nodes) {
    for (const char* b : {"WinText", "LoseText", "DrawText"})
        if (e2e::NodeAt(nodes, P::kGame + "BoardArea/" + b)) return true;
    return false;
}

// The first target marker shown (its path and square).
bool FirstMarker(const e2e::Json& nodes, std::string& path, int32_t& x, int32_t& y) {
    const std::string prefix = P::kBoard + "MovablePoint";
    for (const e2e::Json& n : nodes) {
        const std::string p = n.value("path", "");
        if (p.rfind(prefix, 0) != 0 || p.find('/', prefix.size()) != std::string::npos) continue;
        if (std::sscanf(p.c_str() + prefix.size(), "%d-%d", &x, &y) != 2) continue;
        path = p;
        return true;
    }
    return false;
}

TEST(BotGame, AClientPlaysTheBotUntilTheGameEnds) {
    e2e::Server::Options so;
    so.botWait = 0.2;
    so.extraArgs = {"--max-moves", std::to_string(kMaxMoves)};
    e2e::Server server(so);
    e2e::Client::Options co;
    co.serverUrl = server.Url();
    co.extraArgs = {"--ads", "none"};
    e2e::Client c(co);
    e2e::TablePlayer me(c);
    ASSERT_TRUE(me.PlayingTheBot());
    ASSERT_TRUE(me.LearnBoard());
    const std::string mine = me.Color() == PieceColor::Red ? "Red" : "Blue";

    // The client's own table, not the drawing of it: a piece sliding past a point would read as
    // standing there. My turn is when the board holds more moves than my last one made, it is my
    // colour's turn and no piece is still on its way.
    size_t movesAfterMine = 0;
    bool first = true;
    int played = 0;
    bool over = false;
    for (int turn = 0; turn <= kMaxMoves / 2 && !over; ++turn) {
        e2e::HeldBoard held;
        ASSERT_TRUE(c.UntilScene([&](const e2e::Json& n) {
            over = AnyBanner(n);
            if (over) return true;
            if (!e2e::NodeAt(n, P::kGame + "Side/Me/TimeOut")) return false;
            const std::optional<e2e::HeldBoard> b = me.ReadBoard();
            if (!b || b->Moving || b->Turn != me.Color() || (!first && b->Moves <= movesAfterMine)) return false;
            held = *b;
            return true;
        }, 15)) << "neither my turn nor the end, turn " << turn;
        if (over) break;
        EXPECT_EQ(held.Mine, me.Color());
        const Position& pos = held.Pos;
        // The first of my pieces that shows a target.
        std::string marker;
        int32_t tx = 0, ty = 0, fx = 0, fy = 0;
        for (int32_t i = 0; i < 90 && marker.empty(); ++i) {
            const int32_t w = pos.Cells[i];
            if (w == 0 || GetPieceColor(w) != me.Color()) continue;
            ASSERT_TRUE(c.Tap(P::kBoard + e2e::PieceName(w))) << e2e::PieceName(w);
            if (FirstMarker(c.Scene(), marker, tx, ty)) fx = GetPiecePosX(w), fy = GetPiecePosY(w);
        }
        ASSERT_FALSE(marker.empty()) << "no piece of " << mine << " has a target";
        ASSERT_TRUE(IsLegalMove(pos, fx, fy, tx, ty)) << fx << "," << fy << " -> " << tx << "," << ty;
        ASSERT_TRUE(c.Tap(marker));
        ++played;
        first = false;
        movesAfterMine = held.Moves + 1;
    }
    ASSERT_TRUE(c.UntilScene(AnyBanner, 15)) << "the game did not end within " << kMaxMoves << " moves";
    EXPECT_GT(played, 0);
    EXPECT_LE(played, kMaxMoves / 2 + 1);
    // Over: nothing more to resign; the next game may be asked for.
    EXPECT_TRUE(c.UntilScene([](const e2e::Json& n) {
        const e2e::Json* lose = e2e::NodeAt(n, P::kLose);
        return lose && !(*lose)["interactable"].get<bool>();
    }));
    EXPECT_TRUE(c.Until(P::kReady, 10));
    EXPECT_EQ(c.Quit(), 0);
}

}  // namespace
