// The game logic driven directly, with a hand-moved clock: clocks, throttling, seats, the bot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "rules/move_gen.h"
#include "server/core/game_server.h"
#include "server/store/sqlite_storage.h"
#include "tests/server/fakes.h"
#include "tests/server/proto.h"

using namespace proto;

namespace {

// The hearts a client shows, worked out from the messages it gets the way its handlers do: the
// sign-in reply sets them, a ready reply that finds both seats ready takes the stake, a mate, a loss
// or a leave during a game gives it back to the seated winner; every end unreadies both seats.
int32_t ClientHearts(const FakeConnection& c, int32_t me) {
    int32_t heart = 0;
    std::array<int32_t, 2> ids{};
    std::array<bool, 2> ready{};
    std::array<uint8_t, 2> colors{};
    uint8_t toMove = 1;
    auto playing = [&] { return ids[0] && ids[1] && ready[0] && ready[1]; };
    auto seated = [&] { return me != 0 && (ids[0] == me || ids[1] == me); };
    auto myColor = [&] { return ids[0] == me ? colors[0] : ids[1] == me ? colors[1] : 0; };
    auto end = [&] { ready = {false, false}; };
    for (const auto& f : c.Binary) {
        In in(f);
        const int header = in.Cat() << 8 | in.Flag();
        if (header == (C::CategoryAuth << 8 | C::FlagAuthSignIn)) {
            SignInReply r = ReadSignIn(f);
            if (r.Result == 0) heart = r.Heart;
        } else if (header == (C::CategoryGame << 8 | C::FlagGameMatch)) {
            MatchStart m = ReadMatchStart(f);
            for (int i = 0; i < 2; ++i) {
                ids[i] = m.Seats[i] ? m.Seats[i]->Id : 0;
                ready[i] = m.Seats[i] && m.Seats[i]->Ready;
                colors[i] = m.Seats[i] ? m.Seats[i]->Color : 0;
            }
            toMove = m.ToMove == 2 ? 2 : 1;
        } else if (header == (C::CategoryGame << 8 | C::FlagGameReady)) {
            const uint8_t result = in.R.GetByte();
            const int32_t id = in.R.GetInt();
            if (result != 0) continue;
            for (int i = 0; i < 2; ++i)
                if (ids[i] == id) ready[i] = true;
            if (playing() && seated()) --heart;
        } else if (header == (C::CategoryGame << 8 | C::FlagGameTurn)) {
            TurnMsg t = ReadTurn(f);
            toMove = toMove == 1 ? 2 : 1;
            if (t.Mate != 1) continue;
            if (seated() && playing() && toMove != myColor()) ++heart;
            end();
        } else if (header == (C::CategoryGame << 8 | C::FlagGameLose)) {
            if (seated() && playing() && in.R.GetInt() != me) ++heart;
            end();
        } else if (header == (C::CategoryGame << 8 | C::FlagGameDrawResponse)) {
            if (in.R.GetByte() != 0) end();
        } else if (header == (C::CategoryGame << 8 | C::FlagGameForceDraw)) {
            end();
        } else if (header == (C::CategoryLobby << 8 | C::FlagLobbyLeaveRoom)) {
            const int32_t u = in.R.GetInt();
            if (seated() && u != me && (ids[0] == u || ids[1] == u) && playing()) ++heart;
            for (int i = 0; i < 2; ++i)
                if (ids[i] == u) ids[i] = 0;
        }
    }
    return heart;
}

class Direct : public ::testing::Test {
protected:
    void Make(ServerSettings s = {}) {
        s.EncryptKey = kKey;
        s.PwHashOpsLimit = 1;
        s.PwHashMemLimit = 8192;
        s.BotMinDelaySeconds = 0;
        s.BotThinkSeconds = 0.01;
        if (s.BotWaitSeconds == ServerSettings{}.BotWaitSeconds) s.BotWaitSeconds = 0;
        server.reset();
        storage = std::make_unique<SqliteStorage>();
        ASSERT_TRUE(storage->Open(":memory:"));
        server = std::make_unique<GameServer>(s, *storage, host, bots, &work);
    }
    void SetUp() override { Make(); }

    struct Player {
        std::shared_ptr<FakeConnection> Conn = std::make_shared<FakeConnection>();
        uint64_t ConnId = 0;
        int32_t Id = 0;
    };
    Player Join(const std::string& device) {
        Player p;
        p.ConnId = server->OnOpen(p.Conn);
        Send(p, SignInGuest(device, "Name" + device));
        p.Id = server->PlayerOf(p.ConnId);
        EXPECT_NE(p.Id, 0);
        return p;
    }
    void Send(const Player& p, const std::vector<uint8_t>& f) {
        server->OnBinary(p.ConnId, f.data(), f.size());
        host.RunPosted();  // password work comes back through the host
    }
    // Two players at one running table; `red` gets the player to move.
    std::pair<Player, Player> Game(uint8_t variant = 0) {
        Player a = Join("a"), b = Join("b");
        Send(a, Match(variant));
        Send(b, Match(variant));
        Send(a, Ready());
        Send(b, Ready());
        const GameTable* t = server->TableOfPlayer(a.Id);
        EXPECT_TRUE(t && t->Playing);
        if (t && t->Seats[t->SeatOfColor(PieceColor::Red)].PlayerId == b.Id) std::swap(a, b);
        return {a, b};
    }

    // The password work: run at once and counted, or refused as by a full queue.
    struct CountingWork : WorkQueue {
        int Jobs = 0;
        bool Full = false;
        bool Run(std::function<void()> job) override {
            if (Full) return false;
            ++Jobs;
            job();
            return true;
        }
    };
    // An account sign-in from a connection of its own at `address`: the reply's result.
    uint8_t SignInFrom(const std::string& address, const std::string& account, const std::string& password) {
        Player p;
        p.ConnId = server->OnOpen(p.Conn, address);
        Send(p, SignInAccount(account, password));
        auto reply = p.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn);
        EXPECT_FALSE(reply.empty());
        server->OnClose(p.ConnId);
        return reply.empty() ? 0xFF : ReadSignIn(reply).Result;
    }
    void MakeAccount(const std::string& account, const std::string& password) {
        Player owner = Join("maker-" + account);
        Send(owner, CreateAccount("maker-" + account, account, password));
        Send(owner, Plain(C::CategoryAuth, C::FlagAuthSignOut));
    }

    std::unique_ptr<SqliteStorage> storage;
    FakeHost host;
    InlineBotRunner bots;
    CountingWork work;
    std::unique_ptr<GameServer> server;
};

TEST_F(Direct, TurnClockAndGameClockLose) {
    for (bool gameClock : {false, true}) {
        ServerSettings s;
        if (gameClock) s.GameSeconds = 30;
        Make(s);
        auto [red, blue] = Game();
        host.Time += gameClock ? 29 : 119;
        server->Tick();
        EXPECT_EQ(blue.Conn->Count(C::CategoryGame, C::FlagGameLose), 0u);
        host.Time += 1.5;
        server->Tick();
        auto lose = blue.Conn->Last(C::CategoryGame, C::FlagGameLose);
        ASSERT_FALSE(lose.empty()) << gameClock;
        EXPECT_EQ(In(lose).R.GetInt(), red.Id);
        EXPECT_FALSE(server->TableOfPlayer(red.Id)->Playing);
    }
}

TEST_F(Direct, FloodIsThrottledThenClosed) {
    ServerSettings s;
    s.FloodBurst = 5;
    s.FloodRatePerSecond = 1;
    s.FloodDropsBeforeClose = 20;
    Make(s);
    Player p = Join("f");  // one token
    auto ask = Out(C::CategoryLobby, C::FlagLobbyCheckOnline).Byte(0).Bytes();
    for (int i = 0; i < 10; ++i) Send(p, ask);
    EXPECT_EQ(p.Conn->Count(C::CategoryLobby, C::FlagLobbyCheckOnline), 4u);
    host.Time += 2;  // two more tokens
    for (int i = 0; i < 3; ++i) Send(p, ask);
    EXPECT_EQ(p.Conn->Count(C::CategoryLobby, C::FlagLobbyCheckOnline), 6u);
    EXPECT_FALSE(p.Conn->Closed);
    // Queries are answered even when refused, so the client's queue moves on.
    server->OnText(p.ConnId, "getLocationCode");
    EXPECT_EQ(p.Conn->Texts.back(), "");
    for (int i = 0; i < 20; ++i) Send(p, ask);
    EXPECT_TRUE(p.Conn->Closed);

    // Drops are forgiven once a connection has calmed down to a full bucket.
    Player q = Join("g");
    for (int i = 0; i < 4 + 15; ++i) Send(q, ask);
    host.Time += 10;
    for (int i = 0; i < 5 + 15; ++i) Send(q, ask);
    EXPECT_FALSE(q.Conn->Closed);
    for (int i = 0; i < 5; ++i) Send(q, ask);
    EXPECT_TRUE(q.Conn->Closed);
}

TEST_F(Direct, PasswordTriesAreRationedPerConnection) {
    ServerSettings s;
    s.AuthBurst = 3;
    s.AuthSecondsPerToken = 5;
    Make(s);
    Player owner = Join("o");
    Send(owner, CreateAccount("o", "owner1", "right1"));
    Send(owner, Plain(C::CategoryAuth, C::FlagAuthSignOut));
    Player guesser;
    guesser.ConnId = server->OnOpen(guesser.Conn);
    for (int i = 0; i < 3; ++i) Send(guesser, SignInAccount("owner1", "wrong" + std::to_string(i)));
    // The right password, but no tries left: refused without a look at it.
    Send(guesser, SignInAccount("owner1", "right1"));
    EXPECT_EQ(ReadSignIn(guesser.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn)).Result, 2);
    host.Time += 5;
    Send(guesser, SignInAccount("owner1", "right1"));
    EXPECT_EQ(ReadSignIn(guesser.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn)).Result, 0);
}

TEST_F(Direct, DroppedPlayerKeepsTheSeatUntilTheClockDecides) {
    auto [red, blue] = Game();
    server->OnClose(red.ConnId);
    ASSERT_NE(server->TableOfPlayer(blue.Id), nullptr);
    EXPECT_EQ(server->TableOfPlayer(blue.Id)->SeatOf(red.Id) >= 0, true);
    host.Time += 121;
    server->Tick();
    EXPECT_EQ(In(blue.Conn->Last(C::CategoryGame, C::FlagGameLose)).R.GetInt(), red.Id);
    // The game is over: the absent player leaves and the other sits alone.
    const GameTable* t = server->TableOfPlayer(blue.Id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->SeatOf(red.Id), -1);
    EXPECT_EQ(t->TakenSeats(), 1);
    // A lone waiting player who drops simply leaves; the table closes.
    server->OnClose(blue.ConnId);
    EXPECT_EQ(server->TableCount(), 0u);
}

TEST_F(Direct, ReadyNeedsAHeart) {
    Player a = Join("a"), b = Join("b");
    storage->AddHearts(a.Id, -100);
    Send(a, Match(0));
    Send(b, Match(0));
    Send(a, Ready());
    auto r = a.Conn->Last(C::CategoryGame, C::FlagGameReady);
    ASSERT_FALSE(r.empty());
    In in(r);
    EXPECT_EQ(in.R.GetByte(), 1);
    EXPECT_EQ(in.R.GetInt(), a.Id);
    EXPECT_EQ(b.Conn->Count(C::CategoryGame, C::FlagGameReady), 0u);
    Send(b, Ready());
    EXPECT_FALSE(server->TableOfPlayer(a.Id)->Playing);
}

TEST_F(Direct, InvitationsGoToIdlePlayersAtAPace) {
    Player host1 = Join("h"), idle = Join("i"), busy1 = Join("b1"), busy2 = Join("b2");
    Send(busy1, Match(0));
    Send(busy2, Match(0));  // seated together
    Send(host1, Match(1));  // alone at a covered-variant table
    Send(host1, Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    auto inv = idle.Conn->Last(C::CategoryLobby, C::FlagLobbyInviteJoinRoom);
    ASSERT_FALSE(inv.empty());
    In in(inv);
    EXPECT_EQ(in.R.GetLong(), server->TableOfPlayer(host1.Id)->Id);
    EXPECT_EQ(in.R.GetString(), "Nameh");
    EXPECT_EQ(in.R.GetInt(), 1200);
    EXPECT_EQ(in.R.GetByte(), 1);
    EXPECT_EQ(busy1.Conn->Count(C::CategoryLobby, C::FlagLobbyInviteJoinRoom), 0u);
    EXPECT_EQ(host1.Conn->Count(C::CategoryLobby, C::FlagLobbyInviteJoinRoom), 0u);
    Send(host1, Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    EXPECT_EQ(idle.Conn->Count(C::CategoryLobby, C::FlagLobbyInviteJoinRoom), 1u);
    // Accepting is joining the room: the challenged player takes the empty seat at once.
    Send(idle, JoinRoom(server->TableOfPlayer(host1.Id)->Id));
    EXPECT_GE(server->TableOfPlayer(host1.Id)->SeatOf(idle.Id), 0);
    MatchStart m = ReadMatchStart(host1.Conn->Last(C::CategoryGame, C::FlagGameMatch));
    EXPECT_TRUE(m.Seats[0] && m.Seats[1]);
    EXPECT_EQ(m.Viewers, 0);
    MatchStart seen = ReadMatchStart(idle.Conn->Last(C::CategoryGame, C::FlagGameMatch));
    EXPECT_TRUE(seen.Seats[0] && seen.Seats[1]);
}

TEST_F(Direct, OnlyAChallengedPlayerJoiningTakesTheFreeSeat) {
    Player host = Join("h"), first = Join("f"), second = Join("s"), stranger;
    Send(host, Match(0));
    const int64_t table = server->TableOfPlayer(host.Id)->Id;
    Send(host, Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    stranger = Join("x");  // signed in after the challenge went out
    // Not challenged: a spectator, as any join of a room.
    Send(stranger, JoinRoom(table));
    EXPECT_TRUE(server->FindTable(table)->IsSpectator(stranger.Id));
    // The first to accept sits; the second finds the seat taken and watches.
    Send(first, JoinRoom(table));
    Send(second, JoinRoom(table));
    const GameTable* t = server->FindTable(table);
    EXPECT_GE(t->SeatOf(first.Id), 0);
    EXPECT_TRUE(t->IsSpectator(second.Id));
    EXPECT_TRUE(t->Invited.empty());
    // The seat freed again: the old challenge does not seat anybody any more.
    Send(first, Plain(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    Send(second, Plain(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    Send(second, JoinRoom(table));
    EXPECT_TRUE(server->FindTable(table)->IsSpectator(second.Id));
}

TEST_F(Direct, SwitchRoomSeatsThePlayerElsewhere) {
    Player a = Join("a"), b = Join("b"), c = Join("c");
    Send(a, Match(0));
    Send(b, Match(0));
    Send(c, Match(0));  // alone at a second table
    const int64_t first = server->TableOfPlayer(a.Id)->Id;
    const int64_t second = server->TableOfPlayer(c.Id)->Id;
    ASSERT_NE(first, second);
    Send(a, Plain(C::CategoryLobby, C::FlagLobbySwitchRoom));
    EXPECT_EQ(server->TableOfPlayer(a.Id)->Id, second);
    EXPECT_EQ(server->TableOfPlayer(b.Id)->TakenSeats(), 1);
    MatchStart alone = ReadMatchStart(b.Conn->Last(C::CategoryGame, C::FlagGameMatch));
    EXPECT_EQ(alone.Seats[0].has_value() + alone.Seats[1].has_value(), 1);
}

TEST_F(Direct, OnlyTheSeatedPlayerActsForItsSeat) {
    auto [red, blue] = Game();
    Player viewer = Join("v");
    Send(viewer, JoinRoom(server->TableOfPlayer(red.Id)->Id));
    const auto before = server->TableOfPlayer(red.Id)->Moves.size();
    Send(viewer, Turn(0x02040207));
    Send(viewer, Plain(C::CategoryGame, C::FlagGameLose));
    Send(viewer, Answer(C::FlagGameDrawResponse, true));
    Send(red, Plain(C::CategoryGame, C::FlagGameUndo));  // nothing to take back yet
    Send(blue, Answer(C::FlagGameUndoResponse, true));
    const GameTable* t = server->TableOfPlayer(red.Id);
    EXPECT_TRUE(t->Playing);
    EXPECT_EQ(t->Moves.size(), before);
    EXPECT_EQ(blue.Conn->Count(C::CategoryGame, C::FlagGameUndo), 0u);
    // A draw offer answered by the one who offered it is no answer.
    Send(red, Plain(C::CategoryGame, C::FlagGameDraw));
    Send(red, Answer(C::FlagGameDrawResponse, true));
    EXPECT_TRUE(server->TableOfPlayer(red.Id)->Playing);
}

TEST_F(Direct, UndoAnsweredAfterAMoveStillLeavesTheRequesterToMove) {
    auto [red, blue] = Game();
    Send(red, Turn(0x02040207));
    Send(red, Plain(C::CategoryGame, C::FlagGameUndo));
    Send(blue, Turn(0x07040707));  // moves instead of answering at once
    Send(blue, Answer(C::FlagGameUndoResponse, true));
    In ans(red.Conn->Last(C::CategoryGame, C::FlagGameUndoResponse));
    EXPECT_EQ(ans.R.GetByte(), 1);
    EXPECT_EQ(ans.R.GetInt(), red.Id);
    EXPECT_EQ(ans.R.GetInt(), 2);
    const GameTable* t = server->TableOfPlayer(red.Id);
    EXPECT_TRUE(t->Moves.empty());
    EXPECT_EQ(t->ToMove, PieceColor::Red);
    EXPECT_EQ(t->Pos, t->Start);
}

TEST_F(Direct, MalformedFramesLeaveTheTableAlone) {
    auto [red, blue] = Game();
    const std::vector<std::vector<uint8_t>> garbage = {
        {},
        {3},
        {3, 3, 0},                                     // a header cut short
        {3, 3, 0, 0, 7},                               // a turn cut short: zeros for the rest
        {3, 9, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0x7F, 'x'},  // a chat string longer than its frame
        {3, 9, 0, 0, 1, 0, 0, 0, 0, 0x00, 0x80},       // a negative string length
        {3, 99, 0, 0, 1, 2, 3},                        // unknown flag
        {77, 1, 0, 0},                                 // unknown category
        {2, 6, 0, 0, 200, 1, 0, 0, 0},                 // more ids announced than sent
        std::vector<uint8_t>(4096, 3),                 // over the size limit
    };
    for (const auto& g : garbage) {
        Send(red, g);
        Send(blue, g);
    }
    const GameTable* t = server->TableOfPlayer(red.Id);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Playing);
    EXPECT_TRUE(t->Moves.empty());
    EXPECT_EQ(blue.Conn->Count(C::CategoryGame, C::FlagGameChat), 0u);
    // The short online-status question is answered for the ids it does carry.
    In online(red.Conn->Last(C::CategoryLobby, C::FlagLobbyCheckOnline));
    EXPECT_EQ(online.R.GetByte(), 1);
    Send(red, Turn(0x02040207));
    EXPECT_EQ(t->Moves.size(), 1u);
}

TEST_F(Direct, LongGameIsDrawnByForce) {
    ServerSettings s;
    s.MaxMoves = 4;
    Make(s);
    auto [red, blue] = Game();
    const int32_t line[] = {0x02040207, 0x07040707, 0x02020001, 0x07020901};  // cannons, horses
    for (int i = 0; i < 4; ++i) Send(i % 2 == 0 ? red : blue, Turn(line[i]));
    EXPECT_EQ(red.Conn->Count(C::CategoryGame, C::FlagGameTurn), 4u);
    EXPECT_EQ(red.Conn->Count(C::CategoryGame, C::FlagGameForceDraw), 1u);
    EXPECT_EQ(storage->GetPlayer(red.Id)->Draw, 1);
}

TEST_F(Direct, BotSitsAfterTheWaitAndMovesOnItsTurn) {
    ServerSettings s;
    s.BotWaitSeconds = 5;
    Make(s);
    Player p = Join("solo");
    Send(p, Match(1));
    host.Time += 4;
    server->Tick();
    EXPECT_EQ(server->TableOfPlayer(p.Id)->TakenSeats(), 1);
    host.Time += 1;
    server->Tick();
    const GameTable* t = server->TableOfPlayer(p.Id);
    ASSERT_EQ(t->TakenSeats(), 2);
    Send(p, Ready());
    ASSERT_TRUE(t->Playing);
    // Play until the bot has answered twice (it may be Red and move first).
    int botTurns = 0;
    for (int guard = 0; guard < 10 && botTurns < 2 && t->Playing; ++guard) {
        const int mySeat = t->SeatOf(p.Id);
        if (t->Seats[mySeat].Color == t->ToMove) {
            auto moves = LegalMoves(t->Pos, t->ToMove);
            ASSERT_FALSE(moves.empty());
            Send(p, Turn(moves.front()));
        } else {
            const size_t before = t->Moves.size();
            server->Tick();
            host.RunPosted();
            if (t->Moves.size() > before) ++botTurns;
        }
    }
    EXPECT_EQ(botTurns, 2);
    // The bot accepts undo and declines draws.
    Send(p, Plain(C::CategoryGame, C::FlagGameDraw));
    EXPECT_EQ(In(p.Conn->Last(C::CategoryGame, C::FlagGameDrawResponse)).R.GetByte(), 0);
    Send(p, Plain(C::CategoryGame, C::FlagGameUndo));
    EXPECT_EQ(In(p.Conn->Last(C::CategoryGame, C::FlagGameUndoResponse)).R.GetByte(), 1);
    EXPECT_EQ(t->Seats[t->SeatOf(p.Id)].Color, t->ToMove);
}

TEST_F(Direct, CoveredDealIsSentAsStartWords) {
    auto [red, blue] = Game(1);
    MatchStart m = ReadMatchStart(red.Conn->Last(C::CategoryGame, C::FlagGameMatch));
    ASSERT_EQ(m.Variant, 1);
    ASSERT_EQ(m.StartPos.size(), 32u);
    int covered = 0;
    for (int32_t w : m.StartPos) covered += GetPieceHidden(w);
    EXPECT_EQ(covered, 30);
    EXPECT_TRUE(m.Complete);
    Position pos;
    pos.IsTovik = true;
    for (int32_t w : m.StartPos) pos.Place(w);
    EXPECT_EQ(pos, server->TableOfPlayer(red.Id)->Start);
}

TEST_F(Direct, ClientHeartsFollowTheServerOverRematches) {
    // Against the bot: two games, each resigned, then a third under way.
    {
        ServerSettings s;
        s.BotWaitSeconds = 5;
        Make(s);
        Player p = Join("solo");
        Send(p, Match(0));
        host.Time += 5;
        server->Tick();
        for (int game = 0; game < 3; ++game) {
            Send(p, Ready());
            ASSERT_TRUE(server->TableOfPlayer(p.Id)->Playing) << game;
            EXPECT_EQ(ClientHearts(*p.Conn, p.Id), storage->GetPlayer(p.Id)->Heart) << "game " << game;
            if (game < 2) Send(p, Plain(C::CategoryGame, C::FlagGameLose));
            EXPECT_EQ(ClientHearts(*p.Conn, p.Id), storage->GetPlayer(p.Id)->Heart) << "after game " << game;
        }
    }
    // Two players: a resigned game, an agreed draw, then one leaves a running game.
    Make();
    auto players = Game();
    Player& red = players.first;
    Player& blue = players.second;
    auto check = [&](const char* when) {
        for (const Player* p : {&red, &blue})
            EXPECT_EQ(ClientHearts(*p->Conn, p->Id), storage->GetPlayer(p->Id)->Heart) << when;
    };
    check("first game");
    Send(blue, Plain(C::CategoryGame, C::FlagGameLose));
    check("resigned");
    Send(red, Ready());
    Send(blue, Ready());
    check("second game");
    Send(red, Plain(C::CategoryGame, C::FlagGameDraw));
    Send(blue, Answer(C::FlagGameDrawResponse, true));
    check("drawn");
    Send(red, Ready());
    Send(blue, Ready());
    Send(red, Plain(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    check("left");
}

TEST_F(Direct, WithoutAKeyNoEncryptedMessageIsTaken) {
    // An empty key text is no key (it would be sixteen zero bytes): nothing is decrypted with it.
    ServerSettings s;
    s.EncryptKey.clear();
    server.reset();
    storage = std::make_unique<SqliteStorage>();
    ASSERT_TRUE(storage->Open(":memory:"));
    server = std::make_unique<GameServer>(s, *storage, host, bots);
    Player p;
    p.ConnId = server->OnOpen(p.Conn);
    Send(p, Out(C::CategoryAuth, C::FlagAuthSignIn, true).Byte(0).Byte(1).Int(1).Int(0).Str("d").Str("Nobody")
                .Str("").Bytes(""));
    EXPECT_EQ(server->PlayerOf(p.ConnId), 0);
    EXPECT_TRUE(p.Conn->Binary.empty());
}

TEST_F(Direct, SearchTextIsTheWholeRestOfTheQuery) {
    Player a = Join("a"), odd = Join("&b=c d"), other = Join("&b");
    struct Case {
        const char* query;
        std::vector<int32_t> ids;
    };
    for (const Case& c : {Case{"FindFriend?username=Name&b=c d", {odd.Id}}, Case{"FindFriend?username=Name&b", {odd.Id, other.Id}},
                          Case{"FindFriend?username= Name&b=c d ", {odd.Id}}, Case{"FindFriend?username=", {}},
                          Case{"FindFriend?user=Name", {}}}) {
        server->OnText(a.ConnId, c.query);
        auto reply = nlohmann::json::parse(a.Conn->Texts.back(), nullptr, false);
        ASSERT_TRUE(reply.is_array()) << c.query;
        std::vector<int32_t> ids;
        for (const auto& row : reply) ids.push_back(row.value("id", 0));
        std::sort(ids.begin(), ids.end());
        std::vector<int32_t> want = c.ids;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want) << c.query;
    }
}

TEST_F(Direct, OwnProfileSaysNullForDetailsNotSet) {
    Player a = Join("a");
    auto own = [&] {
        server->OnText(a.ConnId, "PlayerInfo?id=" + std::to_string(a.Id));
        return nlohmann::json::parse(a.Conn->Texts.back());
    };
    EXPECT_EQ(own()["email"], "null");
    EXPECT_EQ(own()["birthday"], "null");
    Send(a, Out(C::CategoryAuth, C::FlagAuthUpdateInfo, true).Str("NewName").Str("01-02-2000").Str("a@b.cd").Byte(1)
                .Bytes(proto::kKey));
    ASSERT_EQ(In(a.Conn->Last(C::CategoryAuth, C::FlagAuthUpdateInfo)).R.GetByte(), 0);
    EXPECT_EQ(own()["email"], "a@b.cd");
    EXPECT_EQ(own()["birthday"], "01-02-2000");
    EXPECT_EQ(own()["gender"], 1);
}

TEST_F(Direct, PasswordTriesAreRationedPerAccountWithGrowingWaits) {
    ServerSettings s;
    s.AccountFreeFailures = 3;
    s.FailDelaySeconds = 1;
    s.FailMaxDelaySeconds = 4;
    Make(s);
    MakeAccount("owner1", "right1");
    // Every guess from a new connection and a new address: only the account's ration holds.
    int address = 0;
    auto guess = [&](const std::string& password, const std::string& account = "owner1") {
        return SignInFrom("10.0.0." + std::to_string(++address), account, password);
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guess("wrong" + std::to_string(i)), 2);
    const int hashed = work.Jobs;
    struct Step {
        double wait;  // seconds on from the step before
        const char* password;
        uint8_t result;
        bool verified;
    } steps[] = {
        {0, "right1", 2, false},  // the right password, refused unread: a second to wait
        {1, "wrong3", 2, true},   // tried and failed: two seconds now
        {1.5, "right1", 2, false},
        {0.5, "wrong4", 2, true},  // four seconds, the longest wait
        {3.5, "right1", 2, false},
        {0.5, "wrong5", 2, true},  // still four
        {4, "right1", 0, true},
    };
    int verified = hashed;
    for (const Step& k : steps) {
        host.Time += k.wait;
        EXPECT_EQ(guess(k.password), k.result) << k.password << " after " << k.wait;
        if (k.verified) ++verified;
        EXPECT_EQ(work.Jobs, verified) << k.password << " after " << k.wait;
    }
    // The owner's sign-in forgave the failures; the name counts whatever its case.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guess("wrong", "OWNER1"), 2);
    EXPECT_EQ(guess("right1"), 2);
}

TEST_F(Direct, PasswordTriesAreRationedPerAddress) {
    ServerSettings s;
    s.AddressFreeFailures = 3;
    s.FailDelaySeconds = 10;
    Make(s);
    MakeAccount("owner1", "right1");
    // Guesses at many names, known or not, from one address.
    for (const char* name : {"alice1", "bobby1", "owner1"}) EXPECT_EQ(SignInFrom("10.0.0.1", name, "guess1"), 2);
    const int hashed = work.Jobs;
    EXPECT_EQ(SignInFrom("10.0.0.1", "owner1", "right1"), 2);
    EXPECT_EQ(work.Jobs, hashed);
    EXPECT_EQ(SignInFrom("10.0.0.2", "owner1", "right1"), 0);  // elsewhere the owner is let in
    host.Time += 10;
    EXPECT_EQ(SignInFrom("10.0.0.1", "carol1", "guess1"), 2);
    EXPECT_EQ(work.Jobs, hashed + 2);
}

TEST_F(Direct, UnknownAccountCostsAHashAndAFullQueueRefusesAtOnce) {
    MakeAccount("owner1", "right1");
    for (const char* account : {"owner1", "nobody"}) {
        const int before = work.Jobs;
        EXPECT_EQ(SignInFrom("10.0.0.1", account, "wrong1"), 2) << account;
        EXPECT_EQ(work.Jobs, before + 1) << account;
    }
    // With no room for the hash, every password message is answered with a refusal now, and
    // a refused sign-in is not held against the account.
    Player p = Join("queue");
    Send(p, CreateAccount("queue", "second1", "secret1"));
    work.Full = true;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SignInFrom("10.0.0.3", "owner1", "right1"), 2);
    Send(p, CreateAccount("queue", "third1", "secret1"));
    EXPECT_EQ(In(p.Conn->Last(C::CategoryAuth, C::FlagAuthCreateAccount)).R.GetByte(), 2);
    Send(p, Out(C::CategoryAuth, C::FlagAuthChangePass, true).Str("secret1").Str("secret2").Bytes(kKey));
    EXPECT_EQ(In(p.Conn->Last(C::CategoryAuth, C::FlagAuthChangePass)).R.GetByte(), 1);
    work.Full = false;
    EXPECT_EQ(SignInFrom("10.0.0.3", "owner1", "right1"), 0);
}

TEST_F(Direct, UserNameChangesOnceAndDetailsAfterThat) {
    Player a = Join("a");
    auto own = [&] {
        server->OnText(a.ConnId, "PlayerInfo?id=" + std::to_string(a.Id));
        return nlohmann::json::parse(a.Conn->Texts.back());
    };
    auto update = [&](const std::string& name, const std::string& email) {
        Send(a, Out(C::CategoryAuth, C::FlagAuthUpdateInfo, true).Str(name).Str("01-02-2000").Str(email).Byte(2)
                    .Bytes(proto::kKey));
        return In(a.Conn->Last(C::CategoryAuth, C::FlagAuthUpdateInfo)).R.GetByte();
    };
    const std::string first = own()["userName"];
    EXPECT_EQ(own()["hasChangedName"], 0);
    // The same name with other details does not use the change.
    EXPECT_EQ(update(first, "x@y.cd"), 0);
    EXPECT_EQ(own()["hasChangedName"], 0);
    EXPECT_EQ(update("Chosen", "x@y.cd"), 0);
    EXPECT_EQ(own()["userName"], "Chosen");
    EXPECT_EQ(own()["hasChangedName"], 1);
    // A second new name is refused and changes nothing else either.
    EXPECT_EQ(update("Another", "z@y.cd"), 1);
    EXPECT_EQ(own()["userName"], "Chosen");
    EXPECT_EQ(own()["email"], "x@y.cd");
    // The kept name with new details still goes through.
    EXPECT_EQ(update("Chosen", "z@y.cd"), 0);
    EXPECT_EQ(own()["email"], "z@y.cd");
    // Other players never see the flag.
    Player b = Join("b");
    server->OnText(b.ConnId, "PlayerInfo?id=" + std::to_string(a.Id));
    EXPECT_FALSE(nlohmann::json::parse(b.Conn->Texts.back()).contains("hasChangedName"));
}

TEST_F(Direct, TheGiftComesOncePerPeriodOrEveryTimeWithoutOne) {
    const struct {
        int64_t every;
        std::vector<std::pair<int64_t, const char*>> asks;  // seconds later, answer
    } cases[] = {
        {86400, {{0, "5"}, {0, "0"}, {3600, "0"}, {86400, "5"}, {10, "0"}}},
        {3600, {{0, "5"}, {1800, "0"}, {1800, "5"}}},
        {0, {{0, "5"}, {0, "5"}, {0, "5"}}},
    };
    for (const auto& c : cases) {
        ServerSettings s;
        s.GiftEverySeconds = c.every;
        Make(s);
        // On a period's first second, so that the steps above land where they say.
        host.Unix = 1'800'057'600;
        Player a = Join("a");
        for (const auto& [later, answer] : c.asks) {
            host.Unix += later;
            server->OnText(a.ConnId, "RequestGift");
            EXPECT_EQ(a.Conn->Texts.back(), answer) << "every " << c.every << " at " << host.Unix;
        }
    }
    // The hearts are the player's.
    auto p = storage->GetPlayer(server->PlayerOf(1));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Heart, ServerSettings{}.StartHearts + 3 * 5);
}

}  // namespace
