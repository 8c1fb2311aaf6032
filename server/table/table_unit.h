#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "server/core/game_table.h"
#include "server/core/server_settings.h"
#include "server/table/table_events.h"

// Who takes a seat, as the table keeps them for the whole stay: the rating of the table's variant
// is read once, here, not at every move.
struct SeatedPlayer {
    int32_t Id = 0;
    bool IsBot = false;
    std::string Name;
    std::string Locale;
    int64_t Avatar = 0;
    int32_t Rating = 0;
    int32_t Hearts = 0;
};

// A running game as a store kept it, for a node that takes its table over: the seats, their
// colours, the deal, the moves so far and each seat's clock as of the last move.
struct ResumedGame {
    std::array<SeatedPlayer, 2> Seats;
    std::array<PieceColor, 2> Colors{PieceColor::Red, PieceColor::Blue};
    std::vector<int32_t> StartWords;  // the covered deal (ignored in standard xiangqi)
    std::vector<int32_t> Moves;
    std::array<double, 2> SecondsLeft{};
};

// One live table: the referee, the clocks, the seats, the spectators and the bot's turn. It knows
// no store, no connection and no node: every call says what changed in `out`, as numbered events
// and requests (a heart staked, a game to record, a bot job), and the dispatcher carries them out.
class TableUnit {
public:
    TableUnit(int64_t id, bool covered, const ServerSettings& settings, std::mt19937& rng);

    int64_t Id() const { return mT.Id; }
    const GameTable& State() const { return mT; }
    // The last event's number (0 before the first).
    uint64_t Seq() const { return mSeq; }

    // The whole table as a client that arrives now sees it; `withheld`: the covered deal as far as
    // it has been revealed, placeholders elsewhere (see covered_reveal.h).
    std::vector<uint8_t> MatchStartFrame(double now, bool withheld = false) const;

    // Takes the free seat (the first one if both are free) and tells the room.
    void Seat(const SeatedPlayer& p, double now, TableChanges& out);
    // A spectator takes the free seat of a table that is not playing; false (nothing changed) if it cannot.
    bool SitDown(const SeatedPlayer& p, double now, TableChanges& out);
    // The spectator gets the whole table, the room the new count.
    void AddSpectator(int32_t playerId, double now, TableChanges& out);
    // The player leaves (a seat in a running game loses it); the last human closes the table.
    void Remove(int32_t playerId, double now, TableChanges& out);

    // `hearts`: what the player has now, so a player without a stake is told so.
    void Ready(int32_t playerId, int32_t hearts, double now, TableChanges& out);
    void Turn(int32_t playerId, int32_t move, double now, TableChanges& out);
    void Undo(int32_t playerId, double now, TableChanges& out);
    void UndoAnswer(int32_t playerId, bool agree, double now, TableChanges& out);
    void Draw(int32_t playerId, double now, TableChanges& out);
    void DrawAnswer(int32_t playerId, bool agree, double now, TableChanges& out);
    void Resign(int32_t playerId, double now, TableChanges& out);
    // Text already checked and cut by the caller; an emoji carries no text.
    void Chat(int32_t playerId, uint8_t type, int32_t emoji, const std::string& text, TableChanges& out);

    // Clocks, the bot's due turn, a lone player waiting for the bot.
    void Tick(double now, TableChanges& out);
    // The bot runner's answer to the job asked for with `serial`.
    void BotMove(int64_t serial, std::optional<int32_t> move, double now, TableChanges& out);

    // Takes over a running game: every move replayed by the referee, the side to move starting its
    // turn now (the time no node held the table is no one's). False when a move is not legal.
    bool Resume(const ResumedGame& g, double now);

    // Challenges: who was invited, so that joining takes the free seat.
    void SetInvited(std::vector<int32_t> ids) { mT.Invited = std::move(ids); }
    void AddInvited(const std::vector<int32_t>& ids) { mT.Invited.insert(mT.Invited.end(), ids.begin(), ids.end()); }
    // True (and the invitation used) when this player was invited and the seat is still free.
    bool TakeInvitation(int32_t playerId);
    void NoteInvite(double now) { mT.LastInviteAt = now; }

private:
    void ToPlayer(TableChanges& out, int32_t playerId, std::vector<uint8_t> frame,
                  EventForm form = EventForm::Everyone);
    // Every seated human and every spectator, but `except`.
    void ToRoom(TableChanges& out, std::vector<uint8_t> frame, int32_t except = 0,
                EventForm form = EventForm::Everyone);
    // The match start to `playerId`, or to the room when 0: in the covered variant one frame for
    // each form.
    void SendMatchStart(double now, TableChanges& out, int32_t playerId = 0);
    // The identities `move` shows, to the clients not told them, before its turn.
    void SendReveals(int32_t move, TableChanges& out);
    void SendViewerCount(TableChanges& out);
    void ResetBoard();
    void StartGame(double now, TableChanges& out);
    bool PlayMove(int seat, int32_t move, double now, TableChanges& out);
    // The referee: whether the side to move may play `move` now; and the move played.
    bool Legal(int32_t move) const;
    bool Record(int32_t move);
    std::array<int32_t, 2> NewRatings(int winnerSeat) const;
    void FinishGame(int winnerSeat, const std::array<int32_t, 2>& ratings, TableChanges& out);
    void LoseGame(int loserSeat, TableChanges& out);
    void AnswerUndo(int seat, bool agree, double now, TableChanges& out);
    void AnswerDraw(int seat, bool agree, TableChanges& out);
    void UndoMoves(int count, double now);
    void ScheduleBot(double now);
    void BotAnswers(double now, TableChanges& out);
    double TurnUsed(double now) const;

    const ServerSettings& mSettings;
    std::mt19937& mRng;
    GameTable mT;
    uint64_t mSeq = 0;
};
