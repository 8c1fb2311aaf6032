// The board as a desktop player uses it, against the real server in a portrait and a landscape
// window: the move list beside the board (one entry per ply, the last picked out), moves typed in
// a notation and moves dragged, a spectator turning the board round with its coordinates, and a
// replay stepped with the keyboard and by touching a move in the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "rules/fen.h"
#include "rules/move_gen.h"
#include "tests/e2e/table_player.h"

namespace {

namespace P = e2e::GamePaths;

const std::string kList = P::kGame + "Side/MoveList/List/";
const std::string kCells = kList + "Scroll/Content/";
const std::string kEntry = kList + "MoveEntry";
const std::string kLiveMatches = "Canvas/MenuUI/Lobby/GoodMatch";
const std::string kFirstRow = "Canvas/GoodMatchDialog/Window/Bg/List/Content/OnPlayingRow0";

struct WindowSize {
    int width, height;
};

class BoardInput : public ::testing::TestWithParam<WindowSize> {
protected:
    e2e::Client::Options Window(const e2e::Server& server) const {
        e2e::Client::Options o;
        o.serverUrl = server.Url();
        o.width = GetParam().width;
        o.height = GetParam().height;
        o.extraArgs = {"--ads", "none"};
        return o;
    }
};

// What a client's move list shows: the text of every move cell in order, and which one is picked
// out (-1: none).
struct Listed {
    std::vector<std::string> texts;
    int current = -1;
    int picked = 0;  // how many are picked out
};

Listed ReadList(const e2e::Json& nodes) {
    static const std::regex cell(R"(Row([0-9]+)/Moves/(Red|Blue))");
    std::map<int, std::pair<std::string, bool>> cells;
    for (const e2e::Json& n : nodes) {
        const std::string path = n.value("path", "");
        std::smatch m;
        if (path.rfind(kCells, 0) != 0 || n.value("kind", "") != "Button") continue;
        const std::string rest = path.substr(kCells.size());
        if (!std::regex_match(rest, m, cell)) continue;
        const int index = 2 * std::stoi(m[1]) + (m[2] == "Blue" ? 1 : 0);
        const std::string color = n.value("color", "#00000000");
        cells[index] = {n.value("text", ""), color.size() == 9 && color.substr(7) != "00"};
    }
    Listed out;
    for (const auto& [index, cellSeen] : cells) {
        if (index != static_cast<int>(out.texts.size())) break;  // a hole: not a list
        out.texts.push_back(cellSeen.first);
        if (cellSeen.second) {
            out.current = index;
            ++out.picked;
        }
    }
    return out;
}

// Until the client's list holds exactly `texts` with the last picked out.
::testing::AssertionResult UntilListed(e2e::Client& c, const std::vector<std::string>& texts, int current) {
    Listed seen;
    if (c.UntilScene([&](const e2e::Json& n) {
            seen = ReadList(n);
            return seen.texts == texts && seen.current == current && seen.picked == (current >= 0 ? 1 : 0);
        }))
        return ::testing::AssertionSuccess();
    std::string got;
    for (const std::string& t : seen.texts) got += t + " ";
    return ::testing::AssertionFailure() << "the list shows [" << got << "] with " << seen.current << " picked out";
}

// The texts along one edge of the board, left to right.
std::string Edge(e2e::Client& c, const std::string& edge) {
    const e2e::Json nodes = c.Scene();
    std::string out;
    for (int i = 0; i < 9; ++i) out += e2e::TextAt(nodes, P::kBoard + "Coordinates/" + edge + "/" + std::to_string(i));
    return out;
}

// Both players show `pos` after `move`, applied to it here.
::testing::AssertionResult BothShow(e2e::TablePlayer& a, e2e::TablePlayer& b, Position& pos, int32_t move) {
    if (!IsLegalMove(pos, MoveFromX(move), MoveFromY(move), MoveToX(move), MoveToY(move)))
        return ::testing::AssertionFailure() << "the test's move is not legal";
    ApplyMove(pos, move);
    for (e2e::TablePlayer* p : {&a, &b})
        if (auto r = p->UntilShows(pos); !r) return r;
    return ::testing::AssertionSuccess();
}

// The viewer, signed in, watches the first live match and sees `pos` on it.
::testing::AssertionResult Watch(e2e::TablePlayer& viewer, const Position& pos) {
    e2e::Client& c = viewer.GetClient();
    if (auto r = viewer.SignInAsGuest(); !r) return r;
    if (!c.TapWhenFree(kLiveMatches) || !c.Until(kFirstRow) || !c.TapWhenFree(kFirstRow))
        return ::testing::AssertionFailure() << "no live match to watch";
    if (auto r = viewer.LearnBoard(); !r) return r;
    return viewer.UntilShows(pos);
}

// Black resigns; the viewer leaves the table and opens the match from the recent ones.
::testing::AssertionResult ResignAndReplay(e2e::TablePlayer& black, e2e::Client& viewer) {
    e2e::Client& c = black.GetClient();
    if (!c.Tap(P::kLose) || !c.TapWhenFree(P::kYes)) return ::testing::AssertionFailure() << "no resignation";
    if (!viewer.TapWhenFree(P::kBack) || !viewer.Until(P::kStandardMatch, 10))
        return ::testing::AssertionFailure() << "the viewer never got back to the menu";
    if (!viewer.TapWhenFree(kLiveMatches) || !viewer.Until(kFirstRow) || !viewer.TapWhenFree(kFirstRow))
        return ::testing::AssertionFailure() << "no recent match";
    if (!viewer.Until(P::kGame + "Side/BottomReviewing/NextMoveButton", 10))
        return ::testing::AssertionFailure() << "no replay";
    return ::testing::AssertionSuccess();
}

TEST_P(BoardInput, TheMoveListFollowsEveryPlyAndMovesAreTypedOrDragged) {
    e2e::Server server;
    e2e::Client ca(Window(server)), cb(Window(server));
    e2e::TablePlayer a(ca), b(cb);
    ASSERT_TRUE(e2e::SeatBoth(a, b, false)) << ca.GetProcess().ErrorText() << cb.GetProcess().ErrorText();
    e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
    e2e::TablePlayer& black = &red == &a ? b : a;
    e2e::Client& cr = red.GetClient();
    e2e::Client& ck = black.GetClient();
    Position pos = StartPosition(false, false);
    for (e2e::Client* c : {&cr, &ck}) EXPECT_TRUE(UntilListed(*c, {}, -1));

    // Touched: cannon to the centre.
    ASSERT_TRUE(e2e::PlayMove(red, black, pos, MakeMove(7, 2, 4, 2)));
    for (e2e::Client* c : {&cr, &ck}) EXPECT_TRUE(UntilListed(*c, {"C2.5"}, 0));

    // Typed, in the chosen notation (WXF): Enter puts the typing in the field, Enter plays it.
    ASSERT_TRUE(ck.Send("key Enter")["ok"]);
    ASSERT_TRUE(ck.Send("type " + kEntry + " H8+7")["ok"]);
    ASSERT_TRUE(ck.Send("key Enter")["ok"]);
    ASSERT_TRUE(BothShow(red, black, pos, MakeMove(7, 9, 6, 7)));
    for (e2e::Client* c : {&cr, &ck}) EXPECT_TRUE(UntilListed(*c, {"C2.5", "H8+7"}, 1));

    // A move that is not legal is refused with a message, and nothing is played.
    ASSERT_TRUE(cr.Send("type " + kEntry + " R9+5")["ok"]);
    ASSERT_TRUE(cr.Send("submit " + kEntry)["ok"]);
    EXPECT_TRUE(cr.UntilText("R9+5 is not a legal move"));
    const std::optional<e2e::HeldBoard> held = red.ReadBoard();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Moves, 2u);
    // The field is clear for the next try; a mistyped letter is erased; ICCS is read whatever the
    // notation chosen.
    EXPECT_EQ(cr.SceneNode(kEntry).value("text", "?"), "");
    EXPECT_EQ(cr.Send("type " + kEntry + " b0c2x").value("text", ""), "b0c2x");
    ASSERT_TRUE(cr.Send("key Backspace")["ok"]);
    EXPECT_EQ(cr.SceneNode(kEntry).value("text", ""), "b0c2");
    ASSERT_TRUE(cr.Send("submit " + kEntry)["ok"]);
    ASSERT_TRUE(BothShow(red, black, pos, MakeMove(1, 0, 2, 2)));
    for (e2e::Client* c : {&cr, &ck}) EXPECT_TRUE(UntilListed(*c, {"C2.5", "H8+7", "H8+7"}, 2));

    // Dragged: Black's chariot carried from its corner to the square beside it.
    const auto [fx, fy] = black.Centre(8, 9);
    const auto [tx, ty] = black.Centre(7, 9);
    const e2e::Json drag = ck.Send("drag " + std::to_string(fx) + " " + std::to_string(fy) + " " + std::to_string(tx) +
                                   " " + std::to_string(ty));
    ASSERT_TRUE(drag["ok"]) << drag.dump();
    EXPECT_EQ(drag.value("from", ""), P::kBoard + "BlueChariot2");
    EXPECT_EQ(drag.value("to", ""), P::kBoard + "MovablePoint7-9");
    ASSERT_TRUE(BothShow(red, black, pos, MakeMove(8, 9, 7, 9)));
    for (e2e::Client* c : {&cr, &ck}) EXPECT_TRUE(UntilListed(*c, {"C2.5", "H8+7", "H8+7", "R9.8"}, 3));

    // A piece picked and put down again with the right button plays nothing.
    ASSERT_TRUE(cr.Tap(P::kBoard + "RedChariot1"));
    ASSERT_TRUE(cr.Until(P::kBoard + "MovablePoint0-1", 5));
    ASSERT_TRUE(cr.Send("key RightClick")["ok"]);
    EXPECT_TRUE(cr.UntilScene([](const e2e::Json& n) { return !e2e::NodeAt(n, P::kBoard + "MovablePoint0-1"); }));
    // Esc does it too, before it would ask to leave the table.
    ASSERT_TRUE(cr.Tap(P::kBoard + "RedChariot1"));
    ASSERT_TRUE(cr.Until(P::kBoard + "MovablePoint0-1", 5));
    ASSERT_TRUE(cr.Send("key Escape")["ok"]);
    EXPECT_TRUE(cr.UntilScene([](const e2e::Json& n) { return !e2e::NodeAt(n, P::kBoard + "MovablePoint0-1"); }));
    EXPECT_TRUE(cr.SceneNode(P::kDialogText).is_null());
    EXPECT_FALSE(cr.SceneNode(P::kLose).is_null());
    for (e2e::Client* c : {&cr, &ck}) EXPECT_EQ(c->Quit(), 0);
}

TEST_P(BoardInput, ASpectatorTurnsTheBoardRoundAndAReplayStepsByKeysAndByTheList) {
    e2e::Server server;
    e2e::Client ca(Window(server)), cb(Window(server)), cv(Window(server));
    e2e::TablePlayer a(ca), b(cb), viewer(cv);
    ASSERT_TRUE(e2e::SeatBoth(a, b, false)) << ca.GetProcess().ErrorText() << cb.GetProcess().ErrorText();
    e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
    e2e::TablePlayer& black = &red == &a ? b : a;
    Position pos = StartPosition(false, false);
    const std::vector<int32_t> line{MakeMove(7, 2, 4, 2), MakeMove(7, 9, 6, 7), MakeMove(7, 0, 6, 2)};
    for (size_t i = 0; i < line.size(); ++i)
        ASSERT_TRUE(e2e::PlayMove(i % 2 == 0 ? red : black, i % 2 == 0 ? black : red, pos, line[i]));
    // A player's own side stays at the bottom: F turns nothing round for them.
    ASSERT_TRUE(black.GetClient().Send("key F")["ok"]);
    EXPECT_EQ(Edge(black.GetClient(), "Bottom"), "123456789");
    EXPECT_EQ(Edge(red.GetClient(), "Bottom"), "987654321");

    ASSERT_TRUE(Watch(viewer, pos)) << cv.GetProcess().ErrorText();
    EXPECT_TRUE(UntilListed(cv, {"C2.5", "H8+7", "H2+3"}, 2));
    // Red's numbers along the bottom, Black's along the top; turned round, the other way.
    EXPECT_EQ(Edge(cv, "Bottom"), "987654321");
    EXPECT_EQ(Edge(cv, "Top"), "123456789");
    const double redGeneralY = cv.SceneNode(P::kBoard + "RedGeneral")["rect"][1].get<double>();
    ASSERT_TRUE(cv.Send("key F")["ok"]);
    EXPECT_EQ(Edge(cv, "Bottom"), "123456789");
    EXPECT_EQ(Edge(cv, "Top"), "987654321");
    EXPECT_LT(cv.SceneNode(P::kBoard + "RedGeneral")["rect"][1].get<double>(), redGeneralY);  // now at the top
    ASSERT_TRUE(cv.Tap(kList + "FlipButton"));
    EXPECT_EQ(Edge(cv, "Bottom"), "987654321");

    // Black resigns; the viewer replays the match from the recent ones.
    ASSERT_TRUE(ResignAndReplay(black, cv));
    EXPECT_TRUE(UntilListed(cv, {"C2.5", "H8+7", "H2+3"}, -1));
    // The server's bot judges the match meanwhile: a bar of the score graph for every move.
    EXPECT_TRUE(cv.Until(P::kGame + "Side/BottomReviewing/MovesButton/ScoreGraph/Bar2", 30)) << cv.GetProcess().ErrorText();

    // What the replay shows after `moves` of the line.
    auto shows = [&](size_t moves) {
        Position expected = StartPosition(false, false);
        for (size_t i = 0; i < moves; ++i) ApplyMove(expected, line[i]);
        return cv.UntilScene([&](const e2e::Json&) {
            const std::optional<e2e::HeldBoard> held = viewer.ReadBoard();
            return held && !held->Moving && held->Moves == moves && held->Pos == expected;
        });
    };
    // A key pressed while the last move still glides is let pass, as a button's touch would be.
    auto press = [&](const std::string& key, size_t moves) {
        for (int i = 0; i < 40; ++i) {
            if (!cv.Send("key " + key)["ok"]) return false;
            const std::optional<e2e::HeldBoard> held = viewer.ReadBoard();
            if (held && held->Moves == moves) return shows(moves);
            cv.Send("wait 0.1");
        }
        return false;
    };
    ASSERT_TRUE(press("Right", 1));
    EXPECT_TRUE(UntilListed(cv, {"C2.5", "H8+7", "H2+3"}, 0));
    ASSERT_TRUE(press("Right", 2));
    ASSERT_TRUE(press("Left", 1));
    ASSERT_TRUE(press("End", 3));
    EXPECT_TRUE(UntilListed(cv, {"C2.5", "H8+7", "H2+3"}, 2));
    ASSERT_TRUE(press("Home", 0));
    EXPECT_TRUE(UntilListed(cv, {"C2.5", "H8+7", "H2+3"}, -1));
    // A move touched in the list: the position after it.
    ASSERT_TRUE(cv.TapWhenFree(kCells + "Row0/Moves/Blue"));
    EXPECT_TRUE(shows(2));
    EXPECT_TRUE(UntilListed(cv, {"C2.5", "H8+7", "H2+3"}, 1));
    for (e2e::Client* c : {&ca, &cb, &cv}) EXPECT_EQ(c->Quit(), 0);
}

TEST(Window, ItOpensAsLargeAsItWasWhenTheLastRunEnded) {
    e2e::Server server;
    e2e::TempFolder data;
    auto run = [&](std::vector<std::string> args) {
        e2e::Client::Options o;
        o.serverUrl = server.Url();
        o.headless = false;
        o.width = o.height = 0;
        o.dataFolder = data.Path();
        o.extraArgs = std::move(args);
        o.extraArgs.insert(o.extraArgs.end(), {"--ads", "none"});
        return o;
    };
    // The window's size: the sign-in dialog's backdrop covers it.
    auto size = [](e2e::Client& c) {
        EXPECT_TRUE(c.Until("Canvas/LoginDialog", 15));
        const e2e::Json rect = c.SceneNode("Canvas/LoginDialog")["rect"];
        return rect.is_array() ? std::pair{rect[2].get<int>(), rect[3].get<int>()} : std::pair{0, 0};
    };
    {
        e2e::Client first(run({"--size", "640x520"}));
        EXPECT_EQ(size(first), (std::pair{640, 520}));
        EXPECT_EQ(first.Quit(), 0);
    }
    {
        e2e::Client again(run({}));
        EXPECT_EQ(size(again), (std::pair{640, 520}));
        EXPECT_EQ(again.Quit(), 0);
    }
    // A size given wins over the one remembered, and is remembered in its turn.
    {
        e2e::Client given(run({"--size", "500x700"}));
        EXPECT_EQ(size(given), (std::pair{500, 700}));
        EXPECT_EQ(given.Quit(), 0);
    }
    e2e::Client last(run({}));
    EXPECT_EQ(size(last), (std::pair{500, 700}));
    EXPECT_EQ(last.Quit(), 0);
}

// Pictures of a game with its move list, as a player (a refused typed move), as a spectator with
// the board turned round, and of its replay, at three window sizes, when PAVORO_SHOTS names a
// folder to look through.
TEST(BoardInputShots, Screenshots) {
    const char* folder = std::getenv("PAVORO_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "PAVORO_SHOTS names no folder";
    for (auto [w, h] : {std::pair{450, 800}, std::pair{1280, 800}, std::pair{1920, 1080}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        e2e::Server server;
        e2e::Client::Options o;
        o.serverUrl = server.Url();
        o.headless = false;
        o.width = w;
        o.height = h;
        o.extraArgs = {"--ads", "none"};
        e2e::Client ca(o), cb(o), cv(o);
        e2e::TablePlayer a(ca), b(cb), viewer(cv);
        ASSERT_TRUE(e2e::SeatBoth(a, b, false));
        e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
        e2e::TablePlayer& black = &red == &a ? b : a;
        Position pos = StartPosition(false, false);
        const std::vector<int32_t> line{MakeMove(7, 2, 4, 2), MakeMove(7, 9, 6, 7), MakeMove(7, 0, 6, 2),
                                        MakeMove(8, 9, 7, 9), MakeMove(1, 2, 1, 6), MakeMove(1, 9, 2, 7)};
        for (size_t i = 0; i < line.size(); ++i)
            ASSERT_TRUE(e2e::PlayMove(i % 2 == 0 ? red : black, i % 2 == 0 ? black : red, pos, line[i]));
        auto shot = [&](e2e::Client& c, const std::string& name) {
            c.Send("wait 0.6");
            EXPECT_TRUE(c.Send("shot " + std::string(folder) + "/" + name + "-" + size + ".png").value("ok", false));
        };
        e2e::Client& cr = red.GetClient();
        ASSERT_TRUE(cr.Send("type " + kEntry + " R9+5")["ok"]);
        ASSERT_TRUE(cr.Send("submit " + kEntry)["ok"]);
        shot(cr, "game-typed-refused");
        ASSERT_TRUE(cr.Send("type " + kEntry + " C8")["ok"]);
        shot(cr, "game-typing");
        ASSERT_TRUE(Watch(viewer, pos));
        shot(cv, "spectator");
        ASSERT_TRUE(cv.Send("key F")["ok"]);
        shot(cv, "spectator-flipped");
        ASSERT_TRUE(ResignAndReplay(black, cv));
        ASSERT_TRUE(cv.TapWhenFree(kCells + "Row0/Moves/Blue"));
        shot(cv, "review-list");
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, BoardInput, ::testing::Values(WindowSize{450, 800}, WindowSize{1280, 800}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
