#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/reply_codes.h"
#include "rules/piece_data.h"
#include "rules/user_data.h"

// What the game messages carry, decoded, and the interface that receives them.

// The table the client is put at. Only Result is read when the table is full.
struct MatchMessage {
    MatchResult Result = MatchResult::Seated;
    std::optional<UserData> User1;  // empty seat: none
    std::optional<UserData> User2;
    bool IsTovik = false;
    std::vector<int32_t> StartPos;  // piece data words; the covered variant only
    std::vector<int32_t> Moves;     // move integers already played
    PieceColor ColorToMove = PieceColor::Red;
    uint8_t ViewerCount = 0;
};

struct ReadyMessage {
    ReadyResult Result = ReadyResult::Accepted;
    int32_t UserId = 0;
};

struct TurnMessage {
    int32_t FromX = 0;
    int32_t FromY = 0;
    int32_t ToX = 0;
    int32_t ToY = 0;
    bool IsCheckmate = false;
    int32_t Elo1 = 0;  // new rating of seat 1's player
    int32_t Elo2 = 0;
};

// The player who asked for an undo, offered a draw or lost.
struct UndoMessage {
    int32_t UserId = 0;
};
struct DrawMessage {
    int32_t UserId = 0;
};
// A game that ends without a mate: the new ratings of seat 1's and seat 2's players follow the
// message's own fields, as the turn message carries them after a mate; 0 when the server sends
// none.
struct LoseMessage {
    int32_t UserId = 0;
    int32_t Elo1 = 0;
    int32_t Elo2 = 0;
};

struct UndoResponseMessage {
    RequestAnswer Answer = RequestAnswer::Refused;
    int32_t UserId = 0;  // who asked
    int32_t Count = 0;   // moves to take back
};

struct DrawResponseMessage {
    RequestAnswer Answer = RequestAnswer::Refused;
    int32_t UserId = 0;  // who offered
    int32_t Elo1 = 0;    // an accepted draw's new ratings, as a loss carries them
    int32_t Elo2 = 0;
};

struct ForceDrawMessage {
    int32_t Elo1 = 0;
    int32_t Elo2 = 0;
};

struct ChatMessage {
    int32_t UserId = 0;
    ChatType Type = ChatType::Emoji;  // any value but Emoji is a text
    int32_t EmojiIndex = 0;
    std::string Text;
};

// Covered identities the next turn shows: true piece data words, covered bit set, on their squares.
struct RevealMessage {
    std::vector<int32_t> Words;
};

struct SitDownMessage {
    SitDownResult Result = SitDownResult::Seated;
};

class IGameListener {
public:
    virtual ~IGameListener() = default;
    virtual void OnMatch(const MatchMessage&) {}
    virtual void OnReady(const ReadyMessage&) {}
    virtual void OnTurn(const TurnMessage&) {}
    virtual void OnUndo(const UndoMessage&) {}
    virtual void OnDraw(const DrawMessage&) {}
    virtual void OnLose(const LoseMessage&) {}
    virtual void OnUndoResponse(const UndoResponseMessage&) {}
    virtual void OnDrawResponse(const DrawResponseMessage&) {}
    virtual void OnChat(const ChatMessage&) {}
    virtual void OnSitDown(const SitDownMessage&) {}
    virtual void OnForceDraw(const ForceDrawMessage&) {}
    virtual void OnReveal(const RevealMessage&) {}
};
