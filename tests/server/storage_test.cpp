// The server's SQLite file (its schema across versions; what every store does is in store/), its
// text checks, options and rating formula.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "server/core/elo.h"
#include "server/core/password.h"
#include "server/core/server_assets.h"
#include "server/core/server_options.h"
#include "server/core/text_utils.h"
#include "server/store/sqlite_storage.h"
#include "tests/server/store/add_player.h"

namespace {

using storetest::AddPlayer;

// A database file in a folder of its own, removed afterwards.
struct TempDb {
    // The process id keeps test programs running side by side apart; within one program each test
    // passes its own prefix. Clearing the folder first drops what an interrupted run with the same
    // id may have left, so a test starts without a database file.
    explicit TempDb(const std::string& prefix)
        : dir(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "db").string();
    }
    // Removes the whole folder, and with it any side files SQLite put next to the database. Tests
    // declare the TempDb before the storage, so the storage is destroyed first.
    ~TempDb() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

TEST(ServerStorage, FileKeepsDataAndSchemaVersion) {
    const TempDb file("pavoro-storage-");
    const std::string& path = file.path;
    int32_t id = 0;
    {
        SqliteStorage s;
        ASSERT_TRUE(s.Open(path)) << s.LastError();
        id = AddPlayer(s, "keeper", PlayerKind::Account);
        ASSERT_GT(id, 0);
        EXPECT_EQ(AddPlayer(s, "KEEPER", PlayerKind::Account), 0);  // names are unique regardless of case
    }
    {
        // A second object on the same path, opened after the first was destroyed, so whatever it
        // finds was read from the file.
        SqliteStorage s;
        ASSERT_TRUE(s.Open(path));
        auto p = s.FindByLogin("Keeper");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Id, id);
        // The refused KEEPER account must not be counted, which leaves one.
        EXPECT_EQ(s.CountAccountsCreatedBy("device"), 1);
    }
}

TEST(ServerStorage, FirstSchemaFileGainsTheNameChangeFlag) {
    const TempDb file("pavoro-storage-v1-");
    const std::string& path = file.path;
    int32_t id = 0;
    {
        // Open builds the newest schema, and the player added here becomes the old row that the
        // upgrade has to keep.
        SqliteStorage s;
        ASSERT_TRUE(s.Open(path)) << s.LastError();
        id = AddPlayer(s, "older");
    }
    {
        // Back to the first schema, as a file written before the flag existed.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The column and the version number go back together, so that the file agrees with the
        // schema it claims. Tables added by later schemas stay in place, so the upgrade must also
        // cope with finding them there.
        ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE players DROP COLUMN name_changed; PRAGMA user_version = 1;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    SqliteStorage s;
    ASSERT_TRUE(s.Open(path)) << s.LastError();
    auto p = s.GetPlayer(id);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->NameChanged);
    // The upgraded row starts with the flag unset, which leaves the player one change of name.
    // Using it sets the flag, and the next attempt is refused.
    EXPECT_TRUE(s.UpdateProfile(id, "Renamed", "", "", 0));
    EXPECT_TRUE(s.GetPlayer(id)->NameChanged);
    EXPECT_FALSE(s.UpdateProfile(id, "Again", "", "", 0));
}

TEST(ServerStorage, SecondSchemaFileGainsTablesAndLeasesAndKeepsItsPlayers) {
    const TempDb file("pavoro-storage-v2-");
    int32_t id = 0;
    {
        SqliteStorage s;
        ASSERT_TRUE(s.Open(file.path)) << s.LastError();
        id = AddPlayer(s, "keeper", PlayerKind::Account);
    }
    {
        // Back to the second schema, as a file written before tables could move between nodes.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.path.c_str(), &db), SQLITE_OK);
        // The DROP statements have no IF EXISTS, so this step also fails if a new file lacks one
        // of the four tables. The players table is left as it is, since the second schema already
        // had the name change flag.
        ASSERT_EQ(sqlite3_exec(db,
                               "DROP TABLE game_moves; DROP TABLE games; DROP TABLE table_leases; DROP TABLE table_ids; "
                               "PRAGMA user_version = 2;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    SqliteStorage s;
    ASSERT_TRUE(s.Open(file.path)) << s.LastError();
    ASSERT_TRUE(s.FindByLogin("keeper"));
    EXPECT_EQ(s.FindByLogin("keeper")->Id, id);
    // A new id and a first claim on table 7 are asked for to show that the upgrade put back
    // working tables, beyond merely raising the version number.
    EXPECT_GT(s.NewTableId(), 0);
    EXPECT_EQ(s.ClaimTable(7, 1, 1000, 5000), 1);
}

TEST(ServerStorage, NewerSchemaIsRefused) {
    const TempDb file("pavoro-storage-newer-");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.path.c_str(), &db), SQLITE_OK);
        // Setting the version is enough to make SQLite write the file. It holds no tables, so the
        // number alone must cause the refusal.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    SqliteStorage s;
    EXPECT_FALSE(s.Open(file.path));
    EXPECT_NE(s.LastError().find("newer"), std::string::npos) << s.LastError();
}

TEST(ServerStorage, ReopenedStorageUsesTheNewDatabase) {
    SqliteStorage s;
    ASSERT_TRUE(s.Open(":memory:"));
    int32_t id = AddPlayer(s, "first");
    ASSERT_TRUE(s.GetPlayer(id));
    // Each in-memory database belongs to its own connection, so a second Open on the same object
    // has to start empty. The first player is gone and numbering begins again, which is why the
    // same name gets the same id below.
    ASSERT_TRUE(s.Open(":memory:"));
    EXPECT_FALSE(s.GetPlayer(id));
    EXPECT_EQ(AddPlayer(s, "first"), id);
}

TEST(ServerPassword, HashesVerifyAndAreSalted) {
    std::string h1 = Password::Hash("secret", 1, 8192);
    std::string h2 = Password::Hash("secret", 1, 8192);
    ASSERT_FALSE(h1.empty());
    // The salt makes two hashes of one password differ, so a stored hash can be checked only
    // through Verify, not by hashing again and comparing the text.
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1.find("secret"), std::string::npos);
    EXPECT_TRUE(Password::Verify(h1, "secret"));
    EXPECT_FALSE(Password::Verify(h1, "Secret"));
    // An empty stored hash matches no password, rather than counting as an account without one.
    EXPECT_FALSE(Password::Verify("", "secret"));
}

TEST(ServerText, Utf8ChecksAndCuts) {
    // The rejected texts are, in order: a byte that never occurs in UTF-8, an overlong form of the
    // slash, a surrogate (U+D800), a character cut off after two of its three bytes, and U+110000,
    // one past the last code point.
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},       {"\xE6\xA3\x8B", true},     {"\xF0\x9F\x98\x80", true}, {"\xFF", false},
        {"\xC0\xAF", false},   {"\xED\xA0\x80", false},    {"\xE6\xA3", false},        {"\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ServerText::IsValidUtf8(c.text), c.valid) << c.text;
    // The limit counts code points, not bytes: a, b and the three-byte character make 3, so five
    // bytes are kept. The literal is split because the hex escape would otherwise swallow the c
    // and d that follow.
    EXPECT_EQ(ServerText::CutUtf8("ab\xE6\xA3\x8B" "cd", 3), "ab\xE6\xA3\x8B");
    EXPECT_EQ(ServerText::CodePoints("\xF0\x9F\x98\x80x"), 2u);
    // The limits are inclusive and count from 4 here: four letters pass and three fail. The name
    // with a tab is long enough, so it fails for the control character alone.
    EXPECT_TRUE(ServerText::IsCleanName("Name", 4, 30));
    EXPECT_FALSE(ServerText::IsCleanName("Na\tme", 4, 30));
    EXPECT_FALSE(ServerText::IsCleanName("abc", 4, 30));
    EXPECT_EQ(ServerText::Trim("  x y \n"), "x y");
}

TEST(ServerText, QueriesAndNumbers) {
    // Covers the odd forms in one query: the first board wins over the repeated one, =7 has no
    // name and is dropped, and flag without an equals sign gets an empty value. That leaves three
    // parameters.
    auto q = ServerText::ParseQuery("Ranking?board=pro&type=1&board=x&=7&flag");
    EXPECT_EQ(q.Name, "Ranking");
    EXPECT_EQ(q.Params.at("board"), "pro");
    EXPECT_EQ(q.Params.at("type"), "1");
    EXPECT_EQ(q.Params.at("flag"), "");
    EXPECT_EQ(q.Params.size(), 3u);
    EXPECT_EQ(ServerText::ParseQuery("GetRecentMatch").Params.size(), 0u);
    EXPECT_EQ(ServerText::ParseInt("-12"), -12);
    // The whole text must be a number that fits; trailing letters, empty text and overflow give no
    // value instead of a partial or clamped one.
    EXPECT_FALSE(ServerText::ParseInt("12x"));
    EXPECT_FALSE(ServerText::ParseInt(""));
    EXPECT_FALSE(ServerText::ParseInt("99999999999999999999"));
}

TEST(ServerOptions, CommandLine) {
    std::string error;
    auto o = ServerOptions::Parse({"--port", "0", "--data", "/tmp/x", "--bot-wait", "2.5", "--min-version", "4",
                                   "--max-connections", "50", "--idle-seconds", "30", "--max-moves", "6"},
                                  &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->Settings.MaxMoves, 6);
    EXPECT_EQ(ServerOptions::Parse({}, &error)->Settings.MaxMoves, 300);
    EXPECT_EQ(o->Settings.MaxConnections, 50);
    EXPECT_DOUBLE_EQ(o->Settings.IdleSeconds, 30);
    EXPECT_EQ(o->Port, 0);
    EXPECT_EQ(o->DataDir, "/tmp/x");
    EXPECT_DOUBLE_EQ(o->Settings.BotWaitSeconds, 2.5);
    EXPECT_EQ(o->Settings.MinClientVersion, 4);
    EXPECT_EQ(o->Settings.EncryptKey, "");  // no built-in key: it comes from the settings file
    EXPECT_TRUE(ServerOptions::Parse({"--help"}, &error)->Help);
    // The store: the file in the data folder unless --store names one.
    EXPECT_EQ(o->StoreAddress(), "sqlite:/tmp/x/pavoro-server.db");
    EXPECT_EQ(ServerOptions::Parse({}, &error)->StoreAddress(), "sqlite:./pavoro-server.db");
    // An address given with --store is returned unchanged and --data has no effect on it, whether
    // it names a file or a PostgreSQL server.
    for (const char* address : {"sqlite:/var/lib/p.db", "postgresql://pavoro@127.0.0.1:5432/pavoro", "postgres://h/db"})
        EXPECT_EQ(ServerOptions::Parse({"--data", "/tmp/x", "--store", address}, &error)->StoreAddress(), address);
    EXPECT_EQ(o->Settings.BotLevel, BotLevel::Normal);
    EXPECT_EQ(o->Settings.GiftEverySeconds, 86400);
    // Zero is a valid value for both gift options, while --idle-seconds and --max-connections
    // refuse it in the list below.
    EXPECT_EQ(ServerOptions::Parse({"--gift-every", "0"}, &error)->Settings.GiftEverySeconds, 0);
    EXPECT_EQ(ServerOptions::Parse({"--gift-every", "3600"}, &error)->Settings.GiftEverySeconds, 3600);
    EXPECT_EQ(o->Settings.GiftHearts, 5);
    EXPECT_EQ(ServerOptions::Parse({"--gift-hearts", "0"}, &error)->Settings.GiftHearts, 0);
    for (auto [text, level] : {std::pair{"easy", BotLevel::Easy}, {"normal", BotLevel::Normal}, {"hard", BotLevel::Hard}})
        EXPECT_EQ(ServerOptions::Parse({"--bot-level", text}, &error)->Settings.BotLevel, level);
    EXPECT_EQ(o->Settings.BotThreads, 1);
    EXPECT_EQ(ServerOptions::Parse({"--bot-threads", "4"}, &error)->Settings.BotThreads, 4);
    EXPECT_EQ(o->Settings.BotTableBits, 0);
    EXPECT_EQ(ServerOptions::Parse({"--bot-table-bits", "22"}, &error)->Settings.BotTableBits, 22);
    // Each entry is one faulty command line: an option without its value, a number out of range or
    // malformed, an unknown option, or a store address without a known scheme or path. Level names
    // are case-sensitive, so Hard fails where hard passes. The first entry spells out its type so
    // that the rest can be plain braces.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "70000"}, {"--port"}, {"--bot-wait", "-1"},
                                         {"--bot-wait", "x"}, {"--what"}, {"--data", ""}, {"--bot-level"},
                                         {"--bot-level", "Hard"}, {"--max-connections", "0"}, {"--idle-seconds", "0"},
                                         {"--gift-every", "-5"}, {"--gift-every"},
                                         {"--gift-hearts", "-1"}, {"--gift-hearts", "x"},
                                         {"--max-moves", "0"}, {"--max-moves"}, {"--max-moves", "2.5"},
                                         {"--bot-threads", "0"}, {"--bot-threads", "17"}, {"--bot-threads"},
                                         {"--bot-table-bits", "9"}, {"--bot-table-bits", "25"},
                                         {"--store"}, {"--store", "sqlite:"}, {"--store", "/tmp/x.db"},
                                         {"--store", "mysql://h/db"}}) {
        EXPECT_FALSE(ServerOptions::Parse(bad, &error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(ServerOptions, KeyFromTheSettingsFileOrTheCommandLine) {
    const auto root = std::filesystem::temp_directory_path() / ("pavoro-assets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "config");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next resolve reads it. Each call replaces the earlier contents.
    auto write = [&](const std::string& text) { std::ofstream(root / "config" / "server.json") << text; };
    // Runs both steps a key depends on, parsing the arguments and then resolving against the
    // folder. A failure in either gives nullopt, with the reason left in error.
    auto resolve = [&](std::vector<std::string> args, std::string* error) -> std::optional<std::string> {
        auto o = ServerOptions::Parse(args, error);
        if (!o || !o->ResolveKey(root.string(), error)) return std::nullopt;
        return o->Settings.EncryptKey;
    };
    std::string error;
    write(R"({"EncryptKey": "file-key-0123456"})");
    EXPECT_EQ(resolve({}, &error), "file-key-0123456") << error;
    // The file still holds a usable key here, so this shows that the command line takes
    // precedence.
    EXPECT_EQ(resolve({"--key", "given"}, &error), "given");
    // Neither gives a key: a clear error that names the file and the option, and never a key.
    struct Case {
        const char* file;  // nullptr: no file at all
        const char* why;
    };
    for (const Case& c : {Case{nullptr, "cannot read"}, Case{"not json", "not a JSON object"},
                          Case{R"({"EncryptKey": ""})", "EncryptKey"}, Case{R"({"EncryptKey": 7})", "EncryptKey"},
                          Case{R"({"Other": "x"})", "EncryptKey"}}) {
        // The first case deletes the file written above; the later ones create it anew with their
        // own text.
        if (c.file) write(c.file);
        else std::filesystem::remove(root / "config" / "server.json");
        // Cleared so that a message from the previous case cannot satisfy the checks below.
        error.clear();
        EXPECT_FALSE(resolve({}, &error)) << (c.file ? c.file : "no file");
        EXPECT_NE(error.find("config/server.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_NE(error.find("--key"), std::string::npos) << error;
        // --key still works without a usable file.
        EXPECT_EQ(resolve({"--key", "given"}, &error), "given");
    }
    std::filesystem::remove_all(root);
}

TEST(ServerOptions, AssetsFolderAndTheShippedKey) {
    const char* before = std::getenv("PAVORO_ASSETS");
    // Copied at once because setenv may invalidate the text getenv points to. Afterwards the
    // pointer serves only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("PAVORO_ASSETS", "/elsewhere/assets", 1);
    EXPECT_EQ(ServerAssets::Root(), "/elsewhere/assets");
    ::unsetenv("PAVORO_ASSETS");
    // With the variable unset, Root has to find a folder by itself. The result is kept, so the key
    // checks below use that folder even after the variable is restored for later tests.
    const std::string root = ServerAssets::Root();
    EXPECT_FALSE(root.empty());
    if (before) ::setenv("PAVORO_ASSETS", saved.c_str(), 1);
    // The shipped server settings carry the key text the shipped client settings carry.
    std::string error;
    auto key = ServerAssets::LoadKey(root, &error);
    ASSERT_TRUE(key) << error;
    std::ifstream client(root + "/config/client.json");
    ASSERT_TRUE(client);
    // The false argument turns off exceptions: malformed text gives a discarded value, which then
    // fails the is_object check.
    const auto j = nlohmann::json::parse(client, nullptr, false);
    ASSERT_TRUE(j.is_object());
    // The client file spells the field EncriptKey, unlike EncryptKey in the server file. The two
    // texts must be changed together or this comparison fails.
    EXPECT_EQ(*key, j.value("EncriptKey", std::string()));
}

// Equal ratings expect 0.5 points each, so a win moves 32 * 0.5 = 16 and a draw moves nothing.
// What one side gains the other loses.
TEST(ServerElo, KIs32) {
    EXPECT_EQ(Elo::Update(1200, 1200, 1.0), std::make_pair(1216, 1184));
    EXPECT_EQ(Elo::Update(1200, 1200, 0.5), std::make_pair(1200, 1200));
    // The favourite gains little for a win and loses much in a loss.
    EXPECT_EQ(Elo::Update(1600, 1200, 1.0), std::make_pair(1603, 1197));
    // A lead of 400 expects 1 / (1 + 10^-1), about 0.909. A loss therefore costs 32 * 0.909,
    // rounded to 29, where the win above brought 32 * 0.091, rounded to 3.
    EXPECT_EQ(Elo::Update(1600, 1200, 0.0), std::make_pair(1571, 1229));
}

}  // namespace
