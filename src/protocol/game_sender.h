#pragma once
#include <cstdint>
#include <string>

#include "net/raw_bytes.h"

// Table messages, all in the clear. Coordinates are the room model's.
class GameSender {
public:
    static void SendMatch(uint8_t code);
    static void SendReady();
    static void SendTurn(uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY);
    static void SendUndo();
    static void SendDraw();
    static void SendLose();
    static void SendUndoResponse(bool agree);
    static void SendDrawResponse(bool agree);
    // type 0 emoji (content empty), 1 text (emoji 0).
    static void SendChat(uint8_t type, int32_t emoji, const std::string& content);
    static void SendSitDown();

    static Kesto::RawBytes& Data();

private:
    static Kesto::RawBytes& Begin(uint8_t flag);
};
