// Whole matches between two client processes on the real server: both ask for a match, get
// ready and play by touching pieces and target markers; a short cooperative mate ends the game
// and both see its banner and the change of rating. In the covered variant every piece lies face
// down on both screens until it arrives from its first move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// A line of `depth` plies from `pos`, Red to move, after which `mated` is in check with no move;
// moves toward the mated general are tried first. False when none is found within `budget`.
bool MateSearch(const Position& pos, PieceColor side, int depth, PieceColor mated, long& budget,
                std::vector<int32_t>& line) {
    int32_t gx = 4, gy = 0;
    for (int32_t w : pos.Cells)
        if (w != 0 && GetPieceColor(w) == mated && GetPieceType(w) == PieceType::General)
            gx = GetPiecePosX(w), gy = GetPiecePosY(w);
    std::vector<int32_t> moves = LegalMoves(pos, side);
    auto distance = [&](int32_t m) { return std::abs(MoveToX(m) - gx) + std::abs(MoveToY(m) - gy); };
    std::stable_sort(moves.begin(), moves.end(), [&](int32_t a, int32_t b) { return distance(a) < distance(b); });
    for (int32_t m : moves) {
        if (--budget < 0) return false;
        Position next = pos;
        ApplyMove(next, m);
        line.push_back(m);
        const PieceColor other = Opposite(side);
        if (depth == 1 ? other == mated && IsDanger(next, other) && !HasLegalMove(next, other)
                       : MateSearch(next, other, depth - 1, mated, budget, line))
            return true;
        line.pop_back();
    }
    return false;
}

// The shortest cooperative mate of at most five plies that the budget finds; empty when none.
std::vector<int32_t> CooperativeMate(const Position& pos) {
    long budget = 8'000'000;
    for (int depth = 1; depth <= 5 && budget > 0; ++depth) {
        std::vector<int32_t> line;
        if (MateSearch(pos, PieceColor::Red, depth, depth % 2 ? PieceColor::Blue : PieceColor::Red, budget, line))
            return line;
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

TEST(Match, CoveredPiecesShowTheirFacesOnArrivalOnlyAndAMateEndsTheGame) {
    e2e::Server server;
    e2e::Client ca(Headless(server)), cb(Headless(server));
    e2e::TablePlayer a(ca), b(cb);
    ASSERT_TRUE(e2e::SeatBoth(a, b, true)) << ca.GetProcess().ErrorText() << cb.GetProcess().ErrorText();
    // A deal without a short mate is resigned and dealt again.
    for (int deal = 0; deal < 8; ++deal) {
        Position pos, seenByB;
        ASSERT_TRUE(a.ReadPosition(pos));
        ASSERT_TRUE(b.ReadPosition(seenByB));
        EXPECT_EQ(pos, seenByB);
        int covered = 0;
        for (int32_t w : pos.Cells) covered += w != 0 && GetPieceHidden(w);
        ASSERT_EQ(covered, 30) << "every piece but the generals lies face down";
        pos.IsTovik = true;
        for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->UntilShows(pos));

        e2e::TablePlayer& red = a.Color() == PieceColor::Red ? a : b;
        e2e::TablePlayer& blue = &red == &a ? b : a;
        const std::vector<int32_t> line = CooperativeMate(pos);
        if (line.empty()) {
            ASSERT_TRUE(red.GetClient().Tap(e2e::GamePaths::kLose));
            ASSERT_TRUE(red.GetClient().TapWhenFree(e2e::GamePaths::kYes));
            ASSERT_TRUE(blue.GetClient().Until(kGame + "BoardArea/WinText"));
            for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->GetReady());
            for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->UntilPlaying());
            for (e2e::TablePlayer* p : {&a, &b}) ASSERT_TRUE(p->LearnBoard());
            continue;
        }
        for (size_t i = 0; i < line.size(); ++i) {
            e2e::TablePlayer& mover = i % 2 == 0 ? red : blue;
            ASSERT_TRUE(e2e::PlayMove(mover, &mover == &red ? blue : red, pos, line[i], i % 2 == 1));
        }
        const bool redWon = line.size() % 2 == 1;
        ExpectResult(redWon ? red : blue, redWon ? blue : red);
        EXPECT_EQ(ca.Quit(), 0);
        EXPECT_EQ(cb.Quit(), 0);
        return;
    }
    FAIL() << "no deal with a short mate in eight";
}

}  // namespace
