#pragma once
// What the lobby messages that do not concern the table on screen do on the client: a failed
// room join, challenges, who is online and the follower count.
#include <functional>

#include "protocol/handlers/lobby_listener.h"

class LobbyListener : public ILobbyListener {
public:
    // Where a challenge goes (the challenge dialog queues and shows it); unset, it is dropped.
    static inline std::function<void(const InviteJoinRoomMessage&)> ShowInvite;

    void OnInviteJoinRoom(const InviteJoinRoomMessage& m) override;
    void OnJoinRoom(const JoinRoomMessage& m) override;
    void OnCheckOnline(const CheckOnlineMessage& m) override;
    void OnFriendVersionUpdate(const FriendVersionUpdateMessage& m) override;
};
