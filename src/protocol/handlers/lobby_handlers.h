#pragma once
#include "net/base_handler.h"
#include "protocol/c.h"

// Messages of the lobby category. Switch room has no inbound message.
class InviteJoinRoomHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyInviteJoinRoom> {};
class JoinRoomHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyJoinRoom> {};
class LeaveRoomHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyLeaveRoom> {};
class ViewerUpdateHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyViewerUpdate> {};
class CheckOnlineHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyCheckOnline> {};
class FriendVersionUpdateHandler : public Kesto::HandlerOf<C::CategoryLobby, C::FlagLobbyFriendVersionUpdate> {};
