/*
 * Keeps players, follows, matches, table leases and running games in one SQLite database, over one
 * connection guarded by mMutex. Open comes first: it configures the connection and has Migrate
 * update the schema. A typical call then takes the lock, gets a cached statement from Prepare,
 * binds and steps it, and leaves the cleanup to a Reset. Compound writes such as Follow,
 * CreateAccount and FinishGame run in a transaction and call other locking methods inside it, so
 * mMutex must be one that its own thread can lock again.
 */
#include "server/store/sqlite_storage.h"

#include <sqlite3.h>

#include <algorithm>

#include "server/store/store_rows.h"

namespace {

// Resets a cached statement when the call that used it returns, so the next use starts clean.
class Reset {
public:
    explicit Reset(sqlite3_stmt* st) : mSt(st) {}
    ~Reset() {
        if (mSt) {
            // A statement left in mid-read would keep its read transaction open. Resetting does
            // not drop the bound values, so they are cleared separately and cannot leak into the
            // next use.
            sqlite3_reset(mSt);
            sqlite3_clear_bindings(mSt);
        }
    }
    Reset(const Reset&) = delete;
    Reset& operator=(const Reset&) = delete;

private:
    sqlite3_stmt* mSt;
};

void Bind(sqlite3_stmt* st, int i, int64_t v) { sqlite3_bind_int64(st, i, v); }
void Bind(sqlite3_stmt* st, int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before the statement
    // is stepped. An empty string is stored as '' and not as NULL; callers that want NULL bind it
    // themselves.
    sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// Binds ?1, ?2, ... in order.
template <class... Args>
void BindAll(sqlite3_stmt* st, const Args&... args) {
    // Parameters count from 1, hence the increment before use. The comma fold runs left to right,
    // so the order of the arguments must match the numbers in the SQL.
    int i = 0;
    (Bind(st, ++i, args), ...);
}

// A NULL column reads as an empty string. The length is asked for after the text, because fetching
// the text may convert the value and change its size in bytes.
std::string Text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, col)))
             : std::string();
}
int32_t Int(sqlite3_stmt* st, int col) { return static_cast<int32_t>(sqlite3_column_int64(st, col)); }

// One row of a stepped statement, for the shared readers.
struct SqliteRow {
    sqlite3_stmt* St;
    // The leading :: is needed: inside the struct the plain name would find this member and not
    // the free function.
    int32_t Int(int col) const { return ::Int(St, col); }
    int64_t Long(int col) const { return sqlite3_column_int64(St, col); }
    std::string Text(int col) const { return ::Text(St, col); }
};

PlayerRecord ReadPlayer(sqlite3_stmt* st) { return ReadPlayerRow(SqliteRow{st}); }

}  // namespace

SqliteStorage::~SqliteStorage() { Close(); }

void SqliteStorage::Close() {
    std::lock_guard lock(mMutex);
    // Statements are finalized before the connection closes, since sqlite3_close refuses to close
    // a connection that still has unfinalized ones. With the cache empty and mDb null afterwards,
    // a second Close does nothing.
    for (auto& [sql, st] : mCache) sqlite3_finalize(st);
    mCache.clear();
    if (mDb) sqlite3_close(mDb);
    mDb = nullptr;
}

bool SqliteStorage::Open(const std::string& path) {
    std::lock_guard lock(mMutex);
    Close();  // statements belong to their connection: none may outlive it
    if (sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the message is read from
        // it. The handle stays in mDb until the next Close releases it.
        mError = mDb ? sqlite3_errmsg(mDb) : "cannot open database";
        return false;
    }
    // When another connection holds the lock, a statement waits up to 2000 ms before it gives up
    // with a busy error.
    sqlite3_busy_timeout(mDb, 2000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // SQLite sets foreign key enforcement per connection, so it is requested at each Open. It has
    // no effect inside a transaction and therefore comes before Migrate.
    Exec("PRAGMA foreign_keys=ON");
    return Migrate();
}

// Runs one or several statements that return nothing of interest. sqlite3_exec stops at the first
// failing statement, so a script that began a transaction can leave it open, and the caller has to
// roll back.
bool SqliteStorage::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        mError = err ? err : "sqlite error";
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Brings the schema from its stored version to the current one, a step at a time. `version` is
// read once and not advanced, so a new database at 0 passes through each step below, while one at
// 2 runs just the last. Each step sets user_version inside its own transaction: an interrupted
// step leaves neither its tables nor its number behind, and the next Open repeats it.
bool SqliteStorage::Migrate() {
    sqlite3_stmt* st = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(mDb, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // A newer schema is refused before anything is written to it.
    if (version > SchemaVersion) {
        mError = "database schema is newer than this server";
        return false;
    }
    if (version < 1) {
        const char* schema = R"(
BEGIN;
CREATE TABLE IF NOT EXISTS players(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind INTEGER NOT NULL,
  login TEXT UNIQUE COLLATE NOCASE,
  provider_id TEXT,
  password_hash TEXT,
  user_name TEXT NOT NULL,
  locale TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  birthday TEXT NOT NULL DEFAULT '',
  gender INTEGER NOT NULL DEFAULT 0,
  avatar INTEGER NOT NULL DEFAULT 0,
  heart INTEGER NOT NULL DEFAULT 0,
  elo INTEGER NOT NULL DEFAULT 0,
  elo_dark INTEGER NOT NULL DEFAULT 0,
  win INTEGER NOT NULL DEFAULT 0,
  lose INTEGER NOT NULL DEFAULT 0,
  draw INTEGER NOT NULL DEFAULT 0,
  friend_version INTEGER NOT NULL DEFAULT 0,
  created_device TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL DEFAULT 0,
  last_active INTEGER NOT NULL DEFAULT 0,
  gift_day INTEGER NOT NULL DEFAULT -1,
  ad_day INTEGER NOT NULL DEFAULT -1,
  ad_count INTEGER NOT NULL DEFAULT 0,
  UNIQUE(kind, provider_id));
CREATE INDEX IF NOT EXISTS players_device ON players(created_device, kind);
CREATE TABLE IF NOT EXISTS follows(
  user_id INTEGER NOT NULL, target_id INTEGER NOT NULL, PRIMARY KEY(user_id, target_id));
CREATE INDEX IF NOT EXISTS follows_target ON follows(target_id);
CREATE TABLE IF NOT EXISTS follow_log(
  user_id INTEGER NOT NULL, version INTEGER NOT NULL, target_id INTEGER NOT NULL, is_confirm INTEGER NOT NULL,
  PRIMARY KEY(user_id, version));
CREATE TABLE IF NOT EXISTS matches(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type INTEGER NOT NULL, user1 INTEGER NOT NULL, user2 INTEGER NOT NULL,
  user1_name TEXT NOT NULL, user2_name TEXT NOT NULL, locale1 TEXT NOT NULL, locale2 TEXT NOT NULL,
  avatar1 INTEGER NOT NULL, avatar2 INTEGER NOT NULL, winner INTEGER NOT NULL, data TEXT NOT NULL,
  created INTEGER NOT NULL, views INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS matches_user1 ON matches(user1);
CREATE INDEX IF NOT EXISTS matches_user2 ON matches(user2);
PRAGMA user_version = 1;
COMMIT;)";
        if (!Exec(schema)) {
            Exec("ROLLBACK");
            return false;
        }
    }
    // ADD COLUMN fails if the column exists, so this step relies on the version check to run once.
    // The default is required too: rows already there need a value for a NOT NULL column.
    if (version < 2) {
        // A player may choose another name once; the flag remembers that it was used.
        const char* step = R"(
BEGIN;
ALTER TABLE players ADD COLUMN name_changed INTEGER NOT NULL DEFAULT 0;
PRAGMA user_version = 2;
COMMIT;)";
        if (!Exec(step)) {
            Exec("ROLLBACK");
            return false;
        }
    }
    // The partial index games_open holds just the games without a result, which is what LoadTable
    // and OrphanedTables search for. The primary key of game_moves permits one move per ply and
    // game; StoreMove builds on that conflict to notice a repeated or replaced move.
    if (version < 3) {
        // What a table needs to move to another node: its lease and the moves of its running game.
        const char* step = R"(
BEGIN;
CREATE TABLE IF NOT EXISTS table_ids(id INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE IF NOT EXISTS table_leases(
  table_id INTEGER PRIMARY KEY, node_id INTEGER NOT NULL, epoch INTEGER NOT NULL, expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS games(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  table_id INTEGER NOT NULL, type INTEGER NOT NULL, user1 INTEGER NOT NULL, user2 INTEGER NOT NULL,
  setup TEXT NOT NULL, started_ms INTEGER NOT NULL, result INTEGER, match_id INTEGER);
CREATE INDEX IF NOT EXISTS games_open ON games(table_id) WHERE result IS NULL;
CREATE TABLE IF NOT EXISTS game_moves(
  game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE, ply INTEGER NOT NULL, move TEXT NOT NULL,
  epoch INTEGER NOT NULL, clock1_ms INTEGER NOT NULL, clock2_ms INTEGER NOT NULL, at_ms INTEGER NOT NULL,
  PRIMARY KEY(game_id, ply));
PRAGMA user_version = 3;
COMMIT;)";
        if (!Exec(step)) {
            Exec("ROLLBACK");
            return false;
        }
    }
    return true;
}

bool SqliteStorage::Reachable() {
    std::lock_guard lock(mMutex);
    return mDb && Exec("SELECT 1");
}

std::string SqliteStorage::LastError() const {
    std::lock_guard lock(mMutex);
    return mError;
}

// Compiles each SQL text once and returns the same statement for it afterwards. The cache keeps
// ownership, so callers never finalize the result; they wrap it in a Reset. Since the statement is
// shared, one use must have ended before the same text is prepared and bound again. A failed
// compile gives null with the message in mError and is not cached, so a later call tries again.
sqlite3_stmt* SqliteStorage::Prepare(const char* sql) {
    auto it = mCache.find(sql);
    if (it != mCache.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(mDb, sql, -1, &st, nullptr) != SQLITE_OK) {
        mError = sqlite3_errmsg(mDb);
        return nullptr;
    }
    mCache.emplace(sql, st);
    return st;
}

std::optional<PlayerRecord> SqliteStorage::GetPlayer(int32_t id) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("SELECT " PAVORO_PLAYER_COLUMNS " FROM players WHERE id=?1");
    if (!st) return std::nullopt;
    Reset r(st);
    Bind(st, 1, id);
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    return ReadPlayer(st);
}

// The login column compares with NOCASE, so "Anna" finds "anna"; SQLite folds only ASCII letters
// this way. `passwordHash` is optional and is written only when a row was found.
std::optional<PlayerRecord> SqliteStorage::FindByLogin(const std::string& login, std::string* passwordHash) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st =
        Prepare("SELECT " PAVORO_PLAYER_COLUMNS ", COALESCE(password_hash,'') FROM players WHERE login=?1 AND kind=1");
    if (!st) return std::nullopt;
    Reset r(st);
    Bind(st, 1, login);
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    // The hash is selected right after the shared player columns, so their count is its zero-based
    // index. A stored NULL arrives here as an empty string.
    if (passwordHash) *passwordHash = Text(st, kPlayerColumnCount);
    return ReadPlayer(st);
}

std::optional<PlayerRecord> SqliteStorage::FindByProvider(PlayerKind kind, const std::string& providerId) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("SELECT " PAVORO_PLAYER_COLUMNS " FROM players WHERE kind=?1 AND provider_id=?2");
    if (!st) return std::nullopt;
    Reset r(st);
    BindAll(st, static_cast<int64_t>(kind), providerId);
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    return ReadPlayer(st);
}

// Returns the new id, or 0 when the insert fails, for instance on a login or provider id already
// taken. AUTOINCREMENT ids start at 1, so 0 cannot be mistaken for a player. The start rating
// fills both elo columns through ?10, and the time fills both created and last_active through ?11.
int32_t SqliteStorage::CreatePlayer(const NewPlayer& p) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(
        "INSERT INTO players(kind, login, provider_id, password_hash, user_name, locale, email, created_device, "
        "heart, elo, elo_dark, created, last_active) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?11, ?11)");
    if (!st) return 0;
    Reset r(st);
    Bind(st, 1, static_cast<int64_t>(p.Kind));
    // An empty login is stored as NULL because a UNIQUE column accepts many NULLs but only one ''.
    // The same holds for the provider id below, which is unique together with the kind.
    if (p.Login.empty()) sqlite3_bind_null(st, 2);
    else Bind(st, 2, p.Login);
    if (p.ProviderId.empty()) sqlite3_bind_null(st, 3);
    else Bind(st, 3, p.ProviderId);
    if (p.PasswordHash.empty()) sqlite3_bind_null(st, 4);
    else Bind(st, 4, p.PasswordHash);
    Bind(st, 5, p.UserName);
    Bind(st, 6, p.Locale);
    Bind(st, 7, p.Email);
    Bind(st, 8, p.CreatedByDevice);
    Bind(st, 9, p.Heart);
    Bind(st, 10, p.Elo);
    Bind(st, 11, p.Now);
    if (sqlite3_step(st) != SQLITE_DONE) return 0;
    // The row id belongs to the connection's latest insert, so it has to be read before the lock
    // is given up and another thread inserts.
    return static_cast<int32_t>(sqlite3_last_insert_rowid(mDb));
}

int32_t SqliteStorage::CountAccountsCreatedBy(const std::string& device) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("SELECT COUNT(*) FROM players WHERE created_device=?1 AND kind=1");
    if (!st) return 0;
    Reset r(st);
    Bind(st, 1, device);
    return sqlite3_step(st) == SQLITE_ROW ? Int(st, 0) : 0;
}

bool SqliteStorage::SetPasswordHash(int32_t id, const std::string& hash) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("UPDATE players SET password_hash=?2 WHERE id=?1");
    if (!st) return false;
    Reset r(st);
    BindAll(st, id, hash);
    // The change count tells an unknown id from a real update: SQLite counts matched rows, so
    // writing the same hash again still gives 1.
    return sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(mDb) == 1;
}

// The query skips NULL hashes, so nullopt covers both an unknown player and one without a
// password.
std::optional<std::string> SqliteStorage::PasswordHash(int32_t id) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("SELECT password_hash FROM players WHERE id=?1 AND password_hash IS NOT NULL");
    if (!st) return std::nullopt;
    Reset r(st);
    Bind(st, 1, id);
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    return Text(st, 0);
}

// An empty locale leaves the stored one as it is; the activity time is written either way.
void SqliteStorage::TouchPlayer(int32_t id, const std::string& locale, int64_t now) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st =
        Prepare("UPDATE players SET last_active=?2, locale=CASE WHEN ?3='' THEN locale ELSE ?3 END WHERE id=?1");
    if (!st) return;
    Reset r(st);
    BindAll(st, id, now, locale);
    sqlite3_step(st);
}

// With the flag at 0, going from "Anna" to "Bea" succeeds and sets it to 1. A later "Cleo" then
// matches no row, so the whole update is refused, birthday and the other fields included. Sending
// the current name always passes and leaves the flag alone. The comparison is case-sensitive, so
// "anna" for "Anna" counts as a new name.
bool SqliteStorage::UpdateProfile(int32_t id, const std::string& userName, const std::string& birthday,
                                  const std::string& email, int32_t gender) {
    std::lock_guard lock(mMutex);
    // A new name is taken only while the one change is unused, and uses it up.
    sqlite3_stmt* st = Prepare(
        "UPDATE players SET user_name=?2, birthday=?3, email=?4, gender=?5, "
        "name_changed=(name_changed OR user_name<>?2) WHERE id=?1 AND (user_name=?2 OR name_changed=0)");
    if (!st) return false;
    Reset r(st);
    BindAll(st, id, userName, birthday, email, gender);
    return sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(mDb) == 1;
}

bool SqliteStorage::SetAvatar(int32_t id, int64_t avatar) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("UPDATE players SET avatar=?2 WHERE id=?1");
    if (!st) return false;
    Reset r(st);
    BindAll(st, id, avatar);
    return sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(mDb) == 1;
}

// Returns the new total, or -1 when the player is unknown or the statement fails. The total stops
// at zero: 3 hearts and a delta of -5 give 0, not -2.
int32_t SqliteStorage::AddHearts(int32_t id, int32_t delta) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("UPDATE players SET heart=MAX(0, heart + ?2) WHERE id=?1 RETURNING heart");
    if (!st) return -1;
    Reset r(st);
    BindAll(st, id, delta);
    int32_t total = sqlite3_step(st) == SQLITE_ROW ? Int(st, 0) : -1;
    // RETURNING leaves the statement on its row; stepping to the end completes the update.
    while (sqlite3_step(st) == SQLITE_ROW) {}
    return total;
}

// Test and write are one statement, so two claims for the same day cannot both succeed: the second
// finds gift_day already equal and changes no row. The column starts at -1, which leaves day 0
// claimable.
bool SqliteStorage::ClaimGift(int32_t id, int32_t day) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("UPDATE players SET gift_day=?2 WHERE id=?1 AND gift_day<>?2");
    if (!st) return false;
    Reset r(st);
    BindAll(st, id, day);
    return sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(mDb) == 1;
}

// Counts claims per day up to `cap`. With a cap of 3, the first claim on day 10 sets the count to
// 1, the next two raise it to 3, and a fourth matches no row and returns false. Day 11 starts at 1
// again. The CASE still sees the old ad_day, since SET expressions read the row as it was before
// the update. A cap of 0 or less refuses the claim even on a new day.
bool SqliteStorage::ClaimAd(int32_t id, int32_t day, int32_t cap) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(
        "UPDATE players SET ad_count=CASE WHEN ad_day=?2 THEN ad_count+1 ELSE 1 END, ad_day=?2 "
        "WHERE id=?1 AND (ad_day<>?2 OR ad_count<?3) AND ?3>0");
    if (!st) return false;
    Reset r(st);
    BindAll(st, id, day, cap);
    return sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(mDb) == 1;
}

FollowResult SqliteStorage::Follow(int32_t userId, int32_t targetId, int32_t maxFollowing) {
    std::lock_guard lock(mMutex);
    if (userId == targetId) return FollowResult::Failed;
    // Checked and written in one write transaction: no other connection can pass the limit meanwhile.
    if (!Exec("BEGIN IMMEDIATE")) return FollowResult::Failed;
    // The checks sit in a lambda so that each way out reaches the one COMMIT or ROLLBACK below,
    // with its statements already reset by then.
    const FollowResult result = [&] {
        auto target = GetPlayer(targetId);
        if (!target || target->Kind == PlayerKind::Bot) return FollowResult::Failed;
        {
            sqlite3_stmt* st = Prepare("SELECT 1 FROM follows WHERE user_id=?1 AND target_id=?2");
            if (!st) return FollowResult::Failed;
            Reset r(st);
            BindAll(st, userId, targetId);
            // Tested before the limit, so a player who is at the limit and repeats an existing
            // follow hears Already and not LimitReached.
            if (sqlite3_step(st) == SQLITE_ROW) return FollowResult::Already;
        }
        if (FollowingCount(userId) >= maxFollowing) return FollowResult::LimitReached;
        sqlite3_stmt* st = Prepare("INSERT INTO follows(user_id, target_id) VALUES(?1, ?2)");
        if (!st) return FollowResult::Failed;
        Reset r(st);
        BindAll(st, userId, targetId);
        if (sqlite3_step(st) != SQLITE_DONE || !LogFollowChange(userId, targetId, true)) return FollowResult::Failed;
        return FollowResult::Followed;
    }();
    // A follow counts only once it is committed. If COMMIT fails, control falls through to the
    // rollback and the result becomes Failed.
    if (result == FollowResult::Followed && Exec("COMMIT")) return result;
    Exec("ROLLBACK");
    return result == FollowResult::Followed ? FollowResult::Failed : result;
}

// One more version of `userId`'s followed list, and the change that made it.
bool SqliteStorage::LogFollowChange(int32_t userId, int32_t targetId, bool isConfirm) {
    sqlite3_stmt* st =
        Prepare("UPDATE players SET friend_version=friend_version+1 WHERE id=?1 RETURNING friend_version");
    Reset r(st);
    Bind(st, 1, userId);
    // An unknown user returns no row and leaves version at 0. The log insert is then not executed,
    // because real versions start at 1.
    int32_t version = sqlite3_step(st) == SQLITE_ROW ? Int(st, 0) : 0;
    while (sqlite3_step(st) == SQLITE_ROW) {}
    sqlite3_stmt* log = Prepare("INSERT INTO follow_log(user_id, version, target_id, is_confirm) VALUES(?1,?2,?3,?4)");
    Reset r2(log);
    BindAll(log, userId, version, targetId, isConfirm ? 1 : 0);
    return version > 0 && sqlite3_step(log) == SQLITE_DONE;
}

bool SqliteStorage::Unfollow(int32_t userId, int32_t targetId) {
    std::lock_guard lock(mMutex);
    Exec("BEGIN IMMEDIATE");
    bool ok = false;
    {
        // The block ends the use of the delete statement before the commit. When nothing was
        // followed, no row changes and the transaction is rolled back, so the list's version does
        // not move.
        sqlite3_stmt* st = Prepare("DELETE FROM follows WHERE user_id=?1 AND target_id=?2");
        Reset r(st);
        BindAll(st, userId, targetId);
        // The change count has to be read here, before LogFollowChange runs statements of its own
        // and overwrites it.
        ok = st && sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(mDb) == 1;
    }
    ok = ok && LogFollowChange(userId, targetId, false);
    if (ok && Exec("COMMIT")) {
        return true;
    }
    Exec("ROLLBACK");
    return false;
}

// Gives the latest change per target after `sinceVersion`, oldest first. If version 5 follows
// player 7, version 6 follows player 8 and version 7 unfollows player 7, a caller at version 4
// gets 6 and 7. Version 5 is left out because 7 replaced it, so applying the result in order
// yields the current list.
std::vector<FriendChange> SqliteStorage::FriendChanges(int32_t userId, int32_t sinceVersion) {
    std::lock_guard lock(mMutex);
    std::vector<FriendChange> out;
    sqlite3_stmt* st = Prepare(
        "SELECT version, target_id, is_confirm FROM follow_log l WHERE user_id=?1 AND version>?2 AND "
        "version=(SELECT MAX(version) FROM follow_log WHERE user_id=l.user_id AND target_id=l.target_id) "
        "ORDER BY version");
    if (!st) return out;
    Reset r(st);
    BindAll(st, userId, sinceVersion);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back({Int(st, 0), Int(st, 1), Int(st, 2) != 0});
    return out;
}

int32_t SqliteStorage::FollowerCount(int32_t id) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("SELECT COUNT(*) FROM follows WHERE target_id=?1");
    if (!st) return 0;
    Reset r(st);
    Bind(st, 1, id);
    return sqlite3_step(st) == SQLITE_ROW ? Int(st, 0) : 0;
}

int32_t SqliteStorage::FollowingCount(int32_t id) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("SELECT COUNT(*) FROM follows WHERE user_id=?1");
    if (!st) return 0;
    Reset r(st);
    Bind(st, 1, id);
    return sqlite3_step(st) == SQLITE_ROW ? Int(st, 0) : 0;
}

std::vector<PlayerRecord> SqliteStorage::Ranking(const std::string& board, bool isDark, int64_t activeSince,
                                                 int limit) {
    std::lock_guard lock(mMutex);
    // One fixed statement per board; the board name only picks which one.
    const char* sql = nullptr;
    // "pro" ranks by wins and ignores `isDark`; the other two boards choose the rating column by
    // it. "trending" alone filters on activity. Equal scores are ordered by id, which keeps the
    // order stable between calls.
    if (board == "trending")
        sql = isDark ? "SELECT " PAVORO_PLAYER_COLUMNS
                       " FROM players WHERE kind<>9 AND last_active>=?1 ORDER BY elo_dark DESC, id LIMIT ?2"
                     : "SELECT " PAVORO_PLAYER_COLUMNS
                       " FROM players WHERE kind<>9 AND last_active>=?1 ORDER BY elo DESC, id LIMIT ?2";
    else if (board == "pro")
        sql = "SELECT " PAVORO_PLAYER_COLUMNS " FROM players WHERE kind<>9 AND ?1=?1 ORDER BY win DESC, id LIMIT ?2";
    else if (board == "master")
        sql = isDark ? "SELECT " PAVORO_PLAYER_COLUMNS
                       " FROM players WHERE kind<>9 AND ?1=?1 ORDER BY elo_dark DESC, id LIMIT ?2"
                     : "SELECT " PAVORO_PLAYER_COLUMNS
                       " FROM players WHERE kind<>9 AND ?1=?1 ORDER BY elo DESC, id LIMIT ?2";
    std::vector<PlayerRecord> out;
    // An unknown board name gives an empty list, with no statement run.
    if (!sql) return out;
    sqlite3_stmt* st = Prepare(sql);
    if (!st) return out;
    Reset r(st);
    // Boards without an activity filter carry ?1=?1, which is true for a bound number. That keeps
    // `activeSince` as parameter 1, so this one call fits each of the statements.
    BindAll(st, activeSince, limit);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(ReadPlayer(st));
    return out;
}

std::vector<PlayerRecord> SqliteStorage::FindPlayers(const std::string& text, int limit) {
    std::lock_guard lock(mMutex);
    std::vector<PlayerRecord> out;
    std::string pattern = "%";
    for (char c : text) {
        // The LIKE wildcards and the escape character itself are escaped, so they match literally:
        // "50%" becomes "%50\%%". Empty text becomes "%%", which matches every name, and then
        // `limit` alone bounds the result.
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    sqlite3_stmt* st = Prepare("SELECT " PAVORO_PLAYER_COLUMNS
                               " FROM players WHERE kind<>9 AND user_name LIKE ?1 ESCAPE '\\' ORDER BY id LIMIT ?2");
    if (!st) return out;
    Reset r(st);
    BindAll(st, pattern, limit);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(ReadPlayer(st));
    return out;
}

// Returns the match id, or 0 on failure. FinishGame calls it inside its own transaction, so the
// row it adds there disappears again if a later step fails.
int32_t SqliteStorage::SaveMatch(const StoredMatch& m) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(
        "INSERT INTO matches(type, user1, user2, user1_name, user2_name, locale1, locale2, avatar1, avatar2, winner, "
        "data, created, views) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)");
    if (!st) return 0;
    Reset r(st);
    BindAll(st, m.Type, m.UserId1, m.UserId2, m.User1Name, m.User2Name, m.Locale1, m.Locale2, m.Avatar1, m.Avatar2,
            m.WinnerId, m.Data, m.Created, m.Views);
    if (sqlite3_step(st) != SQLITE_DONE) return 0;
    return static_cast<int32_t>(sqlite3_last_insert_rowid(mDb));
}

// Expects a statement that is already bound and reads it to its end. The caller keeps the Reset,
// so the statement is cleaned up after the rows have been copied out.
std::vector<StoredMatch> SqliteStorage::Matches(sqlite3_stmt* st) {
    std::vector<StoredMatch> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(ReadMatchRow(SqliteRow{st}));
    return out;
}

std::optional<StoredMatch> SqliteStorage::GetMatch(int32_t id) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(PAVORO_MATCH_COLUMNS "WHERE id=?1");
    if (!st) return std::nullopt;
    Reset r(st);
    Bind(st, 1, id);
    auto v = Matches(st);
    if (v.empty()) return std::nullopt;
    return v.front();
}

void SqliteStorage::AddMatchViews(int32_t id, int32_t n) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare("UPDATE matches SET views=views+?2 WHERE id=?1");
    if (!st) return;
    Reset r(st);
    BindAll(st, id, n);
    sqlite3_step(st);
}

std::vector<StoredMatch> SqliteStorage::RecentMatches(int limit) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(PAVORO_MATCH_COLUMNS "ORDER BY id DESC LIMIT ?1");
    if (!st) return {};
    Reset r(st);
    Bind(st, 1, limit);
    return Matches(st);
}

// Matches with equal views are listed newest first.
std::vector<StoredMatch> SqliteStorage::BestMatches(int32_t type, int limit) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(PAVORO_MATCH_COLUMNS "WHERE type=?1 ORDER BY views DESC, id DESC LIMIT ?2");
    if (!st) return {};
    Reset r(st);
    BindAll(st, type, limit);
    return Matches(st);
}

std::vector<StoredMatch> SqliteStorage::MatchHistory(int32_t userId, int limit) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(PAVORO_MATCH_COLUMNS "WHERE user1=?1 OR user2=?1 ORDER BY id DESC LIMIT ?2");
    if (!st) return {};
    Reset r(st);
    BindAll(st, userId, limit);
    return Matches(st);
}

// The result has three shapes: an id, DeviceBarred when the device has reached its cap, or neither
// when something failed. With a cap of 3, a device with 2 accounts may create one more and is
// barred after that. A failed insert leaves the id at 0, and the commit then closes a transaction
// that wrote nothing.
CreatedPlayer SqliteStorage::CreateAccount(const NewPlayer& p, int32_t maxPerDevice) {
    std::lock_guard lock(mMutex);
    // Counted and created in one write, so two creations from one device cannot both pass the cap.
    if (!Exec("BEGIN IMMEDIATE")) return {};
    CreatedPlayer out;
    if (CountAccountsCreatedBy(p.CreatedByDevice) >= maxPerDevice) out.DeviceBarred = true;
    else out.Id = CreatePlayer(p);
    if (!Exec("COMMIT")) {
        Exec("ROLLBACK");
        return {};
    }
    return out;
}

// Whether `lease` is still the current hold on its table: same node, same epoch, not yet expired.
// The epoch matters when a node lost a table and claimed it again, since its older lease then no
// longer matches. At the very millisecond of expiry the lease is already over.
bool SqliteStorage::HoldsLease(const TableLease& lease, int64_t nowMs) {
    // ClaimTable numbers its epochs from 1, so 0 never comes from a claim. Such a lease passes
    // without a look at the table.
    if (lease.Epoch == 0) return true;
    sqlite3_stmt* st =
        Prepare("SELECT 1 FROM table_leases WHERE table_id=?1 AND node_id=?2 AND epoch=?3 AND expires_ms>?4");
    if (!st) return false;
    Reset r(st);
    BindAll(st, lease.TableId, lease.NodeId, lease.Epoch, nowMs);
    return sqlite3_step(st) == SQLITE_ROW;
}

// Records the end of a game as one unit: the result, both players' ratings and counters, the
// match, and the removal of the stored moves. A failing step rolls the whole back, so a caller may
// try again without counting the game twice.
GameEndResult SqliteStorage::FinishGame(const GameEnd& end) {
    std::lock_guard lock(mMutex);
    if (!Exec("BEGIN IMMEDIATE")) return {};
    auto fail = [this](EndWrite why) {
        Exec("ROLLBACK");
        return GameEndResult{why, 0};
    };
    // Checked inside the write transaction, so no other connection can take the table over between
    // this check and the commit.
    if (!HoldsLease(end.Lease, end.NowMs)) return fail(EndWrite::Refused);
    int64_t gameId = end.GameId;
    if (gameId != 0) {
        // The condition on a NULL result makes the first end win. A repeated call changes no row,
        // and the lookup below tells a game that has already ended from an id that does not exist.
        sqlite3_stmt* st = Prepare("UPDATE games SET result=?2 WHERE id=?1 AND result IS NULL");
        if (!st) return fail(EndWrite::Failed);
        Reset r(st);
        BindAll(st, gameId, end.Match.WinnerId);
        if (sqlite3_step(st) != SQLITE_DONE) return fail(EndWrite::Failed);
        if (sqlite3_changes(mDb) != 1) {
            sqlite3_stmt* known = Prepare("SELECT 1 FROM games WHERE id=?1");
            if (!known) return fail(EndWrite::Failed);
            Reset r2(known);
            Bind(known, 1, gameId);
            return fail(sqlite3_step(known) == SQLITE_ROW ? EndWrite::AlreadyRecorded : EndWrite::Failed);
        }
    } else {
        // A game that was never stored gets its row now, with the result already set. It therefore
        // never shows up as unfinished in LoadTable or OrphanedTables.
        sqlite3_stmt* st = Prepare(
            "INSERT INTO games(table_id, type, user1, user2, setup, started_ms, result) "
            "VALUES(?1, ?2, ?3, ?4, '', ?5, ?6)");
        if (!st) return fail(EndWrite::Failed);
        Reset r(st);
        BindAll(st, end.Lease.TableId, end.Match.Type, end.Match.UserId1, end.Match.UserId2, end.NowMs,
                end.Match.WinnerId);
        if (sqlite3_step(st) != SQLITE_DONE) return fail(EndWrite::Failed);
        gameId = sqlite3_last_insert_rowid(mDb);
    }
    // Lower id first, as every backend takes the two rows.
    std::array<const GameEndSeat*, 2> seats{&end.Seats[0], &end.Seats[1]};
    // Swaps the two pointers only; the seats in `end` keep their order. For players 9 and 4, the
    // row of 4 is updated first.
    if (seats[1]->PlayerId < seats[0]->PlayerId) std::swap(seats[0], seats[1]);
    for (const GameEndSeat* seat : seats) {
        sqlite3_stmt* st = Prepare(
            "UPDATE players SET elo=CASE WHEN ?2 THEN elo ELSE ?3 END, elo_dark=CASE WHEN ?2 THEN ?3 ELSE elo_dark "
            "END, "
            "win=win+(?4=1), lose=lose+(?4=-1), draw=draw+(?4=0), heart=MAX(0, heart+?5), "
            "last_active=CASE WHEN ?6 THEN ?7 ELSE last_active END WHERE id=?1");
        if (!st) return fail(EndWrite::Failed);
        Reset r(st);
        // IsDark decides which rating takes NewElo; the other keeps its value. A comparison in
        // SQLite yields 1 or 0, so Result 1 adds a win, -1 a loss and 0 a draw, and the other two
        // counters gain nothing. Hearts stop at zero as in AddHearts. An id without a player row
        // updates nothing and does not fail the end.
        BindAll(st, seat->PlayerId, end.IsDark ? 1 : 0, seat->NewElo, seat->Result, seat->Hearts, seat->Touch ? 1 : 0,
                end.Now);
        if (sqlite3_step(st) != SQLITE_DONE) return fail(EndWrite::Failed);
    }
    const int32_t matchId = SaveMatch(end.Match);
    if (matchId == 0) return fail(EndWrite::Failed);
    {
        // The link can be written only now, since the match gets its id from SaveMatch.
        sqlite3_stmt* st = Prepare("UPDATE games SET match_id=?2 WHERE id=?1");
        if (!st) return fail(EndWrite::Failed);
        Reset r(st);
        BindAll(st, gameId, matchId);
        if (sqlite3_step(st) != SQLITE_DONE) return fail(EndWrite::Failed);
    }
    {
        // The moves serve to resume a running game, and this one has its result. StoreMove accepts
        // no more moves for it, so none can appear after this delete.
        sqlite3_stmt* st = Prepare("DELETE FROM game_moves WHERE game_id=?1");
        if (!st) return fail(EndWrite::Failed);
        Reset r(st);
        Bind(st, 1, gameId);
        if (sqlite3_step(st) != SQLITE_DONE) return fail(EndWrite::Failed);
    }
    if (!Exec("COMMIT")) return fail(EndWrite::Failed);
    return {EndWrite::Recorded, matchId};
}

// Ids are not reused even though the row is deleted at once: AUTOINCREMENT remembers the highest
// id given out. Without it, an emptied table would hand out the same id again. 0 means failure.
int64_t SqliteStorage::NewTableId() {
    std::lock_guard lock(mMutex);
    // The counter lives in sqlite_sequence; the row itself is not kept.
    sqlite3_stmt* st = Prepare("INSERT INTO table_ids DEFAULT VALUES RETURNING id");
    if (!st) return 0;
    Reset r(st);
    int64_t id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    while (sqlite3_step(st) == SQLITE_ROW) {}
    sqlite3_stmt* drop = Prepare("DELETE FROM table_ids WHERE id=?1");
    // Losing this delete does no harm to the id; it merely leaves a row behind.
    if (drop) {
        Reset r2(drop);
        Bind(drop, 1, id);
        sqlite3_step(drop);
    }
    return id;
}

// Returns the epoch of the new hold, or 0 when the table is still held or the write fails. Claimed
// at 1000 for 500 ms, a new table gets epoch 1 and expires at 1500. A claim at 1400 returns 0,
// even from the same node, which has to use RenewTable instead. A claim at 1500 succeeds with
// epoch 2, and from then on writes under epoch 1 fail HoldsLease.
int64_t SqliteStorage::ClaimTable(int64_t tableId, int32_t nodeId, int64_t nowMs, int64_t leaseMs) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(
        "INSERT INTO table_leases(table_id, node_id, epoch, expires_ms) VALUES(?1, ?2, 1, ?3 + ?4) "
        "ON CONFLICT(table_id) DO UPDATE SET node_id=excluded.node_id, epoch=table_leases.epoch+1, "
        "expires_ms=excluded.expires_ms WHERE table_leases.expires_ms<=?3 RETURNING epoch");
    if (!st) return 0;
    Reset r(st);
    BindAll(st, tableId, nodeId, nowMs, leaseMs);
    int64_t epoch = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    while (sqlite3_step(st) == SQLITE_ROW) {}
    return epoch;
}

// Extends a lease that is still running; the new term counts from `nowMs`, not from the old
// expiry. A lapsed lease is Lost even if nobody else has claimed the table, and the node then
// needs a new claim. Failed means the statement did not run, which says nothing about who holds
// the table.
LeaseRenewal SqliteStorage::RenewTable(const TableLease& lease, int64_t nowMs, int64_t leaseMs) {
    std::lock_guard lock(mMutex);
    sqlite3_stmt* st = Prepare(
        "UPDATE table_leases SET expires_ms=?4 + ?5 WHERE table_id=?1 AND node_id=?2 AND epoch=?3 AND expires_ms>?4");
    if (!st) return LeaseRenewal::Failed;
    Reset r(st);
    BindAll(st, lease.TableId, lease.NodeId, lease.Epoch, nowMs, leaseMs);
    if (sqlite3_step(st) != SQLITE_DONE) return LeaseRenewal::Failed;
    return sqlite3_changes(mDb) == 1 ? LeaseRenewal::Renewed : LeaseRenewal::Lost;
}

// An expiry of 0 makes the table claimable at once. Node and epoch must match, so a late release
// from a former holder cannot end the lease of its successor.
void SqliteStorage::ReleaseTable(const TableLease& lease) {
    std::lock_guard lock(mMutex);
    // The row stays, so the next claim still counts on from this epoch.
    sqlite3_stmt* st = Prepare("UPDATE table_leases SET expires_ms=0 WHERE table_id=?1 AND node_id=?2 AND epoch=?3");
    if (!st) return;
    Reset r(st);
    BindAll(st, lease.TableId, lease.NodeId, lease.Epoch);
    sqlite3_step(st);
}

// Lists tables whose lease has expired or was released while a game on them has no result, so that
// another node can claim and load them. A table without a lease row does not appear, however long
// its game has been open.
std::vector<int64_t> SqliteStorage::OrphanedTables(int64_t nowMs, int limit) {
    std::lock_guard lock(mMutex);
    std::vector<int64_t> out;
    sqlite3_stmt* st = Prepare(
        "SELECT l.table_id FROM table_leases l WHERE l.expires_ms<=?1 AND EXISTS("
        "SELECT 1 FROM games g WHERE g.table_id=l.table_id AND g.result IS NULL) ORDER BY l.table_id LIMIT ?2");
    if (!st) return out;
    Reset r(st);
    BindAll(st, nowMs, limit);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
    return out;
}

// Returns the game's id, or 0 when the lease is not held or the insert fails. The result column is
// left NULL, which marks the game as running for the other methods.
int64_t SqliteStorage::StartGame(const NewGame& g, int64_t nowMs) {
    std::lock_guard lock(mMutex);
    if (!HoldsLease(g.Lease, nowMs)) return 0;
    sqlite3_stmt* st =
        Prepare("INSERT INTO games(table_id, type, user1, user2, setup, started_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    if (!st) return 0;
    Reset r(st);
    BindAll(st, g.Lease.TableId, g.Type, g.UserId1, g.UserId2, g.Setup, g.StartedMs);
    if (sqlite3_step(st) != SQLITE_DONE) return 0;
    return sqlite3_last_insert_rowid(mDb);
}

// Stores a move, tolerating repeats and moves taken back. With plies 1 to 5 stored, ply 6 is
// simply added, and ply 5 with the same move is a Duplicate. Ply 5 with another move replaces the
// old one. Ply 3 removes 3 to 5 and stores the new 3, even if its move is unchanged, because the
// later plies show that the game was taken back.
MoveWrite SqliteStorage::StoreMove(const TableLease& lease, int64_t gameId, const StoredMove& move, int64_t nowMs) {
    std::lock_guard lock(mMutex);
    if (!HoldsLease(lease, nowMs)) return MoveWrite::Refused;
    // 1 stored, 0 the ply was there (or the game is unknown or over), -1 failed.
    auto insert = [&]() -> int {
        sqlite3_stmt* st = Prepare(
            "INSERT INTO game_moves(game_id, ply, move, epoch, clock1_ms, clock2_ms, at_ms) "
            "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7 WHERE EXISTS(SELECT 1 FROM games WHERE id=?1 AND result IS NULL) "
            "ON CONFLICT(game_id, ply) DO NOTHING");
        if (!st) return -1;
        Reset r(st);
        BindAll(st, gameId, move.Ply, move.Move, lease.Epoch, move.ClockMs[0], move.ClockMs[1], move.AtMs);
        if (sqlite3_step(st) != SQLITE_DONE) return -1;
        return sqlite3_changes(mDb) == 1 ? 1 : 0;
    };
    const int first = insert();
    if (first != 0) return first == 1 ? MoveWrite::Stored : MoveWrite::Failed;
    bool same = false, later = false;
    {
        // Tells the reasons for an ignored insert apart. Only the move text is compared, so a
        // repeat with other clock values is still a Duplicate and the stored clocks stay.
        sqlite3_stmt* known = Prepare(
            "SELECT move=?3, EXISTS(SELECT 1 FROM game_moves WHERE game_id=?1 AND ply>?2) FROM game_moves "
            "WHERE game_id=?1 AND ply=?2 AND EXISTS(SELECT 1 FROM games WHERE id=?1 AND result IS NULL)");
        if (!known) return MoveWrite::Failed;
        Reset r(known);
        BindAll(known, gameId, move.Ply, move.Move);
        // Not there: the game is unknown or over.
        if (sqlite3_step(known) != SQLITE_ROW) return MoveWrite::Refused;
        same = Int(known, 0) != 0;
        later = Int(known, 1) != 0;
    }
    if (same && !later) return MoveWrite::Duplicate;
    // Taken back to before this ply: it is replaced, and the plies after it go.
    if (!Exec("BEGIN IMMEDIATE")) return MoveWrite::Failed;
    sqlite3_stmt* drop = Prepare("DELETE FROM game_moves WHERE game_id=?1 AND ply>=?2");
    bool ok = drop != nullptr;
    if (ok) {
        Reset r(drop);
        BindAll(drop, gameId, move.Ply);
        ok = sqlite3_step(drop) == SQLITE_DONE;
    }
    // With the old plies gone, the insert must store exactly one row. A 0 here means the game has
    // ended or vanished meanwhile, and the rollback then brings the deleted plies back.
    ok = ok && insert() == 1 && Exec("COMMIT");
    if (!ok) Exec("ROLLBACK");
    return ok ? MoveWrite::Stored : MoveWrite::Failed;
}

// Rebuilds what is needed to continue a table's running game: the setup and then the moves in ply
// order. nullopt means that there is no unfinished game or that a statement could not be prepared;
// a game without moves comes back with an empty list. If several games are unfinished, the one
// with the highest id is taken.
std::optional<StoredGame> SqliteStorage::LoadTable(int64_t tableId) {
    std::lock_guard lock(mMutex);
    StoredGame g;
    {
        sqlite3_stmt* st = Prepare(
            "SELECT id, type, user1, user2, setup, started_ms FROM games WHERE table_id=?1 AND result IS NULL "
            "ORDER BY id DESC LIMIT 1");
        if (!st) return std::nullopt;
        Reset r(st);
        Bind(st, 1, tableId);
        if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
        g.GameId = sqlite3_column_int64(st, 0);
        g.TableId = tableId;
        g.Type = Int(st, 1);
        g.UserId1 = Int(st, 2);
        g.UserId2 = Int(st, 3);
        g.Setup = Text(st, 4);
        g.StartedMs = sqlite3_column_int64(st, 5);
    }
    sqlite3_stmt* st =
        Prepare("SELECT ply, move, clock1_ms, clock2_ms, at_ms, epoch FROM game_moves WHERE game_id=?1 ORDER BY ply");
    if (!st) return std::nullopt;
    Reset r(st);
    Bind(st, 1, g.GameId);
    while (sqlite3_step(st) == SQLITE_ROW) {
        StoredMove m;
        m.Ply = Int(st, 0);
        m.Move = Text(st, 1);
        m.ClockMs = {sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3)};
        m.AtMs = sqlite3_column_int64(st, 4);
        m.Epoch = sqlite3_column_int64(st, 5);
        // Each move keeps the epoch it was written under, so moves stored by successive holders of
        // the table can appear in one list.
        g.Moves.push_back(std::move(m));
    }
    return g;
}
