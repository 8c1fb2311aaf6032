/*
 * Builds each lobby message in one static buffer: Begin restarts it with the lobby category and
 * the flag, the payload is appended, and Send passes it on. Since the buffer is shared, a message
 * must be sent before the next Begin.
 */
#include "protocol/lobby_sender.h"

#include <algorithm>

#include "protocol/c.h"
#include "protocol/sender_detail.h"

using namespace SenderDetail;

Kesto::RawBytes& LobbySender::Data() {
    static Kesto::RawBytes data = Kesto::RawBytes::Create(SenderCapacity);
    return data;
}

Kesto::RawBytes& LobbySender::Begin(uint8_t flag) {
    Kesto::BeginFrame(Data(), C::CategoryLobby, flag, false);
    return Data();
}

void LobbySender::SendInviteJoinRoom() { Send(Begin(C::FlagLobbyInviteJoinRoom)); }

void LobbySender::SendJoinRoom(int64_t roomId) {
    Kesto::RawBytes& b = Begin(C::FlagLobbyJoinRoom);
    b.PutLong(roomId);
    Send(b);
}

void LobbySender::SendLeaveRoom() { Send(Begin(C::FlagLobbyLeaveRoom)); }

void LobbySender::SendSwitchRoom() { Send(Begin(C::FlagLobbySwitchRoom)); }

void LobbySender::SendCheckOnline(const std::vector<int32_t>& userIds) {
    Kesto::RawBytes& b = Begin(C::FlagLobbyCheckOnline);
    // The count byte and the loop share this clamped value, so the announced count matches the ids
    // that follow.
    size_t n = std::min<size_t>(userIds.size(), C::MaxCheckOnlineIds);
    b.PutByte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) b.PutInt(userIds[i]);
    Send(b);
}
