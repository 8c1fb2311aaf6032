// One table's play: seating, ready, turns, clocks, the end of a game, the bot's turn.
#include "server/table/table_unit.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "protocol/c.h"
#include "protocol/reply_codes.h"
#include "rules/move_gen.h"
#include "server/core/elo.h"
#include "server/core/frame.h"

namespace {
int OtherSeat(int seat) { return seat == 0 ? 1 : 0; }
}  // namespace

TableUnit::TableUnit(int64_t id, bool covered, const ServerSettings& settings, std::mt19937& rng)
    : mSettings(settings), mRng(rng) {
    mT.Id = id;
    mT.IsTovik = covered;
    mT.Seats[0].Color = PieceColor::Red;
    mT.Seats[1].Color = PieceColor::Blue;
    // IsTovik has to be set before this call, because ResetBoard chooses between a random covered
    // deal and the fixed start position by it.
    ResetBoard();
}

// ---- events ----

void TableUnit::ToPlayer(TableChanges& out, int32_t playerId, std::vector<uint8_t> frame, EventForm form) {
    out.Events.push_back(TableEvent{++mSeq, {playerId}, std::move(frame), form});
}

// The event is queued and takes a Seq even when To ends up empty, so the numbering stays without a
// gap at a table that has nobody to tell. Bots are passed over, since no client stands behind
// them, and `except` drops one player from the list.
void TableUnit::ToRoom(TableChanges& out, std::vector<uint8_t> frame, int32_t except, EventForm form) {
    TableEvent e{++mSeq, {}, std::move(frame), form};
    for (const ::Seat& seat : mT.Seats)
        if (seat.Taken() && !seat.IsBot && seat.PlayerId != except) e.To.push_back(seat.PlayerId);
    for (int32_t id : mT.Spectators)
        if (id != except) e.To.push_back(id);
    out.Events.push_back(std::move(e));
}

// A `now` earlier than the start of the turn counts as no time used, so a clock is never shown
// with more than its stored time.
double TableUnit::TurnUsed(double now) const { return mT.Playing ? std::max(0.0, now - mT.TurnStartedAt) : 0.0; }

// One frame serves a waiting table and a running game alike: seats, variant, start position, moves
// so far, side to move, viewers. A client that joins late can therefore rebuild the board by
// replaying the moves from the start.
std::vector<uint8_t> TableUnit::MatchStartFrame(double now, bool withheld) const {
    const GameTable& t = mT;
    Frame f(C::CategoryGame, C::FlagGameMatch);
    f.Byte(MatchResult::Seated);
    const double used = TurnUsed(now);
    for (const ::Seat& s : t.Seats) {
        // An empty seat is a lone 0 byte with no fields after it, so a reader must test this byte
        // before it reads on.
        if (!s.Taken()) {
            f.Byte(0);
            continue;
        }
        const bool toMove = t.Playing && s.Color == t.ToMove;
        // GameSecondsLeft is charged only when a move is played, so the running turn is taken off
        // here for the side to move. With 300 s stored and 12.4 s used, 287.6 is left: the frame
        // says 288 left and 12 used.
        const double left = t.Playing ? s.GameSecondsLeft - (toMove ? used : 0.0) : mSettings.GameSeconds;
        f.Byte(1)
            .Int(s.PlayerId)
            .Long(s.Avatar)
            .Str(s.Name)
            .Byte(static_cast<uint8_t>(s.Color))
            .Byte(s.Ready ? 1 : 0)
            .Int(static_cast<int32_t>(std::ceil(std::max(0.0, left))))  // a clock shows what is left, rounded up
            .Int(toMove ? static_cast<int32_t>(used) : 0)
            .Str(s.Locale);
    }
    f.Byte(t.IsTovik ? GameType::Covered : GameType::Standard);
    if (t.IsTovik) {
        const std::vector<int32_t> words = withheld ? WithheldStartWords(t.Start, t.Reveals, t.Moves, t.Pos) : StartWords(t.Start);
        f.Byte(static_cast<uint8_t>(words.size()));
        for (int32_t w : words) f.Int(w);
    }
    f.Int(static_cast<int32_t>(t.Moves.size()));
    for (int32_t m : t.Moves) f.Int(m);
    f.Byte(static_cast<uint8_t>(t.ToMove));
    // The count travels in one byte, so it is capped: 300 spectators are sent as 255 instead of
    // wrapping round to 44.
    f.Byte(static_cast<uint8_t>(std::min<size_t>(t.Spectators.size(), 255)));
    return f.Bytes();
}

// A playerId of 0 means the whole room. In the covered variant two events go out, each with its
// own Seq and both addressed to the same players; Form tells the dispatcher which of the two
// frames a given client gets.
void TableUnit::SendMatchStart(double now, TableChanges& out, int32_t playerId) {
    const auto send = [&](std::vector<uint8_t> frame, EventForm form) {
        if (playerId) ToPlayer(out, playerId, std::move(frame), form);
        else ToRoom(out, std::move(frame), 0, form);
    };
    if (!mT.IsTovik) return send(MatchStartFrame(now), EventForm::Everyone);
    send(MatchStartFrame(now, false), EventForm::ToldDeal);
    send(MatchStartFrame(now, true), EventForm::Withheld);
}

// Must run before Record, because Note is given the position as it stood before the move. It also
// puts the reveal ahead of the turn frame in the event order, so a client knows the pieces
// concerned when the move arrives.
void TableUnit::SendReveals(int32_t move, TableChanges& out) {
    if (!mT.IsTovik) return;
    const std::vector<int32_t> shown = mT.Reveals.Note(mT.Pos, move);
    if (shown.empty()) return;
    Frame f(C::CategoryGame, C::FlagGameReveal);
    f.Byte(static_cast<uint8_t>(shown.size()));
    for (int32_t w : shown) f.Int(w);
    ToRoom(out, f.Bytes(), 0, EventForm::Withheld);
}

void TableUnit::SendViewerCount(TableChanges& out) {
    ToRoom(out, Frame(C::CategoryLobby, C::FlagLobbyViewerUpdate)
                    .Byte(static_cast<uint8_t>(std::min<size_t>(mT.Spectators.size(), 255)))
                    .Bytes());
}

// ---- seating ----

void TableUnit::ResetBoard() {
    GameTable& t = mT;
    if (t.IsTovik) {
        // The dealer asks for a number from lo up to but not including hi, while the distribution
        // includes both ends, hence hi - 1: for 0 and 5 it draws 0 to 4. An empty range returns
        // lo, as the distribution must not be built with its upper end below its lower one.
        t.Start = DealCoveredStart([this](int lo, int hi) {
            return hi > lo ? std::uniform_int_distribution<int>(lo, hi - 1)(mRng) : lo;
        });
    } else {
        t.Start = StartPosition(false, false);
    }
    t.Pos = t.Start;
    t.Moves.clear();
    t.Captured.clear();
    t.Reveals.Clear();
    t.ToMove = PieceColor::Red;
    t.PendingUndoFrom = t.PendingDrawFrom = 0;
}

// Expects a free seat: seat 1 is used whenever seat 0 is taken, with no check that it is empty, so
// callers such as SitDown test for that first.
void TableUnit::Seat(const SeatedPlayer& p, double now, TableChanges& out) {
    GameTable& t = mT;
    const int seat = t.Seats[0].Taken() ? 1 : 0;
    ::Seat& s = t.Seats[seat];
    const ::Seat& other = t.Seats[OtherSeat(seat)];
    s = ::Seat{};
    s.PlayerId = p.Id;
    s.IsBot = p.IsBot;
    s.Name = p.Name;
    s.Locale = p.Locale;
    s.Avatar = p.Avatar;
    s.Rating = p.Rating;
    // The colour follows from the player already there and not from the seat number, since
    // StartGame may have swapped the colours in an earlier game.
    s.Color = other.Taken() ? Opposite(other.Color) : (seat == 0 ? PieceColor::Red : PieceColor::Blue);
    // A bot sits down ready, so the human's own ready is all that is still needed to start the
    // first game.
    s.Ready = s.IsBot;
    if (!s.IsBot) out.Joined.push_back(p.Id);
    if (!t.Playing) ResetBoard();
    // The wait for a bot runs only while exactly one human sits here; -1 switches it off, and Tick
    // looks for a value of 0 or more.
    t.LoneSince = t.TakenSeats() == 1 && t.HumanSeats() == 1 ? now : -1;
    if (t.TakenSeats() == 2) t.Invited.clear();
    SendMatchStart(now, out);
    if (s.IsBot && t.Seats[OtherSeat(seat)].Ready) StartGame(now, out);
}

bool TableUnit::SitDown(const SeatedPlayer& p, double now, TableChanges& out) {
    if (!mT.IsSpectator(p.Id) || mT.Playing || mT.TakenSeats() == 2) return false;
    // The player leaves the spectators before being seated; otherwise ToRoom would address them
    // twice, once for the seat and once as a viewer.
    std::erase(mT.Spectators, p.Id);
    Seat(p, now, out);
    SendViewerCount(out);
    return true;
}

// Rebuilds a running game by replaying its moves under the normal rules, and sends no frames. It
// returns false at the first move that is illegal, with the seats already filled and the board
// partly replayed, so the caller must not go on using the table as a resumed game.
bool TableUnit::Resume(const ResumedGame& g, double now) {
    GameTable& t = mT;
    // A covered deal is random and cannot be dealt again, so it comes from the saved words; the
    // standard start can simply be rebuilt.
    t.Start = t.IsTovik ? TableStart(true, g.StartWords) : StartPosition(false, false);
    t.Pos = t.Start;
    t.Moves.clear();
    t.Captured.clear();
    t.ToMove = PieceColor::Red;
    for (int i = 0; i < 2; ++i) {
        ::Seat& s = t.Seats[i];
        s = ::Seat{};
        s.PlayerId = g.Seats[i].Id;
        s.IsBot = g.Seats[i].IsBot;
        s.Name = g.Seats[i].Name;
        s.Locale = g.Seats[i].Locale;
        s.Avatar = g.Seats[i].Avatar;
        s.Rating = g.Seats[i].Rating;
        s.Color = g.Colors[i];
        s.Ready = true;
        s.GameSecondsLeft = g.SecondsLeft[i];
    }
    for (int32_t move : g.Moves)
        if (!Legal(move) || !Record(move)) return false;
    t.Playing = true;
    ++t.GameSerial;
    // The side to move gets a fresh turn from now, while its game clock goes on from the saved
    // SecondsLeft.
    t.TurnStartedAt = now;
    t.LoneSince = -1;
    ScheduleBot(now);
    return true;
}

void TableUnit::AddSpectator(int32_t playerId, double now, TableChanges& out) {
    mT.Spectators.push_back(playerId);
    // Views counts the spectators present at the start plus those who join during play; nobody who
    // leaves is subtracted.
    if (mT.Playing) ++mT.ViewsThisGame;
    out.Joined.push_back(playerId);
    SendMatchStart(now, out, playerId);
    SendViewerCount(out);
}

bool TableUnit::TakeInvitation(int32_t playerId) {
    // The erase comes first in the condition, so an invitation is used up even when the answer is
    // false because a game is running or the seat has gone.
    return std::erase(mT.Invited, playerId) > 0 && !mT.Playing && mT.TakenSeats() == 1;
}

// A spectator just drops out. For a seated player the order matters: a running game is lost first,
// the leave is announced while the seat is still filled, and only then is the seat cleared,
// because the loss frame and the finished game both read the seat.
void TableUnit::Remove(int32_t playerId, double now, TableChanges& out) {
    GameTable& t = mT;
    const auto leftFrame = Frame(C::CategoryLobby, C::FlagLobbyLeaveRoom).Int(playerId).Bytes();
    int seat = t.SeatOf(playerId);
    if (seat < 0) {
        if (!t.IsSpectator(playerId)) return;
        std::erase(t.Spectators, playerId);
        out.Left.push_back(playerId);
        ToPlayer(out, playerId, leftFrame);
        ToRoom(out, leftFrame);
        SendViewerCount(out);
        return;
    }
    // Leaving a running game loses it; the loss message comes before the leave.
    if (t.Playing) LoseGame(seat, out);
    out.Left.push_back(playerId);
    ToPlayer(out, playerId, leftFrame);
    ToRoom(out, leftFrame, playerId);
    t.Seats[seat] = ::Seat{};
    t.Seats[seat].Color = Opposite(t.Seats[OtherSeat(seat)].Color);
    // A bot left alone does not keep a table open, so this holds too when the other seat is a
    // bot's.
    if (t.HumanSeats() == 0) {
        // Nobody left to play: the table closes and its spectators go back to the lobby.
        for (int32_t id : t.Spectators) {
            ToPlayer(out, id, Frame(C::CategoryLobby, C::FlagLobbyLeaveRoom).Int(id).Bytes());
            out.Left.push_back(id);
        }
        t.Spectators.clear();
        out.Closed = true;
        return;
    }
    for (::Seat& other : t.Seats)
        if (other.Taken() && !other.IsBot) other.Ready = false;
    ResetBoard();
    t.LoneSince = t.TakenSeats() == 1 ? now : -1;
    SendMatchStart(now, out);
}

// ---- the game ----

void TableUnit::Ready(int32_t playerId, int32_t hearts, double now, TableChanges& out) {
    GameTable& t = mT;
    int seat = t.SeatOf(playerId);
    if (seat < 0 || t.Playing || t.Seats[seat].Ready || !t.Seats[OtherSeat(seat)].Taken()) return;
    if (hearts <= 0) {
        ToPlayer(out, playerId,
             Frame(C::CategoryGame, C::FlagGameReady).Byte(ReadyResult::NotEnoughHearts).Int(playerId).Bytes());
        return;
    }
    t.Seats[seat].Ready = true;
    ToRoom(out, Frame(C::CategoryGame, C::FlagGameReady).Byte(ReadyResult::Accepted).Int(playerId).Bytes());
    // Clients unready both seats at every end of a game, the bot's too, and take the staked heart
    // off when a ready reply finds both seats ready: so the bot says it is ready again, each game.
    ::Seat& other = t.Seats[OtherSeat(seat)];
    if (other.IsBot && !other.Ready) {
        other.Ready = true;
        ToRoom(out, Frame(C::CategoryGame, C::FlagGameReady).Byte(ReadyResult::Accepted).Int(other.PlayerId).Bytes());
    }
    if (other.Ready) StartGame(now, out);
}

// Needs both seats taken. The board, colours, clocks and Playing are all set before
// SendMatchStart, because that frame is built from them and would otherwise show a table still
// waiting.
void TableUnit::StartGame(double now, TableChanges& out) {
    GameTable& t = mT;
    // Each player stakes one heart; the client takes it off when both are ready.
    for (const ::Seat& s : t.Seats)
        if (!s.IsBot) out.Staked.push_back(s.PlayerId);
    ResetBoard();
    const bool firstRed = std::uniform_int_distribution<int>(0, 1)(mRng) == 0;
    t.Seats[0].Color = firstRed ? PieceColor::Red : PieceColor::Blue;
    t.Seats[1].Color = Opposite(t.Seats[0].Color);
    for (::Seat& s : t.Seats) s.GameSecondsLeft = mSettings.GameSeconds;
    t.Playing = true;
    ++t.GameSerial;
    t.TurnStartedAt = now;
    t.ViewsThisGame = static_cast<int32_t>(t.Spectators.size());
    t.LoneSince = -1;
    SendMatchStart(now, out);
    ScheduleBot(now);
}

void TableUnit::Turn(int32_t playerId, int32_t move, double now, TableChanges& out) {
    int seat = mT.SeatOf(playerId);
    if (seat >= 0) PlayMove(seat, move, now, out);
}

// Tests the move against the current position only: both squares on the board, a piece of the side
// to move on the first, and a move the rules allow. Whose seat sent it is for PlayMove to check.
bool TableUnit::Legal(int32_t move) const {
    const int fx = MoveFromX(move), fy = MoveFromY(move), tx = MoveToX(move), ty = MoveToY(move);
    return OnBoard(fx, fy) && OnBoard(tx, ty) && GetPieceColor(mT.Pos.At(fx, fy)) == mT.ToMove &&
           IsLegalMove(mT.Pos, fx, fy, tx, ty);
}

// Moves and Captured grow together, one entry per move, so that UndoMoves can pop them in step.
bool TableUnit::Record(int32_t move) {
    auto applied = ApplyMove(mT.Pos, move);
    if (!applied) return false;
    mT.Moves.push_back(move);
    mT.Captured.push_back(applied->Captured);
    mT.ToMove = Opposite(mT.ToMove);
    return true;
}

// Returns false for a move out of turn, an illegal one or one after the end, before the clock or
// the board has changed. BotMove relies on this result to let the bot think again.
bool TableUnit::PlayMove(int seat, int32_t move, double now, TableChanges& out) {
    GameTable& t = mT;
    if (!t.Playing || t.Seats[seat].Color != t.ToMove || !Legal(move)) return false;
    const int fx = MoveFromX(move), fy = MoveFromY(move), tx = MoveToX(move), ty = MoveToY(move);
    // Only the mover's clock is charged, and TurnStartedAt must still hold the start of this turn:
    // 300 s less a turn of 7.5 s leaves 292.5.
    t.Seats[seat].GameSecondsLeft -= now - t.TurnStartedAt;
    SendReveals(move, out);
    if (!Record(move)) return false;
    t.TurnStartedAt = now;
    // A pending undo or draw request stays open: the opponent's dialog is still up, and the
    // answer is judged on the position it then finds.
    ++t.GameSerial;

    // Any position without a legal reply wins for the mover, whether or not the opponent is in
    // check. It is tested before the move limit, so a mate on the last allowed move is a win and
    // not a draw.
    const bool mate = !HasLegalMove(t.Pos, t.ToMove);
    const std::array<int32_t, 2> ratings =
        mate ? NewRatings(seat) : std::array<int32_t, 2>{t.Seats[0].Rating, t.Seats[1].Rating};
    ToRoom(out, Frame(C::CategoryGame, C::FlagGameTurn)
                    .Int(t.Seats[seat].PlayerId)
                    .Byte(static_cast<uint8_t>(fx))
                    .Byte(static_cast<uint8_t>(fy))
                    .Byte(static_cast<uint8_t>(tx))
                    .Byte(static_cast<uint8_t>(ty))
                    .Byte(mate ? 1 : 0)
                    .Int(ratings[0])
                    .Int(ratings[1])
                    .Bytes());
    if (mate) {
        FinishGame(seat, ratings, out);
    } else if (static_cast<int32_t>(t.Moves.size()) >= mSettings.MaxMoves) {
        const std::array<int32_t, 2> drawn = NewRatings(-1);
        ToRoom(out, Frame(C::CategoryGame, C::FlagGameForceDraw).Int(drawn[0]).Int(drawn[1]).Bytes());
        FinishGame(-1, drawn, out);
    } else {
        ScheduleBot(now);
    }
    return true;
}

// winnerSeat is 0 or 1, or -1 for a draw, which gives seat 0 a score of 1.0, 0.0 or 0.5. It only
// computes: the seats keep their old ratings until FinishGame stores the new ones, so it must be
// called before that.
std::array<int32_t, 2> TableUnit::NewRatings(int winnerSeat) const {
    const double score0 = winnerSeat < 0 ? 0.5 : (winnerSeat == 0 ? 1.0 : 0.0);
    auto [a, b] = Elo::Update(mT.Seats[0].Rating, mT.Seats[1].Rating, score0);
    return {a, b};
}

void TableUnit::LoseGame(int loserSeat, TableChanges& out) {
    if (!mT.Playing) return;
    // The new ratings come with the loss, as with a mate's turn: the players learn what it cost.
    const std::array<int32_t, 2> ratings = NewRatings(OtherSeat(loserSeat));
    ToRoom(out, Frame(C::CategoryGame, C::FlagGameLose)
                    .Int(mT.Seats[loserSeat].PlayerId)
                    .Int(ratings[0])
                    .Int(ratings[1])
                    .Bytes());
    FinishGame(OtherSeat(loserSeat), ratings, out);
}

// The one place where a game ends. Callers send the closing frame first and pass in the ratings
// they announced, so the clients and the store get the same numbers. The Playing check keeps a
// second call from recording the game twice.
void TableUnit::FinishGame(int winnerSeat, const std::array<int32_t, 2>& ratings, TableChanges& out) {
    GameTable& t = mT;
    if (!t.Playing) return;
    t.Playing = false;
    // Makes the answer to a bot job still in progress stale, so it cannot be played in the next
    // game.
    ++t.GameSerial;
    t.PendingUndoFrom = t.PendingDrawFrom = 0;
    FinishedGame end;
    end.TableId = t.Id;
    end.Covered = t.IsTovik;
    end.WinnerId = winnerSeat < 0 ? 0 : t.Seats[winnerSeat].PlayerId;
    for (int i = 0; i < 2; ++i) {
        ::Seat& s = t.Seats[i];
        FinishedGame::Player& p = end.Seats[i];
        p.Id = s.PlayerId;
        p.IsBot = s.IsBot;
        p.Name = s.Name;
        p.Locale = s.Locale;
        p.Avatar = s.Avatar;
        p.NewRating = ratings[i];
        p.Result = winnerSeat < 0 ? 0 : (winnerSeat == i ? 1 : -1);
        // The seat keeps the new rating, so a rematch at this table is calculated from it.
        s.Rating = ratings[i];
    }
    nlohmann::json data;
    data["user1Color"] = static_cast<int>(t.Seats[0].Color);
    data["user2Color"] = static_cast<int>(t.Seats[1].Color);
    auto start = nlohmann::json::array();
    // Empty cells are left out, so the saved list holds just the pieces' words, in cell order.
    for (int32_t w : t.Start.Cells)
        if (w != 0) start.push_back(w);
    data["startBoardPos"] = std::move(start);
    data["moveStates"] = t.Moves;
    end.Data = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    end.Views = t.ViewsThisGame;
    out.Ended = std::move(end);
    // Both seats unready, as every client shows them now (the bot's included).
    for (::Seat& s : t.Seats) s.Ready = false;
}

void TableUnit::Resign(int32_t playerId, double, TableChanges& out) {
    if (!mT.Playing) return;
    int seat = mT.SeatOf(playerId);
    if (seat >= 0) LoseGame(seat, out);
}

// Takes back up to `count` moves and restarts the turn clock. Time already charged to the game
// clocks is not given back, and the new GameSerial turns away a bot answer worked out for the old
// position.
void TableUnit::UndoMoves(int count, double now) {
    GameTable& t = mT;
    for (int i = 0; i < count && !t.Moves.empty(); ++i) {
        UndoMove(t.Pos, t.Moves.back(), t.Captured.back());
        t.Moves.pop_back();
        t.Captured.pop_back();
        t.ToMove = Opposite(t.ToMove);
    }
    t.TurnStartedAt = now;
    ++t.GameSerial;
}

void TableUnit::Undo(int32_t playerId, double now, TableChanges& out) {
    GameTable& t = mT;
    if (!t.Playing || t.PendingUndoFrom != 0) return;
    int seat = t.SeatOf(playerId);
    if (seat < 0) return;
    // Only a player who has moved can take a move back.
    const size_t needed = t.Seats[seat].Color == PieceColor::Red ? 1 : 2;
    if (t.Moves.size() < needed) return;
    // Has to be set before the bot answers below, since AnswerUndo ignores an answer when no
    // request is pending.
    t.PendingUndoFrom = playerId;
    const int oppSeat = OtherSeat(seat);
    if (t.Seats[oppSeat].IsBot) return AnswerUndo(oppSeat, true, now, out);  // the bot is a good sport
    ToPlayer(out, t.Seats[oppSeat].PlayerId, Frame(C::CategoryGame, C::FlagGameUndo).Int(playerId).Bytes());
}

void TableUnit::UndoAnswer(int32_t playerId, bool agree, double now, TableChanges& out) {
    int seat = mT.SeatOf(playerId);
    if (seat >= 0) AnswerUndo(seat, agree, now, out);
}

void TableUnit::AnswerUndo(int seat, bool agree, double now, TableChanges& out) {
    GameTable& t = mT;
    // The player who asked cannot also agree to it; only the other seat's answer counts.
    if (!t.Playing || t.PendingUndoFrom == 0 || t.Seats[seat].PlayerId == t.PendingUndoFrom) return;
    const int32_t requester = t.PendingUndoFrom;
    const int requesterSeat = t.SeatOf(requester);
    t.PendingUndoFrom = 0;
    int count = 0;
    if (agree && requesterSeat >= 0) {
        // Take back as many moves as make the requester the side to move again.
        count = t.ToMove == t.Seats[requesterSeat].Color ? 2 : 1;
        // If Red asks after 1.e. Red, Blue, Red is to move again and both moves go; if Blue has
        // not replied yet, only Red's own move goes. The cap keeps the reported count within the
        // moves that exist.
        count = std::min<int>(count, static_cast<int>(t.Moves.size()));
        UndoMoves(count, now);
    }
    ToRoom(out, Frame(C::CategoryGame, C::FlagGameUndoResponse)
                    .Byte(count > 0 ? RequestAnswer::Accepted : RequestAnswer::Refused)
                    .Int(requester)
                    .Int(count)
                    .Bytes());
    ScheduleBot(now);
}

void TableUnit::Draw(int32_t playerId, double, TableChanges& out) {
    GameTable& t = mT;
    if (!t.Playing || t.PendingDrawFrom != 0) return;
    int seat = t.SeatOf(playerId);
    if (seat < 0) return;
    t.PendingDrawFrom = playerId;
    const int oppSeat = OtherSeat(seat);
    if (t.Seats[oppSeat].IsBot) return AnswerDraw(oppSeat, false, out);  // the bot plays on
    ToPlayer(out, t.Seats[oppSeat].PlayerId, Frame(C::CategoryGame, C::FlagGameDraw).Int(playerId).Bytes());
}

void TableUnit::DrawAnswer(int32_t playerId, bool agree, double, TableChanges& out) {
    int seat = mT.SeatOf(playerId);
    if (seat >= 0) AnswerDraw(seat, agree, out);
}

// The answer frame has two lengths: a refusal ends after the offerer's id, and an acceptance adds
// both new ratings. The game goes on unchanged after a refusal, and a new offer may then be made.
void TableUnit::AnswerDraw(int seat, bool agree, TableChanges& out) {
    GameTable& t = mT;
    if (!t.Playing || t.PendingDrawFrom == 0 || t.Seats[seat].PlayerId == t.PendingDrawFrom) return;
    const int32_t offerer = t.PendingDrawFrom;
    t.PendingDrawFrom = 0;
    Frame answer(C::CategoryGame, C::FlagGameDrawResponse);
    answer.Byte(agree ? RequestAnswer::Accepted : RequestAnswer::Refused).Int(offerer);
    if (!agree) {
        ToRoom(out, answer.Bytes());
        return;
    }
    const std::array<int32_t, 2> ratings = NewRatings(-1);
    ToRoom(out, answer.Int(ratings[0]).Int(ratings[1]).Bytes());
    FinishGame(-1, ratings, out);
}

void TableUnit::Chat(int32_t playerId, uint8_t type, int32_t emoji, const std::string& text, TableChanges& out) {
    if (mT.SeatOf(playerId) < 0 && !mT.IsSpectator(playerId)) return;
    // The sender's own client shows the message already.
    ToRoom(out, Frame(C::CategoryGame, C::FlagGameChat).Int(playerId).Byte(type).Int(emoji).Str(text).Bytes(),
           playerId);
}

// ---- the bot and the clocks ----

void TableUnit::ScheduleBot(double now) {
    int seat = mT.SeatOfColor(mT.ToMove);
    if (!mT.Playing || seat < 0 || !mT.Seats[seat].IsBot || mT.BotThinking) return;
    mT.BotDueAt = now + mSettings.BotMinDelaySeconds;
}

void TableUnit::BotAnswers(double now, TableChanges& out) {
    GameTable& t = mT;
    int seat = t.SeatOfColor(t.ToMove);
    if (!t.Playing || seat < 0 || !t.Seats[seat].IsBot || t.BotThinking || now < t.BotDueAt) return;
    // Stops further ticks from handing out a second job. BotMove clears it, so each job must be
    // answered, even with no move, or the bot would stay silent.
    t.BotThinking = true;
    BotJob job;
    job.Visible = t.Pos;
    job.Side = t.ToMove;
    // Captured has a 0 for each move that took nothing, kept for undo; the bot gets only real
    // pieces, with the covered bit cleared.
    for (int32_t w : t.Captured)
        if (w != 0) job.Captured.push_back(w & ~kCoveredBit);
    job.Recent = QuietTail(t.Start, t.Moves);
    job.Seconds = mSettings.BotThinkSeconds;
    job.Level = mSettings.BotLevel;
    job.Threads = mSettings.BotThreads;
    job.TableBits = mSettings.BotTableBits;
    job.Seed = static_cast<uint64_t>(mRng());
    out.Think = std::move(job);
    // Comes back through BotMove, which plays the answer only if the serial is still the same.
    // Moves, undos and the start or end of a game all change it.
    out.ThinkSerial = t.GameSerial;
}

void TableUnit::BotMove(int64_t serial, std::optional<int32_t> move, double now, TableChanges& out) {
    GameTable& t = mT;
    // Cleared before anything else, because PlayMove ends in ScheduleBot, and a stale answer must
    // still free the bot to be asked again.
    t.BotThinking = false;
    int seat = t.SeatOfColor(t.ToMove);
    if (!t.Playing || seat < 0 || !t.Seats[seat].IsBot) return;
    if (serial != t.GameSerial || !move || !PlayMove(seat, *move, now, out)) {
        // The position changed while it thought (an undo), or no answer: think again.
        t.BotDueAt = now;
    }
}

void TableUnit::Tick(double now, TableChanges& out) {
    GameTable& t = mT;
    if (t.Playing) {
        int seat = t.SeatOfColor(t.ToMove);
        const double used = now - t.TurnStartedAt;
        // GameSecondsLeft stays fixed during a turn, so it can be compared with the time used
        // directly. With a turn limit of 60 s and 45 s left on the game clock, the player loses at
        // 45 s.
        if (seat >= 0 && (used >= mSettings.TurnSeconds || used >= t.Seats[seat].GameSecondsLeft)) {
            LoseGame(seat, out);
            return;
        }
        BotAnswers(now, out);
    } else if (mSettings.BotWaitSeconds > 0 && t.LoneSince >= 0 && t.TakenSeats() == 1 &&
               now - t.LoneSince >= mSettings.BotWaitSeconds) {
        // Switched off once the request is made, so WantsBot is raised once per wait and not on
        // each later tick.
        t.LoneSince = -1;
        out.WantsBot = true;
    }
}
