#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "server/table/table_events.h"

// A table's event carried to another node: the frame, the players there it is for, and the
// players there who sat down at or left the table with it.
struct RelayedEvent {
    int32_t From = 0;
    int64_t TableId = 0;
    int64_t Epoch = 0;  // of the owner's hold on the table; an older one is stale
    uint64_t Seq = 0;
    bool Reset = false;  // the whole table (a resync): the sequence starts again from Seq
    std::vector<int32_t> To, Joined, Left;
    std::vector<uint8_t> Frame;
    EventForm Form = EventForm::Everyone;  // each node decides for its own clients
};

// How a dispatcher reaches the other nodes of its service. A node serving alone has none; the
// table units never see it.
class NodeLink {
public:
    virtual ~NodeLink() = default;
    virtual int32_t Self() const = 0;
    virtual bool Alive(int32_t node) const = 0;
    // A request of a player connected here, for the node that owns the player's table.
    virtual void Forward(int32_t owner, int32_t playerId, const std::vector<uint8_t>& frame) = 0;
    // Matchmaking found the owner's waiting table: seat the player there (or answer Full).
    virtual void Seat(int32_t owner, int64_t tableId, int32_t playerId, uint8_t type) = 0;
    virtual void Full(int32_t node, int32_t playerId, uint8_t type) = 0;
    virtual void Relay(int32_t node, const RelayedEvent& e) = 0;
    // A frame for one player that is no table's event (a refusal, say).
    virtual void Direct(int32_t node, int32_t playerId, const std::vector<uint8_t>& frame) = 0;
    // The player's connection here closed.
    virtual void Gone(int32_t owner, int32_t playerId) = 0;
    virtual void WantResync(int32_t owner, int64_t tableId) = 0;
    // Signed in here (or gone): every node hears it; `takeOver` asks the node that held the
    // player's connection to close it.
    virtual void Online(int32_t playerId, bool online, int32_t resumeCode, bool takeOver) = 0;
    // A challenge from a lone player, for the idle players of every other node.
    virtual void Invite(int64_t tableId, int32_t fromPlayer, const std::vector<uint8_t>& frame) = 0;
    virtual void Invited(int32_t owner, int64_t tableId, const std::vector<int32_t>& players) = 0;
    // Where a player sits in a running game, for a node the player comes back on (0: nowhere).
    virtual void NoteSeat(int32_t playerId, int64_t tableId, int32_t owner) = 0;
    // The table and its owner as last noted; blocking briefly; nullopt when none is known.
    virtual std::optional<std::pair<int64_t, int32_t>> SeatOf(int32_t playerId) = 0;
};
