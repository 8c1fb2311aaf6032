#pragma once
#include <array>
#include <map>

#include "server/cluster/redis_link.h"
#include "server/presence/local_presence.h"

// Presence of a node that shares its service with others: its own sessions in memory as alone,
// who is online elsewhere as the other nodes announce it (kept while their node is alive), the
// waiting tables of every node in one Redis sorted set per variant, handed out by one script so
// that two nodes never take the same table. Without Redis the node matches its own tables.
class ClusterPresence : public LocalPresence {
public:
    ClusterPresence(const ServerSettings& s, RedisLink& redis, int32_t self);

    bool IsOnline(int32_t playerId) const override;
    std::optional<bool> ResumeCodeMatchesElsewhere(int32_t playerId, int32_t code) override;
    // What Redis keeps of a resume code: a hash keyed by the service's shared key text, never the
    // code (it lets a connection take a session over).
    std::string CodeDigest(int32_t playerId, int32_t code) const;
    void SetWaiting(int64_t tableId, bool covered, double since) override;
    void ClearWaiting(int64_t tableId) override;
    int64_t TakeWaiting(bool covered, int64_t avoid) override;
    std::vector<std::string> LiveElsewhere() override;
    // The nodes heard from lately (for LiveElsewhere).
    void SetNodes(std::function<std::vector<int32_t>()> nodes) { mNodes = std::move(nodes); }
    static std::string LiveKey(int32_t node) { return "pavoro:live:" + std::to_string(node); }

    // What the other nodes said (game thread).
    void Heard(int32_t playerId, int32_t node, bool online);
    void NodeLost(int32_t node);
    // The node of a player online elsewhere (0 = none known).
    int32_t NodeOf(int32_t playerId) const override;
    // After Redis came back (it may have lost everything): the waiting tables listed again.
    void Relist();
    void SetAlive(std::function<bool(int32_t)> alive) { mAlive = std::move(alive); }

    static std::string WaitingKey(bool covered);

private:
    RedisLink& mRedis;
    const int32_t mSelf;
    std::map<int32_t, int32_t> mElsewhere;  // player -> node
    struct Listed {
        bool Covered = false;
        int64_t SinceMs = 0;
    };
    std::map<int64_t, Listed> mListed;
    std::function<bool(int32_t)> mAlive;
    std::function<std::vector<int32_t>()> mNodes;
    std::array<unsigned char, 32> mDigestKey{};
};
