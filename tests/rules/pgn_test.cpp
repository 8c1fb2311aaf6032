/*
 * Checks reading and writing of games in PGN form: text goes through PgnReader into PgnGame
 * values, and WritePgn turns them back into text that has to match. ReadAll is the shared way in,
 * while MovesOf and FinalFen reduce a game to its move numbers and its last position, so that
 * games typed in different notations can be compared. kThreeGames serves both as input and as the
 * exact expected output. Later tests cover broken games, loose layouts and match records stored as
 * JSON.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rules/fen.h"
#include "rules/move_gen.h"
#include "rules/pgn.h"
#include "rules/review/match_pgn.h"

namespace {

// Three games as the writer lays them out: Chinese from the standard start with comments; WXF
// from a set-up position with Black to move and tandem cannons; ICCS in the covered variant.
const char* const kThreeGames = R"([Event "Club night"]
[Site "?"]
[Date "2024.03.02"]
[Round "1"]
[Red "Li"]
[Black "Wang"]
[Result "1-0"]
[Format "Chinese"]

{Central cannon against screen horses} 1. 炮二平五 马８进７ 2. 马二进三 车９平８
3. 车一平二 马２进３ 4. 兵七进一 卒７进１ 5. 车二进六 {the chariot crosses}
5... 炮８平９ 6. 车二平三 炮９退１ 7. 马八进七 士４进５ 8. 马七进六 炮９平７
9. 车三平四 马７进８ 10. 炮八平七 车１平２ {a quiet start} 1-0

[Event "Endgame study"]
[Site "?"]
[Date "????.??.??"]
[Round "-"]
[Red "?"]
[Black "?"]
[Result "0-1"]
[SetUp "1"]
[FEN "3k5/4a4/9/9/9/9/9/4C4/4C4/3AK4 b"]
[Format "WXF"]

1... A5-6 {Black steps aside} 2. C-.4 K4+1 3. C5.6 K4-1 0-1

[Event "Dark \"Chess\" night"]
[Site "?"]
[Date "????.??.??"]
[Round "-"]
[Red "?"]
[Black "?"]
[Result "*"]
[SetUp "1"]
[FEN "3k5/9/9/9/9/9/*R8/9/9/4K4 w dark"]
[Format "ICCS"]

1. a3a4=R {a chariot under the soldier} 1... d9d8 2. a4a9 d8d7 *
)";

// Calls Next until it reports End. An Error does not stop the loop, because the reader is expected
// to go on with the next game; with errors left null such a game is just dropped. The limit of 100
// calls makes a reader that fails to reach End give a wrong result instead of hanging the test.
std::vector<PgnGame> ReadAll(const std::string& text, std::vector<PgnError>* errors = nullptr) {
    std::istringstream in(text);
    PgnReader reader(in);
    std::vector<PgnGame> games;
    // One game and one error object serve all calls, so Next has to clear what the previous game
    // left in them; a leftover tag or move would show up in the copies pushed here.
    PgnGame game;
    PgnError error;
    for (int guard = 0; guard < 100; ++guard) {
        const PgnReader::Status s = reader.Next(game, error);
        if (s == PgnReader::Status::End) break;
        if (s == PgnReader::Status::Game) games.push_back(game);
        else if (errors) errors->push_back(error);
    }
    return games;
}

std::vector<int32_t> MovesOf(const PgnGame& g) {
    std::vector<int32_t> out;
    for (const PgnMove& m : g.Moves) out.push_back(m.Move);
    return out;
}

std::string FinalFen(const PgnGame& g) {
    PieceColor side;
    const Position end = g.PositionAfter(g.Moves.size(), &side);
    return ToFen(end, side);
}

}  // namespace

TEST(Pgn, GamesWithCommentsAndSetUpsReadAndWriteBackUnchanged) {
    std::vector<PgnError> errors;
    const std::vector<PgnGame> games = ReadAll(kThreeGames, &errors);
    for (const PgnError& e : errors) ADD_FAILURE() << e.What();
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(WritePgn(games), kThreeGames);

    EXPECT_EQ(games[0].Format, Notation::Chinese);
    EXPECT_EQ(games[0].Moves.size(), 20u);
    EXPECT_EQ(games[0].Opening, "Central cannon against screen horses");
    // Moves counts single moves of either side from 0, so Red's fifth move is at (5 - 1) * 2 = 8.
    // The comment belongs to the move before it, and the 5... in the text only resumes the
    // numbering.
    EXPECT_EQ(games[0].Moves[8].Comment, "the chariot crosses");
    // Red's files count from the right: 炮二平五 goes from x = 9 - 2 = 7 to x = 9 - 5 = 4 on row 2,
    // and ICCS letters start with a at x = 0, giving h2 and e2.
    EXPECT_EQ(ToIccs(games[0].Moves[0].Move), "h2e2");
    EXPECT_EQ(*games[0].Tag("Red"), "Li");
    EXPECT_EQ(games[0].Result, "1-0");

    EXPECT_EQ(games[1].FirstToMove, PieceColor::Blue);
    EXPECT_EQ(ToIccs(games[1].Moves[1].Move), "e1f1");  // the rear cannon
    EXPECT_EQ(FinalFen(games[1]), "3k1a3/9/9/9/9/9/9/3C5/5C3/3AK4 w");

    EXPECT_TRUE(games[2].Start.IsTovik);
    EXPECT_EQ(*games[2].Tag("Event"), "Dark \"Chess\" night");
    // The covered piece on a3 steps once like the soldier of that square, then runs from a4 to a9
    // as the chariot it turned out to be, so the R stands without its asterisk.
    EXPECT_EQ(FinalFen(games[2]), "R8/9/3k5/9/9/9/9/9/9/4K4 w dark");
}

TEST(Pgn, LooseLayoutsReadAsTheSameGame) {
    // One game with the layout changed almost from move to move: WXF, ICCS and Chinese mixed, a
    // number glued to its move, a $1 mark, a variation in parentheses, a % line, a repeated 3...
    // and a trailing exclamation mark. None of these may add or lose a move.
    const std::string loose =
        "[Event \"Club night\"]\n[Red \"Li\"] [Black \"Wang\"]\n\n"
        "{Central cannon against screen horses}\n"
        "1.C2.5 h9g7 $1 2. 马二进三 (2. H8+7 {a side line} R9.8) 车９平８ ; rest of line\n"
        "%escaped line\n"
        "3. R1.2 3... H2+3 4. P7+1 P7+1! 1-0\n";
    const std::vector<PgnGame> games = ReadAll(loose);
    ASSERT_EQ(games.size(), 1u);
    const std::vector<PgnGame> fixed = ReadAll(kThreeGames);
    std::vector<int32_t> want;
    for (size_t i = 0; i < 8; ++i) want.push_back(fixed[0].Moves[i].Move);
    EXPECT_EQ(MovesOf(games[0]), want);
    EXPECT_EQ(games[0].Opening, "Central cannon against screen horses");
    EXPECT_EQ(games[0].Moves[3].Comment, "rest of line");
    EXPECT_EQ(games[0].Result, "1-0");
    EXPECT_EQ(games[0].Format, Notation::Iccs);  // no Format tag
}

// A game typed in one notation and written in the others gives the same moves and the same end.
TEST(Pgn, AGameConvertsBetweenTheNotations) {
    const std::vector<PgnGame> games = ReadAll(kThreeGames);
    ASSERT_EQ(games.size(), 3u);
    for (const PgnGame& original : games) {
        for (Notation n : {Notation::Iccs, Notation::Wxf, Notation::Chinese}) {
            PgnGame converted = original;
            converted.Format = n;
            const std::string text = WritePgn(converted);
            const std::vector<PgnGame> back = ReadAll(text);
            ASSERT_EQ(back.size(), 1u) << text;
            EXPECT_EQ(back[0].Format, n);
            EXPECT_EQ(MovesOf(back[0]), MovesOf(original)) << text;
            EXPECT_EQ(FinalFen(back[0]), FinalFen(original));
            EXPECT_EQ(WritePgn(back[0]), text);
        }
    }
}

// Random games of both variants, every one written in every notation and read back.
TEST(Pgn, RandomGamesRoundTripInEveryNotation) {
    std::mt19937 rng(7);
    for (int game = 0; game < 12; ++game) {
        const bool covered = game % 2 == 1;
        // The dealer asks for a number from lo up to but not including hi, while
        // uniform_int_distribution includes both ends, hence hi - 1.
        const Position start = covered ? DealCoveredStart([&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi - 1)(rng);
        })
                                       : StartPosition(false, false);
        Position pos = start;
        PieceColor side = PieceColor::Red;
        std::vector<int32_t> moves;
        for (int ply = 0; ply < 120; ++ply) {
            const std::vector<int32_t> legal = LegalMoves(pos, side);
            // The check has to come before the draw: with no legal move, size() - 1 would wrap
            // round to a huge index.
            if (legal.empty()) break;
            moves.push_back(legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(rng)]);
            ApplyMove(pos, moves.back());
            side = Opposite(side);
        }
        PgnHeader header;
        header.Red.assign("Ruby");
        header.Black.assign("Bea");
        header.Winner = PieceColor::Blue;
        for (Notation n : {Notation::Iccs, Notation::Wxf, Notation::Chinese}) {
            const PgnGame written = MakePgnGame(header, start, PieceColor::Red, moves, n);
            const std::string text = WritePgn(written);
            std::vector<PgnError> errors;
            const std::vector<PgnGame> back = ReadAll(text, &errors);
            for (const PgnError& e : errors) ADD_FAILURE() << e.What() << "\n" << text;
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(MovesOf(back[0]), moves);
            EXPECT_EQ(ToFen(back[0].PositionAfter(moves.size()), side), ToFen(pos, side));
            EXPECT_EQ(back[0].Result, "0-1");
            EXPECT_EQ(WritePgn(back[0]), text);
        }
    }
}

TEST(Pgn, MalformedGamesNameTheGameAndMoveAndTheNextGameStillReads) {
    struct Case {
        const char* Text;
        const char* What;
    };
    // Both sides share a move number, so the error after 1. C2.5 is in move 1 (Black): R1+3 would
    // end on Black's own soldier at (0, 6), three rows from (0, 9). C5.4 fits both cannons on file
    // 5, and the message offers the rear and front forms that tell them apart.
    const Case cases[] = {
        {"1. C2.5 R1+3 *", "game 1, move 1 (Black): no legal move of Black matches \"R1+3\""},
        {"1. h2e2 h9g7 2. xyz *", "game 1, move 2 (Red): \"xyz\" is not a move in WXF notation"},
        {"[FEN \"3k5/4a4/9/9/9/9/9/4C4/4C4/3AK4 b\"]\n1... A5-6 2. C5.4 *",
         "game 1, move 2 (Red): \"C5.4\" is ambiguous: C-.4 or C+.4"},
        {"[FEN \"bad\"]\n1. h2e2 *", "game 1: bad FEN"},
        {"[Format \"Morse\"]\n1. h2e2 *", "game 1: unknown Format"},
        {"[Event \"no end\n1. h2e2 *", "game 1: the value of tag Event is not closed"},
        {"[Event]\n1. h2e2 *", "game 1: a tag needs a name"},
        {"1. h2e2 {open comment", "game 1: a comment is not closed"},
        {"1. h2e2 } *", "game 1: unexpected '}'"},
    };
    for (const Case& c : cases) {
        std::vector<PgnError> errors;
        const std::string text = std::string(c.Text) + "\n\n[Event \"next\"]\n1. h2e2 *\n";
        const std::vector<PgnGame> games = ReadAll(text, &errors);
        // Exactly one error: the reader has to skip what is left of a broken game instead of
        // reporting its remains as further broken games.
        ASSERT_EQ(errors.size(), 1u) << c.Text;
        EXPECT_EQ(errors[0].What().rfind(c.What, 0), 0u) << errors[0].What();
        // An unclosed comment swallows the rest of the input; everything else leaves the next game.
        if (std::string(c.What).find("comment is not closed") == std::string::npos) {
            ASSERT_EQ(games.size(), 1u) << c.Text;
            EXPECT_EQ(*games[0].Tag("Event"), "next");
        }
    }
}

// Collections of Chinese-language sites: quotes left bare inside tag values, WXF written in
// full-width characters with ideographic spaces, full-width move numbers.
TEST(Pgn, BareQuotesInTagsAndFullWidthMovesRead) {
    const std::string text =
        "[Event \"首屆\"嘉豐房地產杯\"全國象棋王位賽\"]\n"
        "[Site \"a \"b\" c\"] [Round \"2\"]\n"
        "[Format \"WXF\"]\n"
        "\n"
        "１．Ｃ２＝５　Ｈ８＋７　２．Ｈ２＋３ 1-0\n"
        "\n"
        "[Event \"no end \"here\n"
        "1. h2e2 *\n"
        "\n"
        "[Event \"plain\"]\n"
        "1. h2e2 *\n";
    std::istringstream in(text);
    // The reader is driven by hand here because Warnings, Line and FirstLine describe the game of
    // the latest Next and would be lost inside ReadAll.
    PgnReader reader(in);
    PgnGame game;
    PgnError error;

    ASSERT_EQ(reader.Next(game, error), PgnReader::Status::Game) << error.What();
    EXPECT_EQ(*game.Tag("Event"), "首屆\"嘉豐房地產杯\"全國象棋王位賽");
    EXPECT_EQ(*game.Tag("Site"), "a \"b\" c");
    EXPECT_EQ(*game.Tag("Round"), "2");  // the tag after the lenient one on its line
    // Full-width text means the same moves: Ｃ２＝５ is x 7 to 4. Black's files count from the other
    // side, so Ｈ８＋７ goes from x = 8 - 1 = 7 to x = 7 - 1 = 6.
    EXPECT_EQ(MovesOf(game), (std::vector<int32_t>{MakeMove(7, 2, 4, 2), MakeMove(7, 9, 6, 7), MakeMove(7, 0, 6, 2)}));
    EXPECT_EQ(game.Result, "1-0");
    ASSERT_EQ(reader.Warnings().size(), 2u);
    EXPECT_NE(reader.Warnings()[0].find("tag Event has bare quotes"), std::string::npos) << reader.Warnings()[0];
    // Line is where the game begins in the input, counted from 1, not how far the reader has come.
    EXPECT_EQ(reader.Line(), 1);

    // No quote before a ']' on the line: refused as before, and the next game still reads.
    ASSERT_EQ(reader.Next(game, error), PgnReader::Status::Error);
    EXPECT_EQ(error.What(), "game 2: tag Event is not closed by ']'");
    EXPECT_EQ(reader.Line(), 7);
    EXPECT_EQ(reader.FirstLine(), "[Event \"no end \"here");
    ASSERT_EQ(reader.Next(game, error), PgnReader::Status::Game) << error.What();
    EXPECT_EQ(*game.Tag("Event"), "plain");
    EXPECT_TRUE(reader.Warnings().empty());
    EXPECT_EQ(reader.Line(), 10);
    EXPECT_EQ(reader.Next(game, error), PgnReader::Status::End);
}

TEST(Pgn, MatchRecordBecomesAGame) {
    // Seat 2 plays Red and wins; the record's moves are h2e2 h9g7 h0g2 (bytes fx fy tx ty).
    const std::string json =
        R"({"userId1":5,"user1Name":"Bo","userId2":9,"user2Name":"Al","type":0,"userWinId":9,)"
        R"("data":"{\"user1Color\":2,\"user2Color\":1,\"startBoardPos\":[],\"moveStates\":[)" +
        std::to_string(MakeMove(7, 2, 4, 2)) + "," + std::to_string(MakeMove(7, 9, 6, 7)) + "," +
        std::to_string(MakeMove(7, 0, 6, 2)) + R"(]}"})";
    PgnHeader header;
    header.Date = "2024.05.01";
    std::string error;
    const std::optional<PgnGame> game = PgnGameOfMatchRecord(json, header, Notation::Wxf, &error);
    ASSERT_TRUE(game) << error;
    EXPECT_EQ(WritePgn(*game),
              "[Event \"Chinese Chess\"]\n[Site \"?\"]\n[Date \"2024.05.01\"]\n[Round \"-\"]\n[Red \"Al\"]\n"
              "[Black \"Bo\"]\n[Result \"1-0\"]\n[Format \"WXF\"]\n\n1. C2.5 H8+7 2. H2+3 1-0\n");

    // A move that is not legal is named, not written.
    const std::string bad = json.substr(0, json.find(std::to_string(MakeMove(7, 0, 6, 2)))) +
                            std::to_string(MakeMove(7, 0, 7, 5)) + R"(]}"})";
    EXPECT_FALSE(PgnGameOfMatchRecord(bad, header, Notation::Wxf, &error));
    EXPECT_EQ(error, "move 3 of the record (h0h5) is not legal where it is played");
    EXPECT_FALSE(PgnGameOfMatchRecord("[1,2]", header, Notation::Wxf, &error));
}
