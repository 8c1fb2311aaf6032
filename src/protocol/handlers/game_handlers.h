#pragma once
#include "net/base_handler.h"
#include "protocol/c.h"
#include "protocol/handlers/game_listener.h"

// Messages of the game category, decoded and handed to the game listener (as the auth handlers
// do).

// A count of words or moves that the frame cannot hold throws Kesto::DecodeError.
class MatchHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameMatch> {
public:
    // Moves the cursor as it reads, so a second call on the same frame would not start from the
    // beginning.
    static MatchMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class ReadyHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameReady> {
public:
    static ReadyMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// Carries the move's two squares, a checkmate flag and two Elo values, after a leading integer
// that is skipped.
class TurnHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameTurn> {
public:
    static TurnMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// The undo, draw and lose messages have the same payload, a single integer, and differ only in
// flag and message type.
class UndoHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameUndo> {
public:
    static UndoMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class DrawHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameDraw> {
public:
    static DrawMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class LoseHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameLose> {
public:
    static LoseMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// The answer to an undo request, under a flag of its own (7) apart from the request's (4).
class UndoResponseHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameUndoResponse> {
public:
    static UndoResponseMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class DrawResponseHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameDrawResponse> {
public:
    static DrawResponseMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// Puts a user id before the type, emoji and text that GameSender::SendChat writes, so the two
// layouts have to change together.
class ChatHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameChat> {
public:
    static ChatMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// Carries a single result byte, with no user id or seat.
class SitDownHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameSitDown> {
public:
    static SitDownMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// A count of words that the frame cannot hold throws Kesto::DecodeError.
class RevealHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameReveal> {
public:
    static RevealMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// The new ratings only (a server that sends none: no payload).
class ForceDrawHandler : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameForceDraw> {
public:
    static ForceDrawMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};
