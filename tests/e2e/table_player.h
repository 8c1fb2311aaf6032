#pragma once
// A guest client at a table, as a test drives it: it signs in with play-now, asks for a match,
// gets ready and plays by touching its pieces and the target markers; the test reads the board
// back from the scene (view names, centres in window pixels, the text on each face) and keeps the
// position it expects in a rules Position, so that every move is checked by the rules engine.
//
//   e2e::TablePlayer a(clientA), b(clientB);
//   ASSERT_TRUE(e2e::SeatBoth(a, b, false));
//   Position pos = StartPosition(false, false);
//   ASSERT_TRUE(e2e::PlayMove(red, blue, pos, MakeMove(1, 2, 4, 2)));
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "rules/position.h"
#include "tests/e2e/e2e_harness.h"

namespace e2e {

namespace GamePaths {
inline const std::string kPlayNow = "Canvas/LoginDialog/Panel/PlayNow";
inline const std::string kUserName = "Canvas/MenuUI/Summary/UserName";
inline const std::string kHeart = "Canvas/MenuUI/Summary/Heart";
inline const std::string kStandardMatch = "Canvas/MenuUI/Play/MatchButtons/ChineseChessMatch";
inline const std::string kCoveredMatch = "Canvas/MenuUI/Play/MatchButtons/DarkChessMatch";
inline const std::string kBoard = "World/Board/";
inline const std::string kGame = "Canvas/GameUI/";
inline const std::string kReady = kGame + "BoardArea/ReadyButton";
inline const std::string kLose = kGame + "Side/BottomPlaying/LoseButton";
inline const std::string kDraw = kGame + "Side/BottomPlaying/DrawButton";
inline const std::string kUndo = kGame + "Side/BottomPlaying/UndoButton";
inline const std::string kChat = kGame + "Side/BottomPlaying/ChatButton";
inline const std::string kBack = kGame + "Side/TopBar/BackButton";
inline const std::string kViewerCount = kGame + "Side/TopBar/Viewers/ViewerCount";
inline const std::string kYes = "Canvas/MsgDialog/Panel/Yes";
inline const std::string kDialogText = "Canvas/MsgDialog/Panel/Content";
}  // namespace GamePaths

// The view name of the piece a word stands for ("RedCannon2").
std::string PieceName(int32_t word);
// The text on the face of `word`'s piece in the default style: 帥仕相傌俥炮兵 for red,
// 將士象馬車砲卒 for blue.
std::string FaceText(int32_t word);

// The scene's node at `path` (null when it is not active).
const Json* NodeAt(const Json& nodes, const std::string& path);
// The text of the label at `path`, "" when it is not active.
std::string TextAt(const Json& nodes, const std::string& path);

// A piece as one client shows it: its centre in window pixels and the text on its face ("" on
// a back).
struct PieceSight {
    double x = 0, y = 0;
    std::string glyph;
};

// The table as the client itself holds it (the control interface's `board`), not as it is drawn.
struct HeldBoard {
    Position Pos;  // each view's word on its square, covered where the client holds it so
    PieceColor Turn = PieceColor::None;
    PieceColor Mine = PieceColor::None;
    size_t Moves = 0;
    bool Moving = false;  // a piece is still sliding to its square
};

class TablePlayer {
public:
    explicit TablePlayer(Client& client) : mClient(client) {}
    Client& GetClient() { return mClient; }

    // Play-now, until the menu names the guest and a match button takes a touch... (the tap
    // itself is AskForMatch's).
    ::testing::AssertionResult SignInAsGuest();
    ::testing::AssertionResult AskForMatch(bool covered);
    ::testing::AssertionResult GetReady();
    // Until the local game runs (resign enabled); then the colour played, read until two looks
    // 0.1 s apart agree (the colours are dealt by the message after the last ready reply).
    ::testing::AssertionResult UntilPlaying();
    // A guest at a standard table with the server's bot, ready, until the game runs.
    ::testing::AssertionResult PlayingTheBot();
    PieceColor Color() const { return mColor; }
    // Where the squares are, from the two generals on their home squares (before any move), once
    // both show and stand still.
    ::testing::AssertionResult LearnBoard();
    // Window pixels of square (x, y)'s point.
    std::pair<double, double> Centre(int32_t x, int32_t y) const;

    static std::map<std::string, PieceSight> PiecesIn(const Json& nodes);
    // The position as shown: each view's identity from its name, on the square under its centre,
    // covered when its face shows no text.
    ::testing::AssertionResult ReadPosition(Position& out);
    // The same from a scene already taken; with `atRest`, false while a piece is between points.
    bool PositionIn(const Json& nodes, Position& out, bool atRest) const;

    // The client's own table; nullopt when the answer is not one.
    std::optional<HeldBoard> ReadBoard();

    // Touches the piece on `move`'s origin in `pos`, then the target marker of `move`'s target:
    // by path, or by window point (then the touch must land on that piece and that marker).
    ::testing::AssertionResult Play(const Position& pos, int32_t move, bool byPoint);
    // Until this client shows `pos`: every piece on its square, faces shown exactly where the
    // words are not covered, nothing else on the board. A piece that lay covered in `before`
    // (the position before the last move; null: none) must show no face while it is not yet on
    // its square.
    ::testing::AssertionResult UntilShows(const Position& pos, const Position* before = nullptr,
                                          double seconds = 10);

private:
    Client& mClient;
    PieceColor mColor = PieceColor::None;
    // Window pixels of square (4, 0), and of one step to the next column and to the next row.
    double mX4 = 0, mY0 = 0, mColumnStep = 0, mRowStep = 0;
};

// Both sign in as guests, ask for the same kind of match, get ready, see the game run and learn
// the board.
::testing::AssertionResult SeatBoth(TablePlayer& a, TablePlayer& b, bool covered);
// `mover` plays `move` (checked legal in `pos` by the rules), both clients show the position
// after it, and `pos` becomes that position.
::testing::AssertionResult PlayMove(TablePlayer& mover, TablePlayer& other, Position& pos, int32_t move,
                                    bool byPoint = false);

}  // namespace e2e
