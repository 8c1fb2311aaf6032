#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

// The server's one SQLite file. Every statement is prepared with bound parameters; nothing a
// client sends is ever spliced into SQL text. Not thread-safe: the game thread owns it.
class Storage {
public:
    static constexpr int SchemaVersion = 2;

    Storage() = default;
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // ":memory:" for tests. False (and a message in LastError) when the file cannot be used.
    bool Open(const std::string& path);
    const std::string& LastError() const { return mError; }
    void Close();

    // Players.
    std::optional<PlayerRecord> GetPlayer(int32_t id);
    std::optional<PlayerRecord> FindByLogin(const std::string& login, std::string* passwordHash = nullptr);
    std::optional<PlayerRecord> FindByProvider(PlayerKind kind, const std::string& providerId);
    // The new id, or 0 when the login or provider id is taken.
    int32_t CreatePlayer(const NewPlayer& p);
    int32_t CountAccountsCreatedBy(const std::string& device);
    bool SetPasswordHash(int32_t id, const std::string& hash);
    std::optional<std::string> PasswordHash(int32_t id);
    void TouchPlayer(int32_t id, const std::string& locale, int64_t now);
    // False when nothing changed: no such player, or a new name after the one change was used.
    bool UpdateProfile(int32_t id, const std::string& userName, const std::string& birthday,
                       const std::string& email, int32_t gender);
    bool SetAvatar(int32_t id, int64_t avatar);
    // Adds (or with a negative delta takes) hearts, never below 0; the new total, or -1.
    int32_t AddHearts(int32_t id, int32_t delta);
    // Marks the gift of `day` received; false when it already was.
    bool ClaimGift(int32_t id, int32_t day);
    // Counts one paid ad for `day`; false when the cap is reached.
    bool ClaimAd(int32_t id, int32_t day, int32_t cap);
    // One finished game for a player: its new rating of the variant and the result counted.
    void RecordResult(int32_t id, bool isDark, int32_t newElo, int result /* 1 win, 0 draw, -1 loss */);

    // Follows with their change log. The follower's list version rises by one per change.
    FollowResult Follow(int32_t userId, int32_t targetId, int32_t maxFollowing);
    bool Unfollow(int32_t userId, int32_t targetId);
    // The latest change per followed player after `sinceVersion`, oldest first.
    std::vector<FriendChange> FriendChanges(int32_t userId, int32_t sinceVersion);
    int32_t FollowerCount(int32_t id);
    int32_t FollowingCount(int32_t id);

    // Boards: "trending" (active since `activeSince`), "pro" (wins), "master" (rating).
    std::vector<PlayerRecord> Ranking(const std::string& board, bool isDark, int64_t activeSince, int limit);
    // Players whose name contains `text` (a literal: wildcards are escaped), bots excluded.
    std::vector<PlayerRecord> FindPlayers(const std::string& text, int limit);

    // Match records.
    int32_t SaveMatch(const StoredMatch& m);
    std::optional<StoredMatch> GetMatch(int32_t id);
    void AddMatchViews(int32_t id, int32_t n);
    std::vector<StoredMatch> RecentMatches(int limit);
    std::vector<StoredMatch> BestMatches(int32_t type, int limit);
    std::vector<StoredMatch> MatchHistory(int32_t userId, int limit);

    // Groups the writes of one game end into one transaction.
    void Begin();
    void Commit();

private:
    bool LogFollowChange(int32_t userId, int32_t targetId, bool isConfirm);
    class Stmt;
    sqlite3_stmt* Prepare(const char* sql);
    bool Exec(const char* sql);
    bool Migrate();
    std::vector<StoredMatch> Matches(sqlite3_stmt* st);

    sqlite3* mDb = nullptr;
    std::map<const char*, sqlite3_stmt*> mCache;  // keyed by the literal's address
    std::string mError;
};
