// The other nodes of the service: requests of players here for tables owned elsewhere, events of
// tables owned here for players elsewhere, and the sequence numbers that show a lost event.
#include <cstdio>
#include <set>

#include "protocol/c.h"
#include "server/core/frame.h"
#include "server/core/game_server.h"
#include "server/table/table_id.h"

namespace {

// Joins this node's sessions and tables to those of its peers through mLink. A request for a table
// elsewhere leaves in ForwardIfRemote and enters its owner at OnRemoteRequest; what changes there
// comes back through Relay into OnRemoteEvent, which hands the frames to connections here.
// mPresence is the shared state: a nonzero ConnId marks a player connected here, Node the peer
// through which one is reached. mRemote keeps owner, epoch and last sequence number of tables held
// elsewhere; a gap leads to AskResync, answered by OnResyncWanted with the whole table.
void Log(const char* fmt, long long a, long long b) {
    std::fprintf(stderr, "pavoro-server: ");
    std::fprintf(stderr, fmt, a, b);
    std::fputc('\n', stderr);
}
}  // namespace

// Gives 0 whenever a request should not be sent away: no link, no table, a table held here, or an
// owner that is this node or not alive. A record in mRemote goes before the node number inside the
// id, because another node may have taken the table over since the id was made.
int32_t GameServer::RemoteOwner(int64_t tableId) const {
    if (!mLink || tableId == 0 || mTables.count(tableId)) return 0;
    auto it = mRemote.find(tableId);
    const int32_t owner = it != mRemote.end() ? it->second.Owner : static_cast<int32_t>(TableId::Node(tableId));
    return owner != mLink->Self() && mLink->Alive(owner) ? owner : 0;
}

// True means the request is settled, which includes dropping it on purpose; false leaves it to be
// handled on this node.
bool GameServer::ForwardIfRemote(int32_t me, uint8_t category, uint8_t flag, Kesto::RawBytes&, const uint8_t* data,
                                 size_t size) {
    if (category != C::CategoryLobby && category != C::CategoryGame) return false;
    if (category == C::CategoryLobby && flag == C::FlagLobbyCheckOnline) return false;
    PlayerSession* s = mPresence.Find(me);
    if (!s) return false;
    const std::vector<uint8_t> frame(data, data + size);
    const int32_t owner = RemoteOwner(s->TableId);
    if (category == C::CategoryLobby && flag == C::FlagLobbyJoinRoom) {
        // The room id follows the four header bytes. It is read through a separate buffer, so the
        // caller's reader keeps its position.
        Kesto::RawBytes peek;
        peek.SetData(data + 4, size - 4);
        const int64_t room = peek.GetLong();
        const int32_t roomOwner = RemoteOwner(room);
        if (owner) {
            // From a table elsewhere only that node's tables are joined; leave it first for another.
            if (roomOwner == owner || room == s->TableId) mLink->Forward(owner, me, frame);
            return true;
        }
        if (!roomOwner) return false;
        if (TableUnit* current = TableOf(me)) {
            if (current->State().Playing && current->State().SeatOf(me) >= 0) return true;  // finish that game first
            // The local seat is given up before the join goes out, so the player is not held at
            // two tables.
            RemoveFromTable(me);
        }
        mLink->Forward(roomOwner, me, frame);
        return true;
    }
    if (!owner) return false;
    mLink->Forward(owner, me, frame);
    return true;
}

// Called by Deliver once presence is updated. A node is found through sessions without a
// connection here but with a Node set; bots have no client and are passed over.
void GameServer::Relay(const TableUnit& t, const TableChanges& ch) {
    // Every node with a player at the table gets every event, so its sequence has no holes.
    std::set<int32_t> nodes;
    auto note = [&](int32_t id) {
        if (const PlayerSession* s = mPresence.Find(id); s && s->ConnId == 0 && s->Node != 0) nodes.insert(s->Node);
    };
    const GameTable& st = t.State();
    for (const Seat& seat : st.Seats)
        if (seat.Taken() && !seat.IsBot) note(seat.PlayerId);
    for (int32_t id : st.Spectators) note(id);
    // Players who just left may no longer be in Seats or Spectators, yet their node still has to
    // hear of it.
    for (int32_t id : ch.Left) note(id);
    for (const TableEvent& e : ch.Events)
        for (int32_t id : e.To) note(id);
    for (int32_t node : nodes) {
        auto onNode = [&](const std::vector<int32_t>& ids) {
            std::vector<int32_t> out;
            for (int32_t id : ids)
                if (const PlayerSession* s = mPresence.Find(id); s && s->Node == node) out.push_back(id);
            return out;
        };
        bool first = true;
        // An event goes out even when nobody on the node is addressed: if 7 is only for a player
        // elsewhere, the node gets 7 with an empty To, and 8 does not look like a gap.
        for (const TableEvent& e : ch.Events) {
            RelayedEvent r;
            r.From = mLink->Self();
            r.TableId = t.Id();
            r.Epoch = LeaseOf(t.Id()).Epoch;
            r.Seq = e.Seq;
            r.To = onNode(e.To);
            // The moves to and from the table go with the first event only, as the receiver
            // applies them before it delivers that event's frame.
            if (first) {
                r.Joined = onNode(ch.Joined);
                r.Left = onNode(ch.Left);
                first = false;
            }
            r.Frame = e.Frame;
            r.Form = e.Form;
            mLink->Relay(node, r);
        }
    }
}

void GameServer::OnRemoteRequest(int32_t node, int32_t playerId, const std::vector<uint8_t>& frame) {
    if (frame.size() < 4 || frame.size() > mSettings.MaxFrameBytes) return;
    PlayerSession& s = mPresence.Open(playerId);
    if (s.ConnId != 0) return;  // connected here now: a late request from its old node
    // Set before the dispatch, because Relay uses it to find where the answers to this very
    // request must go.
    s.Node = node;
    Kesto::RawBytes in;
    in.SetData(frame.data(), frame.size());
    const uint8_t category = in.GetByte();
    const uint8_t flag = in.GetByte();
    in.Skip(2);
    try {
        DispatchPlayer(playerId, 0, category, flag, in);
    } catch (const std::exception&) {
        // As from a connection here: a malformed payload is dropped where it failed.
    }
    ForgetIfIdleElsewhere(playerId);
}

// Drops the session that OnRemoteRequest opened if nothing came of it. A player in mSeating is
// kept, as HandleMatch may still be waiting for the store; it calls this again when it is done.
void GameServer::ForgetIfIdleElsewhere(int32_t playerId) {
    const PlayerSession* s = mPresence.Find(playerId);
    if (s && s->ConnId == 0 && s->TableId == 0 && !mSeating.count(playerId)) mPresence.Close(playerId);
}

void GameServer::OnRemoteSeat(int32_t node, int64_t tableId, int32_t playerId, uint8_t type) {
    auto it = mTables.find(tableId);
    const bool tovik = type == CodeByte(GameType::Covered);
    PlayerSession* here = mPresence.Find(playerId);
    // The sender picked this table from its own view of who is waiting, which may be out of date,
    // so everything is checked again: one human alone, no game, the same kind of game, and not the
    // player's own table.
    const bool free = it != mTables.end() && !it->second.State().Playing && it->second.State().TakenSeats() == 1 &&
                      it->second.State().HumanSeats() == 1 && it->second.State().IsTovik == tovik &&
                      it->second.State().SeatOf(playerId) < 0 && (!here || here->ConnId == 0);
    auto p = free ? SeatedFromStore(playerId, tovik) : std::nullopt;
    if (!p) return mLink->Full(node, playerId, type);
    // The node is recorded before seating, so that the events of sitting down are relayed to it.
    mPresence.Open(playerId).Node = node;
    SeatAt(it->second, *p);
}

// The offered table was taken. anyNode is false on this second try, so SeatRead opens a new table
// instead of following another offer that may be stale.
void GameServer::OnRemoteFull(int32_t playerId, uint8_t type) {
    const PlayerSession* s = mPresence.Find(playerId);
    if (s && s->ConnId != 0 && s->TableId == 0) HandleMatch(playerId, type, 0, false);
}

void GameServer::OnRemoteEvent(const RelayedEvent& e) {
    auto [it, fresh] = mRemote.try_emplace(e.TableId);
    RemoteTable& rt = it->second;
    // A higher epoch means a new holder of the table with its own numbering, so the record starts
    // over. LastSeq 0 stands for nothing received yet, and the next number is then taken as it
    // comes.
    if (fresh || e.Epoch > rt.Epoch) {
        rt = RemoteTable{e.From, e.Epoch, 0, false, 0};
    } else if (e.Epoch < rt.Epoch) {
        Log("table %lld: event of an old epoch %lld dropped", static_cast<long long>(e.TableId),
            static_cast<long long>(e.Epoch));
        return;
    } else if (e.From != rt.Owner) {
        Log("table %lld: event from node %lld, not its owner, dropped", static_cast<long long>(e.TableId), e.From);
        return;
    }
    // A reset is tested before the number, since it may repeat one already seen: a covered table
    // is answered with two resets under the same Seq.
    if (e.Reset) {
        rt.LastSeq = e.Seq;
        rt.Resyncing = false;
    } else if (rt.LastSeq != 0 && e.Seq <= rt.LastSeq) {
        return;  // seen already
    } else if (rt.Resyncing) {
        return;  // the whole table is on its way
    } else if (rt.LastSeq != 0 && e.Seq != rt.LastSeq + 1) {
        Log("table %lld: events lost before %lld, asking its owner again", static_cast<long long>(e.TableId),
            static_cast<long long>(e.Seq));
        // With LastSeq 7, event 9 is dropped and the table asked for; a reset numbered 9 then sets
        // LastSeq to 9, and 10 follows on.
        AskResync(e.TableId, rt);
        return;
    } else {
        rt.LastSeq = e.Seq;
    }
    for (int32_t id : e.Joined)
        if (PlayerSession* s = mPresence.Find(id); s && s->ConnId != 0) s->TableId = e.TableId;
    // Cleared only while the session still points at this table; the player may have gone to
    // another since.
    for (int32_t id : e.Left)
        if (PlayerSession* s = mPresence.Find(id); s && s->TableId == e.TableId) s->TableId = 0;
    for (int32_t id : e.To)
        if (const PlayerSession* s = mPresence.Find(id); s && s->ConnId != 0 && Receives(id, e.Form))
            SendTo(s->ConnId, e.Frame);
    bool anyoneHere = false;
    mPresence.ForEach([&](int32_t, PlayerSession& s) { anyoneHere = anyoneHere || s.TableId == e.TableId; });
    // The record lasts as long as some session here points at the table.
    if (!anyoneHere) mRemote.erase(e.TableId);
}

void GameServer::OnRemoteDirect(int32_t playerId, const std::vector<uint8_t>& frame) {
    if (const PlayerSession* s = mPresence.Find(playerId); s && s->ConnId != 0) SendTo(s->ConnId, frame);
}

void GameServer::OnRemoteGone(int32_t node, int32_t playerId) {
    PlayerSession* s = mPresence.Find(playerId);
    // The node must match: a late notice from the node a player has moved away from must not end
    // the session on the new one.
    if (!s || s->ConnId != 0 || s->Node != node) return;
    // With no node set, Relay skips this player and Deliver leaves the session alone, so it is
    // closed below.
    s->Node = 0;
    // As a connection of this node closing: a seat in a running game waits for the player.
    TableUnit* t = TableOf(playerId);
    if (t && t->State().Playing && t->State().SeatOf(playerId) >= 0) return;
    RemoveFromTable(playerId);
    mPresence.Close(playerId);
}

void GameServer::OnResyncWanted(int32_t node, int64_t tableId) {
    auto it = mTables.find(tableId);
    if (it == mTables.end()) return;
    const GameTable& st = it->second.State();
    RelayedEvent r;
    r.From = mLink->Self();
    r.TableId = tableId;
    r.Epoch = LeaseOf(tableId).Epoch;
    // The frame stands for everything up to this number, so the receiver goes on counting from it.
    r.Seq = it->second.Seq();
    r.Reset = true;
    auto add = [&](int32_t id) {
        if (const PlayerSession* s = mPresence.Find(id); s && s->ConnId == 0 && s->Node == node) r.To.push_back(id);
    };
    for (const Seat& seat : st.Seats)
        if (seat.Taken() && !seat.IsBot) add(seat.PlayerId);
    for (int32_t id : st.Spectators) add(id);
    // All of them count as joined, which ties their sessions on the other node to this table
    // again.
    r.Joined = r.To;
    if (!st.IsTovik) {
        r.Frame = it->second.MatchStartFrame(mHost.Now());
        return mLink->Relay(node, r);
    }
    // Covered: each client there takes the form it understands, both under the same number.
    r.Form = EventForm::ToldDeal;
    r.Frame = it->second.MatchStartFrame(mHost.Now(), false);
    mLink->Relay(node, r);
    r.Form = EventForm::Withheld;
    r.Frame = it->second.MatchStartFrame(mHost.Now(), true);
    mLink->Relay(node, r);
}

void GameServer::OnRemoteOnline(int32_t node, int32_t playerId, bool online, bool takeOver) {
    if (!online) return;
    PlayerSession* s = mPresence.Find(playerId);
    if (!s) return;
    if (s->ConnId != 0) {
        if (!takeOver) return;
        // Signed in on another node with this session's code: this connection gives way.
        if (auto c = mClients.find(s->ConnId); c != mClients.end()) {
            // Cleared before closing, so the old connection no longer stands for the player who
            // has moved.
            c->second.PlayerId = 0;
            if (c->second.Conn) c->second.Conn->Close();
        }
        s->ConnId = 0;
        // Without a table held here nothing is left to keep for the player on this node.
        if (RemoteOwner(s->TableId) || s->TableId == 0) {
            mPresence.Close(playerId);
            return;
        }
    }
    // The player's table is here: its events now go to the node the player came back on.
    if (!mTables.count(s->TableId) || s->Node == node) return;
    s->Node = node;
    OnResyncWanted(node, s->TableId);
}

// Offers the invitation to connected players without a table and reports who got it, so that the
// table's owner can add them in OnRemoteInvited.
void GameServer::OnRemoteInvite(int32_t node, int64_t tableId, int32_t fromPlayer, const std::vector<uint8_t>& frame) {
    std::vector<int32_t> invited;
    mPresence.ForEach([&](int32_t id, PlayerSession& session) {
        if (id != fromPlayer && session.ConnId != 0 && session.TableId == 0) {
            SendTo(session.ConnId, frame);
            invited.push_back(id);
        }
    });
    if (!invited.empty()) mLink->Invited(node, tableId, invited);
}

void GameServer::OnRemoteInvited(int64_t tableId, const std::vector<int32_t>& players) {
    if (auto it = mTables.find(tableId); it != mTables.end()) it->second.AddInvited(players);
}

void GameServer::OnNodeLost(int32_t node) {
    // Its tables with players here are claimed from here once their leases lapse (the first node
    // to claim one wins it; the others hear from the new owner).
    for (auto& [tableId, rt] : mRemote)
        if (rt.Owner == node) rt.Orphaned = true;
    // Its players at tables here are gone as if their connections closed.
    std::vector<int32_t> gone;
    // Collected first, because OnRemoteGone can close sessions and so change what is being walked.
    mPresence.ForEach([&](int32_t id, PlayerSession& s) {
        if (s.ConnId == 0 && s.Node == node) gone.push_back(id);
    });
    for (int32_t id : gone) OnRemoteGone(node, id);
}

// LastSeq stays as it was until the reset arrives. AskedAt lets Tick ask again after two seconds
// without an answer.
void GameServer::AskResync(int64_t tableId, RemoteTable& rt) {
    rt.Resyncing = true;
    rt.AskedAt = mHost.Now();
    mLink->WantResync(rt.Owner, tableId);
}

void GameServer::ResyncAll() {
    for (auto& [tableId, rt] : mRemote) AskResync(tableId, rt);
}
