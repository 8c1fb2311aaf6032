#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/bot_player.h"

// One change of a table, as the frame its clients get, and the players it is for (as the table
// stood when it changed). The dispatcher turns players into sessions, on this node or relayed to
// another one; the table never sees a connection. Seq counts the table's events from 1 with no
// gap, so a relay that misses one sees it and asks the owner for the whole table again.
// Which of the players in To get the frame: in the covered variant a client that is told the
// whole deal and one that is told only what is revealed get different frames.
enum class EventForm : uint8_t { Everyone = 0, ToldDeal = 1, Withheld = 2 };

struct TableEvent {
    uint64_t Seq = 0;
    std::vector<int32_t> To;
    std::vector<uint8_t> Frame;
    EventForm Form = EventForm::Everyone;
};

// A game that ended: what the store must write, once, as one unit.
struct FinishedGame {
    int64_t TableId = 0;
    bool Covered = false;
    int32_t WinnerId = 0;  // 0 = draw
    struct Player {
        int32_t Id = 0;
        bool IsBot = false;
        std::string Name;
        std::string Locale;
        int64_t Avatar = 0;
        int32_t NewRating = 0;
        int Result = 0;  // 1 win, 0 draw, -1 loss
    };
    std::array<Player, 2> Seats;
    // The record as a match history replays it (colours, start, moves), JSON.
    std::string Data;
    int32_t Views = 0;
};

// What one call on a table changed, for the dispatcher to carry out.
struct TableChanges {
    std::vector<TableEvent> Events;
    std::vector<int32_t> Joined;  // now seated or watching here
    std::vector<int32_t> Left;    // no longer at this table
    std::vector<int32_t> Staked;  // a game started: each of these stakes one heart
    std::optional<FinishedGame> Ended;
    std::optional<BotJob> Think;  // the bot's turn: a job for the bot runner, answered by BotMove
    int64_t ThinkSerial = 0;
    bool WantsBot = false;  // a lone player has waited long enough: seat the bot
    bool Closed = false;    // nobody left: the table is gone
};
