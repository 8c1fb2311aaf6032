// Nodes sharing one service: real pavoro-server processes over a real Redis, clients on
// different nodes meeting at one table, the relay's faults and a node that cannot start.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "protocol/reply_codes.h"
#include "rules/move_gen.h"
#include "rules/position.h"
#include "server/cluster/redis_link.h"
#include "server/store/open_storage.h"
#include "tests/kit/postgres_server.h"
#include "tests/kit/server_talk.h"
#include "tests/server/cluster/cluster_fixture.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

using namespace proto;
using namespace cluster_test;
using namespace testkit;

namespace {

class Nodes : public ::testing::Test {
protected:
    std::unique_ptr<Cluster> cluster;
    std::vector<std::unique_ptr<TestClient>> clients;
    int nodeCount = 0;

    void Up(const std::string& name, int nodes, const std::vector<std::string>& options = {}) {
        cluster = std::make_unique<Cluster>(name);
        cluster->NodeOptions = options;
        nodeCount = nodes;
        std::string error;
        ASSERT_TRUE(cluster->StartStore(&error)) << error;
        ASSERT_TRUE(cluster->StartRedis());
        for (int i = 1; i <= nodes; ++i) ASSERT_NE(cluster->StartNode(i), 0) << cluster->Node(i).LogText();
        ASSERT_TRUE(cluster->WaitMeshed(nodes));
    }
    void TearDown() override {
        // What the nodes said, to read a failure by.
        if (HasFailure() && cluster)
            for (int i = 1; i <= nodeCount; ++i) std::fprintf(stderr, "--- node %d\n%s", i, cluster->Node(i).LogText().c_str());
        clients.clear();
        cluster.reset();
    }
    TestClient& Connect(int node) {
        clients.push_back(std::make_unique<TestClient>(cluster->Port(node)));
        EXPECT_TRUE(clients.back()->Connected());
        return *clients.back();
    }

    // A guest on node `na` and one on node `nb` matched across nodes, their game running.
    struct Pair {
        TestClient* Red = nullptr;
        TestClient* Blue = nullptr;
        int32_t RedId = 0, BlueId = 0;
        SignInReply RedSignIn, BlueSignIn;
        TestClient* Home = nullptr;  // on the node that owns the table (the first to ask)
        TestClient* Away = nullptr;
    };
    Pair PlayingPair(int na, int nb) {
        TestClient& a = Connect(na);
        TestClient& b = Connect(nb);
        auto ra = Guest(a, "dev-a", "Alice");
        auto rb = Guest(b, "dev-b", "Bobby");
        a.Send(Match(0));
        MatchStart alone = NextMatch(a);
        EXPECT_TRUE(alone.Seats[0] && !alone.Seats[1]);
        // Listed for every node a moment after: the second player may ask a little later.
        MatchStart both;
        EXPECT_TRUE(WaitFor([&] {
            b.Send(Match(0));
            both = NextMatch(b);
            return both.Seats[0] && both.Seats[1];
        }, std::chrono::seconds(5)));
        EXPECT_TRUE(both.Seats[0] && both.Seats[1]);
        a.Send(Ready());
        b.Send(Ready());
        MatchStart game;
        EXPECT_TRUE(WaitFor([&] {
            game = NextMatch(a);
            return game.Seats[0] && game.Seats[1] && game.Seats[0]->Ready && game.Seats[1]->Ready;
        }));
        EXPECT_TRUE(WaitFor([&] {
            MatchStart m = NextMatch(b);
            return m.Seats[0] && m.Seats[1] && m.Seats[0]->Ready && m.Seats[1]->Ready;
        }));
        Pair p;
        const bool aRed = game.Seats[0]->Id == ra.Id ? game.Seats[0]->Color == 1 : game.Seats[1]->Color == 1;
        p.Red = aRed ? &a : &b;
        p.Blue = aRed ? &b : &a;
        p.RedId = aRed ? ra.Id : rb.Id;
        p.BlueId = aRed ? rb.Id : ra.Id;
        p.RedSignIn = aRed ? ra : rb;
        p.BlueSignIn = aRed ? rb : ra;
        p.Home = &a;
        p.Away = &b;
        a.Clear();
        b.Clear();
        return p;
    }
    // A table owned by node 1 with its two players on nodes 2 and 3: the first player sits down on
    // node 1 and, once the game runs, comes back on node 3 with its resume code.
    struct Away {
        Pair P;
        int64_t Table = 0;
    };
    Away OwnedElsewhere() {
        Away out;
        Pair p = PlayingPair(1, 2);
        auto live = QueryJson(*p.Home, "GetOnPlayingMatch?type=-1");
        EXPECT_TRUE(live.is_array() && live.size() == 1);
        if (live.is_array() && live.size() == 1) out.Table = live[0]["id"].get<int64_t>();
        const bool homeRed = p.Home == p.Red;
        const SignInReply& was = homeRed ? p.RedSignIn : p.BlueSignIn;
        p.Home->Drop();
        TestClient& back = Connect(3);
        auto again = Guest(back, "dev-a", "Alice", was.Resume);
        EXPECT_EQ(again.Result, 0);
        EXPECT_EQ(again.Id, was.Id);
        // The owner sends the table to the node it came back on.
        MatchStart m = NextMatch(back);
        EXPECT_TRUE(m.Seats[0] && m.Seats[1]);
        (homeRed ? p.Red : p.Blue) = &back;
        p.Home = &back;
        out.P = p;
        return out;
    }
    // Waits for the whole table as a node that took it over sends it, with `moves` moves.
    std::optional<MatchStart> TakenOver(TestClient& c, size_t moves) {
        std::optional<MatchStart> got;
        WaitFor([&] {
            auto f = c.Expect(C::CategoryGame, C::FlagGameMatch, std::chrono::milliseconds(200));
            if (f && ReadMatchStart(*f).Moves.size() == moves) got = ReadMatchStart(*f);
            return got.has_value();
        }, std::chrono::seconds(30));
        return got;
    }
    // Plays kMateLine from `from` to the mate, each move seen by both.
    void PlayToMate(const Pair& p, size_t from) {
        for (size_t i = from; i < kMateLine.size(); ++i) {
            (i % 2 == 0 ? p.Red : p.Blue)->Send(Turn(kMateLine[i]));
            for (TestClient* c : {p.Red, p.Blue}) {
                auto t = NextTurn(*c, kMateLine[i]);
                ASSERT_TRUE(t) << "move " << i;
                EXPECT_EQ(t->Mate, i + 1 == kMateLine.size() ? 1 : 0);
            }
        }
    }
    // One win, one loss, one match record: the game's end written once.
    void WrittenOnce(const Pair& p) {
        ASSERT_TRUE(WaitFor([&] { return QueryJson(*p.Blue, "PlayerInfo?id=" + std::to_string(p.RedId)).value("win", 0) == 1; }));
        auto red = QueryJson(*p.Blue, "PlayerInfo?id=" + std::to_string(p.RedId));
        auto blue = QueryJson(*p.Red, "PlayerInfo?id=" + std::to_string(p.BlueId));
        EXPECT_EQ(red.value("win", -1), 1);
        EXPECT_EQ(red.value("lose", -1), 0);
        EXPECT_EQ(blue.value("lose", -1), 1);
        EXPECT_EQ(blue.value("win", -1), 0);
        EXPECT_GT(red.value("elo", 0), p.RedSignIn.Elo);
        auto history = QueryJson(*p.Red, "GetMatchHistory?userId=" + std::to_string(p.RedId));
        ASSERT_TRUE(history.is_array());
        EXPECT_EQ(history.size(), 1u);
    }
    // How long the table's players were without it after its owner died: a figure kept with the
    // test's result (docs/cluster.md), not a limit.
    void NoteResumed(std::chrono::steady_clock::time_point killed) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
        RecordProperty("resumed_ms", static_cast<int>(ms.count()));
        std::printf("play resumed %lld ms after the owner's kill -9\n", static_cast<long long>(ms.count()));
    }
    // Kills the nodes' PostgreSQL and waits until nothing answers on its port any more (nullptr,
    // and the test failed, when it cannot); pg->Start() brings it back.
    testkit::PostgresServer* StopStore() {
        std::string error;
        testkit::PostgresServer* pg = testkit::SharedPostgres(&error);
        EXPECT_TRUE(pg) << error;
        if (!pg) return nullptr;
        pg->Kill();
        const bool gone = WaitFor([&] {
            return Cluster::Run(testkit::PostgresServer::BinDir() + "/pg_isready -q -h 127.0.0.1 -p " +
                                std::to_string(pg->Port())) != 0;
        });
        EXPECT_TRUE(gone);
        return gone ? pg : nullptr;
    }
    // Publishes straight onto a node's channel, as a broken or foreign node would.
    bool Publish(int node, const std::string& payload) {
        RedisLink::Address a{"127.0.0.1", cluster->RedisPort};
        RedisLink redis(a, {}, [](const std::string&, const std::string&) {}, [] {});
        auto r = redis.Call({"PUBLISH", "pavoro:node:" + std::to_string(node), payload});
        return r && r->Type == RedisReply::Kind::Integer && r->Integer == 1;
    }
};

TEST_F(Nodes, PlayersOnTwoNodesMeetPlayChatAndAreWatchedFromAThird) {
    Up("game", 3);
    Pair p = PlayingPair(1, 2);

    // A spectator on the third node finds the game in the live list and watches it.
    TestClient& watcher = Connect(3);
    Guest(watcher, "dev-w", "Wanda");
    int64_t table = 0;
    ASSERT_TRUE(WaitFor([&] {
        auto live = QueryJson(watcher, "GetOnPlayingMatch?type=-1");
        if (!live.is_array() || live.empty()) return false;
        table = live[0]["id"].get<int64_t>();
        return true;
    }));
    watcher.Send(JoinRoom(table));
    MatchStart seen = NextMatch(watcher);
    ASSERT_TRUE(seen.Seats[0] && seen.Seats[1]);
    EXPECT_EQ(seen.Viewers, 1);
    for (TestClient* c : {p.Red, p.Blue}) {
        auto count = c->Expect(C::CategoryLobby, C::FlagLobbyViewerUpdate);
        ASSERT_TRUE(count);
        EXPECT_EQ(In(*count).R.GetByte(), 1);
    }

    // Chat from one node reaches the other player and the watcher, not the sender.
    p.Blue->Send(Chat(CodeByte(ChatType::Text), 0, "hello there"));
    for (TestClient* c : {p.Red, &watcher}) {
        auto chat = c->Expect(C::CategoryGame, C::FlagGameChat);
        ASSERT_TRUE(chat);
        In in(*chat);
        EXPECT_EQ(in.R.GetInt(), p.BlueId);
        in.R.GetByte();
        in.R.GetInt();
        EXPECT_EQ(in.R.GetString(), "hello there");
    }

    // The whole game, every move seen on all three screens, to the mate.
    for (size_t i = 0; i < kMateLine.size(); ++i) {
        TestClient* mover = i % 2 == 0 ? p.Red : p.Blue;
        mover->Send(Turn(kMateLine[i]));
        for (TestClient* c : {p.Red, p.Blue, &watcher}) {
            auto t = NextTurn(*c, kMateLine[i]);
            ASSERT_TRUE(t) << "move " << i;
            EXPECT_EQ(t->Mate, i + 1 == kMateLine.size() ? 1 : 0);
        }
    }
    EXPECT_EQ(p.Blue->Count(C::CategoryGame, C::FlagGameChat), 0u);

    // Written once: one match record, one win and one loss, whichever node is asked.
    ASSERT_TRUE(WaitFor([&] {
        auto red = QueryJson(watcher, "PlayerInfo?id=" + std::to_string(p.RedId));
        return red.is_object() && red.value("win", 0) == 1;
    }));
    for (TestClient* c : {p.Red, p.Blue, &watcher}) {
        auto red = QueryJson(*c, "PlayerInfo?id=" + std::to_string(p.RedId));
        auto blue = QueryJson(*c, "PlayerInfo?id=" + std::to_string(p.BlueId));
        EXPECT_EQ(red.value("win", -1), 1);
        EXPECT_EQ(red.value("lose", -1), 0);
        EXPECT_EQ(blue.value("lose", -1), 1);
        EXPECT_GT(red.value("elo", 0), p.RedSignIn.Elo);
        EXPECT_LT(blue.value("elo", 0), p.BlueSignIn.Elo);
        auto history = QueryJson(*c, "GetMatchHistory?userId=" + std::to_string(p.BlueId));
        ASSERT_TRUE(history.is_array());
        EXPECT_EQ(history.size(), 1u);
    }
    // Online on any node, as every node sees it.
    watcher.Send(Out(C::CategoryLobby, C::FlagLobbyCheckOnline).Byte(2).Int(p.RedId).Int(p.BlueId).Bytes());
    auto online = watcher.Expect(C::CategoryLobby, C::FlagLobbyCheckOnline);
    ASSERT_TRUE(online);
    In on(*online);
    ASSERT_EQ(on.R.GetByte(), 2);
    for (int i = 0; i < 2; ++i) {
        on.R.GetInt();
        EXPECT_EQ(on.R.GetByte(), CodeByte(OnlineStatus::Online));
    }
}

TEST_F(Nodes, AChallengeReachesIdlePlayersOfOtherNodesAndAcceptingItTakesTheSeat) {
    Up("invite", 2);
    TestClient& host = Connect(1);
    TestClient& idle = Connect(2);
    auto h = Guest(host, "dev-h", "Hosta");
    Guest(idle, "dev-i", "Idris");
    host.Send(Match(0));
    ASSERT_TRUE(host.Expect(C::CategoryGame, C::FlagGameMatch));
    // The idle player's node must have announced it; a challenge goes to every idle player.
    std::optional<std::vector<uint8_t>> invite;
    ASSERT_TRUE(WaitFor([&] {
        host.Send(Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
        invite = idle.Expect(C::CategoryLobby, C::FlagLobbyInviteJoinRoom, std::chrono::milliseconds(300));
        return invite.has_value();
    }, std::chrono::seconds(30)));  // the host may challenge once in 10 s
    In in(*invite);
    const int64_t table = in.R.GetLong();
    EXPECT_EQ(in.R.GetString(), "Hosta");
    // Accepting it (joining that table) seats the idle player across the nodes, not as a spectator.
    idle.Send(JoinRoom(table));
    auto m = idle.Expect(C::CategoryGame, C::FlagGameMatch);
    ASSERT_TRUE(m);
    MatchStart seated = ReadMatchStart(*m);
    ASSERT_TRUE(seated.Seats[0] && seated.Seats[1]);
    EXPECT_EQ(seated.Viewers, 0);
    EXPECT_TRUE(seated.Seats[0]->Id == h.Id || seated.Seats[1]->Id == h.Id);
}

TEST_F(Nodes, MessagesThatDoNotParseComeFromNobodyOrAnOldEpochAreDroppedWithALogLine) {
    Up("bad", 2);
    Pair p = PlayingPair(1, 2);
    // Node 2 follows node 1's table at epoch 1; the cases are published straight to node 2.
    auto live = QueryJson(*p.Home, "GetOnPlayingMatch?type=-1");
    ASSERT_TRUE(live.is_array() && live.size() == 1);
    const int64_t table = live[0]["id"].get<int64_t>();
    const std::string tableText = std::to_string(table);
    struct Case {
        const char* What;
        std::string Payload;
        const char* Logged;
    } cases[] = {
        {"not JSON", "{{ not json", "does not parse"},
        {"no kind", R"({"n":1})", "no kind or node"},
        {"unknown node", R"({"k":"req","n":77,"p":1,"f":"00"})", "from an unknown node"},
        {"bad frame", R"({"k":"req","n":1,"p":1,"f":"zz"})", "malformed"},
        {"unknown kind", R"({"k":"boom","n":1})", "unknown kind"},
        {"old epoch",
         R"({"k":"ev","n":1,"t":)" + tableText + R"(,"e":0,"s":999,"to":[],"f":"0000000000"})", "old epoch"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Publish(2, c.Payload)) << c.What;
        EXPECT_TRUE(WaitFor([&] { return cluster->Node(2).LogText().find(c.Logged) != std::string::npos; },
                            std::chrono::seconds(5)))
            << c.What;
    }
    // None of it was applied: the game goes on across the nodes.
    p.Red->Send(Turn(kMateLine[0]));
    EXPECT_TRUE(NextTurn(*p.Blue, kMateLine[0]));
}

TEST_F(Nodes, ARedisRestartMidGameLosesNoMoveTheOtherNodeDoesNotCatchUpOn) {
    Up("redis", 2);
    Pair p = PlayingPair(1, 2);
    // The move during the outage is the home player's (it lands on the table's own node).
    size_t ply = 0;
    if (p.Home == p.Blue) {
        p.Red->Send(Turn(kMateLine[ply]));
        ASSERT_TRUE(NextTurn(*p.Blue, kMateLine[ply]));
        ++ply;
    }
    cluster->StopRedis();
    p.Home->Send(Turn(kMateLine[ply]));
    ASSERT_TRUE(NextTurn(*p.Home, kMateLine[ply]));
    ++ply;
    ASSERT_TRUE(cluster->StartRedis());
    // The away node asks for the table again and its player gets it whole, the move included.
    ASSERT_TRUE(WaitFor([&] {
        auto f = p.Away->Expect(C::CategoryGame, C::FlagGameMatch, std::chrono::milliseconds(200));
        return f && ReadMatchStart(*f).Moves.size() == ply;
    }, std::chrono::seconds(20)));
    // The loss was logged and retried (with a growing pause) until Redis answered again.
    for (int n : {1, 2}) {
        const std::string log = cluster->Node(n).LogText();
        EXPECT_NE(log.find("lost ("), std::string::npos) << log;
        EXPECT_NE(log.find("retrying"), std::string::npos) << log;
        EXPECT_NE(log.find("subscribed"), std::string::npos) << log;
    }
    // And the game goes on through the relay.
    p.Away->Send(Turn(kMateLine[ply]));
    EXPECT_TRUE(NextTurn(*p.Home, kMateLine[ply]));
}

TEST_F(Nodes, AnOwnerKilledMidGameIsReplacedAndTheGameEndsNormally) {
    Up("kill", 3);
    Away a = OwnedElsewhere();
    for (size_t i = 0; i < 2; ++i) {
        (i % 2 == 0 ? a.P.Red : a.P.Blue)->Send(Turn(kMateLine[i]));
        ASSERT_TRUE(NextTurn(*(i % 2 == 0 ? a.P.Blue : a.P.Red), kMateLine[i]));
    }
    // The clocks as the owner has them, asked for through the relay just before it dies.
    a.P.Red->Send(JoinRoom(a.Table));
    const MatchStart before = NextMatch(*a.P.Red);
    ASSERT_TRUE(before.Seats[0] && before.Seats[1]);
    ASSERT_EQ(before.Moves.size(), 2u);
    const auto killed = std::chrono::steady_clock::now();
    cluster->Node(1).Kill(SIGKILL);
    ASSERT_NE(cluster->Node(1).Wait(), -1);
    // A live node claims the table once the lease lapses; both players get it whole, with both
    // moves, and the clocks as the last move left them: nothing charged for the outage (6 s or more).
    for (TestClient* c : {a.P.Red, a.P.Blue}) {
        auto m = TakenOver(*c, 2);
        ASSERT_TRUE(m);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(m->Seats[i]);
            EXPECT_GE(m->Seats[i]->Seconds, before.Seats[i]->Seconds - 2) << "seat " << i;
        }
    }
    NoteResumed(killed);
    const std::string logs = cluster->Node(2).LogText() + cluster->Node(3).LogText();
    EXPECT_NE(logs.find("taken over at epoch 2 with 2 moves"), std::string::npos) << logs;
    PlayToMate(a.P, 2);
    WrittenOnce(a.P);
}

TEST_F(Nodes, AnOwnerKilledWhileItsBotPlaysIsReplacedAndTheBotPlaysOnWithTheClocksAsTheyWere) {
    Up("killbot", 2, {"--bot-wait", "0.2", "--bot-level", "easy"});
    TestClient& first = Connect(1);
    const SignInReply me = Guest(first, "dev-h", "Hanna");
    first.Send(Match(0));
    // Alone, then the bot sits down; ready, and the game runs with the colours it gives out.
    auto table = [&](TestClient& c, const std::function<bool(const MatchStart&)>& done) {
        MatchStart m;
        EXPECT_TRUE(WaitFor([&] {
            auto f = c.Expect(C::CategoryGame, C::FlagGameMatch, std::chrono::milliseconds(200));
            if (f) m = ReadMatchStart(*f);
            return f && m.Seats[0] && m.Seats[1] && done(m);
        }));
        return m;
    };
    table(first, [](const MatchStart&) { return true; });
    first.Send(Ready());
    const MatchStart game = table(first, [](const MatchStart& m) { return m.Seats[0]->Ready && m.Seats[1]->Ready; });
    ASSERT_TRUE(game.Seats[0] && game.Seats[1]);
    const uint8_t myColor = game.Seats[game.Seats[0]->Id == me.Id ? 0 : 1]->Color;
    // Each side moves at least once, the bot's move stored with the human's before the kill.
    Position pos = StartPosition(false, false);
    uint8_t toMove = 1;
    size_t plies = 0;
    auto play = [&](TestClient& c) {
        if (toMove == myColor) {
            const auto moves = LegalMoves(pos, static_cast<PieceColor>(toMove));
            if (moves.empty()) return false;
            c.Send(Turn(moves.front()));
        }
        auto t = c.Expect(C::CategoryGame, C::FlagGameTurn, std::chrono::seconds(10));
        if (!t || !ApplyMove(pos, ReadTurn(*t).Move)) return false;
        toMove = toMove == 1 ? 2 : 1;
        ++plies;
        return true;
    };
    while (plies < 2 || toMove != myColor) ASSERT_TRUE(play(first)) << "ply " << plies;
    // The table as the owner has it now, clocks and all; then the owner dies.
    auto live = QueryJson(first, "GetOnPlayingMatch?type=-1");
    ASSERT_TRUE(live.is_array() && live.size() == 1);
    first.Clear();
    first.Send(JoinRoom(live[0]["id"].get<int64_t>()));
    const MatchStart before = NextMatch(first);
    ASSERT_TRUE(before.Seats[0] && before.Seats[1]);
    ASSERT_EQ(before.Moves.size(), plies);
    const auto killed = std::chrono::steady_clock::now();
    cluster->Node(1).Kill(SIGKILL);
    ASSERT_NE(cluster->Node(1).Wait(), -1);
    // Back on the other node with the resume code: the table comes back whole once claimed.
    TestClient& back = Connect(2);
    ASSERT_EQ(Guest(back, "dev-h", "Hanna", me.Resume).Result, 0);
    auto whole = TakenOver(back, plies);
    ASSERT_TRUE(whole);
    NoteResumed(killed);
    EXPECT_NE(cluster->Node(2).LogText().find("taken over at epoch 2 with " + std::to_string(plies) + " moves"),
              std::string::npos);
    ASSERT_TRUE(whole->Seats[0] && whole->Seats[1]);
    // The clocks as the last stored move left them: nothing charged for the outage (6 s or more).
    for (int i = 0; i < 2; ++i) EXPECT_GE(whole->Seats[i]->Seconds, before.Seats[i]->Seconds - 2) << "seat " << i;
    // And the bot answers from the stored position.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(play(back)) << "after the takeover, ply " << plies;
}

TEST_F(Nodes, APausedOwnerPastItsLeaseWritesNothingAndDropsTheTable) {
    Up("pause", 3);
    Away a = OwnedElsewhere();
    a.P.Red->Send(Turn(kMateLine[0]));
    ASSERT_TRUE(NextTurn(*a.P.Blue, kMateLine[0]));
    cluster->Node(1).Kill(SIGSTOP);
    for (TestClient* c : {a.P.Red, a.P.Blue}) ASSERT_TRUE(TakenOver(*c, 1));
    a.P.Blue->Send(Turn(kMateLine[1]));
    ASSERT_TRUE(NextTurn(*a.P.Red, kMateLine[1]));
    // The old owner wakes: its lease is gone, so is the table.
    cluster->Node(1).Kill(SIGCONT);
    ASSERT_TRUE(WaitFor([&] { return cluster->Node(1).LogText().find("dropped") != std::string::npos; },
                        std::chrono::seconds(15)))
        << cluster->Node(1).LogText();
    // What the store holds: each ply once, the first under the first epoch, the next under the new.
    std::string error;
    auto store = OpenStorage(cluster->StoreUrl, &error);
    ASSERT_TRUE(store) << error;
    auto game = store->LoadTable(a.Table);
    ASSERT_TRUE(game);
    ASSERT_EQ(game->Moves.size(), 2u);
    EXPECT_EQ(game->Moves[0].Epoch, 1);
    EXPECT_EQ(game->Moves[1].Epoch, 2);
    PlayToMate(a.P, 2);
    WrittenOnce(a.P);
}

TEST_F(Nodes, WithoutItsStoreANodeOpensNoTableAndSaysSoUntilTheStoreIsBack) {
    Up("nostore", 1);
    TestClient& c = Connect(1);
    ASSERT_EQ(Guest(c, "dev-n", "Nadia").Result, 0);
    testkit::PostgresServer* pg = StopStore();
    ASSERT_TRUE(pg);
    c.Send(Match(0));
    auto refused = c.Expect(C::CategoryGame, C::FlagGameMatch, std::chrono::seconds(15));
    ASSERT_TRUE(refused);
    EXPECT_EQ(In(*refused).R.GetByte(), CodeByte(MatchResult::TableFull));
    EXPECT_NE(cluster->Node(1).LogText().find("no table for player"), std::string::npos);
    ASSERT_TRUE(pg->Start()) << pg->Error();
    // Back: the same request seats the player.
    EXPECT_TRUE(WaitFor([&] {
        c.Send(Match(0));
        auto f = c.Expect(C::CategoryGame, C::FlagGameMatch, std::chrono::seconds(5));
        return f && In(*f).R.GetByte() == CodeByte(MatchResult::Seated);
    }, std::chrono::seconds(30)));
}

TEST_F(Nodes, AStoreAwayMidGameHoldsTheMoveMadeMeanwhileUntilItIsStoredAndTheGameGoesOn) {
    Up("storeaway", 1);
    Pair p = PlayingPair(1, 1);
    p.Red->Send(Turn(kMateLine[0]));
    for (TestClient* c : {p.Red, p.Blue}) ASSERT_TRUE(NextTurn(*c, kMateLine[0]));
    testkit::PostgresServer* pg = StopStore();
    ASSERT_TRUE(pg);
    p.Blue->Send(Turn(kMateLine[1]));
    // The node keeps the table through writes and renewals that find no store, and tells nobody
    // of the move before the store has it.
    ASSERT_TRUE(WaitFor([&] { return cluster->Node(1).LogText().find("the store does not answer") != std::string::npos; },
                        std::chrono::seconds(15)));
    for (TestClient* c : {p.Red, p.Blue}) EXPECT_EQ(c->Count(C::CategoryGame, C::FlagGameTurn), 0u);
    ASSERT_TRUE(pg->Start()) << pg->Error();
    for (TestClient* c : {p.Red, p.Blue}) {
        auto t = c->Expect(C::CategoryGame, C::FlagGameTurn, std::chrono::seconds(30));
        ASSERT_TRUE(t);
        EXPECT_EQ(ReadTurn(*t).Move, kMateLine[1]);
    }
    PlayToMate(p, 2);
    WrittenOnce(p);
    const std::string log = cluster->Node(1).LogText();
    EXPECT_NE(log.find("the store answers again"), std::string::npos);
    EXPECT_EQ(log.find("dropped"), std::string::npos) << log;
}

// The script a person starts: PostgreSQL, Redis, two nodes and haproxy on one address; two
// players through that address meet at one table; it stops everything on a signal.
TEST(ClusterScript, ServesTwoNodesBehindOneAddressAndStopsEverything) {
    Cluster c("script");
    ::setenv("PAVORO_SERVER", PAVORO_SERVER_BIN, 1);
    Process script;
    script.Log = c.Dir / "script.log";
    int out = -1;
    script.Pid = Spawn({"/bin/bash", PAVORO_SOURCE_DIR "/scripts/cluster.sh", "2"}, script.Log, &out);
    ASSERT_GT(script.Pid, 0);
    // However the test ends, the script is asked to stop first, so that it stops what it started;
    // killed outright it would leave its servers running.
    struct StopAtEnd {
        Process& P;
        ~StopAtEnd() {
            if (!P.Running()) return;
            P.Kill(SIGTERM);
            P.Wait(std::chrono::seconds(30));
        }
    } stopAtEnd{script};
    script.Out = fdopen(out, "r");
    uint16_t port = 0;
    char line[512];
    std::string logs;
    while (port == 0 && fgets(line, sizeof line, script.Out)) {
        std::cmatch m;
        if (std::regex_search(line, m, std::regex("logs in (\\S+)"))) logs = m[1].str();
        if (std::regex_search(line, m, std::regex("listening on ws://127\\.0\\.0\\.1:([0-9]+)/")))
            port = static_cast<uint16_t>(std::stoi(m[1].str()));
    }
    ASSERT_NE(port, 0) << script.LogText();
    // A connection is tried again until it goes through: on a busy machine the first may come
    // before haproxy has a node for it.
    std::unique_ptr<TestClient> ca, cb;
    for (auto* c : {&ca, &cb})
        ASSERT_TRUE(WaitFor([&] { return (*c = std::make_unique<TestClient>(port))->Connected(); },
                            std::chrono::seconds(30)))
            << script.LogText();
    TestClient &a = *ca, &b = *cb;
    a.Send(SignInGuest("dev-s1", "Sammy"));
    b.Send(SignInGuest("dev-s2", "Tessa"));
    ASSERT_TRUE(a.Expect(C::CategoryAuth, C::FlagAuthSignIn, std::chrono::seconds(10)));
    ASSERT_TRUE(b.Expect(C::CategoryAuth, C::FlagAuthSignIn, std::chrono::seconds(10)));
    a.Send(Match(0));
    ASSERT_TRUE(a.Expect(C::CategoryGame, C::FlagGameMatch));
    // The nodes need a moment to hear each other; asking again is what a player would do.
    EXPECT_TRUE(WaitFor([&] {
        b.Send(Match(0));
        auto f = b.Expect(C::CategoryGame, C::FlagGameMatch);
        return f && ReadMatchStart(*f).Seats[0] && ReadMatchStart(*f).Seats[1];
    }, std::chrono::seconds(10))) << Cluster::Run("cat " + logs + "/node*.log >&2");
    script.Kill(SIGTERM);
    EXPECT_EQ(script.Wait(std::chrono::seconds(30)), 0) << script.LogText();
    EXPECT_TRUE(a.WaitClosed(std::chrono::seconds(10)));
    EXPECT_FALSE(TestClient(port).Connected());
}

TEST(NodeStart, AnUnreachableOrMisnamedRedisOrPostgresIsAClearErrorAndExitCode) {
    Cluster c("start");
    const std::string closed = "redis://127.0.0.1:" + std::to_string(FreePort());
    struct Case {
        std::vector<std::string> Args;
        int Code;
        const char* Says;
    } cases[] = {
        {{"--cluster", closed, "--node-id", "1"}, 1, "cannot reach Redis"},
        {{"--store", "postgresql://postgres@127.0.0.1:" + std::to_string(FreePort()) + "/none", "--cluster", closed,
          "--node-id", "1"},
         1, "cannot use the PostgreSQL store"},
        {{"--cluster", "http://127.0.0.1:1", "--node-id", "1"}, 2, "redis://HOST:PORT"},
        {{"--cluster", closed}, 2, "--cluster needs --node-id"},
        {{"--node-id", "3"}, 2, "--node-id needs --cluster"},
        {{"--cluster", closed, "--node-id", "0"}, 2, "--node-id needs a number"},
    };
    int n = 0;
    for (const Case& k : cases) {
        ++n;
        c.StartNode(n, k.Args);
        EXPECT_EQ(c.Node(n).Wait(), k.Code) << k.Says;
        EXPECT_NE(c.Node(n).LogText().find(k.Says), std::string::npos) << c.Node(n).LogText();
    }
}

}  // namespace
