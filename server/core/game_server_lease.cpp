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
// A write the store could not take is tried again after this.
constexpr double kRetrySeconds = 0.5;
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
        if (hold.Writing || hold.Delivering || hold.InDoubt || hold.Queue.empty() || hold.RetryAt > mHost.Now()) return;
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
        hold.WriteEpoch = lease.Epoch;
        const int64_t gameId = hold.GameId;
        if (!writes.Start && writes.Moves.size() == 1 && gameId != 0) {
            // The common case, a table's next move: written with the other tables' next moves.
            mMoveBatch.push_back({tableId, MoveToStore{lease, gameId, writes.Moves.front()}});
            return WriteMoveBatch();
        }
        Storage* store = &mStorage;
        std::shared_ptr<bool> alive = mAlive;
        ServerHost* host = &mHost;
        auto job = [this, store, writes, lease, gameId, alive, host, tableId] {
            WriteResult w;
            w.GameId = gameId;
            if (writes.Start) {
                NewGame g = *writes.Start;
                g.Lease = lease;
                w.GameId = store->StartGame(g, UnixMs());
                w.Failed = w.GameId == 0;  // the lease lost shows in its renewal
            }
            for (const StoredMove& m : writes.Moves) {
                if (w.GameId == 0) break;
                const MoveWrite r = store->StoreMove(lease, w.GameId, m, UnixMs());
                w.Refused = r == MoveWrite::Refused;
                w.Failed = r == MoveWrite::Failed;
                if (w.Refused || w.Failed) break;
                ++w.StoredMoves;
            }
            host->Post([this, alive, tableId, epoch = lease.Epoch, w] {
                if (*alive) Written(tableId, epoch, w);
            });
        };
        if (!TableWork().Run(job)) job();
        return;
    }
}

void GameServer::Written(int64_t tableId, int64_t epoch, const WriteResult& w) {
    // A late answer for a hold that is another one now (dropped, then claimed here again) is not its.
    auto h = mHolds.find(tableId);
    if (h == mHolds.end() || !h->second.Writing || h->second.WriteEpoch != epoch) return;
    Hold& hold = h->second;
    hold.Writing = false;
    if (hold.Queue.empty()) return;
    Writes& pending = hold.Queue.front().Pending;
    if (pending.Start && w.GameId != 0) {
        pending.Start.reset();
        hold.GameId = w.GameId;
    }
    pending.Moves.erase(pending.Moves.begin(), pending.Moves.begin() + static_cast<std::ptrdiff_t>(w.StoredMoves));
    if (hold.Epoch != epoch) return PumpWrites(tableId);  // its lease was taken again meanwhile: the rest under it
    if (w.Failed) {
        // Nothing is told before it is stored: the change waits, and is written again shortly.
        StoreAway(true);
        hold.RetryAt = mHost.Now() + kRetrySeconds;
        return;
    }
    if (w.Refused) {
        // Another node's lease, or this one's lapsed with nobody else taking it: the next renewal decides.
        hold.InDoubt = true;
        hold.DoubtEpoch = epoch;
        hold.DoubtRound = mRenewRounds;
        mRenewSoon = true;
        return RenewLeases();
    }
    StoreAway(false);
    pending = Writes{};
    PumpWrites(tableId);
}

void GameServer::RetryWrites() {
    const double now = mHost.Now();
    std::vector<int64_t> due;
    for (auto& [id, hold] : mHolds)
        if (hold.RetryAt != 0 && hold.RetryAt <= now) {
            hold.RetryAt = 0;
            due.push_back(id);
        }
    for (int64_t id : due) PumpWrites(id);
}

void GameServer::StoreAway(bool away) {
    if (away == mStoreAway) return;
    mStoreAway = away;
    std::fprintf(stderr, away ? "pavoro-server: the store does not answer: its tables keep their leases and hold "
                                "their changes until it does\n"
                              : "pavoro-server: the store answers again\n");
}

WorkQueue& GameServer::TableWork() {
    if (!mTableWork) mTableWork = std::make_unique<ThreadWork>(2, 1000000);
    return *mTableWork;
}

void GameServer::LeaseNewTable(int64_t id, const SeatedPlayer& player, bool covered) {
    const int32_t playerId = player.Id;
    const PlayerSession* s = mPresence.Find(playerId);
    const uint64_t conn = s ? s->ConnId : 0;
    const int32_t node = s ? s->Node : 0;
    Storage* store = &mStorage;
    const int32_t self = mNode;
    mSeating.insert(playerId);
    auto claimed = [this, id, player, covered, conn, node](int64_t epoch) {
        const int32_t playerId = player.Id;
        mSeating.erase(playerId);
        // The player still asks from where it asked, and sits nowhere meanwhile.
        PlayerSession* s = mPresence.Find(playerId);
        const bool waits = s && s->ConnId == conn && s->Node == node && s->TableId == 0;
        if (epoch != 0 && waits) {
            mHolds[id].Epoch = epoch;
            return SeatAt(NewTable(id, covered), player);
        }
        if (epoch != 0) ReleaseLease(TableLease{id, mNode, epoch});
        // The store that holds the leases is away: no new table until it is back.
        if (epoch == 0 && waits) RefuseTable(playerId, "the store cannot lease a new one");
        ForgetIfIdleElsewhere(playerId);
    };
    if (!Background(TableWork(), [store, id, self] { return store->ClaimTable(id, self, UnixMs(), kLeaseMs); },
                    claimed))
        claimed(0);
}

void GameServer::ReleaseLease(const TableLease& lease) {
    // On the queue of the games' ends, behind the one the table may just have written.
    Storage* store = &mStorage;
    mStoreWork->Run([store, lease] { store->ReleaseTable(lease); });
}

void GameServer::WriteMoveBatch() {
    // One batch at a time: the moves that come meanwhile make the next one, so that the store's
    // round trips grow with the load no faster than the batches do.
    if (mBatchWriting || mMoveBatch.empty()) return;
    mBatchWriting = true;
    std::vector<std::pair<int64_t, MoveToStore>> batch;
    batch.swap(mMoveBatch);
    Storage* store = &mStorage;
    std::shared_ptr<bool> alive = mAlive;
    ServerHost* host = &mHost;
    auto job = [this, store, alive, host, batch = std::move(batch)] {
        std::vector<MoveToStore> moves;
        moves.reserve(batch.size());
        for (const auto& [tableId, m] : batch) moves.push_back(m);
        const std::vector<MoveWrite> results = store->StoreMoves(moves, UnixMs());
        host->Post([this, alive, batch, results] {
            if (!*alive) return;
            mBatchWriting = false;
            for (size_t i = 0; i < batch.size(); ++i) {
                WriteResult w;
                w.Refused = results[i] == MoveWrite::Refused;
                w.Failed = results[i] == MoveWrite::Failed;
                w.StoredMoves = w.Refused || w.Failed ? 0 : 1;
                Written(batch[i].first, batch[i].second.Lease.Epoch, w);
            }
            WriteMoveBatch();
        });
    };
    if (!TableWork().Run(job)) job();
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
    if (mHolds.empty() || mRenewing || (!mRenewSoon && now - mLastRenew < kRenewSeconds)) return;
    mLastRenew = now;
    mRenewSoon = false;
    if (!mLeaseWork) mLeaseWork = std::make_unique<ThreadWork>(1, 2);
    std::vector<TableLease> leases;
    for (const auto& [id, hold] : mHolds) leases.push_back(LeaseOf(id));
    mRenewing = true;
    const uint64_t round = ++mRenewRounds;
    Storage* store = &mStorage;
    const int32_t self = mNode;
    // Only this one thread claims a lease of this node's tables again, one round at a time, so two
    // claims of its own never race.
    auto job = [store, leases, self] {
        std::vector<std::pair<TableLease, int64_t>> out;  // the epoch held after the round, 0: lost, -1: unknown
        for (const TableLease& l : leases) {
            const LeaseRenewal r = store->RenewTable(l, UnixMs(), kLeaseMs);
            int64_t epoch = r == LeaseRenewal::Renewed ? l.Epoch : -1;
            // Lapsed while the store was away (or this node was held up): ours again if nobody took it.
            if (r == LeaseRenewal::Lost) epoch = store->ClaimTable(l.TableId, self, UnixMs(), kLeaseMs);
            out.push_back({l, epoch});
        }
        return out;
    };
    auto done = [this, round](std::vector<std::pair<TableLease, int64_t>> out) {
        mRenewing = false;
        bool failed = false;
        for (const auto& [l, epoch] : out) {
            failed = failed || epoch < 0;
            auto h = mHolds.find(l.TableId);
            if (h == mHolds.end() || h->second.Epoch != l.Epoch) continue;
            Hold& hold = h->second;
            if (epoch == 0) {
                DropTable(l.TableId, "its lease lapsed or another node claimed it");
                continue;
            }
            if (epoch != l.Epoch && epoch > 0) {
                hold.Epoch = epoch;
                std::fprintf(stderr, "pavoro-server: table %lld: its lease lapsed; taken again at epoch %lld\n",
                             static_cast<long long>(l.TableId), static_cast<long long>(epoch));
            }
            if (!hold.InDoubt || epoch < 0) continue;
            if (hold.Epoch != hold.DoubtEpoch) {
                // Refused under an epoch this node has moved on from: written again under the new one.
                hold.InDoubt = false;
                PumpWrites(l.TableId);
                continue;
            }
            // Refused under the lease this round (begun after the refusal) found held: the game is over.
            if (hold.DoubtRound >= round) continue;
            DropTable(l.TableId, "a move was refused under its lease: the game is over elsewhere");
        }
        StoreAway(failed);
    };
    if (!Background(*mLeaseWork, job, done)) mRenewing = false;
}

void GameServer::TryClaim(int64_t tableId) {
    auto rt = mRemote.find(tableId);
    if (rt == mRemote.end() || rt->second.Claiming) return;
    rt->second.Claiming = true;
    Storage* store = &mStorage;
    const int32_t self = mNode;
    auto job = [store, tableId, self] {
        Claimed c;
        c.Epoch = store->ClaimTable(tableId, self, UnixMs(), kLeaseMs);
        if (c.Epoch == 0) return c;
        c.Game = store->LoadTable(tableId);
        if (c.Game) {
            c.Players[0] = store->GetPlayer(c.Game->UserId1);
            c.Players[1] = store->GetPlayer(c.Game->UserId2);
        }
        return c;
    };
    auto done = [this, tableId](Claimed c) {
        if (auto again = mRemote.find(tableId); again != mRemote.end()) again->second.Claiming = false;
        TakeOver(tableId, std::move(c));
    };
    if (!Background(TableWork(), job, done)) rt->second.Claiming = false;
}

void GameServer::TakeOver(int64_t tableId, Claimed claimed) {
    const int64_t epoch = claimed.Epoch;
    if (epoch == 0) return;
    // Its players here as they are now: some may have come back while the claim was on its way.
    auto orphan = mRemote.find(tableId);
    std::vector<int32_t> here;
    mPresence.ForEach([&](int32_t id, PlayerSession& s) {
        if (s.TableId == tableId && s.ConnId != 0) here.push_back(id);
    });
    auto giveUp = [&](const char* why) {
        std::fprintf(stderr, "pavoro-server: table %lld not taken over: %s\n", static_cast<long long>(tableId), why);
        ReleaseLease(TableLease{tableId, mNode, epoch});
        if (orphan != mRemote.end()) mRemote.erase(orphan);
        for (int32_t id : here) {
            PlayerSession* s = mPresence.Find(id);
            s->TableId = 0;
            SendTo(s->ConnId, Frame(C::CategoryLobby, C::FlagLobbyLeaveRoom).Int(id).Bytes());
        }
    };
    if (mTables.count(tableId)) return;  // here already: its own lease decides
    const std::optional<StoredGame>& stored = claimed.Game;
    if (!stored) return giveUp("no game in play is stored for it");
    const bool covered = stored->Type == CodeByte(GameType::Covered);
    nlohmann::json setup = nlohmann::json::parse(stored->Setup, nullptr, false);
    ResumedGame g;
    const auto& [a, b] = claimed.Players;
    if (!a || !b || !setup.is_object() || !setup["colors"].is_array() || setup["colors"].size() != 2)
        return giveUp("its stored game does not read");
    g.Seats = {SeatedOf(*a, covered), SeatedOf(*b, covered)};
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
    TableUnit& unit = NewTable(tableId, covered);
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
        if (s.IsBot) continue;  // it plays here, as it did on the old owner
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
