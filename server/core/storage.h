#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a player signs in; stored with the player. Bots are players too, so results and records
// name them like anybody else.
enum class PlayerKind : int32_t { Guest = 0, Account = 1, Facebook = 2, Apple = 3, Bot = 9 };

struct PlayerRecord {
    int32_t Id = 0;
    PlayerKind Kind = PlayerKind::Guest;
    std::string Login;  // account name (accounts only)
    std::string UserName;
    std::string Locale;
    std::string Email;
    std::string Birthday;
    int32_t Gender = 0;
    int64_t Avatar = 0;
    int32_t Heart = 0;
    int32_t Elo = 0;
    int32_t EloDark = 0;
    int32_t Win = 0;
    int32_t Lose = 0;
    int32_t Draw = 0;
    int32_t FriendVersion = 0;
    int64_t LastActive = 0;  // unix seconds
    int32_t GiftDay = -1;    // gift period (a day by default) of the last gift
    int32_t AdDay = -1;      // day number of AdCount
    int32_t AdCount = 0;
    bool NameChanged = false;  // the one change of the user name is used
};

struct NewPlayer {
    PlayerKind Kind = PlayerKind::Guest;
    std::string Login;
    std::string ProviderId;  // device id of a guest, provider user id otherwise
    std::string PasswordHash;
    std::string UserName;
    std::string Locale;
    std::string Email;
    std::string CreatedByDevice;
    int32_t Heart = 0;
    int32_t Elo = 0;
    int64_t Now = 0;
};

struct FriendChange {
    int32_t Version = 0;
    int32_t UserId = 0;
    bool IsConfirm = false;
};

struct StoredMatch {
    int32_t Id = 0;
    int32_t Type = 0;
    int32_t UserId1 = 0;
    int32_t UserId2 = 0;
    std::string User1Name, User2Name, Locale1, Locale2;
    int64_t Avatar1 = 0, Avatar2 = 0;
    int32_t WinnerId = 0;  // 0 = draw
    std::string Data;      // JSON text: colours, start position, moves
    int64_t Created = 0;   // unix seconds
    int32_t Views = 0;
};

enum class FollowResult { Followed = 0, Already = 1, Failed = 2, LimitReached = 3 };

// A new player counted against its device's cap in the same write: Id is 0 when the login or
// provider id is taken, and DeviceBarred says the cap was the reason.
struct CreatedPlayer {
    int32_t Id = 0;
    bool DeviceBarred = false;
};

// Who may write for a table: the node holding its lease at this epoch. Epoch 0 is a node that runs
// alone and holds no leases; its writes are not checked.
struct TableLease {
    int64_t TableId = 0;
    int32_t NodeId = 0;
    int64_t Epoch = 0;
};

// A game registered at its start, so that its moves can be stored and its end written once.
struct NewGame {
    TableLease Lease;
    int32_t Type = 0;
    int32_t UserId1 = 0;
    int32_t UserId2 = 0;
    std::string Setup;  // the caller's own text (JSON, say): colours, start position, clocks
    int64_t StartedMs = 0;
};

// One move of a running game with both seats' remaining clock time after it.
struct StoredMove {
    int32_t Ply = 0;       // 1 for the first move
    std::string Move;      // the caller's own text (valid UTF-8)
    std::array<int64_t, 2> ClockMs{};  // seat 0, seat 1
    int64_t AtMs = 0;      // when it was played (unix milliseconds)
    int64_t Epoch = 0;     // the lease epoch it was written under (set by the store when loaded)
};

enum class LeaseRenewal { Renewed, Lost, Failed };

enum class MoveWrite { Stored, Duplicate, Refused /* lease not held */, Failed };

// One table's next move, for writing several tables' moves at once.
struct MoveToStore {
    TableLease Lease;
    int64_t GameId = 0;
    StoredMove Move;
};

// A table's unfinished game as stored: what a node needs to take the table over.
struct StoredGame {
    int64_t GameId = 0;
    int64_t TableId = 0;
    int32_t Type = 0;
    int32_t UserId1 = 0;
    int32_t UserId2 = 0;
    std::string Setup;
    int64_t StartedMs = 0;
    std::vector<StoredMove> Moves;  // in ply order
};

// One seat's share of a game's end.
struct GameEndSeat {
    int32_t PlayerId = 0;
    int32_t NewElo = 0;   // its rating of the variant after the game
    int Result = 0;       // 1 win, 0 draw, -1 loss
    int32_t Hearts = 0;   // hearts handed back (the winner's stake)
    bool Touch = false;   // the game counts as activity (people, not the bot)
};

// Everything a game's end writes, as one transaction.
struct GameEnd {
    int64_t GameId = 0;   // from StartGame; 0 for a game not registered at its start
    TableLease Lease;
    bool IsDark = false;
    std::array<GameEndSeat, 2> Seats;
    StoredMatch Match;    // the record of the game; its Id is ignored
    int64_t Now = 0;      // unix seconds (activity)
    int64_t NowMs = 0;    // unix milliseconds (the lease check)
};

enum class EndWrite { Recorded, AlreadyRecorded, Refused /* lease not held */, Failed };

struct GameEndResult {
    EndWrite Result = EndWrite::Failed;
    int32_t MatchId = 0;  // the match record written (Recorded only)
};

// What the server keeps for good: players, follows, match records, and for a cluster the tables'
// leases and the moves of running games. Every statement is prepared with bound parameters;
// nothing a client sends is ever spliced into SQL text. Ids come from the store, so they stay
// unique across nodes sharing one. Every call is safe from any thread and blocks until done, so
// callers that must not wait run it as background work and post the answer back.
class Storage {
public:
    virtual ~Storage() = default;

    // The last failure, for a log line.
    virtual std::string LastError() const = 0;
    // Whether the store answers now (one round trip); false while a networked store is away, so that
    // a node can refuse what it could not keep.
    virtual bool Reachable() = 0;

    // Players.
    virtual std::optional<PlayerRecord> GetPlayer(int32_t id) = 0;
    virtual std::optional<PlayerRecord> FindByLogin(const std::string& login, std::string* passwordHash = nullptr) = 0;
    virtual std::optional<PlayerRecord> FindByProvider(PlayerKind kind, const std::string& providerId) = 0;
    // The new id, or 0 when the login or provider id is taken.
    virtual int32_t CreatePlayer(const NewPlayer& p) = 0;
    // CreatePlayer, refused when `p.CreatedByDevice` already created `maxPerDevice` accounts.
    virtual CreatedPlayer CreateAccount(const NewPlayer& p, int32_t maxPerDevice) = 0;
    virtual int32_t CountAccountsCreatedBy(const std::string& device) = 0;
    virtual bool SetPasswordHash(int32_t id, const std::string& hash) = 0;
    virtual std::optional<std::string> PasswordHash(int32_t id) = 0;
    virtual void TouchPlayer(int32_t id, const std::string& locale, int64_t now) = 0;
    // False when nothing changed: no such player, or a new name after the one change was used.
    virtual bool UpdateProfile(int32_t id, const std::string& userName, const std::string& birthday,
                               const std::string& email, int32_t gender) = 0;
    virtual bool SetAvatar(int32_t id, int64_t avatar) = 0;
    // Adds (or with a negative delta takes) hearts, never below 0; the new total, or -1.
    virtual int32_t AddHearts(int32_t id, int32_t delta) = 0;
    // Marks the gift of `day` received; false when it already was.
    virtual bool ClaimGift(int32_t id, int32_t day) = 0;
    // Counts one paid ad for `day`; false when the cap is reached.
    virtual bool ClaimAd(int32_t id, int32_t day, int32_t cap) = 0;

    // Follows with their change log. The follower's list version rises by one per change.
    virtual FollowResult Follow(int32_t userId, int32_t targetId, int32_t maxFollowing) = 0;
    virtual bool Unfollow(int32_t userId, int32_t targetId) = 0;
    // The latest change per followed player after `sinceVersion`, oldest first.
    virtual std::vector<FriendChange> FriendChanges(int32_t userId, int32_t sinceVersion) = 0;
    virtual int32_t FollowerCount(int32_t id) = 0;
    virtual int32_t FollowingCount(int32_t id) = 0;

    // Boards: "trending" (active since `activeSince`), "pro" (wins), "master" (rating).
    virtual std::vector<PlayerRecord> Ranking(const std::string& board, bool isDark, int64_t activeSince,
                                              int limit) = 0;
    // Players whose name contains `text` (a literal: wildcards are escaped), bots excluded.
    virtual std::vector<PlayerRecord> FindPlayers(const std::string& text, int limit) = 0;

    // Match records.
    virtual int32_t SaveMatch(const StoredMatch& m) = 0;
    virtual std::optional<StoredMatch> GetMatch(int32_t id) = 0;
    virtual void AddMatchViews(int32_t id, int32_t n) = 0;
    virtual std::vector<StoredMatch> RecentMatches(int limit) = 0;
    virtual std::vector<StoredMatch> BestMatches(int32_t type, int limit) = 0;
    virtual std::vector<StoredMatch> MatchHistory(int32_t userId, int limit) = 0;

    // A game's end, all or nothing: the result written once (a second end of the same game, from
    // any node, is AlreadyRecorded and changes nothing), both seats' ratings, counts, activity and
    // hearts, the match record, and the stored moves dropped. Refused when the lease is not held.
    virtual GameEndResult FinishGame(const GameEnd& end) = 0;

    // Tables. A fresh table id, unique among every node of the store.
    virtual int64_t NewTableId() = 0;
    // Claims the table for `nodeId` when nobody holds it (never claimed, released, or lapsed at
    // `nowMs`) until `nowMs + leaseMs`: the new epoch, one more than the last, or 0.
    virtual int64_t ClaimTable(int64_t tableId, int32_t nodeId, int64_t nowMs, int64_t leaseMs) = 0;
    // Extends a lease still held: Lost when it lapsed or another node claimed the table, Failed when
    // the store did not answer (the lease is then as it was).
    virtual LeaseRenewal RenewTable(const TableLease& lease, int64_t nowMs, int64_t leaseMs) = 0;
    virtual void ReleaseTable(const TableLease& lease) = 0;
    // Tables with an unfinished game whose lease has lapsed at `nowMs`, lowest id first.
    virtual std::vector<int64_t> OrphanedTables(int64_t nowMs, int limit) = 0;

    // Games in play. The id of the game registered, or 0 (lease not held, or the store failed).
    virtual int64_t StartGame(const NewGame& g, int64_t nowMs) = 0;
    // Stores one move, only under a lease held at `nowMs`. The same move at a ply already stored as
    // the last is Duplicate (nothing changes); another move at a stored ply means the game was taken
    // back before it: that ply is replaced and every later one dropped.
    virtual MoveWrite StoreMove(const TableLease& lease, int64_t gameId, const StoredMove& move, int64_t nowMs) = 0;
    // Several moves, each as StoreMove stores it, in their order; the results in the same order.
    // A store that can does the common case (a new ply under a held lease) for all in one round trip.
    virtual std::vector<MoveWrite> StoreMoves(const std::vector<MoveToStore>& moves, int64_t nowMs) {
        std::vector<MoveWrite> out;
        out.reserve(moves.size());
        for (const MoveToStore& m : moves) out.push_back(StoreMove(m.Lease, m.GameId, m.Move, nowMs));
        return out;
    }
    // The table's latest unfinished game with its moves; nullopt when it has none.
    virtual std::optional<StoredGame> LoadTable(int64_t tableId) = 0;
};
