#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/core/password_ration.h"

// A signed-in player as this node holds it.
struct PlayerSession {
    uint64_t ConnId = 0;  // 0 while disconnected (kept only while seated in a running game)
    int32_t ResumeCode = 0;
    int64_t TableId = 0;
    double LastInviteAt = -1e9;
    // On the node that owns the player's table: the node holding the player's connection when
    // that is another one (0 = here).
    int32_t Node = 0;

    bool Connected() const { return ConnId != 0 || Node != 0; }
};

// Who is where: the sessions, online status, who sits at which table, the tables waiting for a
// second player, password tries. One node keeps it in its own memory; nodes that share one
// service keep what the others must see where they all see it. The dispatcher keeps it current.
class Presence {
public:
    virtual ~Presence() = default;

    // Sessions of players connected to this node (or seated here with their connection gone).
    virtual PlayerSession* Find(int32_t playerId) = 0;
    virtual PlayerSession& Open(int32_t playerId) = 0;
    virtual void Close(int32_t playerId) = 0;
    virtual void ForEach(const std::function<void(int32_t playerId, PlayerSession&)>& fn) = 0;
    // The table the player sits at or watches (0 = none), and changes to it.
    virtual void SetTable(int32_t playerId, int64_t tableId) = 0;
    virtual bool IsOnline(int32_t playerId) const = 0;

    // The node a player is connected to when that is another one (0: here or nowhere).
    virtual int32_t NodeOf(int32_t) const { return 0; }
    // Signed in on another node of the service: whether `code` is the resume code of its session
    // there (nullopt: not signed in elsewhere).
    virtual std::optional<bool> ResumeCodeMatchesElsewhere(int32_t, int32_t) { return std::nullopt; }

    // Tables with one human waiting for an opponent, oldest wait first per variant.
    virtual void SetWaiting(int64_t tableId, bool covered, double since) = 0;
    virtual void ClearWaiting(int64_t tableId) = 0;
    // Takes the longest-waiting table of the variant other than `avoid` off the list (0 = none);
    // the dispatcher lists it again if it still waits after all.
    virtual int64_t TakeWaiting(bool covered, int64_t avoid) = 0;

    // The running games of the other nodes, a JSON array per node.
    virtual std::vector<std::string> LiveElsewhere() { return {}; }

    // Password tries per account name and per peer address.
    virtual PasswordRation& AccountTries() = 0;
    virtual PasswordRation& AddressTries() = 0;

    // The resume codes handed to a player at its last few sign-ins: a sign-in that shows one
    // comes from a device the account has used, and is rationed on its own (DeviceTries, keyed
    // by account and code) instead of by the account's shared lock.
    static constexpr size_t KnownCodesKept = 4;
    virtual void IssuedResumeCode(int32_t playerId, int32_t code) = 0;
    virtual bool KnowsResumeCode(int32_t playerId, int32_t code) const = 0;
    virtual PasswordRation& DeviceTries() = 0;
};
