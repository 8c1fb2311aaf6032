// Tables of a cluster under leases in the store: every move stored, under the lease, before it
// is told; leases renewed off the game thread; a table whose owner died claimed with the next
// epoch and its game reloaded, the clocks as the last stored move left them.
#include <chrono>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "protocol/c.h"
#include "server/core/frame.h"
#include "server/core/game_server.h"
#include "server/table/table_id.h"

namespace {
constexpr double kRenewSeconds = 2.0;
constexpr double kClaimSeconds = 1.0;
}  // namespace

int64_t GameServer::UnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TableLease GameServer::LeaseOf(int64_t tableId) const {
    TableLease lease;
    lease.TableId = tableId;
    if (auto h = mHolds.find(tableId); h != mHolds.end()) {
        lease.NodeId = mNode;
        lease.Epoch = h->second.Epoch;
    }
    return lease;
}

void GameServer::NoteSeats(const GameTable& t, bool seated) {
    for (const Seat& s : t.Seats)
        if (s.Taken() && !s.IsBot) mLink->NoteSeat(s.PlayerId, seated ? t.Id : 0, mNode);
}

GameServer::Writes GameServer::WritesOf(const TableUnit& unit, const TableChanges& ch, Hold& hold) {
    Writes w;
    const GameTable& t = unit.State();
    const int64_t now = UnixMs();
    if (!ch.Staked.empty() && t.Playing) {
        // A new game: registered with what a node taking it over needs to set it up again.
        nlohmann::json setup;
        setup["colors"] = {static_cast<int>(t.Seats[0].Color), static_cast<int>(t.Seats[1].Color)};
        auto words = nlohmann::json::array();
        for (int32_t word : t.Start.Cells)
            if (word != 0) words.push_back(word);
        setup["start"] = std::move(words);
        setup["seconds"] = mSettings.GameSeconds;
        NewGame g;
        g.Lease = LeaseOf(unit.Id());
        g.Type = CodeByte(t.IsTovik ? GameType::Covered : GameType::Standard);
        g.UserId1 = t.Seats[0].PlayerId;
        g.UserId2 = t.Seats[1].PlayerId;
        g.Setup = setup.dump();
        g.StartedMs = now;
        w.Start = std::move(g);
        hold.StoredPlies = 0;
        NoteSeats(t, true);
    }
    const bool inGame = w.Start || hold.GameId != 0;
    // Taken back: the stored plies past this point are not the game any more.
    if (t.Moves.size() < hold.StoredPlies) hold.StoredPlies = t.Moves.size();
    while (inGame && hold.StoredPlies < t.Moves.size()) {
        StoredMove m;
        m.Ply = static_cast<int32_t>(hold.StoredPlies + 1);
        m.Move = std::to_string(t.Moves[hold.StoredPlies]);
        // The clocks as of this change (a reply with several plies is a replay after an undo).
        for (int i = 0; i < 2; ++i) m.ClockMs[i] = static_cast<int64_t>(t.Seats[i].GameSecondsLeft * 1000.0);
        m.AtMs = now;
        w.Moves.push_back(std::move(m));
        ++hold.StoredPlies;
    }
    if (ch.Ended) NoteSeats(t, false);
    return w;
}

void GameServer::PumpWrites(int64_t tableId) {
    for (;;) {
        auto h = mHolds.find(tableId);
        if (h == mHolds.end()) return;
        Hold& hold = h->second;
        if (hold.Writing || hold.Delivering || hold.Queue.empty()) return;
        if (hold.Queue.front().Pending.Empty()) {
            TableChanges ch = std::move(hold.Queue.front().Changes);
            hold.Queue.pop_front();
            hold.Delivering = true;
            Deliver(tableId, ch);
            if (auto again = mHolds.find(tableId); again != mHolds.end()) again->second.Delivering = false;
            continue;
        }
        // The writes run on the store's own threads; the game thread goes on with other tables.
        hold.Writing = true;
        const Writes writes = hold.Queue.front().Pending;
        const TableLease lease = LeaseOf(tableId);
        const int64_t gameId = hold.GameId;
        Storage* store = &mStorage;
        std::shared_ptr<bool> alive = mAlive;
        ServerHost* host = &mHost;
        auto job = [this, store, writes, lease, gameId, alive, host, tableId] {
            int64_t id = gameId;
            bool refused = false, failed = false;
            if (writes.Start) {
                id = store->StartGame(*writes.Start, UnixMs());
                failed = id == 0;
            }
            for (const StoredMove& m : writes.Moves) {
                if (id == 0) break;
                const MoveWrite r = store->StoreMove(lease, id, m, UnixMs());
                refused = refused || r == MoveWrite::Refused;
                failed = failed || r == MoveWrite::Failed;
                if (refused) break;
            }
            host->Post([this, alive, tableId, epoch = lease.Epoch, id, refused, failed, started = writes.Start.has_value()] {
                if (!*alive) return;
                auto h = mHolds.find(tableId);
                if (h == mHolds.end() || h->second.Epoch != epoch) return;
                h->second.Writing = false;
                if (refused) return DropTable(tableId, "a move was refused: the lease is another node's now");
                if (started) h->second.GameId = id;
                if (failed)
                    std::fprintf(stderr, "pavoro-server: table %lld: its game or a move could not be stored\n",
                                 static_cast<long long>(tableId));
                if (!h->second.Queue.empty()) h->second.Queue.front().Pending = Writes{};
                PumpWrites(tableId);
            });
        };
        if (!mMoveWork) mMoveWork = std::make_unique<ThreadWork>(2, 1000000);
        if (!mMoveWork->Run(job)) job();
        return;
    }
}

void GameServer::DropTable(int64_t tableId, const char* why) {
    std::fprintf(stderr, "pavoro-server: table %lld dropped: %s\n", static_cast<long long>(tableId), why);
    auto it = mTables.find(tableId);
    mHolds.erase(tableId);
    mPresence.ClearWaiting(tableId);
    if (it == mTables.end()) return;
    // Its players here are told nothing more of it; the node that holds it now answers them.
    std::vector<int32_t> here;
    mPresence.ForEach([&](int32_t id, PlayerSession& s) {
        if (s.TableId == tableId) here.push_back(id);
    });
    for (int32_t id : here) {
        PlayerSession* s = mPresence.Find(id);
        if (s->ConnId == 0) {
            mPresence.Close(id);
        } else {
            s->TableId = 0;
            SendTo(s->ConnId, Frame(C::CategoryLobby, C::FlagLobbyLeaveRoom).Int(id).Bytes());
        }
    }
    mTables.erase(it);
}

void GameServer::RenewLeases() {
    const double now = mHost.Now();
    if (mHolds.empty() || mRenewing || now - mLastRenew < kRenewSeconds) return;
    mLastRenew = now;
    if (!mLeaseWork) mLeaseWork = std::make_unique<ThreadWork>(1, 2);
    std::vector<TableLease> leases;
    for (const auto& [id, hold] : mHolds) leases.push_back(LeaseOf(id));
    mRenewing = true;
    Storage* store = &mStorage;
    std::shared_ptr<bool> alive = mAlive;
    ServerHost* host = &mHost;
    const bool queued = mLeaseWork->Run([store, leases, alive, host, this] {
        std::vector<TableLease> lost;
        for (const TableLease& l : leases)
            if (!store->RenewTable(l, UnixMs(), kLeaseMs)) lost.push_back(l);
        host->Post([this, alive, lost] {
            if (!*alive) return;
            mRenewing = false;
            for (const TableLease& l : lost) {
                auto h = mHolds.find(l.TableId);
                if (h != mHolds.end() && h->second.Epoch == l.Epoch)
                    DropTable(l.TableId, "its lease lapsed or another node claimed it");
            }
        });
    });
    if (!queued) mRenewing = false;
}

void GameServer::TryClaim(int64_t tableId) {
    const int64_t epoch = mStorage.ClaimTable(tableId, mNode, UnixMs(), kLeaseMs);
    if (epoch == 0) return;  // not lapsed yet, or another node was first
    auto orphan = mRemote.find(tableId);
    std::vector<int32_t> here;
    mPresence.ForEach([&](int32_t id, PlayerSession& s) {
        if (s.TableId == tableId && s.ConnId != 0) here.push_back(id);
    });
    auto giveUp = [&](const char* why) {
        std::fprintf(stderr, "pavoro-server: table %lld not taken over: %s\n", static_cast<long long>(tableId), why);
        TableLease lease{tableId, mNode, epoch};
        mStorage.ReleaseTable(lease);
        if (orphan != mRemote.end()) mRemote.erase(orphan);
        for (int32_t id : here) {
            PlayerSession* s = mPresence.Find(id);
            s->TableId = 0;
            SendTo(s->ConnId, Frame(C::CategoryLobby, C::FlagLobbyLeaveRoom).Int(id).Bytes());
        }
    };
    auto stored = mStorage.LoadTable(tableId);
    if (!stored) return giveUp("no game in play is stored for it");
    const bool covered = stored->Type == CodeByte(GameType::Covered);
    nlohmann::json setup = nlohmann::json::parse(stored->Setup, nullptr, false);
    ResumedGame g;
    auto a = SeatedFromStore(stored->UserId1, covered), b = SeatedFromStore(stored->UserId2, covered);
    if (!a || !b || !setup.is_object() || !setup["colors"].is_array() || setup["colors"].size() != 2)
        return giveUp("its stored game does not read");
    g.Seats = {*a, *b};
    for (int i = 0; i < 2; ++i) g.Colors[i] = static_cast<PieceColor>(setup["colors"][i].get<int>());
    for (const auto& w : setup.value("start", nlohmann::json::array()))
        if (w.is_number_integer()) g.StartWords.push_back(w.get<int32_t>());
    const double seconds = setup.value("seconds", mSettings.GameSeconds);
    g.SecondsLeft = {seconds, seconds};
    for (const StoredMove& m : stored->Moves) {
        try {
            g.Moves.push_back(std::stoi(m.Move));
        } catch (const std::exception&) {
            return giveUp("a stored move does not read");
        }
        g.SecondsLeft = {m.ClockMs[0] / 1000.0, m.ClockMs[1] / 1000.0};
    }
    TableUnit& unit = mTables.try_emplace(tableId, tableId, covered, mSettings, mRng).first->second;
    if (!unit.Resume(g, mHost.Now())) {
        mTables.erase(tableId);
        return giveUp("a stored move is not legal");
    }
    Hold& hold = mHolds[tableId];
    hold.Epoch = epoch;
    hold.GameId = stored->GameId;
    hold.StoredPlies = g.Moves.size();
    if (orphan != mRemote.end()) mRemote.erase(orphan);
    std::fprintf(stderr, "pavoro-server: table %lld taken over at epoch %lld with %zu moves\n",
                 static_cast<long long>(tableId), static_cast<long long>(epoch), g.Moves.size());
    // Its players: here, on another node, or not back yet (their seats wait, as for a lost connection).
    std::set<int32_t> nodes;
    for (const Seat& s : unit.State().Seats) {
        PlayerSession& ps = mPresence.Open(s.PlayerId);
        ps.TableId = tableId;
        if (ps.ConnId != 0) {
            SendTo(ps.ConnId, unit.MatchStartFrame(mHost.Now(), WithholdsDeal(s.PlayerId)));
            continue;
        }
        ps.Node = mPresence.NodeOf(s.PlayerId);
        if (ps.Node != 0) nodes.insert(ps.Node);
    }
    NoteSeats(unit.State(), true);
    for (int32_t node : nodes) OnResyncWanted(node, tableId);
}
