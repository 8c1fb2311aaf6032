#pragma once
#include <cstdint>
#include <vector>

#include "net/raw_bytes.h"

// Room and presence messages, all in the clear.
class LobbySender {
public:
    static void SendInviteJoinRoom();
    static void SendJoinRoom(int64_t roomId);
    static void SendLeaveRoom();
    static void SendSwitchRoom();
    // At most the first 100 ids go out: the count is one byte.
    static void SendCheckOnline(const std::vector<int32_t>& userIds);

    static Kesto::RawBytes& Data();

private:
    static Kesto::RawBytes& Begin(uint8_t flag);
};
