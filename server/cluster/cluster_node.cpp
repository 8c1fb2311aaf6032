/*
 * Links this server to the others of its service over Redis publish/subscribe. Outgoing calls pack
 * their arguments into a JSON object, with the kind in "k" and the sender in "n", and queue it
 * without waiting. Incoming payloads arrive on the Redis subscriber thread, are posted to the host
 * and end in Handle, which checks the fields and calls the matching GameServer method. Tick drives
 * what is timed: heartbeats, renewal of expiring keys and removal of silent nodes. Both sides
 * share mHeard, so a node's heartbeat has to arrive before its other messages count.
 */
#include "server/cluster/cluster_node.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "server/core/game_server.h"

namespace {
using Json = nlohmann::json;

// A presence key lives for three refresh periods, 30 s against 10 s, and a node for five beats, so
// one lost heartbeat or late refresh drops nobody.
constexpr double kBeatSeconds = 1.0;
constexpr double kDeadAfterSeconds = 5.0;
constexpr double kRefreshSeconds = 10.0;
constexpr int kPresenceTtlSeconds = 30;

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Strict inverse of Hex: "3f" gives 3 << 4 | 15 = 63, while an odd length, an uppercase digit or a
// missing field (passed in as JSON null) gives nullopt. An empty string is an empty frame.
std::optional<std::vector<uint8_t>> Unhex(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<uint8_t> out(s.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(s[2 * i]), lo = nibble(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return out;
}

template <class T>
std::optional<T> Int(const Json& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<T>();
}

// Absent and malformed differ: a missing key is an empty list, because Relay leaves out empty "j"
// and "l", but one non-integer element rejects the whole list.
std::optional<std::vector<int32_t>> Ids(const Json& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end()) return std::vector<int32_t>{};
    if (!it->is_array()) return std::nullopt;
    std::vector<int32_t> out;
    for (const Json& v : *it) {
        if (!v.is_number_integer()) return std::nullopt;
        out.push_back(v.get<int32_t>());
    }
    return out;
}

void Log(const std::string& line) { std::fprintf(stderr, "pavoro-server: cluster: %s\n", line.c_str()); }
}  // namespace

std::string ClusterNode::NodeChannel(int32_t node) { return "pavoro:node:" + std::to_string(node); }

// mPresence keeps a reference to *mRedis, so mRedis has to stay declared before it. Both callbacks
// run on the subscriber thread and therefore only post work to the host; that thread starts in
// Attach, after mAlive is set.
ClusterNode::ClusterNode(RedisLink::Address address, int32_t nodeId, const ServerSettings& settings)
    : mSelf(nodeId),
      mRedis(std::make_unique<RedisLink>(
          std::move(address), std::vector<std::string>{NodeChannel(nodeId), kAllChannel},
          [this](const std::string&, const std::string& payload) {
              // The posted closure owns a share of the flag, so it can still read it once this
              // object is gone and return without touching `this`.
              std::shared_ptr<bool> alive = mAlive;
              if (!mHost) return;
              mHost->Post([this, alive, payload] {
                  if (*alive) Handle(payload);
              });
          },
          [this] {
              std::shared_ptr<bool> alive = mAlive;
              if (!mHost) return;
              mHost->Post([this, alive] {
                  if (!*alive) return;
                  // Redis may have restarted empty, and messages were lost meanwhile.
                  Announce();
                  // Makes the next Tick refresh at once. The heartbeat is queued before that,
                  // since other nodes drop announcements from a node they do not know.
                  mLastRefresh = -1e9;
                  mPresence.Relist();
                  if (mGame) mGame->ResyncAll();
              });
          })),
      mPresence(settings, *mRedis, nodeId),
      mAlive(std::make_shared<bool>(true)) {
    mPresence.SetAlive([this](int32_t node) { return Alive(node); });
    mPresence.SetNodes([this] {
        std::vector<int32_t> nodes;
        for (const auto& [node, when] : mHeard)
            if (Alive(node)) nodes.push_back(node);
        return nodes;
    });
}

// The flag falls before Stop joins the threads, so work still waiting in the host does nothing
// when it runs. It is a plain bool: destroy the object on the thread that runs the posted work.
ClusterNode::~ClusterNode() {
    *mAlive = false;
    Stop();
}

bool ClusterNode::Check(std::string* error) { return mRedis->Check(error); }

// Both pointers are set before Start, because the subscriber thread reads mHost as soon as a
// message arrives and discards the message if it is null.
void ClusterNode::Attach(GameServer& game, ServerHost& host) {
    mGame = &game;
    mHost = &host;
    game.SetLink(this);
    mRedis->Start();
}

void ClusterNode::Stop() { mRedis->Stop(); }

// Silence of 4.9 s is still alive, 5.0 s is dead, the same limit at which Tick removes the entry.
// Before Attach there is no clock and only this node counts as alive.
bool ClusterNode::Alive(int32_t node) const {
    if (node == mSelf) return true;
    auto it = mHeard.find(node);
    return it != mHeard.end() && mHost && mHost->Now() - it->second < kDeadAfterSeconds;
}

void ClusterNode::Publish(const std::string& channel, const Json& m) {
    mRedis->Send({"PUBLISH", channel, m.dump()});
}

void ClusterNode::SendTo(int32_t node, Json m) {
    m["n"] = mSelf;
    Publish(NodeChannel(node), m);
}

void ClusterNode::Announce() {
    Publish(kAllChannel, Json{{"k", "hb"}, {"n", mSelf}});
}

void ClusterNode::Tick() {
    if (!mHost) return;
    const double now = mHost->Now();
    if (now - mLastBeat >= kBeatSeconds) {
        mLastBeat = now;
        Announce();
        if (mGame) mRedis->Send({"SET", ClusterPresence::LiveKey(mSelf), mGame->LiveTables(), "EX", "5"});
    }
    // While this node cannot hear anyone, silence says nothing about the others.
    if (!mRedis->Up())
        for (auto& [node, when] : mHeard) when = now;
    if (now - mLastRefresh >= kRefreshSeconds) {
        mLastRefresh = now;
        // Keys that outlive a node only by their time to live; every node announces its players
        // again, so a node that joined late learns who is online.
        const std::string ttl = std::to_string(kPresenceTtlSeconds);
        for (const auto& [id, code] : mResumeCodes) {
            mRedis->Send({"SET", "pavoro:online:" + std::to_string(id), std::to_string(mSelf), "EX", ttl});
            mRedis->Send({"SET", "pavoro:resume:" + std::to_string(id), mPresence.CodeDigest(id, code), "EX", ttl});
            Publish(kAllChannel, Json{{"k", "on"}, {"n", mSelf}, {"p", id}, {"o", 1}, {"x", 0}});
        }
    }
    for (auto it = mHeard.begin(); it != mHeard.end();) {
        if (now - it->second < kDeadAfterSeconds) {
            ++it;
            continue;
        }
        const int32_t node = it->first;
        // Erased before the calls below, so Alive already answers false for this node while
        // presence and game clean up after it.
        it = mHeard.erase(it);
        Log("node " + std::to_string(node) + " is not answering; its players and tables are dropped here");
        mPresence.NodeLost(node);
        if (mGame) mGame->OnNodeLost(node);
    }
}

void ClusterNode::Forward(int32_t owner, int32_t playerId, const std::vector<uint8_t>& frame) {
    SendTo(owner, Json{{"k", "req"}, {"p", playerId}, {"f", Hex(frame)}});
}

void ClusterNode::Seat(int32_t owner, int64_t tableId, int32_t playerId, uint8_t type) {
    SendTo(owner, Json{{"k", "seat"}, {"t", tableId}, {"p", playerId}, {"v", type}});
}

void ClusterNode::Full(int32_t node, int32_t playerId, uint8_t type) {
    SendTo(node, Json{{"k", "full"}, {"p", playerId}, {"v", type}});
}

// Fields at their default are left out and Handle fills them in: no "r" is no reset, no "j" or "l"
// an empty list, no "fm" form 0. This relies on EventForm::Everyone being 0.
void ClusterNode::Relay(int32_t node, const RelayedEvent& e) {
    Json m{{"k", "ev"}, {"t", e.TableId}, {"e", e.Epoch}, {"s", e.Seq}, {"to", e.To}, {"f", Hex(e.Frame)}};
    if (e.Reset) m["r"] = 1;
    if (e.Form != EventForm::Everyone) m["fm"] = static_cast<int>(e.Form);
    if (!e.Joined.empty()) m["j"] = e.Joined;
    if (!e.Left.empty()) m["l"] = e.Left;
    SendTo(node, std::move(m));
}

void ClusterNode::Direct(int32_t node, int32_t playerId, const std::vector<uint8_t>& frame) {
    SendTo(node, Json{{"k", "dm"}, {"p", playerId}, {"f", Hex(frame)}});
}

void ClusterNode::Gone(int32_t owner, int32_t playerId) { SendTo(owner, Json{{"k", "gone"}, {"p", playerId}}); }

void ClusterNode::WantResync(int32_t owner, int64_t tableId) { SendTo(owner, Json{{"k", "sync"}, {"t", tableId}}); }

// Going online writes both keys now, so another node can check a resume code before the next
// refresh. Going offline only ends the renewal: the keys expire within 30 seconds, and the
// broadcast tells the others at once.
void ClusterNode::Online(int32_t playerId, bool online, int32_t resumeCode, bool takeOver) {
    const std::string id = std::to_string(playerId);
    if (online) {
        mResumeCodes[playerId] = resumeCode;
        const std::string ttl = std::to_string(kPresenceTtlSeconds);
        mRedis->Send({"SET", "pavoro:online:" + id, std::to_string(mSelf), "EX", ttl});
        mRedis->Send({"SET", "pavoro:resume:" + id, mPresence.CodeDigest(playerId, resumeCode), "EX", ttl});
    } else {
        mResumeCodes.erase(playerId);
    }
    Publish(kAllChannel, Json{{"k", "on"}, {"n", mSelf}, {"p", playerId}, {"o", online ? 1 : 0}, {"x", takeOver ? 1 : 0}});
}

void ClusterNode::Invite(int64_t tableId, int32_t fromPlayer, const std::vector<uint8_t>& frame) {
    Publish(kAllChannel, Json{{"k", "inv"}, {"n", mSelf}, {"t", tableId}, {"p", fromPlayer}, {"f", Hex(frame)}});
}

void ClusterNode::Invited(int32_t owner, int64_t tableId, const std::vector<int32_t>& players) {
    SendTo(owner, Json{{"k", "invd"}, {"t", tableId}, {"ids", players}});
}

// Table 42 on node 3 is stored as "42:3"; table 0 means no seat and deletes the key.
void ClusterNode::NoteSeat(int32_t playerId, int64_t tableId, int32_t owner) {
    const std::string key = "pavoro:seat:" + std::to_string(playerId);
    if (tableId == 0) return mRedis->Send({"DEL", key});
    mRedis->Send({"SET", key, std::to_string(tableId) + ":" + std::to_string(owner), "EX", "7200"});
}

// Waits for Redis, unlike the sending methods. No answer, no key and unreadable text all give
// nullopt, so the caller cannot tell "no seat" from "Redis is away".
std::optional<std::pair<int64_t, int32_t>> ClusterNode::SeatOf(int32_t playerId) {
    auto r = mRedis->Call({"GET", "pavoro:seat:" + std::to_string(playerId)});
    if (!r || r->Type != RedisReply::Kind::String) return std::nullopt;
    const size_t colon = r->Str.find(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
        return std::make_pair(std::stoll(r->Str.substr(0, colon)), std::stoi(r->Str.substr(colon + 1)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// True also covers messages accepted but not acted on, such as this node's own broadcasts. Each
// branch checks its fields before it calls presence or game, so a malformed message changes
// nothing but the time its sender was last heard.
bool ClusterNode::Handle(const std::string& payload) {
    const Json m = Json::parse(payload, nullptr, false);
    auto drop = [&](const std::string& why) {
        Log("message dropped (" + why + "): " + payload.substr(0, 200));
        return false;
    };
    if (m.is_discarded() || !m.is_object()) return drop("does not parse");
    const auto kind = m.find("k");
    const auto from = Int<int32_t>(m, "n");
    if (kind == m.end() || !kind->is_string() || !from) return drop("no kind or node");
    const std::string k = kind->get<std::string>();
    // This node listens on the common channel too, so its own broadcasts come back to it and are
    // ignored quietly.
    if (*from == mSelf) return k == "hb" || k == "on" || k == "inv" ? true : drop("from this node's own id");
    if (k == "hb") {
        if (!mHeard.count(*from)) {
            Log("node " + std::to_string(*from) + " joined");
            mLastRefresh = -1e9;  // it learns who is online here at the next tick
        }
        mHeard[*from] = mHost ? mHost->Now() : 0;
        return true;
    }
    // Only a heartbeat brings an unknown node in; after that any of its messages, even a malformed
    // one, keeps it alive.
    if (!Alive(*from)) return drop("from an unknown node");
    mHeard[*from] = mHost ? mHost->Now() : 0;
    if (!mGame) return true;
    GameServer& game = *mGame;
    const auto player = Int<int32_t>(m, "p");
    const auto table = Int<int64_t>(m, "t");
    if (k == "on") {
        const auto online = Int<int>(m, "o");
        if (!player || !online) return drop("malformed");
        mPresence.Heard(*player, *from, *online != 0);
        game.OnRemoteOnline(*from, *player, *online != 0, Int<int>(m, "x").value_or(0) != 0);
    } else if (k == "req" || k == "dm") {
        auto frame = Unhex(m.value("f", Json()));
        if (!player || !frame) return drop("malformed");
        if (k == "req") game.OnRemoteRequest(*from, *player, *frame);
        else game.OnRemoteDirect(*player, *frame);
    } else if (k == "seat" || k == "full") {
        const auto type = Int<uint8_t>(m, "v");
        if (!player || !type || (k == "seat" && !table)) return drop("malformed");
        if (k == "seat") game.OnRemoteSeat(*from, *table, *player, *type);
        else game.OnRemoteFull(*player, *type);
    } else if (k == "ev") {
        RelayedEvent e;
        const auto epoch = Int<int64_t>(m, "e");
        const auto seq = Int<uint64_t>(m, "s");
        auto to = Ids(m, "to"), joined = Ids(m, "j"), left = Ids(m, "l");
        auto frame = Unhex(m.value("f", Json()));
        if (!table || !epoch || !seq || !to || !joined || !left || !frame) return drop("malformed");
        e.From = *from;
        e.TableId = *table;
        e.Epoch = *epoch;
        e.Seq = *seq;
        e.Reset = Int<int>(m, "r").value_or(0) != 0;
        const int form = Int<int>(m, "fm").value_or(0);
        // Checked before the cast so that no unknown number becomes an EventForm; Withheld has to
        // stay the last value.
        if (form < 0 || form > static_cast<int>(EventForm::Withheld)) return drop("malformed");
        e.Form = static_cast<EventForm>(form);
        e.To = std::move(*to);
        e.Joined = std::move(*joined);
        e.Left = std::move(*left);
        e.Frame = std::move(*frame);
        game.OnRemoteEvent(e);
    } else if (k == "gone") {
        if (!player) return drop("malformed");
        game.OnRemoteGone(*from, *player);
    } else if (k == "sync") {
        if (!table) return drop("malformed");
        game.OnResyncWanted(*from, *table);
    } else if (k == "inv") {
        auto frame = Unhex(m.value("f", Json()));
        if (!table || !player || !frame) return drop("malformed");
        game.OnRemoteInvite(*from, *table, *player, *frame);
    } else if (k == "invd") {
        auto ids = Ids(m, "ids");
        if (!table || !ids) return drop("malformed");
        game.OnRemoteInvited(*table, *ids);
    } else {
        return drop("unknown kind");
    }
    return true;
}
