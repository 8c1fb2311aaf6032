#pragma once
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "net/raw_bytes.h"
#include "protocol/reply_codes.h"
#include "server/core/address_ration.h"
#include "server/core/bot_player.h"
#include "server/core/connection.h"
#include "server/core/game_review.h"
#include "server/core/game_table.h"
#include "server/core/server_settings.h"
#include "server/core/storage.h"
#include "server/core/work_queue.h"
#include "server/presence/node_link.h"
#include "server/presence/presence.h"
#include "server/table/table_unit.h"

// The dispatcher of a node: connections, sign-in, the lobby and queries, and the tables of this
// node as units that say what changed; their events go to the sessions here. Everything runs on
// one thread (the io thread), so nothing here takes a lock. Connections are known by the id
// OnOpen gives.
class GameServer {
public:
    // Password work goes to `slowWork` and its results come back through host.Post; without one
    // it runs inline. Without `presence` the node keeps its own in memory.
    GameServer(ServerSettings settings, Storage& storage, ServerHost& host, BotRunner& bots,
               WorkQueue* slowWork = nullptr, Presence* presence = nullptr);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // `peerAddress` rations password tries per address as well as per connection.
    uint64_t OnOpen(std::shared_ptr<Connection> conn, std::string peerAddress = {});
    void OnBinary(uint64_t connId, const uint8_t* data, size_t size);
    void OnText(uint64_t connId, std::string_view text);
    // A ping or pong: it costs the flood allowance like any message.
    void OnControl(uint64_t connId);
    void OnClose(uint64_t connId);
    // Clocks, the bot's seat and its moves; call a few times a second.
    void Tick();
    // Asks every connection to close (shutdown).
    void CloseAll();

    const ServerSettings& Settings() const { return mSettings; }
    size_t TableCount() const { return mTables.size(); }
    size_t ConnectionCount() const { return mClients.size(); }
    // For tests: the player signed in on a connection (0 = none).
    int32_t PlayerOf(uint64_t connId) const;
    const GameTable* FindTable(int64_t id) const;
    const GameTable* TableOfPlayer(int32_t playerId) const;
    // Tables opened from now on carry this node and epoch in their ids (see TableId).
    void SetNode(int32_t node, int32_t epoch);
    // Where the store's writes run (game results, heart stakes), in the order they were made:
    // a queue of one worker thread (it must run its jobs in order), so that a slow store never
    // stalls the tables; inline without one. A read
    // of a player with writes still queued runs behind them there.
    void SetStoreWork(WorkQueue* work) { mStoreWork = work ? work : &mInlineWork; }

    // The other nodes of the service (none: this node serves alone). What they send arrives
    // below, on the game thread.
    void SetLink(NodeLink* link) { mLink = link; }
    void OnRemoteRequest(int32_t node, int32_t playerId, const std::vector<uint8_t>& frame);
    void OnRemoteSeat(int32_t node, int64_t tableId, int32_t playerId, uint8_t type);
    void OnRemoteFull(int32_t playerId, uint8_t type);
    void OnRemoteEvent(const RelayedEvent& e);
    void OnRemoteDirect(int32_t playerId, const std::vector<uint8_t>& frame);
    void OnRemoteGone(int32_t node, int32_t playerId);
    void OnResyncWanted(int32_t node, int64_t tableId);
    void OnRemoteOnline(int32_t node, int32_t playerId, bool online, bool takeOver);
    void OnRemoteInvite(int32_t node, int64_t tableId, int32_t fromPlayer, const std::vector<uint8_t>& frame);
    void OnRemoteInvited(int64_t tableId, const std::vector<int32_t>& players);
    // A node stopped answering: the tables it owned are gone for the players here.
    void OnNodeLost(int32_t node);
    // The line to the other nodes was down: every table followed from here is asked for again.
    void ResyncAll();
    // The running games of this node, as the live-match list shows them (JSON).
    std::string LiveTables() const;
    // The bot's player id (created on first use).
    int32_t BotId();

private:
    struct Client {
        std::shared_ptr<Connection> Conn;
        int32_t PlayerId = 0;
        double Tokens = 0;
        double LastRefill = 0;
        int32_t Drops = 0;
        // Password work (hashing, verifying) is costly on the game thread: a bucket of its own.
        double AuthTokens = 0;
        double AuthRefill = 0;
        std::string PeerAddress;
        int32_t ClientVersion = 0;  // of its last sign-in or registration
    };

    // Dispatch.
    bool Admit(Client& c);
    bool AdmitAuth(Client& c);
    void Dispatch(uint64_t connId, Client& c, uint8_t category, uint8_t flag, Kesto::RawBytes& in,
                  const uint8_t* data, size_t size);
    // A request of a signed-in player (here, or relayed from the player's node).
    void DispatchPlayer(int32_t me, uint64_t connId, uint8_t category, uint8_t flag, Kesto::RawBytes& in);
    // The node that owns a table that is not here (0: unknown or this one).
    int32_t RemoteOwner(int64_t tableId) const;
    // Sends the request to the owner of the player's table when that is another node.
    bool ForwardIfRemote(int32_t me, uint8_t category, uint8_t flag, Kesto::RawBytes& in, const uint8_t* data,
                         size_t size);
    void Relay(const TableUnit& t, const TableChanges& ch);
    // A player of another node that its request left at no table here is no longer this node's.
    void ForgetIfIdleElsewhere(int32_t playerId);
    std::optional<std::vector<uint8_t>> Decrypt(const uint8_t* data, size_t size) const;

    // Auth.
    void HandleSignIn(uint64_t connId, Kesto::RawBytes& in);
    void CheckPassword(uint64_t connId, const std::string& account, const std::string& password, int32_t resumeCode,
                       const std::string& locale);
    void HandleCreateAccount(uint64_t connId, Kesto::RawBytes& in);
    void HandleSignOut(uint64_t connId);
    void HandleUpdateInfo(uint64_t connId, Kesto::RawBytes& in);
    void HandleChangePassword(uint64_t connId, Kesto::RawBytes& in);
    bool VersionOk(uint64_t connId, int32_t version);
    // Runs `job` on `work` (the slow-work queue unless named) and `done(result)` back on the game
    // thread, unless the server has gone in between. False when the queue is full: nothing runs.
    template <class Job, class Done>
    bool Background(WorkQueue& work, Job job, Done done);
    template <class Job, class Done>
    bool Background(Job job, Done done) {
        return Background(mSlowWork, std::move(job), std::move(done));
    }
    // The account is known and its password (if any) checked: take-over rules, then success.
    void FinishSignIn(uint64_t connId, const PlayerRecord& p, uint8_t loginType, int32_t resumeCode,
                      const std::string& locale);
    void CompleteSignIn(uint64_t connId, const PlayerRecord& p, uint8_t loginType, int32_t resumeCode,
                        const std::string& locale);
    void SendSignInRefusal(uint64_t connId, SignInResult result, uint8_t loginType);
    void Detach(uint64_t connId);

    // Lobby.
    void HandleInvite(int32_t playerId);
    void HandleJoinRoom(int32_t playerId, int64_t roomId);
    void HandleLeaveRoom(int32_t playerId);
    void HandleSwitchRoom(int32_t playerId);
    void HandleCheckOnline(uint64_t connId, Kesto::RawBytes& in);

    // Game.
    // `anyNode`: a waiting table of another node will do (false: here, or a new one).
    void HandleMatch(int32_t playerId, uint8_t type, int64_t avoidTable = 0, bool anyNode = true);
    // The rest of HandleMatch, once the player is read from the store.
    void SeatRead(int32_t playerId, uint8_t type, int64_t avoidTable, bool anyNode,
                  const std::optional<PlayerRecord>& record);
    void HandleReady(int32_t playerId);
    void HandleChat(int32_t playerId, uint8_t type, int32_t emoji, std::string text);
    void HandleSitDown(int32_t playerId);

    TableUnit* TableOf(int32_t playerId);
    TableUnit& NewTable(int64_t id, bool isTovik);
    // The player as a seat keeps them (the rating of the table's variant), from the store.
    static SeatedPlayer SeatedOf(const PlayerRecord& p, bool covered);
    std::optional<SeatedPlayer> SeatedFromStore(int32_t playerId, bool covered);
    void SeatAt(TableUnit& t, const SeatedPlayer& p);
    // "The table is full": no table could be found or opened for the player.
    void RefuseTable(int32_t playerId, const char* why);
    // The player as the store has them after every write queued for them: `done` at once when none
    // is waiting, else once the store work reaches this read (nullopt while a write of theirs keeps
    // failing: the store is not answering for them).
    void ReadPlayer(int32_t playerId, std::function<void(std::optional<PlayerRecord>)> done);
    // Blocks (briefly, bounded) until the writes queued for the player are done, for the reads that
    // are not made to wait asynchronously.
    void AwaitStoreWrites(int32_t playerId);
    // Queues a write that touches these players on the store work. `write` says whether it landed;
    // one that did not is tried again a little later, so that nothing told to the players is lost.
    void StoreWrite(std::vector<int32_t> players, std::function<bool()> write, double lastPause = 0);
    void RetryStoreWrites();
    TableUnit* ReadyTable(int32_t playerId);
    void SeatBot(TableUnit& t);
    void RemoveFromTable(int32_t playerId);
    // Runs `fn` on the player's table (if any) and carries out what it changed.
    void AtTable(int32_t playerId, const std::function<void(TableUnit&, TableChanges&)>& fn);
    // Carries out what a call on a table changed: events to sessions, presence, the heart stakes,
    // the game's record, the bot's job. The table may be gone afterwards.
    void Apply(int64_t tableId, TableChanges& changes);
    void RecordGameEnd(const FinishedGame& end);
    void OnBotMove(int64_t tableId, int64_t serial, std::optional<int32_t> move);

    // Messages.
    void SendToPlayer(int32_t playerId, const std::vector<uint8_t>& frame);
    void SendTo(uint64_t connId, const std::vector<uint8_t>& frame);
    void SendText(uint64_t connId, std::string text);
    bool IsOnline(int32_t playerId) const;
    // Whether the player's connection is told only the covered identities revealed so far.
    bool WithholdsDeal(int32_t playerId) const;
    // Whether the player's client takes an event of this form.
    bool Receives(int32_t playerId, EventForm form) const {
        return form == EventForm::Everyone || (form == EventForm::Withheld) == WithholdsDeal(playerId);
    }

    // Queries.
    std::string Query(int32_t playerId, std::string_view text);

    int32_t NewResumeCode();
    int32_t Today() const;
    // The gift period the present lies in (-1 when every request is granted).
    int32_t GiftPeriod() const;

    ServerSettings mSettings;
    Storage& mStorage;
    ServerHost& mHost;
    BotRunner& mBots;
    InlineWork mInlineWork;
    WorkQueue& mSlowWork;
    WorkQueue* mStoreWork = &mInlineWork;
    struct StoreWrites {
        int Queued = 0;        // writes of this player queued or waiting to be tried again
        bool Failing = false;  // one of them did not land and waits
    };
    std::map<int32_t, StoreWrites> mStoreWrites;
    struct FailedWrite {
        std::vector<int32_t> Players;
        std::function<bool()> Write;
        double Due = 0;
        double Pause = 0;
    };
    std::deque<FailedWrite> mFailedWrites;
    std::unique_ptr<Presence> mOwnPresence;
    Presence& mPresence;
    // Verified against when the account does not exist, so that a refusal costs the same.
    std::string mDummyHash;
    double mLastPrune = 0;
    std::mt19937 mRng;
    // Sign-ins and the other password messages per peer address (after the connection's own bucket).
    AddressRation mAuthPerAddress;
    std::map<uint64_t, Client> mClients;
    std::map<int64_t, TableUnit> mTables;
    NodeLink* mLink = nullptr;
    // Tables of other nodes that players here sit at or watch: their owner and the last event seen.
    struct RemoteTable {
        int32_t Owner = 0;
        int64_t Epoch = 0;
        uint64_t LastSeq = 0;
        bool Resyncing = false;
        double AskedAt = 0;  // when the whole table was last asked for (asked again if it does not come)
        bool Orphaned = false;  // its owner died: this node tries to take it over
        double ClaimedAt = -1e9;
        bool Claiming = false;  // a claim is on its way to the store
    };
    std::map<int64_t, RemoteTable> mRemote;
    void AskResync(int64_t tableId, RemoteTable& rt);

    // Leases (nodes of a cluster only): a table is this node's while its lease in the store holds,
    // every move is stored under it before anyone hears of it, and a table whose owner died is
    // claimed with the next epoch and its game reloaded.
    static constexpr int64_t kLeaseMs = 6000;
    static int64_t UnixMs();
    // What a table's change must have stored before anyone hears of it.
    struct Writes {
        std::optional<NewGame> Start;
        std::vector<StoredMove> Moves;
        bool Empty() const { return !Start && Moves.empty(); }
    };
    struct Queued {
        TableChanges Changes;
        Writes Pending;
    };
    struct Hold {
        int64_t Epoch = 0;
        int64_t GameId = 0;
        size_t StoredPlies = 0;
        // Changes told in order, each once its writes are acknowledged (off the game thread).
        std::deque<Queued> Queue;
        bool Writing = false;
        bool Delivering = false;
        double RetryAt = 0;  // the store did not take the front's writes: tried again then
        int64_t WriteEpoch = 0;  // the lease the writes in flight went under
        // Set while the last game's end is not written yet (cleared on the store's thread).
        std::shared_ptr<std::atomic<bool>> Ending;
        // A write was refused: held until a renewal round begun after it says whose the lease is.
        bool InDoubt = false;
        int64_t DoubtEpoch = 0;
        uint64_t DoubtRound = 0;
    };
    // What a table's writes came to on the store's thread.
    struct WriteResult {
        int64_t GameId = 0;
        size_t StoredMoves = 0;
        bool Refused = false;
        bool Failed = false;
    };
    // Logs the store going away and coming back, once each.
    void StoreAway(bool away);
    bool mStoreAway = false;
    // The store's threads for the tables: their moves, claims and reloads.
    std::unique_ptr<ThreadWork> mTableWork;
    WorkQueue& TableWork();
    // Players here (or relayed here) whose seat is being found off the game thread: their record
    // read, or their new table's lease claimed. A request to play meanwhile waits for that answer.
    std::set<int32_t> mSeating;
    std::map<int64_t, Hold> mHolds;
    std::unique_ptr<ThreadWork> mLeaseWork;
    double mLastRenew = 0;
    bool mRenewing = false;
    bool mRenewSoon = false;
    uint64_t mRenewRounds = 0;
    TableLease LeaseOf(int64_t tableId) const;
    // What the change just made to a table must store (its game registered, its new moves).
    Writes WritesOf(const TableUnit& t, const TableChanges& ch, Hold& hold);
    // Writes the front of a table's queue off the game thread, tells what is acknowledged.
    void PumpWrites(int64_t tableId);
    // A table's writes are done (or refused, or failed): what waited for them goes on.
    void Written(int64_t tableId, int64_t epoch, const WriteResult& w);
    // Tables' next moves waiting to be written together, and whether a batch is being written.
    std::vector<std::pair<int64_t, MoveToStore>> mMoveBatch;
    bool mBatchWriting = false;
    void WriteMoveBatch();
    // Carries out a change whose writes are done: events to sessions and nodes, and the rest.
    void Deliver(int64_t tableId, TableChanges& changes);
    void RenewLeases();
    void RetryWrites();
    void DropTable(int64_t tableId, const char* why);
    // Opens table `id` for the player once its lease is claimed (off the game thread).
    void LeaseNewTable(int64_t id, const SeatedPlayer& player, bool covered);
    void ReleaseLease(const TableLease& lease);
    // What a claim of an orphaned table brought back from the store.
    struct Claimed {
        int64_t Epoch = 0;  // 0: not lapsed yet, or another node was first
        std::optional<StoredGame> Game;
        std::array<std::optional<PlayerRecord>, 2> Players;
    };
    void TryClaim(int64_t tableId);
    void TakeOver(int64_t tableId, Claimed claimed);
    void NoteSeats(const GameTable& t, bool seated);
    uint64_t mNextConn = 1;
    int64_t mNextTable = 1;
    int32_t mNode = 0;
    int32_t mEpoch = 0;
    int32_t mBotId = 0;
    std::shared_ptr<bool> mAlive;
    // The bot's judgement of finished matches for their replays (the GetMatchReview query).
    GameReviews mReviews;
};

template <class Job, class Done>
bool GameServer::Background(WorkQueue& work, Job job, Done done) {
    std::shared_ptr<bool> alive = mAlive;
    ServerHost* host = &mHost;
    return work.Run([job = std::move(job), done = std::move(done), alive, host]() mutable {
        auto result = job();
        host->Post([done = std::move(done), result = std::move(result), alive]() mutable {
            if (*alive) done(std::move(result));
        });
    });
}
