// The PGN export served on the game port, driven without sockets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rules/fen.h"
#include "rules/pgn.h"
#include "server/core/pgn_export.h"
#include "server/store/sqlite_storage.h"
#include "tests/server/fakes.h"

namespace {

// Hands request targets straight to the exporter and judges the status and PGN text it returns,
// with players and matches kept in an in-memory SQLite store. SetUp gives each test one account,
// one guest and two guests who share a name; a test may then store games with SaveGame and read
// them back through Get. The exporter works on the fixture's own storage, host and settings, so a
// test steers it by changing those.
class PgnExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(storage.Open(":memory:")) << storage.LastError();
        // The exporter is already constructed when SetUp runs, so the tests count on it seeing
        // changes made to settings afterwards.
        settings.FloodBurst = 3;
        settings.FloodRatePerSecond = 1;
        ann = Player("ann", "Ann");
        ben = Player("", "王小明");
        twinA = Player("", "Twin");
        twinB = Player("", "Twin");
    }

    int32_t Player(const std::string& login, const std::string& name) {
        NewPlayer p;
        p.Kind = login.empty() ? PlayerKind::Guest : PlayerKind::Account;
        p.Login = login;
        // The counter keeps provider ids apart when names and logins agree: the two Twin guests
        // get device-Twin3 and device-Twin4.
        p.ProviderId = "device-" + name + login + std::to_string(++devices);
        p.UserName = name;
        return storage.CreatePlayer(p);
    }

    // A finished standard game between two players, red first; the moves as move integers.
    int32_t SaveGame(int32_t red, int32_t black, int32_t winner, const std::vector<int32_t>& moves) {
        StoredMatch m;
        // Black takes the first seat and red the second, which must agree with the colours in
        // Data: 2 is black, 1 is red. A winner of 0 stores a draw.
        m.UserId1 = black;
        m.UserId2 = red;
        m.User1Name = storage.GetPlayer(black)->UserName;
        m.User2Name = storage.GetPlayer(red)->UserName;
        m.WinnerId = winner;
        // Exactly midnight UTC, so a date worked out in a zone west of it would come out as 31
        // May.
        m.Created = 1'717'200'000;  // 2024-06-01
        m.Data = nlohmann::json{{"user1Color", 2}, {"user2Color", 1}, {"startBoardPos", nlohmann::json::array()},
                                {"moveStates", moves}}
                     .dump();
        return storage.SaveMatch(m);
    }

    HttpReply Get(const std::string& target, const std::string& peer = "127.0.0.1") {
        return exporter.Get(peer, "GET", target);
    }

    SqliteStorage storage;
    FakeHost host;
    ServerSettings settings;
    // Declared after the three objects it is given, so they are built before it and destroyed
    // after it.
    PgnExport exporter{storage, host, settings};
    int32_t ann = 0, ben = 0, twinA = 0, twinB = 0;
    int devices = 0;
};

// MakeMove takes file and rank of the start, then of the target, counted from 0: (7, 2, 4, 2) is
// h2e2. The second move is black's.
const std::vector<int32_t> kOpening = {MakeMove(7, 2, 4, 2), MakeMove(7, 9, 6, 7), MakeMove(7, 0, 6, 2)};
const std::vector<int32_t> kOther = {MakeMove(1, 2, 4, 2)};

}  // namespace

TEST_F(PgnExportTest, APlayersGamesOldestFirstByAccountOrDisplayName) {
    SaveGame(ann, ben, ann, kOpening);
    // Ann plays black here, so the export must find her in either seat. Both games carry the same
    // Created time, so the expected order is the order of saving.
    SaveGame(ben, ann, 0, kOther);
    const HttpReply r = Get("/games/ann.pgn?notation=wxf");
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(r.ContentType, "application/x-chess-pgn; charset=utf-8");
    PgnError error;
    const std::vector<PgnGame> games = ReadPgn(r.Body, &error);
    ASSERT_EQ(games.size(), 2u) << error.What();
    EXPECT_EQ(*games[0].Tag("Red"), "Ann");
    EXPECT_EQ(*games[0].Tag("Black"), "王小明");
    EXPECT_EQ(*games[0].Tag("Date"), "2024.06.01");
    EXPECT_EQ(games[0].Result, "1-0");
    EXPECT_EQ(games[0].Format, Notation::Wxf);
    ASSERT_EQ(games[0].Moves.size(), 3u);
    for (size_t i = 0; i < kOpening.size(); ++i) EXPECT_EQ(games[0].Moves[i].Move, kOpening[i]);
    EXPECT_EQ(games[1].Result, "1/2-1/2");
    // Each side counts files from its own right: red's cannon on the h file is on 2, black's horse
    // on that same file is on 8.
    EXPECT_NE(r.Body.find("1. C2.5 H8+7 2. H2+3 1-0\n"), std::string::npos) << r.Body;

    // A display name, percent-encoded UTF-8, reaches the same games.
    const HttpReply byName = Get("/games/%E7%8E%8B%E5%B0%8F%E6%98%8E.pgn?notation=chinese");
    ASSERT_EQ(byName.Status, 200);
    EXPECT_NE(byName.Body.find("1. 炮二平五 马８进７ 2. 马二进三 1-0\n"), std::string::npos) << byName.Body;
}

TEST_F(PgnExportTest, OneMatchById) {
    const int32_t id = SaveGame(ann, ben, ben, kOpening);
    const HttpReply r = Get("/games/match/" + std::to_string(id) + ".pgn");
    ASSERT_EQ(r.Status, 200);
    const std::vector<PgnGame> games = ReadPgn(r.Body);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].Result, "0-1");
    EXPECT_EQ(games[0].Format, Notation::Iccs);
    EXPECT_NE(r.Body.find("1. h2e2 h9g7 2. h0g2 0-1\n"), std::string::npos) << r.Body;
}

TEST_F(PgnExportTest, UnknownAndMalformedRequests) {
    SaveGame(ann, ben, ann, kOpening);
    // The requests below come from one peer with no step of the clock, and there are 14 of them,
    // far beyond a burst of 3.
    settings.FloodBurst = 100;
    struct Case {
        const char* Target;
        int Status;
    };
    const Case cases[] = {
        {"/games/nobody.pgn", 404},      {"/games/match/999.pgn", 404}, {"/games/match/x.pgn", 404},
        {"/games/match/-1.pgn", 404},    {"/games/.pgn", 404},          {"/games/ann.txt", 404},
        {"/", 404},                      {"/games/%zz.pgn", 404},       {"/games/%FF%FE.pgn", 404},
        {"/games/Twin.pgn", 404},        {"/games/ann.pgn?notation=morse", 400},
        {"/games/ann.pgn?notation=ICCS", 200},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.Target).Status, c.Status) << c.Target;
    EXPECT_EQ(Get("/games/Twin.pgn").Body, "several players have that name\n");
    EXPECT_EQ(exporter.Get("127.0.0.1", "POST", "/games/ann.pgn").Status, 405);
}

TEST_F(PgnExportTest, RequestsAreRationedPerPeer) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/games/ann.pgn").Status, 200) << i;
    EXPECT_EQ(Get("/games/ann.pgn").Status, 429);
    EXPECT_EQ(Get("/games/ann.pgn", "127.0.0.2").Status, 200);  // another peer has its own bucket
    // One second at one request per second earns back a single request, so the next call passes
    // and the one after it is refused again.
    host.Time += 1.0;
    EXPECT_EQ(Get("/games/ann.pgn").Status, 200);
    EXPECT_EQ(Get("/games/ann.pgn").Status, 429);
}
