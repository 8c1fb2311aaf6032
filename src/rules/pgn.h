#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/notation.h"
#include "rules/position.h"

// Xiangqi games in PGN. The seven-tag roster names the players Red and Black (Event, Site, Date,
// Round, Red, Black, Result); a start other than the standard one comes as SetUp "1" and FEN
// (rules/fen.h, covered pieces included), and the tag Format names the notation of the moves:
// "ICCS", "WXF" or "Chinese". Comments {..} stay with the move they follow (or before the first
// move). Read leniently: any notation in any token (rules/notation.h), move numbers optional,
// ";" comments, NAGs and variations skipped (variations are dropped).

struct PgnTag {
    std::string Name;
    std::string Value;
};

struct PgnMove {
    int32_t Move = 0;
    std::string Comment;  // the text of the comment after the move, without braces; empty for none
};

struct PgnGame {
    std::vector<PgnTag> Tags;  // in file order
    std::string Opening;       // the comment before the first move
    std::vector<PgnMove> Moves;
    std::string Result = "*";  // the result that ends the movetext
    Notation Format = Notation::Iccs;
    Position Start = StartPosition(false, false);
    PieceColor FirstToMove = PieceColor::Red;

    // The value of a tag, nullptr when it is absent.
    const std::string* Tag(std::string_view name) const;
    // Replaces the tag's value, or adds the tag at the end.
    void SetTag(std::string_view name, std::string value);
    // The position after the first `plies` moves (all of them when larger), and who moves next.
    Position PositionAfter(size_t plies, PieceColor* toMove = nullptr) const;
};

// The PGN text of a game in game.Format (its Format tag says so), ending in a line break. Lines
// of movetext fill at most 80 columns (a Chinese character takes two). A game read from text
// this writer wrote is written back unchanged.
std::string WritePgn(const PgnGame& game);
// Several games, separated by blank lines.
std::string WritePgn(const std::vector<PgnGame>& games);

// What a game record says about its players and result, beside its moves.
struct PgnHeader {
    std::string Event = "?";
    std::string Site = "?";
    std::string Date = "????.??.??";
    std::string Round = "-";
    std::string Red = "?";
    std::string Black = "?";
    PieceColor Winner = PieceColor::None;  // None: a draw, unless Unfinished
    bool Unfinished = false;
};

// "1-0", "0-1", "1/2-1/2" or "*".
std::string PgnResult(const PgnHeader& header);

// A game from its start and its moves: the roster, SetUp and FEN when the start is not the
// standard one, Format. The moves are taken as they are (check them with CheckMoves).
PgnGame MakePgnGame(const PgnHeader& header, const Position& start, PieceColor firstToMove,
                    const std::vector<int32_t>& moves, Notation notation);

// A finished match as the server records it, in plain values.
struct PgnMatchSeat {
    int32_t Id = 0;
    std::string Name;
    PieceColor Color = PieceColor::None;
};
struct PgnMatch {
    PgnMatchSeat Seat1, Seat2;
    bool IsTovik = false;
    int32_t WinnerId = 0;               // 0 for a draw
    std::vector<int32_t> StartWords;    // the covered variant's deal (rules/position.h TableStart)
    std::vector<int32_t> Moves;         // Red moves first
};

// Its game: Red and Black named after the seats' colours, the result from the winner's id, the
// covered variant's deal in the FEN; `header` gives the rest (Event defaults to the game type's
// name). nullopt, with the reason in `error`, when a move is not legal where it is played.
std::optional<PgnGame> PgnGameOfMatch(const PgnMatch& match, PgnHeader header, Notation notation,
                                      std::string* error = nullptr);

// The index of the first move that is not legal where it is played, nullopt when all are.
std::optional<size_t> FirstIllegalMove(const Position& start, PieceColor firstToMove, const std::vector<int32_t>& moves);

// Where reading failed: the game (from 1), and for a move its number as PGN counts it and its side.
struct PgnError {
    int Game = 0;
    int MoveNumber = 0;  // 0 when the fault is not in a move
    PieceColor Side = PieceColor::None;
    std::string MoveText;
    std::string Message;
    // "game 2, move 14 (Black) "C2.5": no legal move ..." or "game 2: ...".
    std::string What() const;
};

// Reads a file of games one at a time; no input makes it throw or crash.
class PgnReader {
public:
    enum class Status { Game, End, Error };

    explicit PgnReader(std::istream& in);
    // The next game into `game`. Error: `error` says where, and the rest of that game has been
    // skipped, so reading on gives the games after it. End: no more games.
    Status Next(PgnGame& game, PgnError& error);

    // Of the game Next read last: the line it starts on (from 1) and that line's text (cut to
    // about 120 bytes), to find it in the file.
    int Line() const { return mGameLine; }
    const std::string& FirstLine() const { return mFirstLine; }
    // What reading let pass in that game, and how it read it (a tag value with bare quotes).
    const std::vector<std::string>& Warnings() const { return mWarnings; }

private:
    int Get();
    int Peek();
    void SkipSpace();
    bool ReadTag(PgnTag& tag, std::string& error);
    bool ReadComment(std::string& text, std::string& error);
    void SkipLine();
    void SkipVariation();
    std::string ReadToken();

    std::streambuf& mIn;
    std::string mBack;  // text given back to be read again, before the stream
    size_t mBackAt = 0;
    int mGame = 0;
    bool mAtLineStart = true;
    int mLine = 1;  // of the next character
    int mGameLine = 0;
    std::string mFirstLine;
    bool mTakingFirstLine = false;
    std::vector<std::string> mWarnings;
};

// Every game of a text; stops at the first error when `error` is given, else skips bad games.
std::vector<PgnGame> ReadPgn(std::string_view text, PgnError* error = nullptr);
