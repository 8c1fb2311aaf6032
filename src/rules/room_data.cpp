/*
 * Keeps the client's single table in step: the board, the move and capture lists, the turn and the
 * review cursor. Move is the common way forward for live play, loading and replay; it appends one
 * entry to each per-move list, and Undo pops them from the back. Rule queries pass the current
 * board to the free functions. Loading a review stores its start position and moves, and the
 * review methods then step or seek through them. Hooks tell the view when to animate a move,
 * redraw or show a reveal.
 */
#include "rules/room_data.h"

#include <algorithm>
#include <random>

namespace {

// Init() without an installed source still deals fairly.
int FallbackRandom(int minInclusive, int maxExclusive) {
    // The engine is static, so it is seeded once, on first use, and later deals continue the same
    // sequence.
    static std::mt19937 engine{std::random_device{}()};
    // An empty range returns its lower bound, since uniform_int_distribution needs its minimum not
    // above its maximum.
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine);
}

}  // namespace

void RoomData::Reset() {
    // Assigning into the same object keeps RoomData's static references bound to it.
    sState = RoomState{};
}

void RoomData::Reset(bool isHidden) {
    MoveState.clear();
    sState._coveredMovers.clear();
    // IsTovik refers to a field inside BoardData, which the assignment below replaces, so the flag
    // is read first and handed to the new position.
    const bool tovik = IsTovik;
    BoardData = StartPosition(tovik, isHidden);
}

void RoomData::Init() {
    IsTovik = true;
    UserTurn = PieceColor::Red;
    MoveState.clear();
    sState._coveredMovers.clear();
    // The capture list belongs to the moves: a stale entry would pair with the wrong move on undo.
    EatState.clear();
    sState.Revealed.reset();
    // No load hook fires here, unlike in InitWithData, so a caller that wants a redraw must ask
    // for it.
    BoardData = RandomSource ? DealCoveredStart(RandomSource) : DealCoveredStart(FallbackRandom);
}

void RoomData::InitWithData(const std::vector<int32_t>& startPos, const std::vector<int32_t>& moves) {
    MoveState.clear();
    sState._coveredMovers.clear();
    EatState.clear();
    sState.Revealed.reset();
    IsReview = false;
    IsRequesting = false;
    BoardData = TableStart(IsTovik, startPos);
    // Each move applied flips UserTurn, so three moves begun with Red to move leave Blue to move.
    // A move that Move refuses is passed over and leaves no list entry.
    for (int32_t m : moves) Move(MoveFromX(m), MoveFromY(m), MoveToX(m), MoveToY(m), 0, false);
    if (BoardLoadCallback) BoardLoadCallback();
}

bool RoomData::Move(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t isCheckmate,
                    bool willCallCallback) {
    // Read before ApplyMove, which empties the origin and uncovers the word; the covered bit is
    // needed afterwards.
    const int32_t mover = BoardData.At(fromX, fromY);
    const std::optional<AppliedMove> applied = ApplyMove(BoardData, fromX, fromY, toX, toY);
    if (!applied) return false;
    // A covered piece never leaves its start square while covered: the square names it.
    if (GetPieceHidden(mover)) sState.Revealed.set(Position::Index(fromX, fromY));
    if (GetPieceHidden(applied->Captured)) sState.Revealed.set(Position::Index(toX, toY));
    // The captured word is stored as it stood, covered bit included, so Undo can put it back
    // unchanged. An empty target stores 0, which keeps this list as long as MoveState.
    EatState.push_back(applied->Captured);
    MoveState.push_back(MakeMove(fromX, fromY, toX, toY));
    sState._coveredMovers.push_back(GetPieceHidden(mover) != 0);
    // The turn changes before the hook runs, so the hook already sees the next side to move.
    SwitchTurn();
    if (willCallCallback && BoardMoveCallback) BoardMoveCallback(fromX, fromY, toX, toY, applied->Moved, isCheckmate);
    return true;
}

RoomData::RevealResult RoomData::Reveal(int32_t word) {
    const int32_t x = GetPiecePosX(word), y = GetPiecePosY(word);
    if (!OnBoard(x, y)) return RevealResult::NotOnBoard;
    const int32_t here = BoardData.At(x, y);
    const PieceColor color = ::GetPieceColor(word);
    if (here == 0 || !::GetPieceHidden(here) || ::GetPieceColor(here) != color) return RevealResult::NoCoveredPiece;
    if (sState.Revealed[Position::Index(x, y)]) return RevealResult::AlreadyRevealed;
    const PieceType type = ::GetPieceType(word);
    // Types 2 to 16 are accepted, fifteen in all, matching the fifteen covered identities of each
    // colour.
    if (static_cast<int32_t>(type) < 2 || static_cast<int32_t>(type) > 16) return RevealResult::NotAnIdentity;
    int32_t otherX = -1, otherY = -1;
    // When the placeholder already has the right type, no other piece needs to change and otherX
    // stays -1.
    if (type != ::GetPieceType(here)) {
        for (int32_t w : EatState)
            if (w != 0 && ::GetPieceColor(w) == color && ::GetPieceType(w) == type) return RevealResult::IdentityShown;
        // The whole board is searched before anything is written, so a refusal found on a later
        // square still leaves the position unchanged.
        for (int sq = 0; sq < 90; ++sq) {
            const int32_t w = BoardData.Cells[sq];
            if (sq == Position::Index(x, y) || w == 0 || ::GetPieceColor(w) != color || ::GetPieceType(w) != type)
                continue;
            // Only a placeholder can give its type away; a piece shown is what it is.
            if (!::GetPieceHidden(w) || sState.Revealed[sq]) return RevealResult::IdentityShown;
            otherX = sq % 9;
            otherY = sq / 9;
        }
    }
    // The two types trade places: if this square holds Horse1, the word says Cannon1 and another
    // covered piece holds Cannon1, that piece becomes Horse1. This must use the old word, before
    // the next line overwrites it on the board.
    if (otherX >= 0) BoardData.Set(otherX, otherY, IdentityAt(here, otherX, otherY));
    // The piece stays covered; only its type changes, and Move uncovers it later.
    BoardData.Set(x, y, MakePieceData(color, type, x, y, true));
    // From now on a second reveal here is refused, and this piece can no longer give its type away
    // to another.
    sState.Revealed.set(Position::Index(x, y));
    if (BoardRevealCallback) BoardRevealCallback(x, y, otherX, otherY);
    return RevealResult::Applied;
}

void RoomData::SwitchTurn() {
    // Any value other than Red, None included, becomes Red.
    UserTurn = UserTurn == PieceColor::Red ? PieceColor::Blue : PieceColor::Red;
}

// The leading :: reaches the free function; without it the name would find this member.
std::vector<int32_t> RoomData::GetPossibleMove(int32_t piece) { return ::GetPossibleMove(BoardData, piece); }

std::vector<int32_t> RoomData::GetMovablePoints(int32_t piece) { return ::GetMovablePoints(BoardData, piece); }

bool RoomData::IsDanger(PieceColor color) { return ::IsDanger(BoardData, color); }

// The mirror is its own inverse, so it also turns a display row back into a board row: 2 becomes 7
// and 7 becomes 2.
int32_t RoomData::GetCorrectBlueY(int32_t y) { return BottomColor() == PieceColor::Blue ? 9 - y : y; }

bool RoomData::MayFlip() { return IsReview || GetMyColor() == PieceColor::None; }

PieceColor RoomData::BottomColor() {
    const PieceColor mine = GetMyColor();
    const PieceColor own = mine == PieceColor::Blue ? PieceColor::Blue : PieceColor::Red;
    // A flip set earlier has no effect while MayFlip is false, but the flag itself is kept.
    return ViewFlipped && MayFlip() ? Opposite(own) : own;
}

int32_t RoomData::MyId() { return UserData::Me ? UserData::Me->Id : 0; }

PieceColor RoomData::GetMyColor() {
    const std::shared_ptr<UserData> mine = GetMyInfo();
    return mine ? mine->Color : PieceColor::None;
}

std::shared_ptr<UserData> RoomData::GetMyInfo() {
    const int32_t me = MyId();
    if (User1 && User1->Id == me) return User1;
    if (User2 && User2->Id == me) return User2;
    return nullptr;
}

std::shared_ptr<UserData> RoomData::GetOppInfo() {
    const int32_t me = MyId();
    // For a spectator neither seat matches, so this gives User1 when that seat is taken.
    if (User1 && User1->Id != me) return User1;
    if (User2 && User2->Id != me) return User2;
    return nullptr;
}

bool RoomData::IsPlaying() { return User1 && User2 && User1->IsReady && User2->IsReady; }

bool RoomData::IsPlayer(int32_t userId) { return (User1 && User1->Id == userId) || (User2 && User2->Id == userId); }

void RoomData::Undo(int32_t step) {
    int32_t undone = 0;
    // Never more than was played: the lists and the board stay consistent whatever the count.
    while (undone < step && !MoveState.empty() && !EatState.empty()) {
        const int32_t move = MoveState.back();
        const int32_t captured = EatState.back();
        MoveState.pop_back();
        if (!sState._coveredMovers.empty()) sState._coveredMovers.pop_back();
        EatState.pop_back();
        UndoMove(BoardData, move, captured);
        ++undone;
    }
    // Taking back two moves leaves the same side to move, while one must hand the turn back.
    // Checking undone keeps the turn when there was nothing to take back.
    if (step == 1 && undone == 1) SwitchTurn();
    if (BoardLoadCallback) BoardLoadCallback();
}

void RoomData::LoadReview(const MatchRecord& given) {
    // Stepping must stay in step with the board, whoever built the record.
    MatchRecord record = given;
    TrimToPlayableMoves(record);
    IsReview = true;
    MoveState.clear();
    sState._coveredMovers.clear();
    EatState.clear();
    sState.Revealed.reset();
    sState._reviewCursor = -1;
    auto seat = [](const MatchRecordSeat& s) {
        // Fields not copied keep their defaults; IsReady stays false, so IsPlaying is false for a
        // loaded review.
        auto user = std::make_shared<UserData>();
        user->Id = s.Id;
        user->Name = s.Name;
        user->Locale = s.Locale;
        user->Color = s.Color;
        user->Avatar = s.Avatar;
        return user;
    };
    User1 = seat(record.Seat1);
    User2 = seat(record.Seat2);
    BoardData = TableStart(record.Type != 0, record.StartBoardPos);
    // A separate copy of the start, because stepping changes BoardData and ReviewSeek has to
    // return here.
    sState._reviewStart = BoardData;
    sState._reviewMoves = record.Moves;
    sState._reviewUserWin = record.UserWinId;
    sState._reviewMatchId = record.Id;
    ++sState._reviewSerial;
    if (BoardLoadCallback) BoardLoadCallback();
}

void RoomData::ReviewNextMove() {
    const auto& moves = sState._reviewMoves;
    if (sState._reviewCursor + 1 >= static_cast<int32_t>(moves.size())) return;
    // The cursor is the index of the last move played, so it advances first: from -1 it plays move
    // 0.
    const int32_t m = moves[++sState._reviewCursor];
    Move(MoveFromX(m), MoveFromY(m), MoveToX(m), MoveToY(m), 0, true);
}

void RoomData::ReviewPreviousMove() {
    if (sState._reviewCursor < 0) return;
    Undo(1);
    --sState._reviewCursor;
}

int32_t RoomData::ReviewGetGameStatus() {
    // -1 means moves remain; at the end the winner's id is returned. A record without moves is at
    // its end at once.
    if (sState._reviewCursor + 1 < static_cast<int32_t>(sState._reviewMoves.size())) return -1;
    return sState._reviewUserWin;
}

void RoomData::ReviewReset() {
    // The record's length is an upper limit; Undo stops once the moves actually played are used
    // up.
    Undo(static_cast<int32_t>(sState._reviewMoves.size()));
    sState._reviewCursor = -1;
}

void RoomData::ReviewSeek(int32_t index) {
    const auto& moves = sState._reviewMoves;
    // An empty record clamps to -1, so the loop below plays nothing.
    index = std::clamp(index, -1, static_cast<int32_t>(moves.size()) - 1);
    // Back to the record's first position (the turn too, as stepping back would leave it), then
    // forward with no move hook: one redraw.
    if (MoveState.size() % 2 == 1) SwitchTurn();
    // Restoring the stored start also covers again the pieces that earlier moves turned up.
    BoardData = sState._reviewStart;
    MoveState.clear();
    EatState.clear();
    sState._coveredMovers.clear();
    sState.Revealed.reset();
    for (int32_t i = 0; i <= index; ++i)
        Move(MoveFromX(moves[i]), MoveFromY(moves[i]), MoveToX(moves[i]), MoveToY(moves[i]), 0, false);
    // Counted from the moves applied, not copied from index, so the cursor matches the board: five
    // moves give 4.
    sState._reviewCursor = static_cast<int32_t>(MoveState.size()) - 1;
    if (BoardLoadCallback) BoardLoadCallback();
}
