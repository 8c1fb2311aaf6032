#pragma once
#include "net/base_handler.h"
#include "protocol/c.h"
#include "protocol/handlers/lobby_listener.h"

// Messages of the lobby category, decoded and handed to the lobby listener (as the auth handlers
// do). Switch room has no inbound message.
class InviteJoinRoomHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyInviteJoinRoom> {
public:
    static InviteJoinRoomMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class JoinRoomHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyJoinRoom> {
public:
    static JoinRoomMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class LeaveRoomHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyLeaveRoom> {
public:
    static LeaveRoomMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class ViewerUpdateHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyViewerUpdate> {
public:
    static ViewerUpdateMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// A count of entries that the frame cannot hold throws Kesto::DecodeError.
class CheckOnlineHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyCheckOnline> {
public:
    static CheckOnlineMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class FriendVersionUpdateHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyFriendVersionUpdate> {
public:
    static FriendVersionUpdateMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};
