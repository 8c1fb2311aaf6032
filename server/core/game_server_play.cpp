// The tables of this node: finding and opening them, handing each request to its unit, and
// carrying out what the unit says changed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>

#include "protocol/c.h"
#include "rules/move_gen.h"
#include "server/core/frame.h"
#include "server/core/game_server.h"
#include "server/core/text_utils.h"
#include "server/table/table_id.h"

namespace {
// Runs the tables held on this node. A request finds its TableUnit through mPresence, the unit
// fills a TableChanges, and Apply either delivers it at once or, for a table with an entry in
// mHolds, queues it behind its writes. Deliver then updates presence, sends the frames, queues
// store writes and starts the bot. Store results and bot moves return through mHost.Post, where
// mAlive is checked before the server is touched. Applying changes can close and erase the table,
// so pointers to a unit must not be used afterwards.
constexpr int32_t kMaxEmojiIndex = 4095;

// The same state that OnRemoteSeat asks for before it seats a player from another node.
bool WaitingForOpponent(const GameTable& t) { return !t.Playing && t.TakenSeats() == 1 && t.HumanSeats() == 1; }
}  // namespace

// ---- tables ----

void GameServer::SetNode(int32_t node, int32_t epoch) {
    // Both go into the ids that SeatRead makes, and RemoteOwner reads the node back out of an id.
    mNode = node;
    mEpoch = epoch;
}

TableUnit& GameServer::NewTable(int64_t id, bool isTovik) {
    // The id is passed twice, as the map key and to the unit's constructor. An id already in the
    // map gives back the existing unit unchanged.
    return mTables.try_emplace(id, id, isTovik, mSettings, mRng).first->second;
}

// Null also when the player sits at a table of another node: the session then has a TableId that
// mTables does not know.
TableUnit* GameServer::TableOf(int32_t playerId) {
    PlayerSession* s = mPresence.Find(playerId);
    if (!s || s->TableId == 0) return nullptr;
    auto t = mTables.find(s->TableId);
    return t == mTables.end() ? nullptr : &t->second;
}

SeatedPlayer GameServer::SeatedOf(const PlayerRecord& p, bool covered) {
    SeatedPlayer s;
    s.Id = p.Id;
    s.IsBot = p.Kind == PlayerKind::Bot;
    s.Name = p.UserName;
    s.Locale = p.Locale;
    s.Avatar = p.Avatar;
    // Covered games have a rating of their own.
    s.Rating = covered ? p.EloDark : p.Elo;
    s.Hearts = p.Heart;
    return s;
}

// Blocks the game thread while it waits for the player's queued writes, for up to two seconds;
// ReadPlayer is the way that does not wait.
std::optional<SeatedPlayer> GameServer::SeatedFromStore(int32_t playerId, bool covered) {
    AwaitStoreWrites(playerId);
    auto p = mStorage.GetPlayer(playerId);
    if (!p) return std::nullopt;
    return SeatedOf(*p, covered);
}

// ---- the store's work ----

void GameServer::ReadPlayer(int32_t playerId, std::function<void(std::optional<PlayerRecord>)> done) {
    auto pending = mStoreWrites.find(playerId);
    // With no write pending, done runs before this call returns; otherwise it may run later from a
    // post. Callers must be ready for both.
    if (pending == mStoreWrites.end()) return done(mStorage.GetPlayer(playerId));
    if (pending->second.Failing) return done(std::nullopt);
    Storage* store = &mStorage;
    std::shared_ptr<bool> alive = mAlive;
    ServerHost* host = &mHost;
    // Queued behind the player's pending writes so that the read sees their result, for example a
    // heart given back by the last game.
    const bool queued = mStoreWork->Run([this, store, alive, host, playerId, done] {
        auto p = store->GetPlayer(playerId);
        host->Post([this, alive, playerId, done, p = std::move(p)] {
            if (!*alive) return;
            // A write of theirs queued before this read failed meanwhile: what was read is not theirs yet.
            auto w = mStoreWrites.find(playerId);
            done(w != mStoreWrites.end() && w->second.Failing ? std::nullopt : p);
        });
    });
    if (!queued) done(std::nullopt);
}

void GameServer::AwaitStoreWrites(int32_t playerId) {
    auto pending = mStoreWrites.find(playerId);
    // A failing write is tried again only from Tick on this same thread, so waiting for it here
    // would achieve nothing. Inline work leaves nothing queued.
    if (pending == mStoreWrites.end() || pending->second.Failing || mStoreWork == &mInlineWork) return;
    // Shared with the job, since the wait can time out before the job runs and sets the value.
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> f = reached->get_future();
    if (mStoreWork->Run([reached] { reached->set_value(); })) f.wait_for(std::chrono::seconds(2));
}

void GameServer::StoreWrite(std::vector<int32_t> players, std::function<bool()> write, double lastPause) {
    // Counted before the job starts, so that ReadPlayer and AwaitStoreWrites know of the write at
    // once. The entry goes when the last of the player's writes has landed.
    for (int32_t id : players) ++mStoreWrites[id].Queued;
    auto finished = [this, lastPause](std::vector<int32_t> players, std::function<bool()> write, bool landed) {
        if (!landed) {
            // Tried again from Tick, each time after a longer pause; meanwhile these players are
            // not read (the store is not answering for them).
            for (int32_t id : players) mStoreWrites[id].Failing = true;
            // The pauses run 0.5, 1, 2, 4, 8 and then 10 seconds for as long as the write fails.
            const double pause = lastPause > 0 ? std::min(lastPause * 2, 10.0) : 0.5;
            std::fprintf(stderr, "pavoro-server: a store write failed (%s); trying again in %.1f s\n",
                         mStorage.LastError().c_str(), pause);
            mFailedWrites.push_back(FailedWrite{std::move(players), std::move(write), mHost.Now() + pause, pause});
            return;
        }
        for (int32_t id : players) {
            auto w = mStoreWrites.find(id);
            if (w == mStoreWrites.end()) continue;
            if (--w->second.Queued <= 0) mStoreWrites.erase(w);
        }
    };
    if (mStoreWork == &mInlineWork) return finished(std::move(players), write, write());
    std::shared_ptr<bool> alive = mAlive;
    ServerHost* host = &mHost;
    // Only the write itself runs on the worker. The bookkeeping is posted back, as mStoreWrites
    // and mFailedWrites belong to the game thread.
    auto job = [alive, host, finished, players, write] {
        const bool landed = write();
        host->Post([alive, finished, players, write, landed] {
            if (*alive) finished(players, write, landed);
        });
    };
    // Never dropped: a full queue writes on the game thread instead.
    if (!mStoreWork->Run(job)) job();
}

void GameServer::RetryStoreWrites() {
    const double now = mHost.Now();
    // The count is taken once, so writes put back during this pass, whether not yet due or failed
    // again, wait for a later Tick.
    for (size_t n = mFailedWrites.size(); n > 0; --n) {
        FailedWrite f = std::move(mFailedWrites.front());
        mFailedWrites.pop_front();
        if (f.Due > now) {
            mFailedWrites.push_back(std::move(f));
            continue;
        }
        // Counted once already: StoreWrite counts them again, the failed try is taken back here.
        for (int32_t id : f.Players) {
            StoreWrites& w = mStoreWrites[id];
            --w.Queued;
            // Lifted for the new try; StoreWrite sets it again if that fails too.
            w.Failing = false;
        }
        StoreWrite(std::move(f.Players), std::move(f.Write), f.Pause);
    }
}

void GameServer::AtTable(int32_t playerId, const std::function<void(TableUnit&, TableChanges&)>& fn) {
    TableUnit* t = TableOf(playerId);
    if (!t) return;
    TableChanges changes;
    fn(*t, changes);
    Apply(t->Id(), changes);
}

void GameServer::Apply(int64_t tableId, TableChanges& ch) {
    auto it = mTables.find(tableId);
    if (it == mTables.end()) return;
    if (auto h = mHolds.find(tableId); mLink && h != mHolds.end()) {
        // The writes are worked out before the changes are moved into the queue entry.
        Writes pending = WritesOf(it->second, ch, h->second);
        Queued q{std::move(ch), std::move(pending)};
        // Changes that need no write still wait behind earlier ones. Otherwise a chat line could
        // overtake a move whose write is under way, and clients would get events out of order.
        if (q.Pending.Empty() && h->second.Queue.empty() && !h->second.Writing) return Deliver(tableId, q.Changes);
        h->second.Queue.push_back(std::move(q));
        return PumpWrites(tableId);
    }
    Deliver(tableId, ch);
}

void GameServer::Deliver(int64_t tableId, TableChanges& ch) {
    auto it = mTables.find(tableId);
    if (it == mTables.end()) return;
    TableUnit& t = it->second;
    // Left is applied before Joined, so a player in both ends up at the table.
    for (int32_t id : ch.Left) mPresence.SetTable(id, 0);
    for (int32_t id : ch.Joined) mPresence.SetTable(id, tableId);
    for (const TableEvent& e : ch.Events)
        for (int32_t id : e.To) {
            const PlayerSession* s = mPresence.Find(id);
            if (s && s->ConnId != 0 && Receives(id, e.Form)) SendTo(s->ConnId, e.Frame);
        }
    if (mLink) Relay(t, ch);
    Storage* store = &mStorage;
    // A negative result counts as a failed write and is tried again.
    for (int32_t id : ch.Staked) StoreWrite({id}, [store, id] { return store->AddHearts(id, -1) >= 0; });
    if (ch.Ended) RecordGameEnd(*ch.Ended);
    if (ch.Think) {
        // The callback takes the table's id and the serial, not the unit: the table may be closed,
        // or the position have changed, before the bot answers.
        const int64_t serial = ch.ThinkSerial;
        std::shared_ptr<bool> alive = mAlive;
        ServerHost* host = &mHost;
        mBots.Think(std::move(*ch.Think), [this, alive, host, tableId, serial](std::optional<int32_t> move) {
            host->Post([this, alive, tableId, serial, move] {
                if (*alive) OnBotMove(tableId, serial, move);
            });
        });
    }
    // Players of other nodes who are no longer at a table here are no longer this node's.
    for (int32_t id : ch.Left)
        if (const PlayerSession* s = mPresence.Find(id); s && s->ConnId == 0 && s->Node != 0 && s->TableId == 0)
            mPresence.Close(id);
    if (ch.Closed) {
        mPresence.ClearWaiting(tableId);
        if (auto h = mHolds.find(tableId); h != mHolds.end()) {
            // A game's end still to be written needs the lease: it lapses by itself then.
            if (!h->second.Ending || !*h->second.Ending) ReleaseLease(LeaseOf(tableId));
            mHolds.erase(h);
        }
        // The unit and its state are gone from here on, so nothing below may run.
        mTables.erase(it);
        return;
    }
    const GameTable& state = t.State();
    // Set anew after each delivery, so the list that SeatRead takes from follows the table's
    // present state.
    if (WaitingForOpponent(state)) mPresence.SetWaiting(tableId, state.IsTovik, state.LoneSince);
    else mPresence.ClearWaiting(tableId);
    // Seating the bot goes through Apply again and can re-enter Deliver for this same table.
    if (ch.WantsBot) SeatBot(t);
    if (ch.Ended) {
        // Players whose connection is gone leave once their game is over.
        for (const Seat& s : state.Seats) {
            if (s.IsBot || !s.Taken()) continue;
            PlayerSession* ss = mPresence.Find(s.PlayerId);
            if (ss && !ss->Connected()) {
                const int32_t id = s.PlayerId;
                RemoveFromTable(id);
                mPresence.Close(id);
                // The removal may have closed the table, and the seats being walked would then be
                // gone.
                if (!mTables.count(tableId)) return;
            }
        }
    }
}

void GameServer::RecordGameEnd(const FinishedGame& end) {
    GameEnd write;
    write.IsDark = end.Covered;
    write.Now = mHost.UnixNow();
    write.NowMs = write.Now * 1000;
    write.Lease = LeaseOf(end.TableId);
    std::shared_ptr<std::atomic<bool>> ending;
    if (auto h = mHolds.find(end.TableId); h != mHolds.end()) {
        write.GameId = h->second.GameId;
        // The id now belongs to the finished game's record; the hold is cleared for the next game
        // at this table.
        h->second.GameId = 0;
        h->second.StoredPlies = 0;
        // Shared and atomic because the store's job clears it on its own thread, perhaps after the
        // hold has been erased. While it is true, Deliver does not release the lease of a closed
        // table.
        ending = h->second.Ending = std::make_shared<std::atomic<bool>>(true);
    }
    for (int i = 0; i < 2; ++i) {
        const FinishedGame::Player& s = end.Seats[i];
        GameEndSeat& e = write.Seats[i];
        e.PlayerId = s.Id;
        e.NewElo = s.NewRating;
        e.Result = s.Result;
        e.Touch = !s.IsBot;
        // The winner's stake comes back; the client adds it on the mate flag or the loss message.
        e.Hearts = s.Result == 1 && !s.IsBot ? 1 : 0;
    }
    StoredMatch& m = write.Match;
    m.Type = CodeByte(end.Covered ? GameType::Covered : GameType::Standard);
    m.UserId1 = end.Seats[0].Id;
    m.UserId2 = end.Seats[1].Id;
    m.User1Name = end.Seats[0].Name;
    m.User2Name = end.Seats[1].Name;
    m.Locale1 = end.Seats[0].Locale;
    m.Locale2 = end.Seats[1].Locale;
    m.Avatar1 = end.Seats[0].Avatar;
    m.Avatar2 = end.Seats[1].Avatar;
    m.WinnerId = end.WinnerId;
    m.Data = end.Data;
    m.Created = write.Now;
    m.Views = end.Views;
    Storage* store = &mStorage;
    // The bot sits at many tables at once: its seats are read without waiting for its writes (a
    // rating its tables share anyway), so that seating it never holds up the game thread.
    std::vector<int32_t> people;
    for (const FinishedGame::Player& s : end.Seats)
        if (!s.IsBot) people.push_back(s.Id);
    // Refused: the lease is another node's, which records the game from what it stored.
    StoreWrite(std::move(people),
               [store, ending, write = std::move(write)] {
                   // Only Failed leads to another try. A refused write counts as landed, since
                   // repeating it would change nothing.
                   const bool landed = store->FinishGame(write).Result != EndWrite::Failed;
                   if (landed && ending) *ending = false;
                   return landed;
               });
}

// ---- seating ----

void GameServer::RefuseTable(int32_t playerId, const char* why) {
    std::fprintf(stderr, "pavoro-server: no table for player %d: %s\n", playerId, why);
    SendToPlayer(playerId, Frame(C::CategoryGame, C::FlagGameMatch).Byte(MatchResult::TableFull).Bytes());
}

void GameServer::SeatAt(TableUnit& t, const SeatedPlayer& p) {
    TableChanges changes;
    t.Seat(p, mHost.Now(), changes);
    Apply(t.Id(), changes);
}

// Finds a seat in two steps, with a store read between them that may finish later. avoidTable is a
// table not to be offered, and with anyNode false no waiting table is looked for.
void GameServer::HandleMatch(int32_t playerId, uint8_t type, int64_t avoidTable, bool anyNode) {
    if (type > 1) return;
    // A seat is being found for this player already: the answer comes with it.
    if (mSeating.count(playerId)) return;
    auto playing = [this, playerId] {
        const TableUnit* current = TableOf(playerId);
        return current && current->State().Playing && current->State().SeatOf(playerId) >= 0;
    };
    if (playing()) return;
    // Entered before the read, because ReadPlayer may call back at once and the callback removes
    // the entry again.
    mSeating.insert(playerId);
    ReadPlayer(playerId, [=, this](std::optional<PlayerRecord> record) {
        mSeating.erase(playerId);
        // Read after the player's own writes: what happened meanwhile is looked at again.
        if (!playing() && mPresence.Find(playerId)) {
            // The old table is left only now that the read is back, just before a new seat is
            // looked for.
            if (TableOf(playerId)) RemoveFromTable(playerId);
            SeatRead(playerId, type, avoidTable, anyNode, record);
        }
        // A player of another node who got no seat is let go here; OnRemoteRequest could not do it
        // while the seating was pending.
        ForgetIfIdleElsewhere(playerId);
    });
}

void GameServer::SeatRead(int32_t playerId, uint8_t type, int64_t avoidTable, bool anyNode,
                          const std::optional<PlayerRecord>& record) {
    const bool tovik = type == CodeByte(GameType::Covered);
    if (!record) return RefuseTable(playerId, "the store does not answer");
    const std::optional<SeatedPlayer> p = SeatedOf(*record, tovik);
    // 0 means that no table is waiting. It passes both checks below without a match, and a new
    // table is opened.
    const int64_t waiting = anyNode ? mPresence.TakeWaiting(tovik, avoidTable) : 0;
    if (const int32_t owner = RemoteOwner(waiting)) return mLink->Seat(owner, waiting, playerId, type);
    // Also reached when the waiting table's owner is no longer alive: the table is not found here
    // either, so the player gets a new one.
    if (auto found = mTables.find(waiting); found != mTables.end()) return SeatAt(found->second, *p);
    const int64_t id = TableId::Make(mNode, mEpoch, mNextTable++);
    // With other nodes about, a table needs a lease first, so seating is left to LeaseNewTable.
    if (mLink) return LeaseNewTable(id, *p, tovik);
    SeatAt(NewTable(id, tovik), *p);
}

void GameServer::SeatBot(TableUnit& t) {
    auto p = SeatedFromStore(BotId(), t.State().IsTovik);
    if (p) SeatAt(t, *p);
}

void GameServer::HandleSitDown(int32_t playerId) {
    TableUnit* t = TableOf(playerId);
    auto p = t ? SeatedFromStore(playerId, t->State().IsTovik) : std::nullopt;
    TableChanges changes;
    // One refusal covers three cases: no table here, a store that gave no record, and a unit that
    // turned the player down. The order of the tests keeps t from being used when it is null.
    if (!p || !t->SitDown(*p, mHost.Now(), changes))
        return SendToPlayer(playerId, Frame(C::CategoryGame, C::FlagGameSitDown).Byte(SitDownResult::Refused).Bytes());
    Apply(t->Id(), changes);
}

void GameServer::RemoveFromTable(int32_t playerId) {
    // Looked up before the session's table is cleared, as TableOf finds it through that session.
    TableUnit* t = TableOf(playerId);
    mPresence.SetTable(playerId, 0);
    if (!t) return;
    TableChanges changes;
    t->Remove(playerId, mHost.Now(), changes);
    Apply(t->Id(), changes);
}

// ---- the game ----

TableUnit* GameServer::ReadyTable(int32_t playerId) {
    TableUnit* t = TableOf(playerId);
    if (!t) return nullptr;
    const GameTable& s = t->State();
    const int seat = s.SeatOf(playerId);
    if (seat < 0 || s.Playing || s.Seats[seat].Ready || !s.Seats[seat == 0 ? 1 : 0].Taken()) return nullptr;
    return t;
}

void GameServer::HandleReady(int32_t playerId) {
    if (!ReadyTable(playerId)) return;
    // Hearts change outside the table (gifts, ads), so they are read when they are staked; after
    // the player's last game's end is written, as that may have given one back.
    ReadPlayer(playerId, [this, playerId](std::optional<PlayerRecord> p) {
        // Checked again because the opponent may have left, or a second request have come first,
        // during the read.
        TableUnit* t = ReadyTable(playerId);
        if (!t) return;
        TableChanges changes;
        // Without a record the unit is told of 0 hearts, so a silent store is not taken for a
        // player who can pay.
        t->Ready(playerId, p ? p->Heart : 0, mHost.Now(), changes);
        Apply(t->Id(), changes);
    });
}

// Passes on either an emoji or a text and blanks the other field. Any type other than Emoji is
// treated as text and sent on as Text.
void GameServer::HandleChat(int32_t playerId, uint8_t type, int32_t emoji, std::string text) {
    if (type == CodeByte(ChatType::Emoji)) {
        if (emoji < 0 || emoji > kMaxEmojiIndex) return;
        text.clear();
    } else {
        if (!ServerText::IsValidText(text)) return;
        text = ServerText::CutUtf8(text, static_cast<size_t>(mSettings.ChatMaxChars));
        // Tested after the cut, so a limit that leaves nothing drops the message too.
        if (text.empty()) return;
        emoji = 0;
        type = CodeByte(ChatType::Text);
    }
    AtTable(playerId, [&](TableUnit& t, TableChanges& ch) { t.Chat(playerId, type, emoji, text, ch); });
}

// Runs on the game thread through the post in Deliver. The serial goes to the unit with the move,
// and an empty move is passed on as it is.
void GameServer::OnBotMove(int64_t tableId, int64_t serial, std::optional<int32_t> move) {
    auto it = mTables.find(tableId);
    if (it == mTables.end()) return;
    TableChanges changes;
    it->second.BotMove(serial, move, mHost.Now(), changes);
    Apply(tableId, changes);
}

void GameServer::Tick() {
    const double now = mHost.Now();
    if (now - mLastPrune >= 60) {
        mLastPrune = now;
        mPresence.AccountTries().Prune(now);
        mPresence.AddressTries().Prune(now);
        mPresence.DeviceTries().Prune(now);
        mAuthPerAddress.Prune(now);
    }
    // A resync request or its answer can be lost too (a node that was not subscribed yet).
    std::vector<int64_t> orphans;
    for (auto& [tableId, rt] : mRemote) {
        if (rt.Orphaned) {
            // An orphaned table is claimed at most once a second, and not while a claim is under
            // way. No resync is asked for, as its owner is lost.
            if (!rt.Claiming && now - rt.ClaimedAt >= 1.0) {
                rt.ClaimedAt = now;
                orphans.push_back(tableId);
            }
        } else if (rt.Resyncing && now - rt.AskedAt >= 2.0) {
            AskResync(tableId, rt);
        }
    }
    // Claimed after the loop, so that a claim may change mRemote without disturbing the walk over
    // it.
    for (int64_t id : orphans) TryClaim(id);
    if (!mFailedWrites.empty()) RetryStoreWrites();
    if (mLink) {
        RenewLeases();
        RetryWrites();
    }
    std::vector<int64_t> ids;
    ids.reserve(mTables.size());
    // The ids are copied because Apply can erase this table or others; each is looked up again
    // before its turn.
    for (auto& [id, t] : mTables) ids.push_back(id);
    for (int64_t id : ids) {
        auto it = mTables.find(id);
        if (it == mTables.end()) continue;
        TableChanges changes;
        it->second.Tick(now, changes);
        Apply(id, changes);
    }
}
