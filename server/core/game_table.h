#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/position.h"
#include "server/core/covered_reveal.h"

// One seat of a live table.
struct Seat {
    int32_t PlayerId = 0;  // 0 = empty
    bool IsBot = false;
    std::string Name;
    std::string Locale;
    int64_t Avatar = 0;
    PieceColor Color = PieceColor::None;
    bool Ready = false;
    double GameSecondsLeft = 0;  // of the running game, as of the start of the current turn
    int32_t Rating = 0;          // in the table's variant, read at seating and kept by each game's end

    bool Taken() const { return PlayerId != 0; }
};

// A live table: two seats, spectators, and the game on it. Plain state; the server decides.
struct GameTable {
    int64_t Id = 0;
    bool IsTovik = false;
    std::array<Seat, 2> Seats;
    std::vector<int32_t> Spectators;  // player ids

    bool Playing = false;
    int64_t GameSerial = 0;  // counts games, so late answers of the bot for an old game are dropped
    Position Start;
    Position Pos;
    std::vector<int32_t> Moves;
    std::vector<int32_t> Captured;  // per move: the word that stood on the target, or 0
    CoveredReveals Reveals;         // covered identities shown so far in this game
    PieceColor ToMove = PieceColor::Red;
    double TurnStartedAt = 0;
    int32_t PendingUndoFrom = 0;  // player id of an unanswered undo request
    int32_t PendingDrawFrom = 0;
    int32_t ViewsThisGame = 0;
    bool BotThinking = false;
    double BotDueAt = 0;

    double LoneSince = -1;  // when one human was left alone at the table; -1 otherwise
    double LastInviteAt = -1e9;
    // Who the lone player's last challenge went to: accepting it (joining) takes the free seat.
    std::vector<int32_t> Invited;

    int SeatOf(int32_t playerId) const {
        if (playerId == 0) return -1;
        for (int i = 0; i < 2; ++i)
            if (Seats[i].PlayerId == playerId) return i;
        return -1;
    }
    int SeatOfColor(PieceColor c) const {
        for (int i = 0; i < 2; ++i)
            if (Seats[i].Taken() && Seats[i].Color == c) return i;
        return -1;
    }
    int TakenSeats() const { return (Seats[0].Taken() ? 1 : 0) + (Seats[1].Taken() ? 1 : 0); }
    int HumanSeats() const {
        return (Seats[0].Taken() && !Seats[0].IsBot ? 1 : 0) + (Seats[1].Taken() && !Seats[1].IsBot ? 1 : 0);
    }
    bool IsSpectator(int32_t playerId) const {
        for (int32_t id : Spectators)
            if (id == playerId) return true;
        return false;
    }
};
