#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/storage.h"

// The networked store of a cluster: PostgreSQL through libpq, a small pool of connections (one per
// call in flight, each with its own prepared statements), so calls from several threads run at
// once. Writes that must not interleave lock their rows (in id order where there are two);
// deadlocks and serialization failures are retried.
class PostgresStorage : public Storage {
public:
    explicit PostgresStorage(int maxConnections = 8);
    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

    // Connects (with a bounded wait) and creates or updates the schema; false with a message in
    // LastError when the server cannot be reached or used.
    bool Open(const std::string& url);
    std::string LastError() const override;
    bool Reachable() override;

    std::optional<PlayerRecord> GetPlayer(int32_t id) override;
    std::optional<PlayerRecord> FindByLogin(const std::string& login, std::string* passwordHash = nullptr) override;
    std::optional<PlayerRecord> FindByProvider(PlayerKind kind, const std::string& providerId) override;
    int32_t CreatePlayer(const NewPlayer& p) override;
    CreatedPlayer CreateAccount(const NewPlayer& p, int32_t maxPerDevice) override;
    int32_t CountAccountsCreatedBy(const std::string& device) override;
    bool SetPasswordHash(int32_t id, const std::string& hash) override;
    std::optional<std::string> PasswordHash(int32_t id) override;
    void TouchPlayer(int32_t id, const std::string& locale, int64_t now) override;
    bool UpdateProfile(int32_t id, const std::string& userName, const std::string& birthday, const std::string& email,
                       int32_t gender) override;
    bool SetAvatar(int32_t id, int64_t avatar) override;
    int32_t AddHearts(int32_t id, int32_t delta) override;
    bool ClaimGift(int32_t id, int32_t day) override;
    bool ClaimAd(int32_t id, int32_t day, int32_t cap) override;

    FollowResult Follow(int32_t userId, int32_t targetId, int32_t maxFollowing) override;
    bool Unfollow(int32_t userId, int32_t targetId) override;
    std::vector<FriendChange> FriendChanges(int32_t userId, int32_t sinceVersion) override;
    int32_t FollowerCount(int32_t id) override;
    int32_t FollowingCount(int32_t id) override;

    std::vector<PlayerRecord> Ranking(const std::string& board, bool isDark, int64_t activeSince, int limit) override;
    std::vector<PlayerRecord> FindPlayers(const std::string& text, int limit) override;

    int32_t SaveMatch(const StoredMatch& m) override;
    std::optional<StoredMatch> GetMatch(int32_t id) override;
    void AddMatchViews(int32_t id, int32_t n) override;
    std::vector<StoredMatch> RecentMatches(int limit) override;
    std::vector<StoredMatch> BestMatches(int32_t type, int limit) override;
    std::vector<StoredMatch> MatchHistory(int32_t userId, int limit) override;

    GameEndResult FinishGame(const GameEnd& end) override;

    int64_t NewTableId() override;
    int64_t ClaimTable(int64_t tableId, int32_t nodeId, int64_t nowMs, int64_t leaseMs) override;
    LeaseRenewal RenewTable(const TableLease& lease, int64_t nowMs, int64_t leaseMs) override;
    void ReleaseTable(const TableLease& lease) override;
    std::vector<int64_t> OrphanedTables(int64_t nowMs, int limit) override;

    int64_t StartGame(const NewGame& g, int64_t nowMs) override;
    MoveWrite StoreMove(const TableLease& lease, int64_t gameId, const StoredMove& move, int64_t nowMs) override;
    std::vector<MoveWrite> StoreMoves(const std::vector<MoveToStore>& moves, int64_t nowMs) override;
    std::optional<StoredGame> LoadTable(int64_t tableId) override;

    class Conn;

private:
    struct Lease;
    Lease Acquire();
    void Release(std::unique_ptr<Conn> c);
    void Fail(const std::string& why);
    bool Migrate();
    template <class T, class F>
    T Run(T failed, F body);
    template <class T, class F>
    T Transact(T failed, F body);

    std::string mUrl;
    const int mMax;
    std::mutex mMutex;
    std::condition_variable mFree;
    std::vector<std::unique_ptr<Conn>> mIdle;
    int mOpen = 0;  // connections made and not dropped, idle or in use
    mutable std::mutex mErrorMutex;
    std::string mError;
};
