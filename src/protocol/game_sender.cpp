/*
 * Builds and sends the table messages the same way as the auth sender, but in a buffer of its own,
 * so starting a game message leaves an auth message's bytes alone. Begin fixes the game category
 * and turns encryption off; the method then appends its payload, if it has one, and calls Send.
 */
#include "protocol/game_sender.h"

#include "protocol/c.h"
#include "protocol/reply_codes.h"
#include "protocol/sender_detail.h"

using namespace SenderDetail;

Kesto::RawBytes& GameSender::Data() {
    static Kesto::RawBytes data = Kesto::RawBytes::Create(SenderCapacity);
    return data;
}

Kesto::RawBytes& GameSender::Begin(uint8_t flag) {
    Kesto::BeginFrame(Data(), C::CategoryGame, flag, false);
    return Data();
}

void GameSender::SendMatch(uint8_t code) {
    Kesto::RawBytes& b = Begin(C::FlagGameMatch);
    b.PutByte(code);
    Send(b);
}

void GameSender::SendReady() { Send(Begin(C::FlagGameReady)); }

// Four single bytes in the order from x, from y, to x, to y. No range or move legality is checked
// here.
void GameSender::SendTurn(uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY) {
    Kesto::RawBytes& b = Begin(C::FlagGameTurn);
    b.PutByte(fromX);
    b.PutByte(fromY);
    b.PutByte(toX);
    b.PutByte(toY);
    Send(b);
}

void GameSender::SendUndo() { Send(Begin(C::FlagGameUndo)); }

void GameSender::SendDraw() { Send(Begin(C::FlagGameDraw)); }

void GameSender::SendLose() { Send(Begin(C::FlagGameLose)); }

void GameSender::SendUndoResponse(bool agree) {
    Kesto::RawBytes& b = Begin(C::FlagGameUndoResponse);
    // The bool is turned into the protocol's answer code, not written as it is.
    b.PutByte(CodeByte(agree ? RequestAnswer::Accepted : RequestAnswer::Refused));
    Send(b);
}

void GameSender::SendDrawResponse(bool agree) {
    Kesto::RawBytes& b = Begin(C::FlagGameDrawResponse);
    b.PutByte(CodeByte(agree ? RequestAnswer::Accepted : RequestAnswer::Refused));
    Send(b);
}

// All three fields go out whatever the type, so the layout stays fixed; ChatHandler reads them in
// this order after a user id.
void GameSender::SendChat(uint8_t type, int32_t emoji, const std::string& content) {
    Kesto::RawBytes& b = Begin(C::FlagGameChat);
    b.PutByte(type);
    b.PutInt(emoji);
    b.PutString(content);
    Send(b);
}

void GameSender::SendSitDown() { Send(Begin(C::FlagGameSitDown)); }
