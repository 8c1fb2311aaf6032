/*
 * Answers who is online and which tables wait for players across all nodes. Remote players are
 * kept in mElsewhere, filled by Heard and pruned by NodeLost, so lookups need no Redis. Waiting
 * tables live in Redis sorted sets; mListed remembers what this node put there, for removal and
 * for Relist. Changes are queued through Send, while TakeWaiting, LiveElsewhere and the resume
 * check block on Call. SetAlive and SetNodes supply the view of live nodes.
 */
#include "server/cluster/cluster_presence.h"

#include <chrono>

#include <sodium.h>
#include <string>

#include "server/table/table_id.h"

namespace {
// Members are "NODE:TABLE". The oldest waiting table but `avoid` (ARGV[1]) of a node named in
// ARGV[2..] (the nodes alive as the caller knows them), taken off the set in the same step; tables
// of other nodes stay for the callers who know those nodes.
constexpr const char* kTakeScript =
    "local nodes = {}\n"
    "for i = 2, #ARGV do nodes[ARGV[i]] = true end\n"
    "local ids = redis.call('ZRANGE', KEYS[1], 0, 63)\n"
    "for _, id in ipairs(ids) do\n"
    "  local node, table = string.match(id, '^(%d+):(%d+)$')\n"
    "  if node and nodes[node] and table ~= ARGV[1] then redis.call('ZREM', KEYS[1], id) return table end\n"
    "end\n"
    "return false\n";

std::string Member(int32_t node, int64_t tableId) { return std::to_string(node) + ":" + std::to_string(tableId); }

// Milliseconds since the Unix epoch mean the same on each machine, so scores written by different
// nodes can be ordered as far as their clocks agree.
int64_t UnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

ClusterPresence::ClusterPresence(const ServerSettings& s, RedisLink& redis, int32_t self)
    : LocalPresence(s), mRedis(redis), mSelf(self) {
    // Every node of the service has the same key text, so each can check a code another stored.
    crypto_generichash(mDigestKey.data(), mDigestKey.size(), reinterpret_cast<const unsigned char*>(s.EncryptKey.data()),
                       s.EncryptKey.size(), nullptr, 0);
}

std::string ClusterPresence::WaitingKey(bool covered) { return covered ? "pavoro:waiting:1" : "pavoro:waiting:0"; }

bool ClusterPresence::IsOnline(int32_t playerId) const {
    return LocalPresence::IsOnline(playerId) || NodeOf(playerId) != 0;
}

// 0 stands for "nowhere else", so no node may have the id 0. An entry whose node has gone silent
// is passed over even before NodeLost removes it.
int32_t ClusterPresence::NodeOf(int32_t playerId) const {
    auto it = mElsewhere.find(playerId);
    if (it == mElsewhere.end() || it->second == mSelf) return 0;
    return !mAlive || mAlive(it->second) ? it->second : 0;
}

std::string ClusterPresence::CodeDigest(int32_t playerId, int32_t code) const {
    const std::string text = std::to_string(playerId) + ":" + std::to_string(code);
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       mDigestKey.data(), mDigestKey.size());
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : out) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

// nullopt means no live session elsewhere, false a session whose code does not match or cannot be
// checked.
std::optional<bool> ClusterPresence::ResumeCodeMatchesElsewhere(int32_t playerId, int32_t code) {
    if (NodeOf(playerId) == 0) return std::nullopt;
    auto r = mRedis.Call({"GET", "pavoro:resume:" + std::to_string(playerId)});
    // Without an answer nothing matches: the session elsewhere is not taken over blindly.
    if (!r || r->Type != RedisReply::Kind::String || code == 0) return false;
    return r->Str == CodeDigest(playerId, code);
}

// A late sign-off from the old node must not undo a move: with the player already noted on node 2,
// "offline" from node 1 leaves the entry alone.
void ClusterPresence::Heard(int32_t playerId, int32_t node, bool online) {
    if (online) {
        mElsewhere[playerId] = node;
    } else if (auto it = mElsewhere.find(playerId); it != mElsewhere.end() && it->second == node) {
        mElsewhere.erase(it);
    }
}

void ClusterPresence::NodeLost(int32_t node) {
    std::erase_if(mElsewhere, [node](const auto& kv) { return kv.second == node; });
}

void ClusterPresence::SetWaiting(int64_t tableId, bool covered, double since) {
    LocalPresence::SetWaiting(tableId, covered, since);
    // A table already listed keeps its first time and with it its place in the queue.
    if (mListed.count(tableId)) return;
    const int64_t ms = UnixMs();
    mListed[tableId] = Listed{covered, ms};
    mRedis.Send({"ZADD", WaitingKey(covered), std::to_string(ms), Member(mSelf, tableId)});
}

void ClusterPresence::ClearWaiting(int64_t tableId) {
    LocalPresence::ClearWaiting(tableId);
    auto it = mListed.find(tableId);
    if (it == mListed.end()) return;
    mRedis.Send({"ZREM", WaitingKey(it->second.Covered), Member(mSelf, tableId)});
    mListed.erase(it);
}

int64_t ClusterPresence::TakeWaiting(bool covered, int64_t avoid) {
    // Argument order is fixed by the script: one key, then `avoid` as ARGV[1], then the nodes.
    // This node is added by hand because mNodes does not return it.
    std::vector<std::string> argv{"EVAL", kTakeScript, "1", WaitingKey(covered), std::to_string(avoid),
                                  std::to_string(mSelf)};
    if (mNodes)
        for (int32_t node : mNodes()) argv.push_back(std::to_string(node));
    auto r = mRedis.Call(argv);
    if (!r || r->Type == RedisReply::Kind::Error) return LocalPresence::TakeWaiting(covered, avoid);
    if (r->Type != RedisReply::Kind::String) return 0;
    int64_t id = 0;
    try {
        id = std::stoll(r->Str);
    } catch (const std::exception&) {
        return 0;
    }
    // The script has already removed the member from Redis, so only the local records of an own
    // table are left to clear.
    if (auto it = mListed.find(id); it != mListed.end()) {
        LocalPresence::ClearWaiting(id);
        mListed.erase(it);
    }
    return id;
}

// The original times are sent again, so the order survives; for a member still present ZADD just
// sets the same score.
void ClusterPresence::Relist() {
    for (const auto& [id, l] : mListed)
        mRedis.Send({"ZADD", WaitingKey(l.Covered), std::to_string(l.SinceMs), Member(mSelf, id)});
}

std::vector<std::string> ClusterPresence::LiveElsewhere() {
    std::vector<std::string> out;
    if (!mNodes) return out;
    for (int32_t node : mNodes()) {
        auto r = mRedis.Call({"GET", LiveKey(node)});
        if (r && r->Type == RedisReply::Kind::String) out.push_back(std::move(r->Str));
    }
    return out;
}
