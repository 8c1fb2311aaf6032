// What every store behind the storage interface must do, run on each backend: the SQLite file and a
// real PostgreSQL (started once for this process in a temporary folder, a fresh database per test).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/store/open_storage.h"
#include "tests/kit/postgres_server.h"
#include "tests/server/store/add_player.h"

namespace {

using storetest::AddPlayer;

// A game's end between two players: `score` is seat 0's (1, 0 or -1).
GameEnd EndOf(int64_t gameId, int32_t a, int32_t b, int score, bool isDark = false) {
    GameEnd end;
    // Zero stands for a game that StartGame never registered. The lease stays at its default, so a
    // test that ends a game under a lease sets it afterwards.
    end.GameId = gameId;
    end.IsDark = isDark;
    // The seat's rating is the new value, not a change, while the hearts are an amount to add.
    // With score -1, seat 0 gets 1184 and no heart, and seat 1 gets 1216 and one heart. A draw
    // leaves both at 1200.
    end.Seats[0] = {a, 1200 + 16 * score, score, score == 1 ? 1 : 0, true};
    end.Seats[1] = {b, 1200 - 16 * score, -score, score == -1 ? 1 : 0, true};
    end.Match.UserId1 = a;
    end.Match.UserId2 = b;
    end.Match.WinnerId = score == 0 ? 0 : (score == 1 ? a : b);
    end.Match.Data = R"({"moveStates":[1,2,3]})";
    // The same instant in seconds and in milliseconds. Now is what a touched player's LastActive
    // becomes; the tests that end a game under a lease replace NowMs with a time inside or outside
    // that lease.
    end.Now = 5000;
    end.NowMs = 5'000'000;
    return end;
}

// Each recorded game adds one to exactly one of the three counters, so the sum shows a lost or
// doubled write whatever the score was.
int Played(const PlayerRecord& p) { return p.Win + p.Lose + p.Draw; }

// Where a test's store lives, and a way to open another handle on it (another node).
class StoreConformance : public testing::TestWithParam<std::string> {
protected:
    // An ASSERT that fails in here ends SetUp and makes GoogleTest skip the test body, so the
    // bodies can use the store without checking it. TearDown still runs.
    void SetUp() override {
        // The counter separates the tests of one process and the process id separates test
        // processes running side by side, so no two live stores share a folder or a database name.
        static std::atomic<int> serial{0};
        const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
        if (GetParam() == "sqlite") {
            mDir = std::filesystem::temp_directory_path() / ("pavoro-store-" + name);
            // A process id can come round again, so a folder left by an earlier run that was cut
            // short is emptied before use.
            std::filesystem::remove_all(mDir);
            std::filesystem::create_directories(mDir);
            mAddress = "sqlite:" + (mDir / "db").string();
        } else {
            std::string why;
            testkit::PostgresServer* pg = testkit::SharedPostgres(&why);
            ASSERT_NE(pg, nullptr) << "no PostgreSQL for the tests: " << why;
            ASSERT_TRUE(pg->CreateDatabase(name)) << pg->Error();
            mAddress = pg->Url(name);
        }
        store = Connect();
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override {
        // The handle is closed before its folder is deleted. On PostgreSQL mDir stays empty and
        // there is nothing to delete here.
        store.reset();
        if (!mDir.empty()) std::filesystem::remove_all(mDir);
    }
    // Each call opens a separate handle on the same address, which is how the tests play several
    // nodes on one store. It uses EXPECT because an ASSERT cannot return from a function that has
    // a result.
    std::unique_ptr<Storage> Connect() {
        std::string error;
        auto s = OpenStorage(mAddress, &error);
        EXPECT_NE(s, nullptr) << error;
        return s;
    }

    std::unique_ptr<Storage> store;

private:
    // Set for SQLite alone; an empty path tells TearDown that no folder was made.
    std::filesystem::path mDir;
    std::string mAddress;
};

// The generator puts the backend's name in the test name, as in
// Backends/StoreConformance.HeartsGiftsAndAds/sqlite. GoogleTest accepts only letters, digits and
// underscores there, so a new backend's parameter must keep to them.
INSTANTIATE_TEST_SUITE_P(Backends, StoreConformance, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

TEST_P(StoreConformance, PlayersByIdLoginAndProviderWithTheirTextKeptVerbatim) {
    Storage& s = *store;
    EXPECT_TRUE(s.Reachable()) << s.LastError();
    // Both kinds of quote, a semicolon and a comment mark: a store that pasted this into its SQL
    // would break the statement or lose the table. It must come back unchanged as a name and match
    // nothing as a login.
    const std::string odd = "O'Brien\"; DROP TABLE players; --";
    NewPlayer account;
    account.Kind = PlayerKind::Account;
    account.Login = "Keeper";
    account.PasswordHash = "hash-1";
    account.UserName = odd;
    account.Locale = "vn";
    account.Heart = 3;
    account.Elo = 1250;
    account.Now = 77;
    account.CreatedByDevice = "dev-a";
    const int32_t id = s.CreatePlayer(account);
    ASSERT_GT(id, 0) << s.LastError();
    // A refused creation answers 0, which no real player has as its id.
    EXPECT_EQ(s.CreatePlayer(account), 0);  // the login is taken
    account.Login = "KEEPER";
    EXPECT_EQ(s.CreatePlayer(account), 0);  // regardless of case
    // The second argument is optional and receives the password hash along with the player. The
    // lookup ignores case, yet the login is returned as it was first written.
    std::string hash;
    auto found = s.FindByLogin("keeper", &hash);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Id, id);
    EXPECT_EQ(hash, "hash-1");
    EXPECT_EQ(found->UserName, odd);
    EXPECT_EQ(found->Login, "Keeper");
    EXPECT_EQ(found->Heart, 3);
    EXPECT_EQ(found->Elo, 1250);
    // One starting rating fills both variants; they part once a game of either kind is recorded.
    EXPECT_EQ(found->EloDark, 1250);
    EXPECT_EQ(found->LastActive, 77);
    // The value before a first gift is -1, which no day number claimed in these tests equals.
    EXPECT_EQ(found->GiftDay, -1);
    EXPECT_FALSE(s.FindByLogin(odd));

    const int32_t guest = AddPlayer(s, "guest");
    ASSERT_GT(guest, 0);
    EXPECT_EQ(AddPlayer(s, "guest"), 0);  // the device id is taken
    EXPECT_EQ(s.FindByProvider(PlayerKind::Guest, "dev-guest")->Id, guest);
    // The provider id is looked up together with the kind, so a guest's device id does not find a
    // player of another kind.
    EXPECT_FALSE(s.FindByProvider(PlayerKind::Facebook, "dev-guest"));
    EXPECT_FALSE(s.FindByLogin("guest"));  // only accounts sign in by name

    EXPECT_EQ(s.PasswordHash(id), "hash-1");
    // A guest has no password, and the answer is an empty optional rather than an empty string.
    EXPECT_FALSE(s.PasswordHash(guest));
    EXPECT_TRUE(s.SetPasswordHash(id, "hash-2"));
    EXPECT_EQ(s.PasswordHash(id), "hash-2");
    // 4711 is an id that no player of this fresh store has. Writes to it must report false instead
    // of passing as updates of zero rows.
    EXPECT_FALSE(s.SetPasswordHash(4711, "x"));

    s.TouchPlayer(guest, "fr", 900);
    // The empty locale is skipped but the activity time still moves, from 900 to 950.
    s.TouchPlayer(guest, "", 950);  // no locale: the old one stays
    EXPECT_EQ(s.GetPlayer(guest)->Locale, "fr");
    EXPECT_EQ(s.GetPlayer(guest)->LastActive, 950);
    // Larger than 32 bits can hold, so a narrower column or conversion would show here.
    EXPECT_TRUE(s.SetAvatar(guest, 1234567890123LL));
    EXPECT_EQ(s.GetPlayer(guest)->Avatar, 1234567890123LL);
    EXPECT_FALSE(s.SetAvatar(4711, 1));
    // The name may change once; the other fields always.
    EXPECT_TRUE(s.UpdateProfile(guest, "guest", "2000-01-01", "g@x", 1));
    // Sending the current name along with other fields does not use up the one allowed change.
    EXPECT_FALSE(s.GetPlayer(guest)->NameChanged);
    EXPECT_TRUE(s.UpdateProfile(guest, "Renamed", "2000-01-01", "g@x", 1));
    // The refusal covers the whole call: the empty birthday and email and the gender 0 passed here
    // must not be stored, as the checks below confirm.
    EXPECT_FALSE(s.UpdateProfile(guest, "Again", "", "", 0));
    auto p = s.GetPlayer(guest);
    EXPECT_EQ(p->UserName, "Renamed");
    EXPECT_EQ(p->Birthday, "2000-01-01");
    EXPECT_EQ(p->Email, "g@x");
    EXPECT_EQ(p->Gender, 1);
    EXPECT_TRUE(p->NameChanged);
    EXPECT_FALSE(s.UpdateProfile(4711, "x", "", "", 0));
    EXPECT_FALSE(s.GetPlayer(4711));
}

TEST_P(StoreConformance, AccountsPerDeviceAreCountedAsTheyAreCreated) {
    Storage& s = *store;
    auto account = [](const std::string& login, const std::string& device) {
        NewPlayer p;
        p.Kind = PlayerKind::Account;
        p.Login = login;
        p.UserName = login;
        p.CreatedByDevice = device;
        return p;
    };
    // The second argument is the cap per device. With a cap of 2, "one" and "two" fill it and
    // "three" is barred.
    EXPECT_GT(s.CreateAccount(account("one", "dev"), 2).Id, 0);
    // The device has one account and a cap of 2, so the taken login is the sole reason for this
    // refusal. The result must tell the two reasons apart, and the failed tries must not use up
    // the second place.
    EXPECT_EQ(s.CreateAccount(account("one", "dev"), 2).Id, 0);  // taken, not barred
    EXPECT_FALSE(s.CreateAccount(account("one", "dev"), 2).DeviceBarred);
    EXPECT_GT(s.CreateAccount(account("two", "dev"), 2).Id, 0);
    const CreatedPlayer third = s.CreateAccount(account("three", "dev"), 2);
    EXPECT_TRUE(third.DeviceBarred);
    EXPECT_EQ(third.Id, 0);
    // The barred attempt left nothing behind, so its login is still free for another device.
    EXPECT_GT(s.CreateAccount(account("three", "other"), 2).Id, 0);
    EXPECT_EQ(s.CountAccountsCreatedBy("dev"), 2);
    EXPECT_GT(AddPlayer(s, "guest", PlayerKind::Guest, 1, "dev"), 0);  // guests do not count
    EXPECT_EQ(s.CountAccountsCreatedBy("dev"), 2);

    // Many creations from one device at once, from several handles: never past the cap.
    std::vector<std::unique_ptr<Storage>> nodes;
    for (int i = 0; i < 3; ++i) nodes.push_back(Connect());
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    // Twelve threads share three handles, four to each. The logins all differ, so only the cap can
    // refuse one. Counting and inserting must act as one step: if two threads both counted 4 and
    // then both inserted, the device would end with 6.
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([&, i] {
            Storage& node = *nodes[i % nodes.size()];
            if (node.CreateAccount(account("race" + std::to_string(i), "racer"), 5).Id > 0) ++created;
        });
    for (auto& t : threads) t.join();
    // Exactly five, so the store may not refuse too many under contention either.
    EXPECT_EQ(created.load(), 5);
    EXPECT_EQ(s.CountAccountsCreatedBy("racer"), 5);
}

TEST_P(StoreConformance, HeartsGiftsAndAds) {
    Storage& s = *store;
    int32_t id = AddPlayer(s, "hearty");
    // The player starts with 2 hearts, and 2 - 5 is held at 0. The answer is the new balance, so
    // adding 3 then gives 3 and not 0.
    EXPECT_EQ(s.AddHearts(id, -5), 0);  // never below zero
    EXPECT_EQ(s.AddHearts(id, 3), 3);
    // An unknown player answers -1, which cannot be mistaken for a balance because balances stop
    // at 0.
    EXPECT_EQ(s.AddHearts(999, 1), -1);
    // A gift is claimed once for each day number. A repeat for day 10 fails, and day 11 opens the
    // next one.
    EXPECT_TRUE(s.ClaimGift(id, 10));
    EXPECT_FALSE(s.ClaimGift(id, 10));
    EXPECT_TRUE(s.ClaimGift(id, 11));
    // The last argument is the number of ads allowed per day. Day 10 takes two and refuses the
    // third, the count starts over on day 11, and a limit of 0 refuses even on a day without
    // claims.
    EXPECT_TRUE(s.ClaimAd(id, 10, 2));
    EXPECT_TRUE(s.ClaimAd(id, 10, 2));
    EXPECT_FALSE(s.ClaimAd(id, 10, 2));
    EXPECT_TRUE(s.ClaimAd(id, 11, 2));  // a new day
    EXPECT_FALSE(s.ClaimAd(id, 12, 0));
}

TEST_P(StoreConformance, FollowsVersionsAndLimit) {
    Storage& s = *store;
    int32_t a = AddPlayer(s, "a"), b = AddPlayer(s, "b"), c = AddPlayer(s, "c");
    const int32_t bot = AddPlayer(s, "bot", PlayerKind::Bot);
    EXPECT_EQ(s.Follow(a, b, 2), FollowResult::Followed);
    EXPECT_EQ(s.Follow(a, b, 2), FollowResult::Already);
    // None of the failed calls (oneself, an unknown player, a bot) may take a place under the
    // limit of 2, or the follow of c below would be refused.
    EXPECT_EQ(s.Follow(a, a, 2), FollowResult::Failed);
    EXPECT_EQ(s.Follow(a, 4711, 2), FollowResult::Failed);
    EXPECT_EQ(s.Follow(a, bot, 2), FollowResult::Failed);
    EXPECT_EQ(s.Follow(a, c, 2), FollowResult::Followed);
    int32_t d = AddPlayer(s, "d");
    EXPECT_EQ(s.Follow(a, d, 2), FollowResult::LimitReached);
    EXPECT_TRUE(s.Unfollow(a, b));
    EXPECT_FALSE(s.Unfollow(a, b));
    // One step per real change: b followed is 1, c followed is 2, b removed is 3. The repeated,
    // failed and limited calls leave the version alone.
    EXPECT_EQ(s.GetPlayer(a)->FriendVersion, 3);
    // Followers and following are counted from the two ends of the relation, and the removed b no
    // longer counts for a.
    EXPECT_EQ(s.FollowerCount(c), 1);
    EXPECT_EQ(s.FollowingCount(a), 1);
    // Since version 0: b's latest change (removed, v3) and c (added, v2), oldest first.
    auto all = s.FriendChanges(a, 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].UserId, c);
    EXPECT_TRUE(all[0].IsConfirm);
    EXPECT_EQ(all[0].Version, 2);
    EXPECT_EQ(all[1].UserId, b);
    EXPECT_FALSE(all[1].IsConfirm);
    // Changes are those after the given version, so a client that already has version 3 gets
    // nothing.
    EXPECT_EQ(s.FriendChanges(a, 3).size(), 0u);

    // Follows from several handles at once: the limit still holds, versions stay one per change.
    std::vector<int32_t> targets;
    for (int i = 0; i < 8; ++i) targets.push_back(AddPlayer(s, "t" + std::to_string(i)));
    std::vector<std::unique_ptr<Storage>> nodes;
    for (int i = 0; i < 4; ++i) nodes.push_back(Connect());
    std::vector<std::thread> threads;
    // The results are not kept; what counts is the state afterwards. With eight targets and a
    // limit of 5, three follows must be refused, and they must not raise the version either, so
    // count, version and change list all end at 5.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { nodes[i % nodes.size()]->Follow(d, targets[i], 5); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(s.FollowingCount(d), 5);
    EXPECT_EQ(s.GetPlayer(d)->FriendVersion, 5);
    EXPECT_EQ(s.FriendChanges(d, 0).size(), 5u);
}

TEST_P(StoreConformance, BoardsAndSearch) {
    Storage& s = *store;
    // The creation times matter to the trending board: 10 lies before the start time of 500 used
    // below, and 1000 lies after it.
    int32_t old = AddPlayer(s, "old_timer", PlayerKind::Guest, 10);
    int32_t pro = AddPlayer(s, "pro100%", PlayerKind::Guest, 1000);
    int32_t top = AddPlayer(s, "topdark", PlayerKind::Guest, 1000);
    const int32_t bot = AddPlayer(s, "Robot", PlayerKind::Bot, 1000);
    // One game against the bot, which no board shows.
    auto result = [&](int32_t id, bool isDark, int32_t elo, int score) {
        GameEnd end;
        end.IsDark = isDark;
        // The rating is written as given, which lets a test put a player at any rating with one
        // game. The score still counts as a win or a loss, while no hearts are given and the
        // activity time is not touched.
        end.Seats[0] = {id, elo, score, 0, false};
        end.Seats[1] = {bot, 1200, -score, 0, false};
        end.Match.UserId1 = id;
        end.Match.UserId2 = bot;
        ASSERT_EQ(s.FinishGame(end).Result, EndWrite::Recorded) << s.LastError();
    };
    result(old, false, 1500, 1);
    result(pro, false, 1300, 1);
    result(pro, true, 1210, 1);
    result(top, true, 1400, -1);
    auto ids = [](const std::vector<PlayerRecord>& v) {
        std::vector<int32_t> out;
        for (const auto& p : v) out.push_back(p.Id);
        return out;
    };
    EXPECT_EQ(ids(s.Ranking("master", false, 0, 100))[0], old);
    // The old player has the best rating, 1500, but was created before 500. That leaves pro with
    // 1300 ahead of top, still at 1200 because its game was a covered one.
    EXPECT_EQ(ids(s.Ranking("trending", false, 500, 100)), (std::vector<int32_t>{pro, top}));
    // On the covered board top's 1400 beats pro's 1210 and the untouched 1200 of old, although top
    // lost its game: the board goes by rating.
    EXPECT_EQ(ids(s.Ranking("master", true, 0, 100))[0], top);
    // Here pro leads with two wins, one in each variant, against one for old, whose rating is
    // higher.
    EXPECT_EQ(ids(s.Ranking("pro", false, 0, 100))[0], pro);
    EXPECT_EQ(s.Ranking("pro", false, 0, 100).size(), 3u);  // no bots on boards
    EXPECT_EQ(s.Ranking("master", false, 0, 2).size(), 2u);
    // An unknown board name gives an empty list and must not reach the SQL as text. The lookup at
    // the end of the test shows that the players table is still there.
    EXPECT_TRUE(s.Ranking("x'; DROP TABLE players; --", false, 0, 100).empty());
    EXPECT_EQ(ids(s.FindPlayers("100%", 10)), std::vector<int32_t>{pro});
    // Both "%" and "_" are wildcards of SQL's LIKE and have to be escaped. Unescaped, "_" would
    // match every name that is not empty, instead of old_timer alone.
    EXPECT_EQ(ids(s.FindPlayers("_", 10)), std::vector<int32_t>{old});
    EXPECT_EQ(ids(s.FindPlayers("TOPD", 10)), std::vector<int32_t>{top});  // any case
    EXPECT_TRUE(s.FindPlayers("Robot", 10).empty());
    EXPECT_TRUE(s.FindPlayers("' OR 1=1 --", 10).empty());
    EXPECT_TRUE(s.GetPlayer(old));
}

TEST_P(StoreConformance, MatchRecordsByRecencyViewsAndPlayer) {
    Storage& s = *store;
    StoredMatch m;
    // No players are created in this test: a record can be saved with user ids that the store does
    // not know.
    m.UserId1 = 1;
    m.UserId2 = 2;
    m.User1Name = "first's";
    // Needs more than 32 bits, so a narrowed column would not give it back.
    m.Avatar2 = 1LL << 40;
    m.Data = R"({"moveStates":[]})";
    m.Created = 123;
    int32_t first = s.SaveMatch(m);
    // The same object is saved again with another type and opponent. User 1 is therefore in both
    // records, while users 2 and 3 are in one each.
    m.Type = 1;
    m.UserId2 = 3;
    int32_t second = s.SaveMatch(m);
    ASSERT_GT(second, first);
    s.AddMatchViews(first, 5);
    // Both records carry the same creation time, 123, so the higher id has to decide which is the
    // more recent.
    EXPECT_EQ(s.RecentMatches(50)[0].Id, second);
    // The first argument selects the match type. The first record has type 0 and the 5 views, and
    // the second is the only one of type 1.
    EXPECT_EQ(s.BestMatches(0, 50)[0].Views, 5);
    EXPECT_EQ(s.BestMatches(1, 50).size(), 1u);
    // A player's history covers both seats: user 3 is found as the second player and user 1 as the
    // first.
    EXPECT_EQ(s.MatchHistory(3, 100).size(), 1u);
    EXPECT_EQ(s.MatchHistory(1, 100).size(), 2u);
    EXPECT_EQ(s.MatchHistory(1, 1).size(), 1u);
    auto got = s.GetMatch(first);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->User1Name, "first's");
    EXPECT_EQ(got->Avatar2, 1LL << 40);
    EXPECT_EQ(got->Data, m.Data);
    EXPECT_EQ(got->Created, 123);
    EXPECT_FALSE(s.GetMatch(99));
}

TEST_P(StoreConformance, GameEndIsWrittenOnceWithRatingsCountsHeartsAndItsRecord) {
    Storage& s = *store;
    struct Case {
        const char* what;
        bool registered;  // StartGame first
        bool isDark;
        int score;
    } cases[] = {
        {"registered, seat 0 wins", true, false, 1},
        {"registered covered game, seat 1 wins", true, true, -1},
        {"registered draw", true, false, 0},
        {"unregistered, seat 0 wins", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t a = AddPlayer(s, std::string("a-") + c.what), b = AddPlayer(s, std::string("b-") + c.what);
        int64_t gameId = 0;
        // The unregistered case keeps 0. Such an end has no id by which a repeat could be
        // recognised, which is why the second FinishGame below is for registered games only.
        if (c.registered) {
            NewGame g;
            g.Lease.TableId = 10;
            g.Type = c.isDark ? 1 : 0;
            g.UserId1 = a;
            g.UserId2 = b;
            gameId = s.StartGame(g, 0);
            ASSERT_GT(gameId, 0) << s.LastError();
        }
        const GameEnd end = EndOf(gameId, a, b, c.score, c.isDark);
        const GameEndResult first = s.FinishGame(end);
        ASSERT_EQ(first.Result, EndWrite::Recorded) << s.LastError();
        ASSERT_GT(first.MatchId, 0);
        // Runs after the first end and again after the repeat. A rating written twice would look
        // the same, since it is a fixed value, so the win, loss and draw counts, the hearts and
        // the history length are what reveal a double write.
        auto check = [&] {
            const PlayerRecord pa = *s.GetPlayer(a), pb = *s.GetPlayer(b);
            EXPECT_EQ(c.isDark ? pa.EloDark : pa.Elo, 1200 + 16 * c.score);
            EXPECT_EQ(c.isDark ? pa.Elo : pa.EloDark, 1200);  // the other variant's rating stays
            EXPECT_EQ(c.isDark ? pb.EloDark : pb.Elo, 1200 - 16 * c.score);
            EXPECT_EQ(pa.Win, c.score == 1 ? 1 : 0);
            EXPECT_EQ(pa.Lose, c.score == -1 ? 1 : 0);
            EXPECT_EQ(pa.Draw, c.score == 0 ? 1 : 0);
            EXPECT_EQ(Played(pb), 1);
            // AddPlayer starts everyone with 2 hearts. The winner has 3 afterwards, while the
            // loser and both players of a draw keep 2.
            EXPECT_EQ(pa.Heart, 2 + (c.score == 1 ? 1 : 0));
            EXPECT_EQ(pb.Heart, 2 + (c.score == -1 ? 1 : 0));
            EXPECT_EQ(pa.LastActive, 5000);
            EXPECT_EQ(s.MatchHistory(a, 10).size(), 1u);
        };
        check();
        auto record = s.GetMatch(first.MatchId);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->UserId1, a);
        EXPECT_EQ(record->WinnerId, end.Match.WinnerId);
        EXPECT_EQ(record->Data, end.Match.Data);
        if (c.registered) {
            // The same end again, as another node might send it: nothing more is written.
            EXPECT_EQ(s.FinishGame(end).Result, EndWrite::AlreadyRecorded);
            check();
        }
    }
    // A game the store never registered is an error, not a second record.
    const int32_t x = AddPlayer(s, "x"), y = AddPlayer(s, "y");
    // An id other than 0 must belong to a registered game. Nothing at all may be written: no
    // counts for x and no match record.
    EXPECT_EQ(s.FinishGame(EndOf(987654, x, y, 1)).Result, EndWrite::Failed);
    EXPECT_EQ(Played(*s.GetPlayer(x)), 0);
    EXPECT_TRUE(s.MatchHistory(x, 10).empty());
    // The bot's rating moves, but it neither counts as active nor gets hearts back.
    const int32_t bot = AddPlayer(s, "bot", PlayerKind::Bot, 1);
    // Score -1 makes seat 1 the winner, so the bot goes from 1200 to 1216. Without Touch its
    // activity time stays at the 1 it was created with, not the 5000 of the end, and with Hearts
    // at 0 it keeps its 2.
    GameEnd vsBot = EndOf(0, x, bot, -1);
    vsBot.Seats[1].Touch = false;
    vsBot.Seats[1].Hearts = 0;
    ASSERT_EQ(s.FinishGame(vsBot).Result, EndWrite::Recorded);
    EXPECT_EQ(s.GetPlayer(bot)->Elo, 1216);
    EXPECT_EQ(s.GetPlayer(bot)->LastActive, 1);
    EXPECT_EQ(s.GetPlayer(bot)->Heart, 2);
}

TEST_P(StoreConformance, GameEndsRacingFromSeveralNodesRateOnceAndSharePlayersWithoutDeadlock) {
    Storage& s = *store;
    std::vector<std::unique_ptr<Storage>> nodes;
    for (int i = 0; i < 4; ++i) nodes.push_back(Connect());
    // Every node ends the same games at once: one end each is recorded.
    const int32_t a = AddPlayer(s, "a"), b = AddPlayer(s, "b");
    constexpr int kGames = 10;
    std::vector<int64_t> games;
    for (int i = 0; i < kGames; ++i) {
        NewGame g;
        // Each game gets a table of its own, so that all ten are open at the same time.
        g.Lease.TableId = 100 + i;
        g.UserId1 = a;
        g.UserId2 = b;
        games.push_back(s.StartGame(g, 0));
        ASSERT_GT(games.back(), 0);
    }
    std::atomic<int> recorded{0}, already{0}, other{0};
    {
        std::vector<std::thread> threads;
        for (auto& node : nodes)
            threads.emplace_back([&, n = node.get()] {
                for (int64_t id : games) {
                    // The four nodes go through the ten games in the same order, which makes them
                    // meet on the same game. Of the 40 calls, 10 must answer Recorded and 30
                    // AlreadyRecorded; a refusal or failure lands in `other`.
                    switch (n->FinishGame(EndOf(id, a, b, 1)).Result) {
                        case EndWrite::Recorded: ++recorded; break;
                        case EndWrite::AlreadyRecorded: ++already; break;
                        default: ++other; break;
                    }
                }
            });
        for (auto& t : threads) t.join();
    }
    EXPECT_EQ(recorded.load(), kGames);
    EXPECT_EQ(already.load(), kGames * (static_cast<int>(nodes.size()) - 1));
    EXPECT_EQ(other.load(), 0) << s.LastError();
    // Wins and hearts are added up, so they show both a lost update and a double one: 10 wins, and
    // 2 + 10 = 12 hearts.
    EXPECT_EQ(s.GetPlayer(a)->Win, kGames);
    EXPECT_EQ(s.GetPlayer(a)->Heart, 2 + kGames);
    EXPECT_EQ(s.MatchHistory(a, 100).size(), static_cast<size_t>(kGames));

    // Three players in a ring of games (c-d, d-e, e-c) ended at once: each end locks two of them.
    const int32_t c = AddPlayer(s, "c"), d = AddPlayer(s, "d"), e = AddPlayer(s, "e");
    // Each player belongs to two of the three pairs. If a store locked the players in seat order,
    // the three threads could hold c, d and e and each wait for the next one, so the locks need an
    // order that does not depend on the seats.
    const std::array<std::pair<int32_t, int32_t>, 3> pairs{{{c, d}, {d, e}, {e, c}}};
    constexpr int kRounds = 15;
    std::atomic<int> failed{0};
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&, i] {
                for (int r = 0; r < kRounds; ++r) {
                    // The remainder gives -1, 0 and 1 in turn, five of each over 15 rounds. With
                    // game id 0 each end is a new game, so none may be taken for a repeat.
                    GameEnd end = EndOf(0, pairs[i].first, pairs[i].second, r % 3 - 1);
                    if (nodes[i]->FinishGame(end).Result != EndWrite::Recorded) ++failed;
                }
            });
        for (auto& t : threads) t.join();
    }
    EXPECT_EQ(failed.load(), 0) << s.LastError();
    // Each player takes part in two pairs of 15 games, which makes 30.
    for (int32_t id : {c, d, e}) EXPECT_EQ(Played(*s.GetPlayer(id)), 2 * kRounds);
}

TEST_P(StoreConformance, LeaseIsClaimedRenewedLapsesAndIsReleased) {
    Storage& s = *store;
    // Times are plain numbers passed in by the caller, so leases can lapse here without any
    // waiting.
    constexpr int64_t kTable = 42, kLease = 1000;
    enum Op { Claim, Renew, Release };
    struct Step {
        Op op;
        int32_t node;
        int64_t epoch;  // the epoch the node believes it holds (Renew, Release)
        int64_t at;
        int64_t expect;  // Claim: the epoch won (0: refused); Renew: 1 renewed, 0 refused
    } steps[] = {
        {Claim, 1, 0, 0, 1},       // never claimed: epoch 1 until 1000
        {Claim, 2, 0, 500, 0},     // held
        {Claim, 1, 0, 600, 0},     // held, even by its own node: it renews instead
        {Renew, 1, 1, 900, 1},     // until 1900
        {Renew, 2, 1, 950, 0},     // not its lease
        {Renew, 1, 2, 950, 0},     // not that epoch
        {Claim, 2, 0, 1800, 0},    // renewed past this
        {Claim, 2, 0, 1900, 2},    // lapsed: epoch 2 until 2900
        {Renew, 1, 1, 1950, 0},    // the old owner woke up: lost
        {Release, 1, 1, 2000, 0},  // a stale release changes nothing
        {Claim, 3, 0, 2100, 0},   {Release, 2, 2, 2200, 0},
        {Claim, 3, 0, 2300, 3},                            // released: claimed at once, the epoch counts on
        {Renew, 3, 3, 3299, 1},   {Renew, 3, 3, 4300, 0},  // lapsed before this renewal
        {Claim, 1, 0, 4300, 4},
    };
    // The steps build on one another and must run in this order. A lease ends at its last time
    // itself: renewed at 900 for 1000 it lasts until 1900, and the claim at 1900 already wins.
    for (const Step& st : steps) {
        SCOPED_TRACE("step at " + std::to_string(st.at) + " by node " + std::to_string(st.node));
        const TableLease lease{kTable, st.node, st.epoch};
        switch (st.op) {
            case Claim: EXPECT_EQ(s.ClaimTable(kTable, st.node, st.at, kLease), st.expect); break;
            case Renew:
                EXPECT_EQ(s.RenewTable(lease, st.at, kLease), st.expect == 1 ? LeaseRenewal::Renewed : LeaseRenewal::Lost);
                break;
            // A release has no result to check, so the claim that follows it tells: after the
            // stale release at 2000 the claim at 2100 is still refused, and after the owner's
            // release at 2200 the claim at 2300 wins epoch 3.
            case Release: s.ReleaseTable(lease); break;
        }
    }
    // Another table's lease is its own.
    EXPECT_EQ(s.ClaimTable(kTable + 1, 2, 4300, kLease), 1);

    // Nodes claiming one lapsed table at once: one wins.
    std::vector<std::unique_ptr<Storage>> nodes;
    for (int i = 0; i < 4; ++i) nodes.push_back(Connect());
    for (int64_t table = 500; table < 510; ++table) {
        std::atomic<int> won{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                // Eight threads with node numbers 1 to 8 share four handles, so claims compete
                // both within one handle and between handles. A result above 0 is the epoch won,
                // and exactly one thread may get it.
                if (nodes[i % nodes.size()]->ClaimTable(table, i + 1, 10'000, kLease) > 0) ++won;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(won.load(), 1) << "table " << table;
    }
}

TEST_P(StoreConformance, MovesAreStoredOncePerPlyOnlyUnderTheLeaseAndReloadWithTheirClocks) {
    Storage& s = *store;
    const int32_t a = AddPlayer(s, "a"), b = AddPlayer(s, "b");
    const int64_t table = s.NewTableId();
    ASSERT_GT(table, 0);
    // The claim's result becomes the lease's epoch. The lease runs from 0 to 1000, so the writes
    // below, up to 470, fall inside it.
    const TableLease first{table, 1, s.ClaimTable(table, 1, 0, 1000)};
    ASSERT_EQ(first.Epoch, 1);
    NewGame g;
    g.Lease = first;
    g.Type = 1;
    g.UserId1 = a;
    g.UserId2 = b;
    g.Setup = R"({"colors":[1,2],"seconds":600})";
    g.StartedMs = 10;
    // The second argument is the current time, at which the lease must still be held. The 10 in
    // StartedMs is stored with the game and read back later.
    const int64_t game = s.StartGame(g, 10);
    ASSERT_GT(game, 0) << s.LastError();
    auto move = [](int32_t ply, const std::string& text, int64_t at) {
        // The clocks are derived from the time of the move, so a loaded move shows which write it
        // came from. The epoch is passed as 0; the store fills in that of the lease it was written
        // under.
        return StoredMove{ply, text, {600'000 - at, 590'000 - at}, at, 0};
    };
    EXPECT_EQ(s.StoreMove(first, game, move(1, "h2e2", 100), 100), MoveWrite::Stored);
    EXPECT_EQ(s.StoreMove(first, game, move(2, "h9g7", 200), 200), MoveWrite::Stored);
    EXPECT_EQ(s.StoreMove(first, game, move(2, "h9g7", 250), 250), MoveWrite::Duplicate);  // written again
    // Taken back to before ply 2 and played otherwise: ply 2 is the new move, and nothing comes after it.
    EXPECT_EQ(s.StoreMove(first, game, move(3, "b0c2", 300), 300), MoveWrite::Stored);
    // A different move at ply 2 replaces the old one and drops ply 3 with it, which leaves two
    // moves. Keeping ply 3 would join moves from two different lines of play.
    EXPECT_EQ(s.StoreMove(first, game, move(2, "b9c7", 350), 350), MoveWrite::Stored);
    EXPECT_EQ(s.LoadTable(table)->Moves.size(), 2u);
    EXPECT_EQ(s.LoadTable(table)->Moves[1].Move, "b9c7");
    EXPECT_EQ(s.StoreMove(first, game, move(2, "h9g7", 400), 400), MoveWrite::Stored);  // and back again
    // The same move at a ply with later ones is a take-back too, not a repeat.
    EXPECT_EQ(s.StoreMove(first, game, move(3, "b0c2", 450), 450), MoveWrite::Stored);
    EXPECT_EQ(s.StoreMove(first, game, move(2, "h9g7", 460), 460), MoveWrite::Stored);
    EXPECT_EQ(s.LoadTable(table)->Moves.size(), 2u);
    // Now ply 2 is the last one and the text is the same, so this is a repeat and writes nothing.
    // The time loaded below is therefore still 460 and not 470.
    EXPECT_EQ(s.StoreMove(first, game, move(2, "h9g7", 470), 470), MoveWrite::Duplicate);
    EXPECT_TRUE(s.OrphanedTables(900, 10).empty());  // still held

    // The owner goes quiet; at 1000 its lease has lapsed and the table is an orphan.
    EXPECT_EQ(s.StoreMove(first, game, move(3, "late", 1000), 1000), MoveWrite::Refused);
    EXPECT_EQ(s.OrphanedTables(1000, 10), std::vector<int64_t>{table});
    const TableLease second{table, 2, s.ClaimTable(table, 2, 1500, 1000)};
    ASSERT_EQ(second.Epoch, 2);
    // A new claim takes the table off the orphan list, so two nodes do not both set out to recover
    // it.
    EXPECT_TRUE(s.OrphanedTables(1500, 10).empty());
    auto loaded = s.LoadTable(table);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GameId, game);
    EXPECT_EQ(loaded->Type, 1);
    EXPECT_EQ(loaded->UserId1, a);
    EXPECT_EQ(loaded->UserId2, b);
    EXPECT_EQ(loaded->Setup, g.Setup);
    EXPECT_EQ(loaded->StartedMs, 10);
    ASSERT_EQ(loaded->Moves.size(), 2u);
    EXPECT_EQ(loaded->Moves[1].Ply, 2);
    EXPECT_EQ(loaded->Moves[1].Move, "h9g7");
    // 600'000 - 460 and 590'000 - 460: the clocks of the last write that was stored.
    EXPECT_EQ(loaded->Moves[1].ClockMs, (std::array<int64_t, 2>{599'540, 589'540}));
    EXPECT_EQ(loaded->Moves[1].AtMs, 460);
    EXPECT_EQ(loaded->Moves[1].Epoch, 1);

    // The new owner goes on; the old one, waking up, has every write refused.
    EXPECT_EQ(s.StoreMove(second, game, move(3, "c3c4", 1600), 1600), MoveWrite::Stored);
    // Time 1600 lies within the second lease, which runs from 1500 to 2500. The old node presents
    // epoch 1 and is refused whether it adds a ply or replaces one.
    EXPECT_EQ(s.StoreMove(first, game, move(4, "stale", 1600), 1600), MoveWrite::Refused);
    EXPECT_EQ(s.StoreMove(first, game, move(3, "stale", 1600), 1600), MoveWrite::Refused);  // nor replaces one
    EXPECT_EQ(s.RenewTable(first, 1600, 1000), LeaseRenewal::Lost);
    g.Lease = first;
    // A stale lease cannot start a game either; the answer is 0 instead of a game id.
    EXPECT_EQ(s.StartGame(g, 1600), 0);
    // Refused is a different answer from Failed: the store works, but this node no longer owns the
    // table. Neither player may be rated, or the real end below would count a second time.
    EXPECT_EQ(s.FinishGame([&] {
                   GameEnd e = EndOf(game, a, b, 1);
                   e.Lease = first;
                   e.NowMs = 1600;
                   return e;
               }())
                  .Result,
              EndWrite::Refused);
    EXPECT_EQ(Played(*s.GetPlayer(a)), 0);
    loaded = s.LoadTable(table);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->Moves.size(), 3u);
    EXPECT_EQ(loaded->Moves[2].Move, "c3c4");
    EXPECT_EQ(loaded->Moves[2].Epoch, 2);

    // The game ends under the new lease: the table holds no game any more, and takes no moves for it.
    GameEnd end = EndOf(game, a, b, -1);
    end.Lease = second;
    end.NowMs = 1700;
    ASSERT_EQ(s.FinishGame(end).Result, EndWrite::Recorded) << s.LastError();
    // LoadTable answers for a table with a running game, and after the end there is none, although
    // the lease is still held.
    EXPECT_FALSE(s.LoadTable(table));
    // The lease runs until 2500, so at 1800 it is the finished game that causes the refusal and
    // not the lease.
    EXPECT_EQ(s.StoreMove(second, game, move(4, "after", 1800), 1800), MoveWrite::Refused);
    // By 10'000 the lease has lapsed too, but a table without a game has nothing to take over and
    // must not be listed.
    EXPECT_TRUE(s.OrphanedTables(10'000, 10).empty());
    EXPECT_EQ(s.GetPlayer(b)->Win, 1);
    // A move for a game the store does not know is refused too.
    EXPECT_EQ(s.StoreMove(second, 987654, move(1, "x", 1800), 1800), MoveWrite::Refused);
}

TEST_P(StoreConformance, MovesOfSeveralTablesAtOnceAreEachStoredAsAloneWouldBe) {
    Storage& s = *store;
    const int32_t a = AddPlayer(s, "a"), b = AddPlayer(s, "b");
    auto move = [](int32_t ply, const std::string& text) { return StoredMove{ply, text, {9'000, 8'000}, 100, 0}; };
    struct Case {
        const char* Name;
        std::vector<StoredMove> Before;  // stored alone first
        StoredMove Batched;
        // Any other node than 1 gives the batch a lease with the right table and epoch but the
        // wrong holder, which must be refused.
        int32_t Node = 1;  // the lease's node in the batch (another: not held)
        bool Ended = false;
        MoveWrite Expected;
        // Empty for the finished game, since its table no longer loads.
        std::vector<std::string> After;  // the game's moves then
    };
    const std::vector<Case> cases = {
        {"next ply", {move(1, "h2e2")}, move(2, "h9g7"), 1, false, MoveWrite::Stored, {"h2e2", "h9g7"}},
        {"text kept verbatim", {}, move(1, "a\"b\\c,{}"), 1, false, MoveWrite::Stored, {"a\"b\\c,{}"}},
        {"written again", {move(1, "h2e2")}, move(1, "h2e2"), 1, false, MoveWrite::Duplicate, {"h2e2"}},
        {"taken back", {move(1, "h2e2"), move(2, "h9g7")}, move(2, "b9c7"), 1, false, MoveWrite::Stored,
         {"h2e2", "b9c7"}},
        {"lease not held", {move(1, "h2e2")}, move(2, "h9g7"), 2, false, MoveWrite::Refused, {"h2e2"}},
        {"game over", {move(1, "h2e2")}, move(2, "h9g7"), 1, true, MoveWrite::Refused, {}},
    };
    std::vector<MoveToStore> batch;
    std::vector<int64_t> tables;
    for (const Case& c : cases) {
        const int64_t table = s.NewTableId();
        const TableLease lease{table, 1, s.ClaimTable(table, 1, 0, 10'000)};
        ASSERT_EQ(lease.Epoch, 1) << c.Name;
        NewGame g;
        g.Lease = lease;
        g.Type = 1;
        g.UserId1 = a;
        g.UserId2 = b;
        g.Setup = "{}";
        const int64_t game = s.StartGame(g, 10);
        ASSERT_GT(game, 0) << c.Name << ": " << s.LastError();
        // The earlier moves go in one at a time through StoreMove, so each case starts from a
        // state that does not depend on the batch code.
        for (const StoredMove& m : c.Before) ASSERT_EQ(s.StoreMove(lease, game, m, 50), MoveWrite::Stored) << c.Name;
        if (c.Ended) {
            // The game ends after its lease was claimed and its first move stored. The lease
            // itself stays valid until 10'000, so only the end can refuse the batched move.
            GameEnd e = EndOf(game, a, b, 1);
            e.Lease = lease;
            e.NowMs = 60;
            ASSERT_EQ(s.FinishGame(e).Result, EndWrite::Recorded) << c.Name;
        }
        batch.push_back({TableLease{table, c.Node, 1}, game, c.Batched});
        tables.push_back(table);
    }
    // All cases go in one call, with one answer each in the order of the batch. The refused and
    // repeated ones must not keep their neighbours from being stored.
    const std::vector<MoveWrite> got = s.StoreMoves(batch, 200);
    ASSERT_EQ(got.size(), batch.size());
    // Two plies of one game in one batch, in order.
    const MoveToStore third{batch[0].Lease, batch[0].GameId, move(3, "b0c2")};
    const MoveToStore fourth{batch[0].Lease, batch[0].GameId, move(4, "b9c7")};
    EXPECT_EQ(s.StoreMoves({third, fourth}, 200), (std::vector<MoveWrite>{MoveWrite::Stored, MoveWrite::Stored}));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(got[i], cases[i].Expected) << cases[i].Name;
        auto loaded = s.LoadTable(tables[i]);
        std::vector<std::string> moves;
        if (loaded)
            for (const StoredMove& m : loaded->Moves) moves.push_back(m.Move);
        std::vector<std::string> want = cases[i].After;
        // Adds the two plies that the second batch stored for the first case.
        if (i == 0) want.insert(want.end(), {"b0c2", "b9c7"});
        EXPECT_EQ(moves, want) << cases[i].Name;
    }
    // And one alone.
    EXPECT_EQ(s.StoreMoves({fourth}, 300), std::vector<MoveWrite>{MoveWrite::Duplicate});
}

TEST_P(StoreConformance, TableIdsAreUniqueAcrossNodesAndThreads) {
    std::vector<std::unique_ptr<Storage>> nodes;
    for (int i = 0; i < 3; ++i) nodes.push_back(Connect());
    constexpr int kEach = 40;
    // Each thread fills its own list, so the lists need no lock. Six threads share three handles,
    // two to each.
    std::vector<std::vector<int64_t>> got(6);
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < kEach; ++k) got[i].push_back(nodes[i % nodes.size()]->NewTableId());
        });
    for (auto& t : threads) t.join();
    std::set<int64_t> all;
    for (const auto& v : got)
        for (int64_t id : v) {
            EXPECT_GT(id, 0);
            all.insert(id);
        }
    // The set drops repeated ids, so fewer than 6 * 40 = 240 entries would mean that two calls got
    // the same one.
    EXPECT_EQ(all.size(), 6u * kEach);
}

// ---- PostgreSQL only: reaching the server, and the schema at start ----

testkit::PostgresServer& Postgres() {
    std::string why;
    testkit::PostgresServer* pg = testkit::SharedPostgres(&why);
    if (!pg) ADD_FAILURE() << "no PostgreSQL for the tests: " << why;
    // The function has to return a reference even without a server. This one is never started, so
    // the callers' check of Running() fails and ends their test.
    static testkit::PostgresServer none;
    return pg ? *pg : none;
}

TEST(PostgresStore, UnreachableServerIsAClearErrorNotAHang) {
    // Port 1 on loopback: nothing listens there.
    std::string error;
    // Both spellings of the URL scheme must lead to the PostgreSQL store and give the same kind of
    // error, naming the host so that an operator can see which address was tried.
    for (const std::string address : {"postgresql://nobody@127.0.0.1:1/pavoro", "postgres://nobody@127.0.0.1:1/pavoro"}) {
        auto s = OpenStorage(address, &error);
        EXPECT_EQ(s, nullptr);
        EXPECT_NE(error.find("cannot use the PostgreSQL store"), std::string::npos) << error;
        EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
    }
    // A reachable server without that database.
    testkit::PostgresServer& pg = Postgres();
    ASSERT_TRUE(pg.Running());
    // The server answers here but the database is missing, and the error has to name it.
    EXPECT_EQ(OpenStorage(pg.Url("no_such_database"), &error), nullptr);
    EXPECT_NE(error.find("no_such_database"), std::string::npos) << error;
}

TEST(PostgresStore, NodesStartingTogetherShareOneSchemaThatLastsAndRefuseANewerOne) {
    testkit::PostgresServer& pg = Postgres();
    ASSERT_TRUE(pg.Running());
    const std::string db = "schema_" + std::to_string(::getpid());
    ASSERT_TRUE(pg.CreateDatabase(db)) << pg.Error();
    // Sized before the threads start, so each thread writes to its own slot and the vectors never
    // grow underneath them.
    std::vector<std::unique_ptr<Storage>> nodes(4);
    std::vector<std::string> errors(4);
    std::vector<std::thread> threads;
    // Four nodes open an empty database at once and all find no schema. Creating it has to be
    // coordinated in the database, so that each of them ends up with a working handle.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { nodes[i] = OpenStorage(pg.Url(db), &errors[i]); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) ASSERT_NE(nodes[i], nullptr) << errors[i];
    const int32_t id = AddPlayer(*nodes[0], "lasting");
    // Closes all the handles, so the player found next comes from the database and not from
    // anything a handle kept. Opening again must accept the existing schema without resetting it.
    nodes.clear();
    std::string error;
    auto again = OpenStorage(pg.Url(db), &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->GetPlayer(id)->UserName, "lasting");
    again.reset();

    // A schema from a newer server is left alone.
    const std::string conninfo =
        "host=127.0.0.1 port=" + std::to_string(pg.Port()) + " user=" + pg.User() + " dbname=" + db;
    // A direct connection, because the storage interface offers no call to change the schema
    // version.
    PGconn* c = PQconnectdb(conninfo.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    PQclear(PQexec(c, "UPDATE schema_version SET version=99"));
    PQfinish(c);
    // Opening must refuse and say why, since code that knows only an older schema could damage the
    // data of a newer one.
    EXPECT_EQ(OpenStorage(pg.Url(db), &error), nullptr);
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST(PostgresStore, CallsFailCleanlyWhileTheServerIsDownAndWorkAgainOnceItIsBack) {
    // The server shared by the other tests must stay up for them.
    testkit::PostgresServer pg;  // its own, as this test stops it
    ASSERT_TRUE(pg.Start()) << pg.Error();
    ASSERT_TRUE(pg.CreateDatabase("restart")) << pg.Error();
    std::string error;
    auto s = OpenStorage(pg.Url("restart"), &error);
    ASSERT_NE(s, nullptr) << error;
    const int32_t a = AddPlayer(*s, "survivor"), b = AddPlayer(*s, "other");
    ASSERT_EQ(s->FinishGame(EndOf(0, a, b, 1)).Result, EndWrite::Recorded);
    pg.Kill();
    // Every kind of call answers its failure at once, and nothing is half written.
    EXPECT_FALSE(s->GetPlayer(a));
    EXPECT_EQ(s->AddHearts(a, 1), -1);
    EXPECT_EQ(s->FinishGame(EndOf(0, a, b, 1)).Result, EndWrite::Failed);
    EXPECT_EQ(s->ClaimTable(1, 1, 0, 1000), 0);
    EXPECT_EQ(s->NewTableId(), 0);
    EXPECT_FALSE(s->LastError().empty());
    EXPECT_FALSE(s->Reachable());
    // The same server object starts again with its data, and the handle opened before the outage
    // is used on without a new OpenStorage.
    ASSERT_TRUE(pg.Start()) << pg.Error();
    EXPECT_TRUE(s->Reachable()) << s->LastError();
    // The pool connects again; what was written before is there, the failed end is not.
    auto p = s->GetPlayer(a);
    ASSERT_TRUE(p) << s->LastError();
    // One win and 2 + 1 = 3 hearts come from the game recorded before the outage. A half-written
    // second end would show as a further win or heart.
    EXPECT_EQ(p->Win, 1);
    EXPECT_EQ(p->Heart, 3);
    // From 3 to 4: the heart that could not be added during the outage was not applied later.
    EXPECT_EQ(s->AddHearts(a, 1), 4);
    // Epoch 1 shows that the claim made during the outage left no lease behind; otherwise this one
    // would be refused.
    EXPECT_EQ(s->ClaimTable(1, 1, 0, 1000), 1);
}

}  // namespace
