// Tables and play: seating, ready, turns, clocks, the end of a game, the bot's seat.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "protocol/c.h"
#include "rules/move_gen.h"
#include "server/core/elo.h"
#include "server/core/frame.h"
#include "server/core/game_server.h"
#include "server/core/text_utils.h"

namespace {
// Meant for seats 0 and 1 only. A "not seated" value of -1 would also map to 0, so callers check
// the seat before asking for the other one.
int OtherSeat(int seat) { return seat == 0 ? 1 : 0; }
constexpr int32_t kMaxEmojiIndex = 4095;
}  // namespace

// ---- messages ----

double GameServer::TurnUsed(const GameTable& t) const {
    // Zero outside a game, since TurnStartedAt then still belongs to the last turn played. The
    // lower bound keeps a clock reading earlier than the turn's start from giving time back.
    return t.Playing ? std::max(0.0, mHost.Now() - t.TurnStartedAt) : 0.0;
}

std::vector<uint8_t> GameServer::MatchStartFrame(const GameTable& t) const {
    Frame f(C::CategoryGame, C::FlagGameMatch);
    f.Byte(MatchResult::Seated);
    const double used = TurnUsed(t);
    for (const Seat& s : t.Seats) {
        // An empty seat is this single 0 byte with no fields after it, so a reader must test the
        // flag before reading the rest of the seat.
        if (!s.Taken()) {
            f.Byte(0);
            continue;
        }
        const bool toMove = t.Playing && s.Color == t.ToMove;
        // GameSecondsLeft is charged only when a move is played, so the running turn is subtracted
        // here for the side to move. With 300 s left and 12.4 s used, the remainder is 287.6: the
        // frame carries 288 left and 12 used, which still add up to 300.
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
        std::vector<int32_t> words;
        // Empty cells are skipped, so a word's place in this list is not its cell index.
        for (int32_t w : t.Start.Cells)
            if (w != 0) words.push_back(w);
        f.Byte(static_cast<uint8_t>(words.size()));
        for (int32_t w : words) f.Int(w);
    }
    // The moves follow the start position, so someone who joins or returns in mid-game can rebuild
    // the board by replaying them.
    f.Int(static_cast<int32_t>(t.Moves.size()));
    for (int32_t m : t.Moves) f.Int(m);
    f.Byte(static_cast<uint8_t>(t.ToMove));
    // The count travels in one byte. Without the cap, 300 spectators would wrap to 44; with it
    // they are sent as 255.
    f.Byte(static_cast<uint8_t>(std::min<size_t>(t.Spectators.size(), 255)));
    return f.Bytes();
}

void GameServer::SendMatchStart(GameTable& t) { SendToRoom(t, MatchStartFrame(t)); }

void GameServer::SendViewerCount(GameTable& t) {
    SendToRoom(t, Frame(C::CategoryLobby, C::FlagLobbyViewerUpdate)
                      .Byte(static_cast<uint8_t>(std::min<size_t>(t.Spectators.size(), 255)))
                      .Bytes());
}

// ---- seating ----

GameTable& GameServer::NewTable(bool isTovik) {
    int64_t id = mNextTable++;
    // References into a std::map stay valid while other tables are added or erased, so callers may
    // hold the returned reference until this very table is erased.
    GameTable& t = mTables[id];
    t.Id = id;
    t.IsTovik = isTovik;
    t.Seats[0].Color = PieceColor::Red;
    t.Seats[1].Color = PieceColor::Blue;
    ResetBoard(t);
    return t;
}

void GameServer::ResetBoard(GameTable& t) {
    if (t.IsTovik) {
        // The callback draws from lo up to but not including hi: (0, 4) gives 0 to 3. An empty
        // range returns lo, because the standard distribution must not be given an upper bound
        // below its lower one.
        t.Start = DealCoveredStart([this](int lo, int hi) {
            return hi > lo ? std::uniform_int_distribution<int>(lo, hi - 1)(mRng) : lo;
        });
    } else {
        t.Start = StartPosition(false, false);
    }
    // Start stays untouched during play while Pos changes with each move. The match start frame,
    // the bot's job and the stored match all need the original deal.
    t.Pos = t.Start;
    t.Moves.clear();
    t.Captured.clear();
    t.ToMove = PieceColor::Red;
    t.PendingUndoFrom = t.PendingDrawFrom = 0;
}

void GameServer::SeatPlayer(GameTable& t, int seat, const PlayerRecord& p) {
    Seat& s = t.Seats[seat];
    const Seat& other = t.Seats[OtherSeat(seat)];
    // The seat is wiped first so that no clock, ready flag or name of an earlier occupant
    // survives. The other seat is only read, for its colour.
    s = Seat{};
    s.PlayerId = p.Id;
    s.IsBot = p.Kind == PlayerKind::Bot;
    s.Name = p.UserName;
    s.Locale = p.Locale;
    s.Avatar = p.Avatar;
    // The two seats must never share a colour. If seat 1 is already taken by Blue, a newcomer in
    // seat 0 gets Red. StartGame draws the colours again, so this choice holds only until then.
    s.Color = other.Taken() ? Opposite(other.Color) : (seat == 0 ? PieceColor::Red : PieceColor::Blue);
    // A bot is ready as soon as it sits down, so the human's ready message is enough to start the
    // game.
    s.Ready = s.IsBot;
    if (!s.IsBot) mSessions[p.Id].TableId = t.Id;
    if (!t.Playing) ResetBoard(t);
    // LoneSince is the moment a single human began to wait, or -1 when nobody waits alone.
    // HandleMatch orders waiting tables by it and Tick uses it to decide when the bot joins.
    t.LoneSince = t.TakenSeats() == 1 && t.HumanSeats() == 1 ? mHost.Now() : -1;
    if (t.TakenSeats() == 2) t.Invited.clear();
}

void GameServer::HandleMatch(int32_t playerId, uint8_t type, int64_t avoidTable) {
    if (type > 1) return;
    GameTable* current = TableOf(playerId);
    if (current) {
        // A seated player cannot leave a running game by asking for a new match. A spectator of a
        // running game can, and is taken off that table below.
        if (current->Playing && current->SeatOf(playerId) >= 0) return;
        // This may erase the table, so `current` must not be used afterwards. The opponent left
        // behind becomes a lone player, whose table the search below could pick again; avoidTable
        // rules that out. Ids start at 1, so the default 0 excludes no table.
        RemoveFromTable(playerId, true);
    }
    auto p = mStorage.GetPlayer(playerId);
    if (!p) return;
    const bool tovik = type == CodeByte(GameType::Covered);
    GameTable* best = nullptr;
    for (auto& [id, t] : mTables) {
        if (id == avoidTable || t.IsTovik != tovik || t.Playing || t.TakenSeats() != 1 || t.HumanSeats() != 1)
            continue;
        // The longest wait wins: a table alone since 100 is preferred to one alone since 140.
        if (!best || t.LoneSince < best->LoneSince) best = &t;
    }
    GameTable& t = best ? *best : NewTable(tovik);
    SeatPlayer(t, t.Seats[0].Taken() ? 1 : 0, *p);
    SendMatchStart(t);
}

void GameServer::SeatBot(GameTable& t) {
    int32_t botId = BotId();
    auto p = mStorage.GetPlayer(botId);
    if (!p) return;
    SeatPlayer(t, t.Seats[0].Taken() ? 1 : 0, *p);
    SendMatchStart(t);
    int human = t.Seats[0].IsBot ? 1 : 0;
    if (t.Seats[human].Ready) StartGame(t);
}

void GameServer::HandleSitDown(int32_t playerId) {
    GameTable* t = TableOf(playerId);
    auto refuse = [&] { SendToPlayer(playerId, Frame(C::CategoryGame, C::FlagGameSitDown).Byte(SitDownResult::Refused).Bytes()); };
    // Only a spectator of this table may sit down, and only between games while a seat is free.
    if (!t || !t->IsSpectator(playerId) || t->Playing || t->TakenSeats() == 2) return refuse();
    auto p = mStorage.GetPlayer(playerId);
    if (!p) return refuse();
    // Taken off the spectator list before the frames are built, so the player is not counted as a
    // viewer and seated at once.
    std::erase(t->Spectators, playerId);
    SeatPlayer(*t, t->Seats[0].Taken() ? 1 : 0, *p);
    SendMatchStart(*t);
    SendViewerCount(*t);
}

void GameServer::RemoveFromTable(int32_t playerId, bool) {
    GameTable* t = TableOf(playerId);
    auto s = mSessions.find(playerId);
    // The link is cut before LoseGame runs, because FinishGame can call this method again for
    // seated players whose connection is gone.
    if (s != mSessions.end()) s->second.TableId = 0;
    if (!t) return;
    const auto leftFrame = Frame(C::CategoryLobby, C::FlagLobbyLeaveRoom).Int(playerId).Bytes();
    int seat = t->SeatOf(playerId);
    // A spectator's departure affects neither the game nor the seats. The leaver is no longer on
    // the room's list by now and so gets the frame separately.
    if (seat < 0) {
        std::erase(t->Spectators, playerId);
        SendToPlayer(playerId, leftFrame);
        SendToRoom(*t, leftFrame);
        SendViewerCount(*t);
        return;
    }
    // Leaving a running game loses it; the loss message comes before the leave.
    if (t->Playing) LoseGame(*t, seat);
    // The seat is still occupied up to here. LoseGame needs the player in it to record the result,
    // and if FinishGame removes a disconnected opponent meanwhile, this seat keeps the table from
    // being closed under us.
    SendToPlayer(playerId, leftFrame);
    SendToRoom(*t, leftFrame, playerId);
    t->Seats[seat] = Seat{};
    // A blank seat has lost its colour, so it takes the one opposite to the remaining player's.
    t->Seats[seat].Color = Opposite(t->Seats[OtherSeat(seat)].Color);
    if (t->HumanSeats() == 0) {
        // Nobody left to play: the table closes and its spectators go back to the lobby.
        for (int32_t id : t->Spectators) {
            SendToPlayer(id, Frame(C::CategoryLobby, C::FlagLobbyLeaveRoom).Int(id).Bytes());
            if (auto ss = mSessions.find(id); ss != mSessions.end()) ss->second.TableId = 0;
        }
        mTables.erase(t->Id);
        return;
    }
    for (Seat& other : t->Seats)
        if (other.Taken() && !other.IsBot) other.Ready = false;
    // The player who stays waits for a new opponent on a fresh board, and the wait for a bot
    // starts again from now.
    ResetBoard(*t);
    t->LoneSince = t->TakenSeats() == 1 ? mHost.Now() : -1;
    SendMatchStart(*t);
}

void GameServer::DropTableIfEmpty(int64_t tableId) {
    auto it = mTables.find(tableId);
    // A seated bot does not keep a table alive, but a spectator does. RemoveFromTable differs:
    // when the last human seat empties it closes the table and sends the spectators away.
    if (it != mTables.end() && it->second.HumanSeats() == 0 && it->second.Spectators.empty()) mTables.erase(it);
}

// ---- the game ----

void GameServer::HandleReady(int32_t playerId) {
    GameTable* t = TableOf(playerId);
    if (!t) return;
    int seat = t->SeatOf(playerId);
    // A repeated ready is ignored, so it cannot start the game and stake hearts a second time.
    // Nobody can be ready alone either, as the other seat must be taken.
    if (seat < 0 || t->Playing || t->Seats[seat].Ready || !t->Seats[OtherSeat(seat)].Taken()) return;
    auto p = mStorage.GetPlayer(playerId);
    if (!p || p->Heart <= 0) {
        SendToPlayer(playerId, Frame(C::CategoryGame, C::FlagGameReady).Byte(ReadyResult::NotEnoughHearts).Int(playerId).Bytes());
        return;
    }
    t->Seats[seat].Ready = true;
    SendToRoom(*t, Frame(C::CategoryGame, C::FlagGameReady).Byte(ReadyResult::Accepted).Int(playerId).Bytes());
    // Clients unready both seats at every end of a game, the bot's too, and take the staked heart
    // off when a ready reply finds both seats ready: so the bot says it is ready again, each game.
    Seat& other = t->Seats[OtherSeat(seat)];
    if (other.IsBot && !other.Ready) {
        other.Ready = true;
        SendToRoom(*t, Frame(C::CategoryGame, C::FlagGameReady).Byte(ReadyResult::Accepted).Int(other.PlayerId).Bytes());
    }
    if (other.Ready) StartGame(*t);
}

void GameServer::StartGame(GameTable& t) {
    // Each player stakes one heart; the client takes it off when both are ready.
    for (Seat& s : t.Seats)
        if (!s.IsBot && mStorage.AddHearts(s.PlayerId, -1) < 0) return;
    ResetBoard(t);
    // Colours are drawn anew for each game, independent of who sat down first. Seat indexes stay
    // as they are, so ratings and results are kept by seat and not by colour.
    const bool firstRed = std::uniform_int_distribution<int>(0, 1)(mRng) == 0;
    t.Seats[0].Color = firstRed ? PieceColor::Red : PieceColor::Blue;
    t.Seats[1].Color = Opposite(t.Seats[0].Color);
    for (Seat& s : t.Seats) s.GameSecondsLeft = mSettings.GameSeconds;
    // Set before SendMatchStart, whose frame reports running clocks and a side to move only while
    // a game is on.
    t.Playing = true;
    // The serial names one exact state of the table. It also grows with moves, undos and the end
    // of a game, so a bot answer computed for an earlier state can be recognised and dropped.
    ++t.GameSerial;
    t.TurnStartedAt = mHost.Now();
    t.ViewsThisGame = static_cast<int32_t>(t.Spectators.size());
    t.LoneSince = -1;
    SendMatchStart(t);
    ScheduleBot(t);
}

void GameServer::HandleTurn(int32_t playerId, int fx, int fy, int tx, int ty) {
    GameTable* t = TableOf(playerId);
    if (!t) return;
    int seat = t->SeatOf(playerId);
    if (seat < 0) return;
    PlayMove(*t, seat, MakeMove(fx, fy, tx, ty));
}

bool GameServer::PlayMove(GameTable& t, int seat, int32_t move) {
    const int fx = MoveFromX(move), fy = MoveFromY(move), tx = MoveToX(move), ty = MoveToY(move);
    // The squares are checked against the board before the position is read at them, since the
    // coordinates come straight from a client's message.
    if (!t.Playing || t.Seats[seat].Color != t.ToMove || !OnBoard(fx, fy) || !OnBoard(tx, ty)) return false;
    if (GetPieceColor(t.Pos.At(fx, fy)) != t.ToMove || !IsLegalMove(t.Pos, fx, fy, tx, ty)) return false;
    // One reading serves both the charge to the mover and the start of the next turn, so no time
    // is lost or counted twice between the two clocks.
    const double now = mHost.Now();
    t.Seats[seat].GameSecondsLeft -= now - t.TurnStartedAt;
    auto applied = ApplyMove(t.Pos, move);
    if (!applied) return false;
    t.Moves.push_back(move);
    // Captured has one entry per move, 0 when nothing was taken. UndoMoves pops both lists
    // together and relies on their equal length.
    t.Captured.push_back(applied->Captured);
    t.ToMove = Opposite(t.ToMove);
    t.TurnStartedAt = now;
    // A pending undo or draw request stays open: the opponent's dialog is still up, and the
    // answer is judged on the position it then finds.
    ++t.GameSerial;

    // A side without a legal move has lost, whether or not it is in check.
    const bool mate = !HasLegalMove(t.Pos, t.ToMove);
    // On a final move the frame already carries the ratings after the game, and FinishGame stores
    // these same numbers. Any other move carries the current ratings.
    const std::array<int32_t, 2> ratings = mate ? NewRatings(t, seat) : Ratings(t);
    SendToRoom(t, Frame(C::CategoryGame, C::FlagGameTurn)
                      .Int(t.Seats[seat].PlayerId)
                      .Byte(static_cast<uint8_t>(fx))
                      .Byte(static_cast<uint8_t>(fy))
                      .Byte(static_cast<uint8_t>(tx))
                      .Byte(static_cast<uint8_t>(ty))
                      .Byte(mate ? 1 : 0)
                      .Int(ratings[0])
                      .Int(ratings[1])
                      .Bytes());
    // A win is tested before the move limit, so a mating move that also reaches MaxMoves wins and
    // is no draw. The limit counts the moves of both sides; moves taken back do not count.
    if (mate) {
        FinishGame(t, seat, ratings);
    } else if (static_cast<int32_t>(t.Moves.size()) >= mSettings.MaxMoves) {
        SendToRoom(t, Frame(C::CategoryGame, C::FlagGameForceDraw).Bytes());
        FinishGame(t, -1, NewRatings(t, -1));
    } else {
        ScheduleBot(t);
    }
    return true;
}

std::array<int32_t, 2> GameServer::Ratings(const GameTable& t) {
    std::array<int32_t, 2> r{};
    for (int i = 0; i < 2; ++i) {
        auto p = mStorage.GetPlayer(t.Seats[i].PlayerId);
        // A player without a record is rated at the starting value, so the calculation can go on.
        r[i] = p ? (t.IsTovik ? p->EloDark : p->Elo) : mSettings.StartElo;
    }
    return r;
}

std::array<int32_t, 2> GameServer::NewRatings(const GameTable& t, int winnerSeat) {
    const std::array<int32_t, 2> r = Ratings(t);
    // The score as seat 0 sees it: 1 for a win, 0.5 for a draw, 0 for a loss. A winnerSeat of 1
    // therefore gives 0.
    const double score0 = winnerSeat < 0 ? 0.5 : (winnerSeat == 0 ? 1.0 : 0.0);
    auto [a, b] = Elo::Update(r[0], r[1], score0);
    return {a, b};
}

void GameServer::LoseGame(GameTable& t, int loserSeat) {
    if (!t.Playing) return;
    // Sent while both players are still seated, because FinishGame may remove disconnected players
    // and even erase the table.
    SendToRoom(t, Frame(C::CategoryGame, C::FlagGameLose).Int(t.Seats[loserSeat].PlayerId).Bytes());
    FinishGame(t, OtherSeat(loserSeat), NewRatings(t, OtherSeat(loserSeat)));
}

void GameServer::FinishGame(GameTable& t, int winnerSeat, const std::array<int32_t, 2>& ratings) {
    if (!t.Playing) return;
    // Must be false before the departures at the end of this method: RemoveFromTable would
    // otherwise treat each one as leaving a running game and call LoseGame again.
    t.Playing = false;
    ++t.GameSerial;
    t.PendingUndoFrom = t.PendingDrawFrom = 0;
    // Results, hearts and the match record of one game are written between Begin and Commit. A
    // return added in between would leave the Begin without its Commit.
    mStorage.Begin();
    for (int i = 0; i < 2; ++i) {
        const Seat& s = t.Seats[i];
        // With winnerSeat 1, seat 0 gets -1 and seat 1 gets 1. With winnerSeat -1 both get 0, and
        // neither stake comes back.
        const int result = winnerSeat < 0 ? 0 : (winnerSeat == i ? 1 : -1);
        mStorage.RecordResult(s.PlayerId, t.IsTovik, ratings[i], result);
        if (!s.IsBot) mStorage.TouchPlayer(s.PlayerId, "", mHost.UnixNow());
        // The winner's stake comes back; the client adds it on the mate flag or the loss message.
        if (result == 1 && !s.IsBot) mStorage.AddHearts(s.PlayerId, 1);
    }
    nlohmann::json data;
    data["user1Color"] = static_cast<int>(t.Seats[0].Color);
    data["user2Color"] = static_cast<int>(t.Seats[1].Color);
    auto start = nlohmann::json::array();
    for (int32_t w : t.Start.Cells)
        if (w != 0) start.push_back(w);
    data["startBoardPos"] = std::move(start);
    data["moveStates"] = t.Moves;
    StoredMatch m;
    m.Type = CodeByte(t.IsTovik ? GameType::Covered : GameType::Standard);
    m.UserId1 = t.Seats[0].PlayerId;
    m.UserId2 = t.Seats[1].PlayerId;
    m.User1Name = t.Seats[0].Name;
    m.User2Name = t.Seats[1].Name;
    m.Locale1 = t.Seats[0].Locale;
    m.Locale2 = t.Seats[1].Locale;
    m.Avatar1 = t.Seats[0].Avatar;
    m.Avatar2 = t.Seats[1].Avatar;
    m.WinnerId = winnerSeat < 0 ? 0 : t.Seats[winnerSeat].PlayerId;
    m.Data = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    m.Created = mHost.UnixNow();
    m.Views = t.ViewsThisGame;
    mStorage.SaveMatch(m);
    mStorage.Commit();
    // Both seats unready, as every client shows them now (the bot's included).
    for (Seat& s : t.Seats) s.Ready = false;
    // Players whose connection is gone leave once their game is over.
    for (const Seat& s : t.Seats) {
        if (s.IsBot || !s.Taken()) continue;
        auto ss = mSessions.find(s.PlayerId);
        if (ss != mSessions.end() && ss->second.ConnId == 0) {
            // Both ids are copied first: RemoveFromTable blanks the seat that `s` refers to and
            // may destroy the table it lies in.
            int32_t id = s.PlayerId;
            int64_t tableId = t.Id;
            RemoveFromTable(id, true);
            mSessions.erase(id);
            // If that was the last human, the table is gone, and going on with the loop would read
            // freed seats. Callers must likewise not touch the table after FinishGame unless they
            // know it still exists.
            if (!mTables.count(tableId)) return;
        }
    }
}

void GameServer::HandleResign(int32_t playerId) {
    GameTable* t = TableOf(playerId);
    if (!t || !t->Playing) return;
    int seat = t->SeatOf(playerId);
    if (seat >= 0) LoseGame(*t, seat);
}

void GameServer::UndoMoves(GameTable& t, int count) {
    for (int i = 0; i < count && !t.Moves.empty(); ++i) {
        UndoMove(t.Pos, t.Moves.back(), t.Captured.back());
        t.Moves.pop_back();
        t.Captured.pop_back();
        t.ToMove = Opposite(t.ToMove);
    }
    // The side now to move gets a full turn. Time charged for the moves taken back is not returned
    // to the game clocks.
    t.TurnStartedAt = mHost.Now();
    ++t.GameSerial;
}

void GameServer::HandleUndo(int32_t playerId) {
    GameTable* t = TableOf(playerId);
    if (!t || !t->Playing || t->PendingUndoFrom != 0) return;
    int seat = t->SeatOf(playerId);
    if (seat < 0) return;
    // Only a player who has moved can take a move back.
    const size_t needed = t->Seats[seat].Color == PieceColor::Red ? 1 : 2;
    if (t->Moves.size() < needed) return;
    // Recorded before the bot answers, since AnswerUndo ignores an answer when no request is open.
    t->PendingUndoFrom = playerId;
    const int oppSeat = OtherSeat(seat);
    if (t->Seats[oppSeat].IsBot) return AnswerUndo(*t, oppSeat, true);  // the bot is a good sport
    SendToPlayer(t->Seats[oppSeat].PlayerId, Frame(C::CategoryGame, C::FlagGameUndo).Int(playerId).Bytes());
}

void GameServer::HandleUndoResponse(int32_t playerId, bool agree) {
    GameTable* t = TableOf(playerId);
    if (!t) return;
    int seat = t->SeatOf(playerId);
    if (seat >= 0) AnswerUndo(*t, seat, agree);
}

void GameServer::AnswerUndo(GameTable& t, int seat, bool agree) {
    // Only the opponent can answer. An answer from the requester, or one that arrives after the
    // request was settled, has no effect.
    if (!t.Playing || t.PendingUndoFrom == 0 || t.Seats[seat].PlayerId == t.PendingUndoFrom) return;
    const int32_t requester = t.PendingUndoFrom;
    const int requesterSeat = t.SeatOf(requester);
    t.PendingUndoFrom = 0;
    int count = 0;
    if (agree && requesterSeat >= 0) {
        // Take back as many moves as make the requester the side to move again.
        count = t.ToMove == t.Seats[requesterSeat].Color ? 2 : 1;
        count = std::min<int>(count, static_cast<int>(t.Moves.size()));
        UndoMoves(t, count);
    }
    SendToRoom(t, Frame(C::CategoryGame, C::FlagGameUndoResponse)
                      .Byte(count > 0 ? RequestAnswer::Accepted : RequestAnswer::Refused)
                      .Int(requester)
                      .Int(count)
                      .Bytes());
    ScheduleBot(t);
}

void GameServer::HandleDraw(int32_t playerId) {
    GameTable* t = TableOf(playerId);
    // One offer at a time. It stays open while moves are played, until it is answered or the game
    // ends.
    if (!t || !t->Playing || t->PendingDrawFrom != 0) return;
    int seat = t->SeatOf(playerId);
    if (seat < 0) return;
    t->PendingDrawFrom = playerId;
    const int oppSeat = OtherSeat(seat);
    if (t->Seats[oppSeat].IsBot) return AnswerDraw(*t, oppSeat, false);  // the bot plays on
    SendToPlayer(t->Seats[oppSeat].PlayerId, Frame(C::CategoryGame, C::FlagGameDraw).Int(playerId).Bytes());
}

void GameServer::HandleDrawResponse(int32_t playerId, bool agree) {
    GameTable* t = TableOf(playerId);
    if (!t) return;
    int seat = t->SeatOf(playerId);
    if (seat >= 0) AnswerDraw(*t, seat, agree);
}

void GameServer::AnswerDraw(GameTable& t, int seat, bool agree) {
    if (!t.Playing || t.PendingDrawFrom == 0 || t.Seats[seat].PlayerId == t.PendingDrawFrom) return;
    const int32_t offerer = t.PendingDrawFrom;
    t.PendingDrawFrom = 0;
    SendToRoom(t, Frame(C::CategoryGame, C::FlagGameDrawResponse)
                      .Byte(agree ? RequestAnswer::Accepted : RequestAnswer::Refused)
                      .Int(offerer).Bytes());
    // The last step on purpose: the table may no longer exist once FinishGame returns.
    if (agree) FinishGame(t, -1, NewRatings(t, -1));
}

void GameServer::HandleChat(int32_t playerId, uint8_t type, int32_t emoji, std::string text) {
    GameTable* t = TableOf(playerId);
    if (!t || (t->SeatOf(playerId) < 0 && !t->IsSpectator(playerId))) return;
    if (type == CodeByte(ChatType::Emoji)) {
        // An emoji message carries only its index; text sent along with it is dropped.
        if (emoji < 0 || emoji > kMaxEmojiIndex) return;
        text.clear();
    } else {
        if (!ServerText::IsValidText(text)) return;
        // The text is checked before it is cut, and a message that ends up empty is not sent.
        text = ServerText::CutUtf8(text, static_cast<size_t>(mSettings.ChatMaxChars));
        if (text.empty()) return;
        emoji = 0;
        // Whatever type other than emoji the client sent, the room receives it as plain text with
        // emoji 0.
        type = CodeByte(ChatType::Text);
    }
    // The sender's own client shows the message already.
    SendToRoom(*t, Frame(C::CategoryGame, C::FlagGameChat).Int(playerId).Byte(type).Int(emoji).Str(text).Bytes(),
               playerId);
}

// ---- the bot and the clocks ----

void GameServer::ScheduleBot(GameTable& t) {
    int seat = t.SeatOfColor(t.ToMove);
    // While the bot is thinking no new due time is needed: OnBotMove sets one itself if the answer
    // turns out to be stale.
    if (!t.Playing || seat < 0 || !t.Seats[seat].IsBot || t.BotThinking) return;
    // Only the due time is set here. The search begins in BotAnswers, at the first Tick after this
    // moment.
    t.BotDueAt = mHost.Now() + mSettings.BotMinDelaySeconds;
}

void GameServer::BotAnswers(GameTable& t) {
    int seat = t.SeatOfColor(t.ToMove);
    if (!t.Playing || seat < 0 || !t.Seats[seat].IsBot || t.BotThinking || mHost.Now() < t.BotDueAt) return;
    // Set before the job is handed over, so that later ticks do not start a second search for the
    // same table.
    t.BotThinking = true;
    BotJob job;
    job.Visible = t.Pos;
    job.Side = t.ToMove;
    for (int32_t w : t.Captured)
        if (w != 0) job.Captured.push_back(w & ~kCoveredBit);
    job.Recent = QuietTail(t.Start, t.Moves);
    job.Seconds = mSettings.BotThinkSeconds;
    job.Level = mSettings.BotLevel;
    job.Seed = static_cast<uint64_t>(mRng());
    // The table is remembered by id and serial, not by reference, because it may be closed or
    // changed before the answer comes.
    const int64_t tableId = t.Id, serial = t.GameSerial;
    std::shared_ptr<bool> alive = mAlive;
    ServerHost* host = &mHost;
    // The outer callback touches no server state and only posts. The alive flag is read inside the
    // posted work, before any member is used, so an answer that outlives the server is dropped.
    mBots.Think(std::move(job), [this, alive, host, tableId, serial](std::optional<int32_t> move) {
        host->Post([this, alive, tableId, serial, move] {
            if (*alive) OnBotMove(tableId, serial, move);
        });
    });
}

void GameServer::OnBotMove(int64_t tableId, int64_t serial, std::optional<int32_t> move) {
    auto it = mTables.find(tableId);
    if (it == mTables.end()) return;
    GameTable& t = it->second;
    // Cleared before any of the later returns; otherwise the bot would never think at this table
    // again.
    t.BotThinking = false;
    int seat = t.SeatOfColor(t.ToMove);
    if (!t.Playing || seat < 0 || !t.Seats[seat].IsBot) return;
    // The serial is compared first, so a move found for another position never reaches PlayMove: a
    // search begun at serial 7 is void once an undo makes it 8. When PlayMove succeeds the table
    // may already be erased, and so `t` is not used after it.
    if (serial != t.GameSerial || !move || !PlayMove(t, seat, *move)) {
        // The position changed while it thought (an undo), or no answer: think again.
        t.BotDueAt = mHost.Now();
    }
}

void GameServer::Tick() {
    const double now = mHost.Now();
    if (now - mLastPrune >= 60) {
        mLastPrune = now;
        mAccountTries.Prune(now);
        mAddressTries.Prune(now);
    }
    // Ending a game can erase tables, which would break a loop over the map itself. The ids are
    // copied and each table is looked up again.
    std::vector<int64_t> ids;
    ids.reserve(mTables.size());
    for (auto& [id, t] : mTables) ids.push_back(id);
    for (int64_t id : ids) {
        auto it = mTables.find(id);
        if (it == mTables.end()) continue;
        GameTable& t = it->second;
        if (t.Playing) {
            int seat = t.SeatOfColor(t.ToMove);
            const double used = now - t.TurnStartedAt;
            // The turn limit and the game clock both apply, whichever runs out first: with a turn
            // limit of 60 and 40 s left on the clock, the game is lost after 40.
            if (seat >= 0 && (used >= mSettings.TurnSeconds || used >= t.Seats[seat].GameSecondsLeft)) {
                LoseGame(t, seat);
                continue;
            }
            BotAnswers(t);
        } else if (mSettings.BotWaitSeconds > 0 && t.LoneSince >= 0 && t.TakenSeats() == 1 &&
                   now - t.LoneSince >= mSettings.BotWaitSeconds) {
            // Cleared first, so that if SeatBot finds no record for the bot, the attempt is not
            // repeated on every tick.
            t.LoneSince = -1;
            SeatBot(t);
        }
    }
}
