#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "rules/move_gen.h"
#include "rules/piece_data.h"
#include "rules/position.h"
#include "rules/user_data.h"

#include "rules/match_record.h"

// Everything RoomData holds, in one object so that a test fixture can start afresh.
struct RoomState {
    Position BoardData;                  // the position; BoardData.IsTovik is the variant flag
    std::vector<int32_t> MoveState;      // move integers, oldest first
    std::vector<int32_t> EatState;       // per move: the word that stood on its target, or 0
    PieceColor UserTurn = PieceColor::None;
    std::shared_ptr<UserData> User1;
    std::shared_ptr<UserData> User2;
    bool IsRequesting = false;
    int32_t ViewerCount = 0;
    bool ViewFlipped = false;
    bool IsReview = false;
    std::function<void(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t newData, int32_t isCheckmate)>
        BoardMoveCallback;
    std::function<void()> BoardLoadCallback;
    // A covered piece took its true identity on (x, y); when (otherX, otherY) is on the board, the
    // covered piece there took over the placeholder (x, y) held, so the two views trade places.
    std::function<void(int32_t x, int32_t y, int32_t otherX, int32_t otherY)> BoardRevealCallback;
    std::bitset<90> Revealed;  // start squares whose covered piece's identity has been shown
    std::vector<bool> _coveredMovers;  // per move: its piece lay covered until it moved
    std::function<int(int, int)> Random;  // for the local deal; a seeded engine when not set
    std::vector<int32_t> _reviewMoves;
    int32_t _reviewUserWin = 0;
    int32_t _reviewCursor = -1;
    Position _reviewStart;       // the record's first position
    int32_t _reviewSerial = 0;   // counts the records loaded
    int32_t _reviewMatchId = 0;  // the stored match under review, 0 when unknown
};

// The one table the client shows: position, moves, captures, seats, turn, review cursor. A static
// model used from the main thread only; the rules themselves are the free functions of move_gen.h.
class RoomData {
    static inline RoomState sState;

public:
    // The state under its own names.
    static inline Position& BoardData = sState.BoardData;
    static inline bool& IsTovik = sState.BoardData.IsTovik;
    static inline std::vector<int32_t>& MoveState = sState.MoveState;
    static inline std::vector<int32_t>& EatState = sState.EatState;
    static inline PieceColor& UserTurn = sState.UserTurn;
    static inline std::shared_ptr<UserData>& User1 = sState.User1;
    static inline std::shared_ptr<UserData>& User2 = sState.User2;
    static inline bool& IsRequesting = sState.IsRequesting;
    static inline int32_t& ViewerCount = sState.ViewerCount;
    // The viewer turned the board round (see BottomColor).
    static inline bool& ViewFlipped = sState.ViewFlipped;
    static inline bool& IsReview = sState.IsReview;
    static inline auto& BoardMoveCallback = sState.BoardMoveCallback;
    static inline auto& BoardLoadCallback = sState.BoardLoadCallback;
    static inline auto& BoardRevealCallback = sState.BoardRevealCallback;
    // Random source of Init(): uniform integer in [min, maxExclusive). The composition root points
    // it at the platform's random service.
    static inline auto& RandomSource = sState.Random;

    static constexpr const auto& DefaultBoard = ::DefaultBoard;
    static constexpr const auto& NormalUnit = ::NormalUnit;
    static constexpr const auto& CrossUnit = ::CrossUnit;
    static constexpr const auto& HorseDirect1 = ::HorseDirect1;
    static constexpr const auto& HorseDirect2 = ::HorseDirect2;

    // Piece data word functions, also reachable as RoomData members.
    static constexpr int32_t MakePieceData(PieceColor c, PieceType t, int32_t x, int32_t y, bool isHidden) {
        return ::MakePieceData(c, t, x, y, isHidden);
    }
    static constexpr PieceColor GetPieceColor(int32_t p) { return ::GetPieceColor(p); }
    static constexpr int32_t GetPieceHidden(int32_t p) { return ::GetPieceHidden(p); }
    static constexpr PieceType GetPieceType(int32_t p) { return ::GetPieceType(p); }
    static constexpr int32_t GetPiecePosX(int32_t p) { return ::GetPiecePosX(p); }
    static constexpr int32_t GetPiecePosY(int32_t p) { return ::GetPiecePosY(p); }
    static constexpr int32_t SetPosition(int32_t p, int32_t x, int32_t y) { return ::SetPosition(p, x, y); }

    // Back to the process-start state: empty board and lists, no seats, no hooks (test fixtures).
    static void Reset();
    // The standard start position (covered pieces with isHidden); empties MoveState, not EatState.
    static void Reset(bool isHidden);
    // A locally dealt covered-variant start, Red to move, with no moves and no captures.
    static void Init();
    // The table as the server describes it: startPos words (covered variant only) and the moves
    // played so far. The caller sets IsTovik and UserTurn first.
    static void InitWithData(const std::vector<int32_t>& startPos, const std::vector<int32_t>& moves);
    // Applies one move without a legality test. False (nothing recorded, turn unchanged, no hook)
    // when the origin is empty or a coordinate is off the board.
    static bool Move(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t isCheckmate,
                     bool willCallCallback);
    static void SwitchTurn();

    // Why a reveal was not applied (Applied when it was).
    enum class RevealResult { Applied, NotOnBoard, NoCoveredPiece, AlreadyRevealed, NotAnIdentity, IdentityShown };
    // A covered piece's true identity, shown before the move that turns it up (a server that tells
    // only what the board has shown). The word's type replaces the placeholder on its square; a
    // covered piece elsewhere holding that type as its placeholder takes over the old one, so no two
    // words name one piece view. Anything that does not fit changes nothing.
    static RevealResult Reveal(int32_t word);
    // Whether the covered piece that started on (x, y) has shown its identity in this game: it moved
    // or was captured while covered (as far as this client saw it happen).
    static bool IsRevealed(int32_t x, int32_t y) { return OnBoard(x, y) && sState.Revealed[Position::Index(x, y)]; }
    // Whether move i of MoveState was a covered piece's first move (false outside the list). What
    // it captured shows its covered bit in EatState.
    static bool MovedCovered(size_t i) { return i < sState._coveredMovers.size() && sState._coveredMovers[i]; }

    // Rules on the current position.
    static std::vector<int32_t> GetPossibleMove(int32_t piece);
    static std::vector<int32_t> GetMovablePoints(int32_t piece);
    static bool IsDanger(PieceColor color);
    // Display row: mirrored while Blue is drawn at the bottom (BottomColor), the same otherwise.
    static int32_t GetCorrectBlueY(int32_t y);
    // The colour drawn at the bottom: the seated player's own (in a replay, the colour the viewer
    // played), Red for everybody else; the other one while a viewer who may flip has flipped.
    static PieceColor BottomColor();
    // The board may be turned round: by a spectator and in a replay, never by a player at a live
    // table.
    static bool MayFlip();

    // Seats.
    static int32_t MyId();
    static PieceColor GetMyColor();
    static std::shared_ptr<UserData> GetMyInfo();
    static std::shared_ptr<UserData> GetOppInfo();
    static bool IsPlaying();
    static bool IsPlayer(int32_t userId);
    // Takes back `step` moves (at most as many as were played); one step also flips the turn.
    static void Undo(int32_t step);

    // Review of a finished match. InitReview parses the record (it lives in pavoro_rules_review, the
    // unit that knows JSON); false, and nothing changes, when the text is no match record.
    static bool InitReview(std::string_view dataString);
    static void LoadReview(const MatchRecord& record);
    static void ReviewNextMove();
    static void ReviewPreviousMove();
    static int32_t ReviewGetGameStatus();
    static void ReviewReset();
    // Puts the cursor on `index` (-1: before the first move, clamped to the record) at once,
    // without animation: the board is redrawn once.
    static void ReviewSeek(int32_t index);
    static int32_t ReviewCursor() { return sState._reviewCursor; }
    static int32_t ReviewMoveCount() { return static_cast<int32_t>(sState._reviewMoves.size()); }
    // The record under review, for what shows it beside the board (move list, PGN): its moves, its
    // winner's id (0 for a draw), its first position, and a number that changes with every record
    // loaded.
    static const std::vector<int32_t>& ReviewMoves() { return sState._reviewMoves; }
    static int32_t ReviewUserWin() { return sState._reviewUserWin; }
    static const Position& ReviewStart() { return sState._reviewStart; }
    static int32_t ReviewSerial() { return sState._reviewSerial; }
    // The stored match under review (what its judgement is asked for by), 0 when unknown.
    static int32_t ReviewMatchId() { return sState._reviewMatchId; }
};
