/*
 * Turns the payload of a lobby message into a plain struct and passes it at once to the installed
 * lobby listener. Decode is static and touches only the buffer, while OnMessage adds the
 * hand-over, so a throw during decoding leaves the handler before the listener's callback starts.
 * Reading moves the buffer forward, so the order of the reads is the wire layout.
 */
#include "protocol/handlers/lobby_handlers.h"

#include "protocol/handlers/decode_detail.h"
#include "protocol/handlers/listeners.h"

using DecodeDetail::Byte;

InviteJoinRoomMessage InviteJoinRoomHandler::Decode(Kesto::RawBytes& in) {
    InviteJoinRoomMessage m;
    m.RoomId = in.GetLong();
    m.UserName = in.GetString();
    m.Elo = in.GetInt();
    m.Type = Byte<GameType>(in);
    return m;
}
void InviteJoinRoomHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Lobby().OnInviteJoinRoom(Decode(in)); }

JoinRoomMessage JoinRoomHandler::Decode(Kesto::RawBytes& in) { return {Byte<JoinRoomResult>(in)}; }
void JoinRoomHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Lobby().OnJoinRoom(Decode(in)); }

LeaveRoomMessage LeaveRoomHandler::Decode(Kesto::RawBytes& in) { return {in.GetInt()}; }
void LeaveRoomHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Lobby().OnLeaveRoom(Decode(in)); }

ViewerUpdateMessage ViewerUpdateHandler::Decode(Kesto::RawBytes& in) { return {in.GetByte()}; }
void ViewerUpdateHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Lobby().OnViewerUpdate(Decode(in)); }

CheckOnlineMessage CheckOnlineHandler::Decode(Kesto::RawBytes& in) {
    CheckOnlineMessage m;
    // The 4 + 1 is the size of one entry, an id and a status byte, and lets the count be checked
    // before memory is reserved: 20 entries need 100 more bytes.
    const int n = DecodeDetail::Count(in, in.GetByte(), 4 + 1);
    m.Entries.reserve(n);
    for (int i = 0; i < n; ++i) {
        CheckOnlineMessage::Entry e;
        e.UserId = in.GetInt();
        e.Status = Byte<OnlineStatus>(in);
        m.Entries.push_back(e);
    }
    return m;
}
void CheckOnlineHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Lobby().OnCheckOnline(Decode(in)); }

FriendVersionUpdateMessage FriendVersionUpdateHandler::Decode(Kesto::RawBytes& in) {
    FriendVersionUpdateMessage m;
    m.FriendVersion = in.GetInt();
    m.FollowerDelta = in.GetInt();
    return m;
}
void FriendVersionUpdateHandler::OnMessage(Kesto::RawBytes& in) {
    Listeners::Lobby().OnFriendVersionUpdate(Decode(in));
}
