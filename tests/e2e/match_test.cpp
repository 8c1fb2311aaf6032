// Whole matches between two client processes on the real server: both ask for a match, get
// ready and play by touching pieces and target markers; a short cooperative mate ends the game
// and both see its banner and the change of rating. In the covered variant every piece lies face
// down on both screens until it arrives from its first move.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <vector>

#include "rules/move_gen.h"
#include "tests/e2e/table_player.h"

namespace {

using e2e::GamePaths::kGame;

e2e::Client::Options Headless(const e2e::Server& server) {
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    o.extraArgs = {"--ads", "none"};
    return o;
}

// Red's cannon takes a soldier, Blue walls its general in with its own advisor and cannon, and
// the cannon takes the elephant beside them: mate on Blue's back rank.
const std::vector<int32_t> kStandardMate{MakeMove(1, 2, 2, 2), MakeMove(1, 7, 2, 7), MakeMove(2, 2, 2, 6),
                                         MakeMove(5, 9, 4, 8), MakeMove(2, 6, 2, 9)};

// The side to move has no move left (the server's end of a game) after `line` from `pos`.
bool EndsInMate(Position pos, const std::vector<int32_t>& line) {
    PieceColor side = PieceColor::Red;
    for (int32_t m : line) {
        if (!IsLegalMove(pos, MoveFromX(m), MoveFromY(m), MoveToX(m), MoveToY(m))) return false;
        ApplyMove(pos, m);
        side = Opposite(side);
    }
    return !HasLegalMove(pos, side);
}

// A line of `depth` plies from `pos`, `side` to move, after which `mated` is in check with no
// move; moves toward the mated general are tried first. With `shownOnly` only face-up pieces move,
// so the line holds whatever the covered ones are. False when none is found within `budget`.
bool MateSearch(const Position& pos, PieceColor side, int depth, PieceColor mated, long& budget,
                std::vector<int32_t>& line, bool shownOnly) {
    int32_t gx = 4, gy = 0;
    for (int32_t w : pos.Cells)
        if (w != 0 && GetPieceColor(w) == mated && GetPieceType(w) == PieceType::General)
            gx = GetPiecePosX(w), gy = GetPiecePosY(w);
    std::vector<int32_t> moves = LegalMoves(pos, side);
    if (shownOnly) std::erase_if(moves, [&](int32_t m) { return GetPieceHidden(pos.At(MoveFromX(m), MoveFromY(m))) != 0; });
    auto distance = [&](int32_t m) { return std::abs(MoveToX(m) - gx) + std::abs(MoveToY(m) - gy); };
    std::stable_sort(moves.begin(), moves.end(), [&](int32_t a, int32_t b) { return distance(a) < distance(b); });
    for (int32_t m : moves) {
        if (--budget < 0) return false;
        Position next = pos;
        ApplyMove(next, m);
        line.push_back(m);
        const PieceColor other = Opposite(side);
        if (depth == 1 ? other == mated && IsDanger(next, other) && !HasLegalMove(next, other)
                       : MateSearch(next, other, depth - 1, mated, budget, line, shownOnly))
            return true;
        line.pop_back();
    }
    return false;
}

// The shortest cooperative mate of at most five plies, `side` to move, that the budget finds;
// empty when none.
std::vector<int32_t> CooperativeMate(const Position& pos, PieceColor side = PieceColor::Red, bool shownOnly = false,
                                     long budget = 8'000'000) {
    for (int depth = 1; depth <= 5 && budget > 0; ++depth) {
        std::vector<int32_t> line;
        if (MateSearch(pos, side, depth, depth % 2 ? Opposite(side) : side, budget, line, shownOnly)) return line;
    }
    return {};
}

// Both screens end the game: the winner's banner and a rise of rating, the loser's banner and a fall.
void ExpectResult(e2e::TablePlayer& winner, e2e::TablePlayer& loser) {
    e2e::Client& w = winner.GetClient();
    e2e::Client& l = loser.GetClient();
    EXPECT_TRUE(w.Until(kGame + "BoardArea/WinText")) << w.GetProcess().ErrorText();
    EXPECT_TRUE(l.Until(kGame + "BoardArea/LoseText")) << l.GetProcess().ErrorText();
    EXPECT_TRUE(w.Until(kGame + "BoardArea/EloWin"));
    EXPECT_TRUE(l.Until(kGame + "BoardArea/EloLose"));
    EXPECT_TRUE(std::regex_match(w.SceneNode(kGame + "BoardArea/EloWin").value("text", ""), std::regex(R"(Elo \+[1-9][0-9]*)")));
    EXPECT_TRUE(std::regex_match(l.SceneNode(kGame + "BoardArea/EloLose").value("text", ""), std::regex(R"(Elo -[1-9][0-9]*)")));
    EXPECT_FALSE(w.SceneNode(kGame + "Side/Me/Glory").is_null());   // the winner's panel glows on both
    EXPECT_FALSE(l.SceneNode(kGame + "Side/Opp/Glory").is_null());
    // The game is over: nothing more to resign.
    EXPECT_FALSE(w.SceneNode(e2e::GamePaths::kLose).value("interactable", true));
    EXPECT_FALSE(l.SceneNode(e2e::GamePaths::kLose).value("interactable", true));
}

TEST(Match, StandardRedMatesInFiveMovesAndBothSeeTheResult) {
    ASSERT_TRUE(EndsInMate(StartPosition(false, false), kStandardMate));
    e2e::Server server;
    e2e::Client ca(Headless(server)), cb(Headless(server));
    e2e::TablePlayer a(ca), b(cb);
    ASSERT_TRUE(e2e::SeatBoth(a, b, false)) << ca.GetProcess().ErrorText() << cb.GetProcess().ErrorText();
    e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
    e2e::TablePlayer& blue = &red == &a ? b : a;
    Position pos = StartPosition(false, false);
    for (e2e::TablePlayer* p : {&red, &blue}) ASSERT_TRUE(p->UntilShows(pos));
    for (size_t i = 0; i < kStandardMate.size(); ++i) {
        e2e::TablePlayer& mover = i % 2 == 0 ? red : blue;
        // Every other move by window points: the hit test, and the capture marker over a piece.
        ASSERT_TRUE(e2e::PlayMove(mover, &mover == &red ? blue : red, pos, kStandardMate[i], i % 2 == 0));
    }
    ExpectResult(red, blue);
    EXPECT_EQ(ca.Quit(), 0);
    EXPECT_EQ(cb.Quit(), 0);
}

// `held` is what `pos` became after `move` as far as the dealt identities go: the same squares,
// colours and faces, and the same identity for every piece shown before; only the moving piece,
// if it lay covered, and covered pieces (whose placeholders may trade names) may differ.
bool AgreesAfterReveal(const Position& pos, int32_t move, const Position& held) {
    Position after = pos;
    const int32_t mover = pos.At(MoveFromX(move), MoveFromY(move));
    ApplyMove(after, move);
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t a = after.Cells[sq], h = held.Cells[sq];
        if ((a == 0) != (h == 0)) return false;
        if (a == 0) continue;
        if (GetPieceColor(a) != GetPieceColor(h) || GetPieceHidden(a) != GetPieceHidden(h)) return false;
        const bool moved = sq == Position::Index(MoveToX(move), MoveToY(move));
        if (!GetPieceHidden(a) && !(moved && GetPieceHidden(mover)) && a != h) return false;
    }
    return true;
}

// `mover` plays `move`, the game's move number `played` (from 0); both clients come to rest on
// the same table, which is the move applied with the moving piece's true face, and show it; `pos`
// becomes it.
::testing::AssertionResult PlayRevealing(e2e::TablePlayer& mover, e2e::TablePlayer& other, Position& pos,
                                         int32_t move, size_t played) {
    if (auto r = mover.Play(pos, move, played % 2 == 1); !r) return r;
    e2e::HeldBoard shown[2];
    if (!mover.GetClient().UntilScene([&](const e2e::Json&) {
            for (int i = 0; i < 2; ++i) {
                auto h = (i == 0 ? mover : other).ReadBoard();
                if (!h || h->Moving || h->Moves != played + 1) return false;
                shown[i] = *h;
            }
            return true;
        }, 15))
        return ::testing::AssertionFailure() << "the move " << move << " never came to rest on both screens";
    shown[0].Pos.IsTovik = shown[1].Pos.IsTovik = true;
    if (shown[0].Pos != shown[1].Pos) return ::testing::AssertionFailure() << "the players hold different tables";
    if (!AgreesAfterReveal(pos, move, shown[0].Pos))
        return ::testing::AssertionFailure() << "the table after " << move << " is not the move played";
    const Position before = pos;
    pos = shown[0].Pos;
    for (e2e::TablePlayer* p : {&mover, &other})
        if (auto r = p->UntilShows(pos, &before); !r) return r;
    return ::testing::AssertionSuccess();
}

TEST(Match, CoveredPiecesShowTheirFacesOnArrivalOnlyAndAMateEndsTheGame) {
    e2e::Server server;
    e2e::Client ca(Headless(server)), cb(Headless(server));
    e2e::TablePlayer a(ca), b(cb);
    ASSERT_TRUE(e2e::SeatBoth(a, b, true)) << ca.GetProcess().ErrorText() << cb.GetProcess().ErrorText();
    // The clients are told no identity before it is revealed, so pieces are turned up first and a
    // mate is looked for among the pieces face up only, a line that holds whatever lies beneath
    // the others. A deal that finds none in its first plies is resigned and dealt again.
    for (int deal = 0; deal < 4; ++deal) {
        Position pos, seenByB;
        ASSERT_TRUE(a.ReadPosition(pos));
        ASSERT_TRUE(b.ReadPosition(seenByB));
        EXPECT_EQ(pos, seenByB);
        int covered = 0;
        for (int32_t w : pos.Cells) {
            covered += w != 0 && GetPieceHidden(w);
            // Every covered view is its square's own start piece: the deal is not on the screen.
            if (w != 0 && GetPieceHidden(w)) {
                EXPECT_EQ(GetPieceType(w), DefaultBoard[GetPiecePosY(w)][GetPiecePosX(w)]);
            }
        }
        ASSERT_EQ(covered, 30) << "every piece but the generals lies face down";
        pos.IsTovik = true;
        for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->UntilShows(pos));

        e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
        e2e::TablePlayer& blue = &red == &a ? b : a;
        PieceColor side = PieceColor::Red;
        std::vector<int32_t> line;
        std::mt19937 pick(static_cast<uint32_t>(deal) + 1);
        for (size_t played = 0; played < 40 && HasLegalMove(pos, side); ++played) {
            e2e::TablePlayer& mover = side == PieceColor::Red ? red : blue;
            e2e::TablePlayer& other = &mover == &red ? blue : red;
            if (line.empty()) line = CooperativeMate(pos, side, true, 2'000'000);
            int32_t move = 0;
            if (!line.empty()) {
                move = line.front();
                line.erase(line.begin());
            } else {
                // No mate among the pieces shown: turn one more up.
                std::vector<int32_t> moves = LegalMoves(pos, side), covered;
                for (int32_t m : moves)
                    if (GetPieceHidden(pos.At(MoveFromX(m), MoveFromY(m)))) covered.push_back(m);
                const std::vector<int32_t>& from = covered.empty() ? moves : covered;
                move = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(pick)];
            }
            ASSERT_TRUE(PlayRevealing(mover, other, pos, move, played));
            side = Opposite(side);
        }
        if (!HasLegalMove(pos, side)) {
            const bool redWon = side == PieceColor::Blue;
            ExpectResult(redWon ? red : blue, redWon ? blue : red);
            EXPECT_EQ(ca.Quit(), 0);
            EXPECT_EQ(cb.Quit(), 0);
            return;
        }
        e2e::TablePlayer& resigner = side == PieceColor::Red ? red : blue;
        e2e::TablePlayer& winner = &resigner == &red ? blue : red;
        ASSERT_TRUE(resigner.GetClient().Tap(e2e::GamePaths::kLose));
        ASSERT_TRUE(resigner.GetClient().TapWhenFree(e2e::GamePaths::kYes));
        ASSERT_TRUE(winner.GetClient().Until(kGame + "BoardArea/WinText"));
        for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->GetReady());
        for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->UntilPlaying());
        for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->LearnBoard());
    }
    FAIL() << "no mate in four deals";
}

}  // namespace

namespace {

// Captures first, so that pieces are turned up both ways, then any move: `plies` moves from the
// start of a covered game; `pos` follows them.
void PlayCapturesFirst(e2e::TablePlayer& red, e2e::TablePlayer& blue, Position& pos, size_t plies) {
    PieceColor side = PieceColor::Red;
    for (size_t played = 0; played < plies; ++played) {
        std::vector<int32_t> moves = LegalMoves(pos, side);
        ASSERT_FALSE(moves.empty());
        const auto it = std::find_if(moves.begin(), moves.end(), [&](int32_t m) { return pos.At(MoveToX(m), MoveToY(m)) != 0; });
        ASSERT_TRUE(PlayRevealing(side == PieceColor::Red ? red : blue, side == PieceColor::Red ? blue : red, pos,
                                  it != moves.end() ? *it : moves[played % moves.size()], played));
        side = Opposite(side);
    }
}

// The same table but for which placeholder name each covered piece wears.
bool SameButPlaceholders(const Position& a, const Position& b) {
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t x = a.Cells[sq], y = b.Cells[sq];
        if ((x == 0) != (y == 0)) return false;
        if (x == 0) continue;
        if (GetPieceHidden(x) != GetPieceHidden(y) || GetPieceColor(x) != GetPieceColor(y)) return false;
        if (!GetPieceHidden(x) && x != y) return false;
    }
    return true;
}

// A player whose client goes away in a covered game and comes back (the same data folder, so the
// same guest) is put at the table again: every piece turned up is where and what it was, the
// covered ones are face down, and the game goes on from that client.
TEST(Match, AClientBackInACoveredGameHoldsWhatWasRevealed) {
    e2e::Server server;
    std::array<std::unique_ptr<e2e::Client>, 2> clients{std::make_unique<e2e::Client>(Headless(server)),
                                                        std::make_unique<e2e::Client>(Headless(server))};
    auto a = std::make_unique<e2e::TablePlayer>(*clients[0]);
    auto b = std::make_unique<e2e::TablePlayer>(*clients[1]);
    ASSERT_TRUE(e2e::SeatBoth(*a, *b, true));
    Position pos;
    ASSERT_TRUE(a->ReadPosition(pos));
    pos.IsTovik = true;
    const bool aIsRed = a->Color() == PieceColor::Red;
    PlayCapturesFirst(aIsRed ? *a : *b, aIsRed ? *b : *a, pos, 6);
    if (::testing::Test::HasFatalFailure()) return;
    // Red goes away: six moves played, it is Red's turn when it comes back.
    e2e::Client& stays = *clients[aIsRed ? 1 : 0];
    e2e::TablePlayer& staying = aIsRed ? *b : *a;
    const std::optional<e2e::HeldBoard> held = (aIsRed ? *a : *b).ReadBoard();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->Mine, PieceColor::Red);

    e2e::Client::Options o = Headless(server);
    std::unique_ptr<e2e::Client>& leaving = clients[aIsRed ? 0 : 1];
    o.dataFolder = leaving->DataFolder();
    (aIsRed ? a : b).reset();
    EXPECT_EQ(leaving->Quit(), 0);
    e2e::Client again(o);
    std::optional<e2e::HeldBoard> back;
    ASSERT_TRUE(again.UntilScene([&](const e2e::Json&) {
        back = e2e::TablePlayer(again).ReadBoard();
        return back && !back->Moving && back->Moves == 6;
    }, 20)) << "the client never came back to the table";
    back->Pos.IsTovik = true;
    EXPECT_EQ(back->Mine, PieceColor::Red);
    EXPECT_EQ(back->Turn, PieceColor::Red);
    EXPECT_TRUE(SameButPlaceholders(back->Pos, held->Pos)) << "revealed pieces as they were, covered ones face down";
    EXPECT_TRUE(SameButPlaceholders(back->Pos, pos));

    // It plays on, and the other client sees the move.
    std::vector<int32_t> moves = LegalMoves(back->Pos, PieceColor::Red);
    ASSERT_FALSE(moves.empty());
    ASSERT_TRUE(e2e::TablePlayer(again).Play(back->Pos, moves.front(), false));
    ASSERT_TRUE(stays.UntilScene([&](const e2e::Json&) {
        const auto h = staying.ReadBoard();
        return h && !h->Moving && h->Moves == 7;
    }, 15)) << "the other client never saw the move of the one that came back";
    EXPECT_EQ(again.Quit(), 0);
    EXPECT_EQ(stays.Quit(), 0);
}

// Pictures of a covered game under way, for a person to judge: only when PAVORO_SHOTS names a
// folder. Captures first, so that the docks show pieces taken while still covered.
TEST(Match, CoveredScreenshots) {
    const char* folder = std::getenv("PAVORO_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "PAVORO_SHOTS names no folder";
    for (auto [w, h] : {std::pair{450, 800}, std::pair{1280, 800}, std::pair{1920, 1080}}) {
        e2e::Server server;
        e2e::Client::Options o = Headless(server);
        o.headless = false;
        o.width = w;
        o.height = h;
        e2e::Client ca(o), cb(o);
        e2e::TablePlayer a(ca), b(cb);
        ASSERT_TRUE(e2e::SeatBoth(a, b, true));
        Position pos;
        ASSERT_TRUE(a.ReadPosition(pos));
        pos.IsTovik = true;
        e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
        e2e::TablePlayer& blue = &red == &a ? b : a;
        PlayCapturesFirst(red, blue, pos, 8);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        for (e2e::TablePlayer* p : {&red, &blue}) {
            p->GetClient().Send("wait 0.6");
            const std::string file = std::string(folder) + "/covered-" + (p == &red ? "red-" : "blue-") + size + ".png";
            EXPECT_TRUE(p->GetClient().Send("shot " + file).value("ok", false));
        }
    }
}

}  // namespace
