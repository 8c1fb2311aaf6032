// The game logic driven directly, with a hand-moved clock: clocks, throttling, seats, the bot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "rules/move_gen.h"
#include "rules/position.h"
#include "server/core/game_server.h"
#include "server/presence/presence.h"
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
    void Make(ServerSettings s = {}, std::unique_ptr<SqliteStorage> store = nullptr) {
        s.EncryptKey = kKey;
        s.PwHashOpsLimit = 1;
        s.PwHashMemLimit = 8192;
        s.BotMinDelaySeconds = 0;
        s.BotThinkSeconds = 0.01;
        if (s.BotWaitSeconds == ServerSettings{}.BotWaitSeconds) s.BotWaitSeconds = 0;
        server.reset();
        storage = store ? std::move(store) : std::make_unique<SqliteStorage>();
        ASSERT_TRUE(storage->Open(":memory:"));
        server = std::make_unique<GameServer>(s, *storage, host, bots, &work);
    }
    void SetUp() override { Make(); }

    struct Player {
        std::shared_ptr<FakeConnection> Conn = std::make_shared<FakeConnection>();
        uint64_t ConnId = 0;
        int32_t Id = 0;
        std::string Device;
    };
    Player Join(const std::string& device, int32_t version = 1) {
        Player p;
        p.Device = device;
        p.ConnId = server->OnOpen(p.Conn);
        Send(p, SignInGuest(device, "Name" + device, 0, version));
        p.Id = server->PlayerOf(p.ConnId);
        EXPECT_NE(p.Id, 0);
        return p;
    }
    void Send(const Player& p, const std::vector<uint8_t>& f) {
        server->OnBinary(p.ConnId, f.data(), f.size());
        host.RunPosted();  // password work comes back through the host
    }
    // Two players at one running table; `red` gets the player to move.
    std::pair<Player, Player> Game(uint8_t variant = 0, int32_t version = 1) {
        Player a = Join("a", version), b = Join("b", version);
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
        return SignInWith(address, account, password, 0).Result;
    }
    // The same showing a resume code; the whole reply (its new code among it).
    SignInReply SignInWith(const std::string& address, const std::string& account, const std::string& password,
                           int32_t resume) {
        Player p;
        p.ConnId = server->OnOpen(p.Conn, address);
        Send(p, SignInAccount(account, password, resume));
        auto reply = p.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn);
        EXPECT_FALSE(reply.empty());
        server->OnClose(p.ConnId);
        SignInReply none;
        none.Result = 0xFF;
        return reply.empty() ? none : ReadSignIn(reply);
    }
    // Plays the covered game at the table to its end (see PlayToTheEnd), the clock running a little
    // between moves as a client's would, so that the flood allowance refills.
    void PlayCoveredToTheEnd(const GameTable& t, const Player& a, const Player& b);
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

// The table as a connection's frames describe it: the match start's words and moves, each reveal
// written on its square, each turn applied. Checks, as it goes, that no covered identity shows
// before its reveal and that a reveal comes only for the move right after it.
struct FrameView {
    bool Withheld = true;  // the connection is told only what is revealed: check that
    Position Pos;
    std::vector<int32_t> Moves, Taken;
    std::vector<int32_t> Reveals;  // every word revealed, in order
    int Turns = 0;
    std::string Fault;

    void Read(const std::vector<std::vector<uint8_t>>& frames, size_t from = 0) {
        std::vector<int32_t> pending;
        for (size_t i = from; i < frames.size() && Fault.empty(); ++i) {
            In in(frames[i]);
            if (in.Cat() != C::CategoryGame) continue;
            if (in.Flag() == C::FlagGameMatch) {
                MatchStart m = ReadMatchStart(frames[i]);
                Pos = StartPosition(m.Variant == 1, false);
                if (m.Variant == 1) Pos = TableStart(true, m.StartPos);
                Moves.clear();
                Taken.clear();
                for (int32_t mv : m.Moves) Apply(mv);
            } else if (in.Flag() == C::FlagGameUndoResponse) {
                if (in.R.GetByte() == 0) continue;
                in.R.GetInt();
                for (int n = in.R.GetInt(); n > 0 && !Moves.empty(); --n) {
                    UndoMove(Pos, Moves.back(), Taken.back());
                    Moves.pop_back();
                    Taken.pop_back();
                }
            } else if (in.Flag() == C::FlagGameReveal) {
                const int n = in.R.GetByte();
                for (int k = 0; k < n; ++k) {
                    const int32_t w = in.R.GetInt();
                    const int32_t there = Pos.At(GetPiecePosX(w), GetPiecePosY(w));
                    if (!GetPieceHidden(w) || !there || !GetPieceHidden(there) || GetPieceColor(there) != GetPieceColor(w))
                        Fault = "a reveal for a square without a covered piece of its colour";
                    pending.push_back(w);
                    Reveals.push_back(w);
                }
            } else if (in.Flag() == C::FlagGameTurn) {
                const int32_t mv = ReadTurn(frames[i]).Move;
                // What the move turns up must have been revealed just before it.
                for (int32_t sq : {MakeTarget(MoveFromX(mv), MoveFromY(mv)), MakeTarget(MoveToX(mv), MoveToY(mv))}) {
                    const int32_t w = Pos.At(TargetX(sq), TargetY(sq));
                    if (!w || !GetPieceHidden(w)) continue;
                    const bool shown = std::any_of(pending.begin(), pending.end(), [&](int32_t r) {
                        return GetPiecePosX(r) == TargetX(sq) && GetPiecePosY(r) == TargetY(sq);
                    });
                    if (Withheld && !shown && !AlreadyShown(w)) Fault = "a covered piece moved or was taken without a reveal";
                }
                for (int32_t r : pending)
                    if (!Touches(mv, r)) Fault = "a reveal that the next move does not turn up";
                for (int32_t r : pending) Pos.Place(r);
                pending.clear();
                Apply(mv);
                ++Turns;
            }
        }
        if (Fault.empty() && !pending.empty()) Fault = "a reveal with no move after it";
    }
    void Apply(int32_t mv) {
        const auto applied = ApplyMove(Pos, mv);
        Moves.push_back(mv);
        Taken.push_back(applied ? applied->Captured : 0);
    }
    bool AlreadyShown(int32_t w) const {
        return std::find(Reveals.begin(), Reveals.end(), IdentityAt(w, GetPiecePosX(w), GetPiecePosY(w))) != Reveals.end();
    }
    static bool Touches(int32_t mv, int32_t w) {
        const int32_t x = GetPiecePosX(w), y = GetPiecePosY(w);
        return (MoveFromX(mv) == x && MoveFromY(mv) == y) || (MoveToX(mv) == x && MoveToY(mv) == y);
    }
};

// The covered words of a match start, each on its own square, are its square's default piece:
// nothing about the deal.
::testing::AssertionResult DealWithheld(const MatchStart& m) {
    int covered = 0;
    for (int32_t w : m.StartPos) {
        if (!GetPieceHidden(w)) continue;
        ++covered;
        if (GetPieceType(w) != DefaultBoard[GetPiecePosY(w)][GetPiecePosX(w)])
            return ::testing::AssertionFailure() << "covered word " << w << " is not its square's placeholder";
    }
    if (covered != 30) return ::testing::AssertionFailure() << covered << " covered words";
    return ::testing::AssertionSuccess();
}

// Plays the covered game at the table to its end: captures first, then covered pieces, so that
// pieces are turned up both ways; the move cap ends a game that finds no mate.
void PlayToTheEnd(const GameTable& t, const std::function<void(int32_t seatPlayer, int32_t move)>& send) {
    for (int guard = 0; guard < 400 && t.Playing; ++guard) {
        const auto moves = LegalMoves(t.Pos, t.ToMove);
        ASSERT_FALSE(moves.empty());
        int32_t pick = moves.front();
        int best = -1;
        for (int32_t mv : moves) {
            const int32_t taken = t.Pos.At(MoveToX(mv), MoveToY(mv));
            const int score = (taken ? 2 : 0) + (GetPieceHidden(taken) ? 1 : 0) +
                              (GetPieceHidden(t.Pos.At(MoveFromX(mv), MoveFromY(mv))) ? 1 : 0);
            if (score > best) best = score, pick = mv;
        }
        send(t.Seats[t.SeatOfColor(t.ToMove)].PlayerId, pick);
    }
    ASSERT_FALSE(t.Playing) << t.Moves.size() << " moves";
}

void Direct::PlayCoveredToTheEnd(const GameTable& t, const Player& a, const Player& b) {
    PlayToTheEnd(t, [&](int32_t id, int32_t mv) {
        host.Time += 0.5;
        Send(id == a.Id ? a : b, Turn(mv));
    });
}

TEST_F(Direct, CoveredIdentitiesReachWithheldConnectionsOnlyWhenRevealed) {
    ServerSettings settings;
    settings.MaxMoves = 120;
    Make(settings);
    auto [red, blue] = Game(1, C::WithheldDealVersion);
    const GameTable* t = server->TableOfPlayer(red.Id);
    ASSERT_TRUE(t);
    Player watcher = Join("w", C::WithheldDealVersion), oldWatcher = Join("o", 1);
    Send(watcher, JoinRoom(t->Id));
    Send(oldWatcher, JoinRoom(t->Id));
    const Position deal = t->Start;
    PlayCoveredToTheEnd(*t, red, blue);
    const Position end = t->Pos;
    const std::vector<int32_t> moves = t->Moves;

    // The server's own record of the game holds the whole deal.
    std::vector<int32_t> recorded;
    for (int id = 1; auto m = storage->GetMatch(id); ++id)
        if (m->Type == 1) recorded = nlohmann::json::parse(m->Data)["startBoardPos"].get<std::vector<int32_t>>();
    ASSERT_EQ(TableStart(true, recorded), deal);

    for (const Player* p : {&red, &blue, &watcher}) {
        SCOPED_TRACE(p == &watcher ? "spectator" : "player");
        // The deal as the match start that began this game (or the join) tells it.
        const std::vector<std::vector<uint8_t>>& frames = p->Conn->Binary;
        int starts = 0;
        for (const auto& f : frames)
            if (f[0] == C::CategoryGame && f[1] == C::FlagGameMatch) {
                MatchStart m = ReadMatchStart(f);
                ASSERT_EQ(m.Variant, 1);
                EXPECT_TRUE(DealWithheld(m));
                ++starts;
            }
        EXPECT_GT(starts, 0);
        // Every frame in order; the last match start before the first move is this game's deal.
        FrameView view;
        view.Read(frames);
        ASSERT_EQ(view.Fault, "");
        EXPECT_EQ(view.Turns, static_cast<int>(moves.size()));
        // Each reveal is the piece the record dealt there, and each piece turned up came once.
        std::set<int32_t> squares;
        for (int32_t r : view.Reveals) {
            EXPECT_EQ(r, deal.At(GetPiecePosX(r), GetPiecePosY(r)));
            EXPECT_TRUE(squares.insert(MakeTarget(GetPiecePosX(r), GetPiecePosY(r))).second) << "revealed twice";
        }
        EXPECT_EQ(squares.size(), t->Reveals.Known.count());
        EXPECT_GT(squares.size(), 0u);
        // The end as this connection saw it: the true position but for the pieces never turned up.
        for (int sq = 0; sq < 90; ++sq) {
            const int32_t truth = end.Cells[sq], seen = view.Pos.Cells[sq];
            if (truth && GetPieceHidden(truth) && !t->Reveals.Known[sq]) {
                EXPECT_EQ(seen, MakePieceData(GetPieceColor(truth), DefaultBoard[sq / 9][sq % 9], sq % 9, sq / 9, true));
            } else {
                EXPECT_EQ(seen, truth) << "square " << sq;
            }
        }
    }

    // A connection of the old form gets the whole deal, as before, and no reveals.
    EXPECT_EQ(oldWatcher.Conn->Count(C::CategoryGame, C::FlagGameReveal), 0u);
    MatchStart told = ReadMatchStart(oldWatcher.Conn->Last(C::CategoryGame, C::FlagGameMatch));
    EXPECT_EQ(TableStart(true, told.StartPos), deal);
    EXPECT_EQ(oldWatcher.Conn->Count(C::CategoryGame, C::FlagGameTurn), moves.size());
}

TEST_F(Direct, OldFormPlayersGetTheWholeDealAndPlayACoveredGameToTheEnd) {
    ServerSettings settings;
    settings.MaxMoves = 120;
    Make(settings);
    auto [red, blue] = Game(1, 1);
    const GameTable* t = server->TableOfPlayer(red.Id);
    ASSERT_TRUE(t);
    const Position deal = t->Start;
    PlayCoveredToTheEnd(*t, red, blue);
    for (const Player* p : {&red, &blue}) {
        EXPECT_EQ(p->Conn->Count(C::CategoryGame, C::FlagGameReveal), 0u);
        EXPECT_EQ(TableStart(true, ReadMatchStart(p->Conn->Last(C::CategoryGame, C::FlagGameMatch)).StartPos), deal);
        FrameView view;
        view.Withheld = false;
        view.Read(p->Conn->Binary);
        EXPECT_EQ(view.Pos, t->Pos) << "the told deal replays to the server's position";
        EXPECT_EQ(view.Turns, static_cast<int>(t->Moves.size()));
    }
}

TEST_F(Direct, ReconnectAndLateSpectatorGetRevealedPiecesExactlyAndPlaceholdersElsewhere) {
    auto [red, blue] = Game(1, C::WithheldDealVersion);
    const GameTable* t = server->TableOfPlayer(red.Id);
    ASSERT_TRUE(t);
    // Some moves that turn pieces up both ways, and an undo of the last of them.
    for (int i = 0; i < 12 && t->Playing; ++i) {
        const auto moves = LegalMoves(t->Pos, t->ToMove);
        int32_t pick = moves.front();
        for (int32_t mv : moves)
            if (t->Pos.At(MoveToX(mv), MoveToY(mv)) != 0) pick = mv;
        Send(t->Seats[t->SeatOfColor(t->ToMove)].PlayerId == red.Id ? red : blue, Turn(pick));
    }
    ASSERT_TRUE(t->Playing);
    Player& asker = t->Seats[t->SeatOfColor(t->ToMove)].PlayerId == red.Id ? blue : red;
    Player& other = &asker == &red ? blue : red;
    Send(asker, Plain(C::CategoryGame, C::FlagGameUndo));
    Send(other, Answer(C::FlagGameUndoResponse, true));
    ASSERT_GT(t->Reveals.Known.count(), 0u);

    FrameView live;
    live.Read(red.Conn->Binary);
    ASSERT_EQ(live.Fault, "");

    // The red player comes back on a new connection, and a spectator joins.
    Player again;
    again.Conn = std::make_shared<FakeConnection>();
    again.ConnId = server->OnOpen(again.Conn);
    Send(again, SignInGuest(red.Device, "Name" + red.Device,
                            ReadSignIn(red.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn)).Resume,
                            C::WithheldDealVersion));
    Player watcher = Join("w", C::WithheldDealVersion);
    Send(watcher, JoinRoom(t->Id));
    for (const Player* p : {&again, &watcher}) {
        const auto frame = p->Conn->Last(C::CategoryGame, C::FlagGameMatch);
        ASSERT_FALSE(frame.empty());
        MatchStart m = ReadMatchStart(frame);
        ASSERT_EQ(m.Moves, t->Moves);
        Position seen = TableStart(true, m.StartPos);
        for (int32_t mv : m.Moves) ApplyMove(seen, mv);
        std::array<std::array<int, 17>, 3> placeholders{}, unrevealed{};
        for (int sq = 0; sq < 90; ++sq) {
            const int32_t truth = t->Pos.Cells[sq], w = seen.Cells[sq];
            if (truth && GetPieceHidden(truth) && !t->Reveals.Known[sq]) {
                // Which unrevealed piece a placeholder names tells nothing; it must name one of them.
                ASSERT_TRUE(w && GetPieceHidden(w) && GetPieceColor(w) == GetPieceColor(truth)) << sq;
                ++placeholders[static_cast<int>(GetPieceColor(w))][static_cast<int>(GetPieceType(w))];
                ++unrevealed[static_cast<int>(GetPieceColor(truth))][static_cast<int>(GetPieceType(truth))];
            } else {
                // Revealed pieces exactly: identity, face up or down, square; the undone move's piece too.
                EXPECT_EQ(w, truth) << "square " << sq;
                if (truth && GetPieceHidden(truth)) {
                    EXPECT_EQ(w, live.Pos.Cells[sq]);
                }
            }
        }
        EXPECT_EQ(placeholders, unrevealed);
        // A square whose own start piece is still unrevealed shows that piece: no trace of the deal.
        for (int sq = 0; sq < 90; ++sq) {
            const int32_t truth = t->Pos.Cells[sq];
            if (!truth || !GetPieceHidden(truth) || t->Reveals.Known[sq]) continue;
            const PieceType own = DefaultBoard[sq / 9][sq % 9];
            if (unrevealed[static_cast<int>(GetPieceColor(truth))][static_cast<int>(own)]) {
                EXPECT_EQ(GetPieceType(seen.Cells[sq]), own) << "square " << sq;
            }
        }
    }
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
    s.AccountMaxDelaySeconds = 4;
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

TEST_F(Direct, AnAttackerOnManyAddressesLocksTheAccountButNotItsOwnersDevice) {
    Make();  // the shipped rations
    MakeAccount("owner1", "right1");
    SignInReply owner = SignInWith("192.168.7.7", "owner1", "right1", 0);
    ASSERT_EQ(owner.Result, 0);
    // For 300 s a guess every 100 ms, each from a new connection, over 500 addresses; the owner
    // signs in every 2 s from its device (with the code of its last sign-in, as its client
    // keeps it), and once in a while someone guesses at a name that does not exist.
    const int hashed = work.Jobs;
    int guesses = 0, ownerTries = 0, ownerRefused = 0, ghostHashed = 0;
    for (int step = 0; step < 3000; ++step) {
        host.Time += 0.1;
        EXPECT_EQ(SignInFrom("10.1." + std::to_string(step % 500 / 250) + "." + std::to_string(step % 250), "owner1",
                             "guess" + std::to_string(step)),
                  2);
        ++guesses;
        if (step % 20 == 19) {
            const int before = work.Jobs;
            SignInReply r = SignInWith("192.168.7.7", "owner1", "right1", owner.Resume);
            ++ownerTries;
            if (r.Result == 0) owner = r;
            else ++ownerRefused;
            EXPECT_EQ(work.Jobs, before + (r.Result == 0 ? 1 : 0));
        }
        if (step % 300 == 150) {
            const int before = work.Jobs;
            EXPECT_EQ(SignInFrom("10.2.0." + std::to_string(step / 300), "ghost1", "guess"), 2);
            ghostHashed += work.Jobs - before;
        }
    }
    const int attackerVerified = work.Jobs - hashed - (ownerTries - ownerRefused) - ghostHashed;
    std::printf("[attack] %d guesses from 500 addresses in 300 s: %d verified; the owner's device: %d of %d "
                "sign-ins refused\n", guesses, attackerVerified, ownerRefused, ownerTries);
    EXPECT_EQ(ownerTries, 150);
    EXPECT_EQ(ownerRefused, 0);
    EXPECT_LE(attackerVerified, 12);
    EXPECT_GE(attackerVerified, 3);  // the free failures at least: the guesses did reach the account
    // Right after the attack: the device at once; the right password without a known code waits
    // behind the account's lock, a few minutes at most.
    EXPECT_EQ(SignInWith("192.168.7.7", "owner1", "right1", owner.Resume).Result, 0);
    EXPECT_EQ(SignInFrom("192.168.8.8", "owner1", "right1"), 2);
    host.Time += ServerSettings{}.AccountMaxDelaySeconds;
    EXPECT_EQ(SignInFrom("192.168.8.8", "owner1", "right1"), 0);
}

TEST_F(Direct, AKnownDeviceIsRationedOnItsOwnAndOnlyTheLatestCodesAreKnown) {
    ServerSettings s;
    s.FailDelaySeconds = 10;
    Make(s);
    MakeAccount("owner1", "right1");
    SignInReply phone = SignInWith("10.0.0.1", "owner1", "right1", 0);
    SignInReply laptop = SignInWith("10.0.0.2", "owner1", "right1", 0);
    ASSERT_EQ(phone.Result, 0);
    ASSERT_EQ(laptop.Result, 0);
    // Mistyped on the phone: its free failures, then its own wait; the laptop is not held up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SignInWith("10.0.0.1", "owner1", "typo", phone.Resume).Result, 2);
    EXPECT_EQ(SignInWith("10.0.0.1", "owner1", "right1", phone.Resume).Result, 2);
    laptop = SignInWith("10.0.0.2", "owner1", "right1", laptop.Resume);
    EXPECT_EQ(laptop.Result, 0);
    host.Time += 10;
    phone = SignInWith("10.0.0.1", "owner1", "right1", phone.Resume);
    EXPECT_EQ(phone.Result, 0);
    // The phone's failures did not touch the account's shared lock: a new device signs in.
    EXPECT_EQ(SignInFrom("10.0.0.3", "owner1", "right1"), 0);
    // A code stays known for the account's next few sign-ins; an old one, or another
    // account's, or a made-up one, is no known device.
    const int32_t old = phone.Resume;
    for (size_t i = 0; i < Presence::KnownCodesKept; ++i) ASSERT_EQ(SignInFrom("10.0.0.4", "owner1", "right1"), 0);
    MakeAccount("other1", "right2");
    const SignInReply other = SignInWith("10.0.0.5", "other1", "right2", 0);
    for (int32_t code : {old, other.Resume, 12345}) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(SignInFrom("10.0.1." + std::to_string(i), "owner1", "wrong"), 2);
        // The shared lock is closed now: only a known device would pass.
        EXPECT_EQ(SignInWith("10.0.0.6", "owner1", "right1", code).Result, 2) << code;
        host.Time += 3600;  // forgotten
    }
}

TEST_F(Direct, SignInsPerAddressAreRationedBeforeAnyWork) {
    ServerSettings s;
    s.SignInBurst = 3;
    s.SignInPerSecond = 1;
    Make(s);
    auto guest = [&](const std::string& address, const std::string& device) {
        Player p;
        p.ConnId = server->OnOpen(p.Conn, address);
        Send(p, SignInGuest(device, "Name" + device));
        auto reply = p.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn);
        return reply.empty() ? 0xFF : ReadSignIn(reply).Result;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guest("10.9.9.9", "school-" + std::to_string(i)), 0);
    // Each from a new connection, so only the address's bucket holds: refused.
    EXPECT_EQ(guest("10.9.9.9", "school-3"), 2);
    const int hashed = work.Jobs;
    EXPECT_EQ(SignInFrom("10.9.9.9", "owner1", "whatever"), 2);
    EXPECT_EQ(work.Jobs, hashed);  // not even a password checked
    EXPECT_EQ(guest("10.9.9.8", "home-1"), 0);
    host.Time += 1;
    EXPECT_EQ(guest("10.9.9.9", "school-4"), 0);
    EXPECT_EQ(guest("10.9.9.9", "school-5"), 2);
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

// ---- the store's work off the game thread ----

// Store work that runs when the test says, so that what waits for it shows.
struct HeldWork : WorkQueue {
    std::deque<std::function<void()>> Jobs;
    bool Run(std::function<void()> job) override {
        Jobs.push_back(std::move(job));
        return true;
    }
    void RunAll() {
        while (!Jobs.empty()) {
            auto job = std::move(Jobs.front());
            Jobs.pop_front();
            job();
        }
    }
};

// Game ends that fail while FailEnds lasts, as with a store that is away.
struct FlakyStore : SqliteStorage {
    int FailEnds = 0;
    int Ends = 0;
    GameEndResult FinishGame(const GameEnd& end) override {
        ++Ends;
        if (FailEnds > 0) {
            --FailEnds;
            return {};
        }
        return SqliteStorage::FinishGame(end);
    }
};

class StoreWork : public Direct {
protected:
    void SetUp() override {
        held.Jobs.clear();  // of a server made before, whose store is gone
        host.Posted.clear();
        auto store = std::make_unique<FlakyStore>();
        flaky = store.get();
        Make({}, std::move(store));
        server->SetStoreWork(&held);
    }
    // The store work done and what it posted back carried out.
    void Drain() {
        held.RunAll();
        host.RunPosted();
    }
    FlakyStore* flaky = nullptr;
    HeldWork held;
};

TEST_F(StoreWork, ReadyAfterAGameEndWaitsForItsWriteAndSeesIt) {
    auto [red, blue] = Game();
    Drain();  // the stakes
    EXPECT_EQ(storage->GetPlayer(red.Id)->Heart, ServerSettings{}.StartHearts - 1);
    Send(blue, Plain(C::CategoryGame, C::FlagGameLose));
    // Nothing written yet: the game thread did not wait for the store.
    EXPECT_EQ(storage->GetPlayer(red.Id)->Win, 0);
    const size_t readies = red.Conn->Count(C::CategoryGame, C::FlagGameReady);
    Send(red, Ready());
    EXPECT_EQ(red.Conn->Count(C::CategoryGame, C::FlagGameReady), readies) << "answered before the game end landed";
    Drain();
    EXPECT_EQ(red.Conn->Count(C::CategoryGame, C::FlagGameReady), readies + 1);
    EXPECT_EQ(storage->GetPlayer(red.Id)->Win, 1);
    EXPECT_EQ(storage->GetPlayer(blue.Id)->Lose, 1);
    // The winner's stake came back before the ready read the hearts; the second game stakes again.
    Send(blue, Ready());
    Drain();
    ASSERT_TRUE(server->TableOfPlayer(red.Id)->Playing);
    for (const Player* p : {&red, &blue})
        EXPECT_EQ(ClientHearts(*p->Conn, p->Id), storage->GetPlayer(p->Id)->Heart) << p->Id;
    EXPECT_EQ(flaky->Ends, 1);
}

TEST_F(StoreWork, AFailedGameEndIsTriedAgainAndItsPlayersAreRefusedMeanwhile) {
    // On the store's thread, and inline as without one.
    for (bool inline_ : {false, true}) {
        SetUp();
        if (inline_) server->SetStoreWork(nullptr);
        flaky->FailEnds = 2;
        auto [red, blue] = Game();
        Drain();
        Send(blue, Plain(C::CategoryGame, C::FlagGameLose));
        Drain();
        EXPECT_EQ(flaky->Ends, 1) << inline_;
        // A new table needs the player read, which the store cannot answer yet: a clear refusal.
        Send(red, Match(0));
        Drain();
        EXPECT_EQ(In(red.Conn->Last(C::CategoryGame, C::FlagGameMatch)).R.GetByte(), CodeByte(MatchResult::TableFull))
            << inline_;
        // Tried again after a pause, then after a longer one.
        host.Time += 0.6;
        server->Tick();
        Drain();
        EXPECT_EQ(flaky->Ends, 2) << inline_;
        host.Time += 0.6;
        server->Tick();
        Drain();
        EXPECT_EQ(flaky->Ends, 2) << inline_ << ": tried again too soon";
        host.Time += 0.6;
        server->Tick();
        Drain();
        EXPECT_EQ(flaky->Ends, 3) << inline_;
        // Written once, and the players are served again.
        EXPECT_EQ(storage->GetPlayer(red.Id)->Win, 1) << inline_;
        EXPECT_EQ(storage->GetPlayer(blue.Id)->Lose, 1) << inline_;
        Send(red, Match(0));
        Drain();
        EXPECT_NE(server->TableOfPlayer(red.Id), nullptr) << inline_;
        host.Time += 30;
        server->Tick();
        EXPECT_EQ(flaky->Ends, 3) << inline_;
    }
}

TEST_F(StoreWork, TheBotIsSeatedAgainWithoutWaitingForItsLastGamesWrite) {
    ServerSettings settings;
    settings.BotWaitSeconds = 5;
    held.Jobs.clear();
    host.Posted.clear();
    auto store = std::make_unique<FlakyStore>();
    flaky = store.get();
    Make(settings, std::move(store));
    server->SetStoreWork(&held);
    Player solo = Join("solo");
    Send(solo, Match(0));
    host.Time += 5;
    server->Tick();
    Send(solo, Ready());
    Drain();
    ASSERT_TRUE(server->TableOfPlayer(solo.Id)->Playing);
    Send(solo, Plain(C::CategoryGame, C::FlagGameLose));
    ASSERT_FALSE(held.Jobs.empty());  // the game's end, not written yet
    // Another player alone long enough: the bot sits down there while that write still waits, and
    // nothing is queued behind it to wait for.
    Player other = Join("other");
    Send(other, Match(0));
    const size_t queued = held.Jobs.size();
    host.Time += 5;
    server->Tick();
    const GameTable* t = server->TableOfPlayer(other.Id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TakenSeats(), 2);
    EXPECT_EQ(held.Jobs.size(), queued);
    Drain();
    EXPECT_EQ(storage->GetPlayer(solo.Id)->Lose, 1);
}
