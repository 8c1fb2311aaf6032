// A node of a cluster whose store answers claims only when the test lets it: what the node does
// while a table's lease is on its way, for a new table and for one taken over from a dead node.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "server/core/game_server.h"
#include "server/store/sqlite_storage.h"
#include "server/table/table_id.h"
#include "tests/server/fakes.h"
#include "tests/server/proto.h"

using namespace proto;
using namespace std::chrono_literals;

namespace {

constexpr int32_t kSelf = 2;
constexpr int32_t kDead = 1;
constexpr int32_t kRedOpening = 0x02020201;  // a red cannon takes the soldier before it

// Claims wait at a gate while it is shut (10 s at most), or are refused.
struct GatedStore : SqliteStorage {
    std::mutex M;
    std::condition_variable Cv;
    bool Shut = false;
    bool Refuse = false;
    std::vector<int64_t> Claims;
    std::vector<int64_t> Released;
    std::atomic<int> FailEnds{0};  // game ends the store does not take, as a store away would not

    int64_t ClaimTable(int64_t tableId, int32_t nodeId, int64_t nowMs, int64_t leaseMs) override {
        std::unique_lock lock(M);
        Claims.push_back(tableId);
        Cv.notify_all();
        Cv.wait_for(lock, 10s, [&] { return !Shut; });
        if (Refuse) return 0;
        lock.unlock();
        return SqliteStorage::ClaimTable(tableId, nodeId, nowMs, leaseMs);
    }
    GameEndResult FinishGame(const GameEnd& end) override {
        if (FailEnds > 0) {
            --FailEnds;
            return GameEndResult{EndWrite::Failed, 0};
        }
        return SqliteStorage::FinishGame(end);
    }
    void ReleaseTable(const TableLease& lease) override {
        {
            std::lock_guard lock(M);
            Released.push_back(lease.TableId);
        }
        SqliteStorage::ReleaseTable(lease);
    }
    void Open() {
        {
            std::lock_guard lock(M);
            Shut = false;
        }
        Cv.notify_all();
    }
    bool WaitClaims(size_t n) {
        std::unique_lock lock(M);
        return Cv.wait_for(lock, 10s, [&] { return Claims.size() >= n; });
    }
    size_t ClaimCount() {
        std::lock_guard lock(M);
        return Claims.size();
    }
};

// Work finished on the store's threads comes back here; the test runs it on its own thread.
struct ThreadedHost : ServerHost {
    double Time = 1000.0;
    std::mutex M;
    std::condition_variable Cv;
    std::deque<std::function<void()>> Posted;
    double Now() override { return Time; }
    // The wall clock itself: the store's leases run on it.
    int64_t UnixNow() override {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }
    void Post(std::function<void()> fn) override {
        {
            std::lock_guard lock(M);
            Posted.push_back(std::move(fn));
        }
        Cv.notify_all();
    }
    // Runs what comes back until `done` holds (10 s at most).
    bool RunUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            std::unique_lock lock(M);
            if (!Cv.wait_until(lock, until, [&] { return !Posted.empty(); })) return done();
            auto fn = std::move(Posted.front());
            Posted.pop_front();
            lock.unlock();
            fn();
        }
        return true;
    }
};

// The other nodes as this one sees them: who is alive, where players sat.
struct FakeLink : NodeLink {
    std::set<int32_t> Live{kSelf};
    std::map<int32_t, std::pair<int64_t, int32_t>> Seats;
    int32_t Self() const override { return kSelf; }
    bool Alive(int32_t node) const override { return Live.count(node) > 0; }
    void Forward(int32_t, int32_t, const std::vector<uint8_t>&) override {}
    void Seat(int32_t, int64_t, int32_t, uint8_t) override {}
    void Full(int32_t, int32_t, uint8_t) override {}
    void Relay(int32_t, const RelayedEvent&) override {}
    void Direct(int32_t, int32_t, const std::vector<uint8_t>&) override {}
    void Gone(int32_t, int32_t) override {}
    void WantResync(int32_t, int64_t) override {}
    void Online(int32_t, bool, int32_t, bool) override {}
    void Invite(int64_t, int32_t, const std::vector<uint8_t>&) override {}
    void Invited(int32_t, int64_t, const std::vector<int32_t>&) override {}
    void NoteSeat(int32_t playerId, int64_t tableId, int32_t owner) override {
        if (tableId == 0) Seats.erase(playerId);
        else Seats[playerId] = {tableId, owner};
    }
    std::optional<std::pair<int64_t, int32_t>> SeatOf(int32_t playerId) override {
        auto it = Seats.find(playerId);
        if (it == Seats.end()) return std::nullopt;
        return it->second;
    }
};

int64_t UnixMsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class Leased : public ::testing::Test {
public:  // the table of cases below acts on it
    void SetUp() override {
        ASSERT_TRUE(store.SqliteStorage::Open(":memory:"));
        ServerSettings s;
        s.EncryptKey = kKey;
        s.PwHashOpsLimit = 1;
        s.PwHashMemLimit = 8192;
        s.BotWaitSeconds = 0;
        server = std::make_unique<GameServer>(s, store, host, bots, &work);
        server->SetNode(kSelf, 0);
        server->SetLink(&link);
    }
    void TearDown() override {
        store.Open();  // nothing left waiting at the gate
        server.reset();
    }

    struct Player {
        std::shared_ptr<FakeConnection> Conn = std::make_shared<FakeConnection>();
        uint64_t ConnId = 0;
        int32_t Id = 0;
        std::string Device;
    };
    Player Join(const std::string& device) {
        Player p;
        p.Device = device;
        p.ConnId = server->OnOpen(p.Conn);
        Send(p, SignInGuest(device, "Name" + device));
        p.Id = server->PlayerOf(p.ConnId);
        EXPECT_NE(p.Id, 0);
        return p;
    }
    void Send(const Player& p, const std::vector<uint8_t>& f) { server->OnBinary(p.ConnId, f.data(), f.size()); }
    static std::optional<MatchStart> LastMatch(const Player& p) {
        auto f = p.Conn->Last(C::CategoryGame, C::FlagGameMatch);
        if (f.empty()) return std::nullopt;
        return ReadMatchStart(f);
    }
    // A's table (its lease claimed), B seated at it, both ready: whether their game runs.
    bool StartGame(const Player& a, const Player& b) {
        Send(a, Match(0));
        if (!host.RunUntil([&] { return LastMatch(a).has_value(); })) return false;
        Send(b, Match(0));
        Send(a, Ready());
        Send(b, Ready());
        return host.RunUntil([&] {
            auto m = LastMatch(a);
            return m && m->Seats[0] && m->Seats[1] && m->Seats[0]->Ready && m->Seats[1]->Ready;
        });
    }
    // A released (or lapsed) lease: another node may claim the table at once.
    bool Claimable(int64_t tableId) { return store.SqliteStorage::ClaimTable(tableId, 7, UnixMsNow(), 6000) != 0; }

    GatedStore store;
    ThreadedHost host;
    InlineBotRunner bots;
    InlineWork work;
    FakeLink link;
    std::unique_ptr<GameServer> server;
};

TEST_F(Leased, ANewTableOpensWhenItsLeaseComesAndAskingAgainMeanwhileClaimsNoOther) {
    Player a = Join("a");
    store.Shut = true;
    Send(a, Match(0));
    ASSERT_TRUE(store.WaitClaims(1));
    // The game thread went on: nothing is seated yet, and the same request again waits with it.
    EXPECT_EQ(a.Conn->Count(C::CategoryGame, C::FlagGameMatch), 0u);
    EXPECT_EQ(server->TableCount(), 0u);
    Send(a, Match(0));
    store.Open();
    ASSERT_TRUE(host.RunUntil([&] { return LastMatch(a).has_value(); }));
    auto m = LastMatch(a);
    EXPECT_EQ(m->Result, CodeByte(MatchResult::Seated));
    ASSERT_TRUE(m->Seats[0] || m->Seats[1]);
    EXPECT_EQ(server->TableCount(), 1u);
    EXPECT_EQ(store.ClaimCount(), 1u);
    ASSERT_NE(server->TableOfPlayer(a.Id), nullptr);
    EXPECT_EQ(TableId::Node(server->TableOfPlayer(a.Id)->Id), kSelf);
    // Under a lease held: nobody else claims it.
    EXPECT_FALSE(Claimable(server->TableOfPlayer(a.Id)->Id));
}

TEST_F(Leased, APlayerGoneBeforeTheLeaseComesGetsNoTableAndTheLeaseIsLetGo) {
    struct Case {
        const char* What;
        std::function<void(Leased&, Player&)> Meanwhile;
        bool Refused;  // by the store: the player is told, and there was no lease to let go
    } cases[] = {
        {"connection closed", [](Leased& t, Player& p) { t.server->OnClose(p.ConnId); }, false},
        {"signed out", [](Leased& t, Player& p) { t.Send(p, Plain(C::CategoryAuth, C::FlagAuthSignOut)); }, false},
        {"back on another connection",
         [](Leased& t, Player& p) {
             Player again;
             again.ConnId = t.server->OnOpen(again.Conn);
             const int32_t code = ReadSignIn(p.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn)).Resume;
             t.Send(again, SignInGuest(p.Device, "Name" + p.Device, code));
             ASSERT_EQ(t.server->PlayerOf(again.ConnId), p.Id);
         },
         false},
        {"store refuses", [](Leased& t, Player&) { t.store.Refuse = true; }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Player p = Join("dev" + std::to_string(++n));
        {
            std::lock_guard lock(store.M);
            store.Claims.clear();
            store.Released.clear();
            store.Refuse = false;
            store.Shut = true;
        }
        Send(p, Match(0));
        ASSERT_TRUE(store.WaitClaims(1));
        const int64_t id = store.Claims[0];
        c.Meanwhile(*this, p);
        store.Open();
        ASSERT_TRUE(host.RunUntil([&] {
            std::lock_guard lock(store.M);
            return c.Refused ? LastMatch(p).has_value() : !store.Released.empty();
        }));
        EXPECT_EQ(server->TableCount(), 0u);
        if (c.Refused) {
            EXPECT_EQ(LastMatch(p)->Result, CodeByte(MatchResult::TableFull));
        } else {
            EXPECT_EQ(store.Released[0], id);
            EXPECT_TRUE(Claimable(id));
            EXPECT_EQ(p.Conn->Count(C::CategoryGame, C::FlagGameMatch), 0u);
        }
    }
}

TEST_F(Leased, BothPlayersOfADeadNodesTableArrivingWhileItIsClaimedGetItWithOneClaim) {
    // Two players whose game ran on node 1; its lease lapsed when node 1 died.
    Player a = Join("a"), b = Join("b");
    const int32_t red = a.Id, blue = b.Id;
    server->OnClose(a.ConnId);
    server->OnClose(b.ConnId);
    const int64_t table = TableId::Make(kDead, 1, 1);
    const int64_t then = UnixMsNow() - 60000;
    ASSERT_EQ(store.SqliteStorage::ClaimTable(table, kDead, then, 6000), 1);
    NewGame g;
    g.Lease = {table, kDead, 1};
    g.UserId1 = red;
    g.UserId2 = blue;
    g.Setup = R"({"colors":[1,2],"start":[],"seconds":900})";
    g.StartedMs = then;
    const int64_t gameId = store.StartGame(g, then + 1);
    ASSERT_NE(gameId, 0);
    StoredMove m;
    m.Ply = 1;
    m.Move = std::to_string(kRedOpening);
    m.ClockMs = {880000, 900000};
    m.AtMs = then + 2;
    ASSERT_EQ(store.StoreMove(g.Lease, gameId, m, then + 2), MoveWrite::Stored);
    link.Seats[red] = {table, kDead};
    link.Seats[blue] = {table, kDead};

    store.Shut = true;
    Player a2;
    a2.ConnId = server->OnOpen(a2.Conn);
    Send(a2, SignInGuest("a", "Namea"));
    host.Time += 2;
    server->Tick();
    ASSERT_TRUE(store.WaitClaims(1));
    // The other player comes back while the claim is on its way; the claim is not asked twice.
    Player b2;
    b2.ConnId = server->OnOpen(b2.Conn);
    Send(b2, SignInGuest("b", "Nameb"));
    host.Time += 2;
    server->Tick();
    store.Open();
    ASSERT_TRUE(host.RunUntil([&] { return LastMatch(a2) && LastMatch(b2); }));
    EXPECT_EQ(store.ClaimCount(), 1u);
    for (const Player* p : {&a2, &b2}) {
        auto whole = LastMatch(*p);
        ASSERT_EQ(whole->Moves.size(), 1u);
        EXPECT_EQ(whole->Moves[0], kRedOpening);
        ASSERT_TRUE(whole->Seats[0] && whole->Seats[1]);
        EXPECT_EQ(whole->Seats[0]->Seconds, 880);
        EXPECT_EQ(whole->Seats[1]->Seconds, 900);
    }
    // Blue moves on under the new epoch; red hears it once it is stored.
    const int32_t blueReply = 0x07020701;  // a blue cannon steps aside
    Send(b2, Turn(blueReply));
    ASSERT_TRUE(host.RunUntil([&] { return a2.Conn->Count(C::CategoryGame, C::FlagGameTurn) == 1; }));
    auto stored = store.LoadTable(table);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->Moves.size(), 2u);
    EXPECT_EQ(stored->Moves[1].Epoch, 2);
}

TEST_F(Leased, ALeaseThatLapsedIsTakenAgainUnlessAnotherNodeHasItNow) {
    struct Case {
        const char* What;
        bool ByMove;          // found by a move's write (else by the renewal)
        bool TakenElsewhere;  // another node claimed the table meanwhile
    } cases[] = {
        {"renewal, nobody took it", false, false},
        {"renewal, another node has it", false, true},
        {"a move, nobody took it", true, false},
        {"a move, another node has it", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ++n;
        Player a = Join("a" + std::to_string(n)), b = Join("b" + std::to_string(n));
        ASSERT_TRUE(StartGame(a, b));
        const GameTable* t = server->TableOfPlayer(a.Id);
        ASSERT_TRUE(t && t->Playing);
        const int64_t table = t->Id;
        const bool aRed = t->Seats[t->SeatOf(a.Id)].Color == PieceColor::Red;
        Player& red = aRed ? a : b;
        Player& blue = aRed ? b : a;
        // Its lease lapses (the store away past it, say); another node may have claimed it since.
        store.SqliteStorage::ReleaseTable({table, kSelf, 1});
        if (c.TakenElsewhere) {
            ASSERT_NE(store.SqliteStorage::ClaimTable(table, 7, UnixMsNow(), 60000), 0);
        }
        const size_t claims = store.ClaimCount();
        if (c.ByMove) {
            Send(red, Turn(kRedOpening));
        } else {
            host.Time += 3;
            server->Tick();
            ASSERT_TRUE(store.WaitClaims(claims + 1));
            if (!c.TakenElsewhere) Send(red, Turn(kRedOpening));
        }
        if (c.TakenElsewhere) {
            // Dropped here: its players are told the table is gone, and nothing of it is told after.
            ASSERT_TRUE(host.RunUntil([&] { return blue.Conn->Count(C::CategoryLobby, C::FlagLobbyLeaveRoom) > 0; }));
            EXPECT_EQ(server->FindTable(table), nullptr);
            EXPECT_EQ(blue.Conn->Count(C::CategoryGame, C::FlagGameTurn), 0u);
            continue;
        }
        // Kept: the move is stored under the epoch taken again, then told.
        ASSERT_TRUE(host.RunUntil([&] { return blue.Conn->Count(C::CategoryGame, C::FlagGameTurn) == 1; }));
        EXPECT_NE(server->FindTable(table), nullptr);
        auto stored = store.LoadTable(table);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->Moves.size(), 1u);
        EXPECT_EQ(stored->Moves[0].Epoch, 2);
    }
}

TEST_F(Leased, AGameEndTheStoreDidNotTakeKeepsTheLeaseItNeedsWhenTheTableCloses) {
    Player a = Join("a"), b = Join("b");
    ASSERT_TRUE(StartGame(a, b));
    const int64_t table = server->TableOfPlayer(a.Id)->Id;
    // A resigns; the store does not take the game's end, and both leave before it is tried again.
    store.FailEnds = 1;
    Send(a, Plain(C::CategoryGame, C::FlagGameLose));
    ASSERT_TRUE(host.RunUntil([&] { return b.Conn->Count(C::CategoryGame, C::FlagGameLose) == 1; }));
    Send(a, Plain(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    Send(b, Plain(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    ASSERT_TRUE(host.RunUntil([&] { return server->FindTable(table) == nullptr; }));
    EXPECT_TRUE(store.Released.empty());
    // Tried again later: under the lease still held from the game's end, so written.
    for (int i = 0; i < 40 && store.GetPlayer(b.Id)->Win == 0; ++i) {
        host.Time += 0.5;
        server->Tick();
        host.RunUntil([] { return true; });
    }
    EXPECT_EQ(store.GetPlayer(b.Id)->Win, 1);
    EXPECT_EQ(store.GetPlayer(a.Id)->Lose, 1);
}

}  // namespace
