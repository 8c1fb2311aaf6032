#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "server/cluster/cluster_presence.h"
#include "server/cluster/redis_link.h"
#include "server/core/connection.h"
#include "server/presence/node_link.h"

class GameServer;

// This node's place in a service of several: the Redis line, the presence shared with the other
// nodes, and the messages between them (JSON on one Redis channel per node and one for all).
// Every node says it is alive each second; one not heard for a few seconds is taken for dead.
// A message that does not parse, comes from a node never heard or carries an old epoch is
// dropped with a log line.
class ClusterNode : public NodeLink {
public:
    ClusterNode(RedisLink::Address address, int32_t nodeId, const ServerSettings& settings);
    ~ClusterNode() override;

    // Reaches Redis once (a clear error if it cannot); messages flow after Attach.
    bool Check(std::string* error);
    Presence& SharedPresence() { return mPresence; }
    // Starts the line; messages are handed to `game` on the game thread through `host`.
    void Attach(GameServer& game, ServerHost& host);
    void Stop();
    // Heartbeat, presence refresh, dead nodes: a few times a second, on the game thread.
    void Tick();

    // NodeLink.
    int32_t Self() const override { return mSelf; }
    bool Alive(int32_t node) const override;
    void Forward(int32_t owner, int32_t playerId, const std::vector<uint8_t>& frame) override;
    void Seat(int32_t owner, int64_t tableId, int32_t playerId, uint8_t type) override;
    void Full(int32_t node, int32_t playerId, uint8_t type) override;
    void Relay(int32_t node, const RelayedEvent& e) override;
    void Direct(int32_t node, int32_t playerId, const std::vector<uint8_t>& frame) override;
    void Gone(int32_t owner, int32_t playerId) override;
    void WantResync(int32_t owner, int64_t tableId) override;
    void Online(int32_t playerId, bool online, int32_t resumeCode, bool takeOver) override;
    void Invite(int64_t tableId, int32_t fromPlayer, const std::vector<uint8_t>& frame) override;
    void Invited(int32_t owner, int64_t tableId, const std::vector<int32_t>& players) override;
    void NoteSeat(int32_t playerId, int64_t tableId, int32_t owner) override;
    std::optional<std::pair<int64_t, int32_t>> SeatOf(int32_t playerId) override;

    // Parses and applies one message (game thread). False when it was dropped.
    bool Handle(const std::string& payload);

    static std::string NodeChannel(int32_t node);
    static constexpr const char* kAllChannel = "pavoro:all";

private:
    void Publish(const std::string& channel, const nlohmann::json& m);
    void SendTo(int32_t node, nlohmann::json m);
    void Announce();  // heartbeat, and after a reconnect everything others must know again

    const int32_t mSelf;
    std::unique_ptr<RedisLink> mRedis;
    ClusterPresence mPresence;
    GameServer* mGame = nullptr;
    ServerHost* mHost = nullptr;
    std::shared_ptr<bool> mAlive;
    std::map<int32_t, double> mHeard;  // node -> when last heard
    std::map<int32_t, int32_t> mResumeCodes;  // players connected here -> their codes
    double mLastBeat = -1e9;
    double mLastRefresh = -1e9;
};
