/*
 * Defines the decoded lobby messages as value structs and a listener whose callbacks have empty
 * bodies. An implementer overrides just the events it wants, and a plain ILobbyListener object
 * works as one that ignores everything.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/reply_codes.h"

// What the lobby messages carry, decoded, and the interface that receives them.

struct InviteJoinRoomMessage {
    int64_t RoomId = 0;
    std::string UserName;
    int32_t Elo = 0;
    GameType Type = GameType::Standard;
};

struct JoinRoomMessage {
    JoinRoomResult Result = JoinRoomResult::Joined;
};

struct LeaveRoomMessage {
    int32_t UserId = 0;
};

struct ViewerUpdateMessage {
    uint8_t ViewerCount = 0;
};

struct CheckOnlineMessage {
    struct Entry {
        int32_t UserId = 0;
        OnlineStatus Status = OnlineStatus::Offline;
        // Memberwise, so whole Entries lists can be compared with ==.
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> Entries;  // in the order received
};

struct FriendVersionUpdateMessage {
    int32_t FriendVersion = 0;
    int32_t FollowerDelta = 0;
};

class ILobbyListener {
public:
    virtual ~ILobbyListener() = default;
    // The handler passes a temporary here that dies after the callback returns, so a listener that
    // needs the data later must copy it.
    virtual void OnInviteJoinRoom(const InviteJoinRoomMessage&) {}
    virtual void OnJoinRoom(const JoinRoomMessage&) {}
    virtual void OnLeaveRoom(const LeaveRoomMessage&) {}
    virtual void OnViewerUpdate(const ViewerUpdateMessage&) {}
    virtual void OnCheckOnline(const CheckOnlineMessage&) {}
    virtual void OnFriendVersionUpdate(const FriendVersionUpdateMessage&) {}
};
