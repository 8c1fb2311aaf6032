// What two players ask of each other at a running table, each a client process on the real
// server: an undo of one move and of two, a draw offered and accepted, a resignation, leaving in
// the middle of a game, the forced draw after the server's move limit, and chat lines and emoji
// arriving as bubbles on the other screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/move_gen.h"
#include "tests/e2e/table_player.h"

namespace {

namespace P = e2e::GamePaths;
using P::kGame;

// A server and two guests at one running table, with the position both show.
struct Table {
    explicit Table(std::vector<std::string> serverArgs = {}, bool covered = false)
        : server(ServerWith(std::move(serverArgs))),
          ca(Options()),
          cb(Options()),
          a(ca),
          b(cb),
          pos(StartPosition(false, false)) {
        seated = e2e::SeatBoth(a, b, covered);
    }
    static e2e::Server::Options ServerWith(std::vector<std::string> args) {
        e2e::Server::Options o;
        o.extraArgs = std::move(args);
        return o;
    }
    e2e::Client::Options Options() const {
        e2e::Client::Options o;
        o.serverUrl = server.Url();
        o.extraArgs = {"--ads", "none"};
        return o;
    }
    e2e::TablePlayer& Red() { return a.Color() == PieceColor::Red ? a : b; }
    e2e::TablePlayer& Blue() { return a.Color() == PieceColor::Red ? b : a; }
    e2e::TablePlayer& Other(e2e::TablePlayer& p) { return &p == &a ? b : a; }
    // The side to move plays `move`; both screens follow.
    ::testing::AssertionResult Play(int32_t move) {
        const PieceColor mover = GetPieceColor(pos.At(MoveFromX(move), MoveFromY(move)));
        e2e::TablePlayer& p = mover == PieceColor::Red ? Red() : Blue();
        return e2e::PlayMove(p, Other(p), pos, move);
    }
    std::string Errors() { return ca.GetProcess().ErrorText() + cb.GetProcess().ErrorText(); }

    e2e::Server server;
    e2e::Client ca, cb;
    e2e::TablePlayer a, b;
    Position pos;
    ::testing::AssertionResult seated = ::testing::AssertionFailure();
};

// `asker` touches `button` and says yes to its own confirmation; `answerer` is asked with
// `question` and says yes.
::testing::AssertionResult AskAndAgree(e2e::TablePlayer& asker, const std::string& button,
                                       e2e::TablePlayer& answerer, const std::string& question) {
    e2e::Client& c = asker.GetClient();
    if (!c.Tap(button)) return ::testing::AssertionFailure() << button << " refused the touch";
    if (!c.TapWhenFree(P::kYes)) return ::testing::AssertionFailure() << "no confirmation for " << button;
    e2e::Client& other = answerer.GetClient();
    if (!other.UntilText(question)) return ::testing::AssertionFailure() << "never asked \"" << question << "\"";
    // The dialog names the one who asks.
    const std::string asked = other.SceneNode(P::kDialogText).value("text", "");
    const std::string name = c.SceneNode(kGame + "Side/Me/Name").value("text", "?");
    if (asked.find(name) == std::string::npos)
        return ::testing::AssertionFailure() << "the question \"" << asked << "\" does not name " << name;
    if (!other.TapWhenFree(P::kYes)) return ::testing::AssertionFailure() << "no yes for " << question;
    return ::testing::AssertionSuccess();
}

bool Interactable(e2e::Client& c, const std::string& path) { return c.SceneNode(path).value("interactable", false); }

TEST(Table, AnUndoTakesBackTheAskersMoveOrBothLastMoves) {
    Table t;
    ASSERT_TRUE(t.seated) << t.Errors();
    const int32_t cannon = MakeMove(1, 2, 4, 2), horse = MakeMove(1, 9, 2, 7), redHorse = MakeMove(1, 0, 2, 2);
    ASSERT_TRUE(t.Play(cannon));
    EXPECT_FALSE(Interactable(t.Red().GetClient(), P::kUndo));  // one move is not enough to take back
    ASSERT_TRUE(t.Play(horse));
    const Position afterTwo = t.pos;
    ASSERT_TRUE(t.Play(redHorse));
    ASSERT_TRUE(Interactable(t.Red().GetClient(), P::kUndo));

    // Red asks while Blue is to move: only Red's own move goes.
    ASSERT_TRUE(AskAndAgree(t.Red(), P::kUndo, t.Blue(), "wants to undo!"));
    t.pos = afterTwo;
    for (e2e::TablePlayer* p : {&t.a, &t.b}) ASSERT_TRUE(p->UntilShows(t.pos));
    // Red is to move again, and plays something else.
    ASSERT_TRUE(t.Play(MakeMove(0, 3, 0, 4)));

    // Blue asks while it is to move: Red's move and Blue's own before it go.
    ASSERT_TRUE(AskAndAgree(t.Blue(), P::kUndo, t.Red(), "wants to undo!"));
    t.pos = StartPosition(false, false);
    ApplyMove(t.pos, cannon);
    for (e2e::TablePlayer* p : {&t.a, &t.b}) ASSERT_TRUE(p->UntilShows(t.pos));
    // Blue is to move, and the game goes on.
    ASSERT_TRUE(t.Play(MakeMove(7, 9, 6, 7)));
    EXPECT_TRUE(Interactable(t.Red().GetClient(), P::kLose));
}

TEST(Table, ADrawOfferedAndAcceptedEndsTheGameOnBothScreens) {
    Table t;
    ASSERT_TRUE(t.seated) << t.Errors();
    ASSERT_TRUE(t.Play(MakeMove(1, 2, 4, 2)));
    ASSERT_TRUE(AskAndAgree(t.Blue(), P::kDraw, t.Red(), "wants to draw!"));
    for (e2e::TablePlayer* p : {&t.a, &t.b}) {
        EXPECT_TRUE(p->GetClient().Until(kGame + "BoardArea/DrawText"));
        EXPECT_TRUE(p->GetClient().UntilScene([](const e2e::Json& n) {
            const e2e::Json* lose = e2e::NodeAt(n, P::kLose);
            return lose && !(*lose)["interactable"].get<bool>();
        }));
    }
    // The next game can be asked for on both once the banner has gone.
    for (e2e::TablePlayer* p : {&t.a, &t.b}) EXPECT_TRUE(p->GetClient().Until(P::kReady, 10));
}

TEST(Table, AResignationShowsTheLossAtOnceAndTheWinOnTheOtherScreen) {
    Table t;
    ASSERT_TRUE(t.seated) << t.Errors();
    ASSERT_TRUE(t.Play(MakeMove(7, 2, 4, 2)));
    e2e::Client& blue = t.Blue().GetClient();
    ASSERT_TRUE(blue.Tap(P::kLose));
    ASSERT_TRUE(blue.UntilText("Do you want to resign? You will lose!"));
    ASSERT_TRUE(blue.TapWhenFree(P::kYes));
    EXPECT_TRUE(blue.Until(kGame + "BoardArea/LoseText", 1));
    EXPECT_TRUE(t.Red().GetClient().Until(kGame + "BoardArea/WinText"));
    // No more moves: the winner's pieces take no selection.
    ASSERT_TRUE(t.Red().GetClient().Tap(P::kBoard + "RedChariot1"));
    EXPECT_FALSE(t.Red().GetClient().Until(P::kBoard + "MovablePoint0-1", 0.5));
}

TEST(Table, LeavingARunningGameLosesItAndEmptiesTheSeat) {
    Table t;
    ASSERT_TRUE(t.seated) << t.Errors();
    ASSERT_TRUE(t.Play(MakeMove(7, 2, 4, 2)));
    e2e::Client& red = t.Red().GetClient();
    e2e::Client& blue = t.Blue().GetClient();
    ASSERT_TRUE(red.Tap(P::kBack));
    ASSERT_TRUE(red.UntilText("Do you want to leave room? You may lose!"));
    ASSERT_TRUE(red.TapWhenFree(P::kYes));
    ASSERT_TRUE(red.Until(P::kStandardMatch)) << red.GetProcess().ErrorText();
    EXPECT_TRUE(red.SceneNode(kGame).is_null());
    EXPECT_TRUE(blue.Until(kGame + "BoardArea/WinText"));
    EXPECT_TRUE(blue.UntilText("Finding Opponent"));
    EXPECT_EQ(blue.SceneNode(kGame + "Side/Opp/Name").value("text", ""), "Finding Opponent");
    // The leaver's stake is gone; the winner has it back.
    EXPECT_EQ(red.SceneNode(P::kHeart).value("text", ""), "9");
    ASSERT_TRUE(blue.Tap(P::kBack));
    ASSERT_TRUE(blue.Until(P::kStandardMatch));
    EXPECT_TRUE(blue.UntilScene([](const e2e::Json& n) { return e2e::TextAt(n, P::kHeart) == "10"; }, 5));
}

TEST(Table, TheServersMoveLimitDrawsTheGameByForce) {
    Table t({"--max-moves", "4"});
    ASSERT_TRUE(t.seated) << t.Errors();
    for (int32_t m : {MakeMove(1, 2, 4, 2), MakeMove(1, 9, 2, 7), MakeMove(1, 0, 2, 2), MakeMove(7, 9, 6, 7)})
        ASSERT_TRUE(t.Play(m));
    for (e2e::TablePlayer* p : {&t.a, &t.b}) {
        e2e::Client& c = p->GetClient();
        EXPECT_TRUE(c.Until(kGame + "BoardArea/DrawText"));
        EXPECT_FALSE(Interactable(c, P::kLose));
        // The game is over: no turn ring runs on either panel.
        EXPECT_TRUE(c.SceneNode(kGame + "Side/Me/TimeOut").is_null());
        EXPECT_TRUE(c.SceneNode(kGame + "Side/Opp/TimeOut").is_null());
    }
    ASSERT_TRUE(t.Red().GetClient().Tap(P::kBoard + "RedChariot1"));
    EXPECT_FALSE(t.Red().GetClient().Until(P::kBoard + "MovablePoint0-1", 0.5));
}

TEST(Table, AChatLineAndAnEmojiArriveAsBubblesOnTheOtherScreen) {
    Table t;
    ASSERT_TRUE(t.seated) << t.Errors();
    e2e::Client& a = t.a.GetClient();
    e2e::Client& b = t.b.GetClient();
    const std::string dialog = kGame + "Side/ChatDialog/Dialog/";
    ASSERT_TRUE(a.Tap(P::kChat));
    ASSERT_TRUE(a.Until(dialog + "InputField"));
    ASSERT_TRUE(a.Send("type " + dialog + "InputField   Good luck, friend 加油  ")["ok"]);
    ASSERT_TRUE(a.TapWhenFree(dialog + "Send"));
    // The sender sees it in its own panel, the other in the sender's (the top one).
    const std::string line = "Good luck, friend 加油";
    EXPECT_TRUE(b.UntilScene([&](const e2e::Json& n) { return e2e::TextAt(n, kGame + "Side/Opp/InstantMessage/Bubble/Msg") == line; }));
    EXPECT_TRUE(a.UntilScene([&](const e2e::Json& n) { return e2e::TextAt(n, kGame + "Side/Me/InstantMessage/Bubble/Msg") == line; }));

    ASSERT_TRUE(b.Tap(P::kChat));
    ASSERT_TRUE(b.TapWhenFree(dialog + "Emoji/5"));
    const std::string bubble = kGame + "Side/Opp/InstantMessage/Bubble/";
    EXPECT_TRUE(a.UntilScene([&](const e2e::Json& n) {
        const e2e::Json* msg = e2e::NodeAt(n, bubble + "Msg");
        return msg && msg->value("sprites", e2e::Json::array()) == e2e::Json{"EmojiOne/5"};
    }));
    // An emoji has no box behind it.
    EXPECT_TRUE(a.SceneNode(bubble + "Box").is_null());
    // The dialog closes after sending.
    EXPECT_TRUE(b.UntilScene([&](const e2e::Json& n) { return !e2e::NodeAt(n, dialog + "InputField"); }, 5));
}

}  // namespace
