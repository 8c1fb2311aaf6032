// Whole conversations with a running server over loopback, one client per player.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "rules/fen.h"
#include "rules/move_gen.h"
#include "rules/position.h"
#include "server/core/game_review.h"
#include "server/core/game_server.h"
#include "server/store/sqlite_storage.h"
#include "server/ws/ws_server.h"
#include "tests/kit/server_talk.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

using namespace proto;
using namespace testkit;

namespace {

// A plain HTTP GET on the game port: the status code and the body (-1 when nothing answers).
std::pair<int, std::string> HttpGet(uint16_t port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {-1, {}};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buf[4096];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const size_t body = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || body == std::string::npos) return {-1, reply};
    return {std::stoi(reply.substr(9, 3)), reply.substr(body + 4)};
}

// pavoro-record's standard output for a file (the arguments are this test's own words).
std::string RecordTool(const std::string& args) {
    std::string out;
    FILE* p = ::popen((std::string(PAVORO_RECORD_BIN) + " " + args).c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

ServerSettings TestSettings() {
    ServerSettings s;
    s.EncryptKey = proto::kKey;
    s.PwHashOpsLimit = 1;
    s.PwHashMemLimit = 8192;
    s.BotWaitSeconds = 0;
    s.BotMinDelaySeconds = 0;
    s.BotThinkSeconds = 0.05;
    s.MaxAccountsPerDevice = 2;
    s.StartHearts = 3;
    s.DefaultLocale = "us";
    s.AuthBurst = 20;
    return s;
}

class Loopback : public ::testing::Test {
protected:
    void Start(ServerSettings settings = TestSettings()) {
        ASSERT_TRUE(storage.Open(":memory:")) << storage.LastError();
        server = std::make_unique<WsServer>(settings, storage);
        std::string error;
        port = server->Listen(0, &error);
        ASSERT_NE(port, 0) << error;
        thread = std::thread([this] { server->Run(); });
    }
    void SetUp() override { Start(); }
    void TearDown() override {
        clients.clear();
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
        server.reset();
    }

    TestClient& Connect() {
        clients.push_back(std::make_unique<TestClient>(port));
        EXPECT_TRUE(clients.back()->Connected());
        return *clients.back();
    }

    // Two guests at one table with the game running; returns the match-start of the game.
    struct Pair {
        TestClient* Red = nullptr;
        TestClient* Blue = nullptr;
        int32_t RedId = 0, BlueId = 0;
        SignInReply RedSignIn;
        std::string RedDevice;
        int64_t TableId = 0;
        MatchStart Start;
    };
    Pair PlayingPair(uint8_t variant = 0, int32_t version = 1) {
        TestClient& a = Connect();
        TestClient& b = Connect();
        auto ra = Guest(a, "dev-a", "Alice", 0, version);
        auto rb = Guest(b, "dev-b", "Bobby", 0, version);
        a.Send(Match(variant));
        MatchStart alone = NextMatch(a);
        EXPECT_TRUE(alone.Seats[0].has_value());
        EXPECT_FALSE(alone.Seats[1].has_value());  // "Finding Opponent"
        b.Send(Match(variant));
        MatchStart both = NextMatch(a);
        EXPECT_TRUE(both.Seats[0] && both.Seats[1]);
        NextMatch(b);
        a.Send(Ready());
        b.Send(Ready());
        MatchStart game = NextMatch(a);
        NextMatch(b);
        Pair p;
        p.Start = game;
        EXPECT_TRUE(game.Seats[0] && game.Seats[1] && game.Seats[0]->Ready && game.Seats[1]->Ready);
        const bool aRed = game.Seats[0]->Id == ra.Id ? game.Seats[0]->Color == 1 : game.Seats[1]->Color == 1;
        p.Red = aRed ? &a : &b;
        p.Blue = aRed ? &b : &a;
        p.RedId = aRed ? ra.Id : rb.Id;
        p.RedSignIn = aRed ? ra : rb;
        p.RedDevice = aRed ? "dev-a" : "dev-b";
        p.BlueId = aRed ? rb.Id : ra.Id;
        // The table id (for spectators): asked of the live-match list.
        auto live = nlohmann::json::parse(a.Query("GetOnPlayingMatch?type=-1").value_or("[]"));
        if (!live.empty()) p.TableId = live[0]["id"].get<int64_t>();
        a.Clear();
        b.Clear();
        return p;
    }
    SqliteStorage storage;
    std::unique_ptr<WsServer> server;
    std::thread thread;
    uint16_t port = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(Loopback, RegisterSignInAndRefusals) {
    TestClient& c = Connect();
    c.Send(CreateAccount("dev-1", "alice", "secret1"));
    auto created = c.Expect(C::CategoryAuth, C::FlagAuthCreateAccount);
    ASSERT_TRUE(created);
    In reg(*created);
    EXPECT_EQ(reg.R.GetByte(), 0);
    int32_t id = reg.R.GetInt();
    EXPECT_GT(id, 0);
    EXPECT_NE(reg.R.GetInt(), 0);  // resume code
    EXPECT_EQ(reg.R.GetString(), "alice");
    EXPECT_EQ(reg.R.GetInt(), 3);     // hearts
    EXPECT_EQ(reg.R.GetInt(), 1200);  // rating

    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        uint8_t flag;
        uint8_t code;
    } cases[] = {
        {"name taken (any case)", CreateAccount("dev-1", "ALICE", "other1"), C::FlagAuthCreateAccount, 1},
        {"too short", CreateAccount("dev-1", "abc", "secret1"), C::FlagAuthCreateAccount, 2},
        {"second account of the device", CreateAccount("dev-1", "alice2", "secret1"), C::FlagAuthCreateAccount, 0},
        {"device limit", CreateAccount("dev-1", "alice3", "secret1"), C::FlagAuthCreateAccount, 5},
        {"wrong password", SignInAccount("alice", "wrong1"), C::FlagAuthSignIn, 2},
        {"no such account", SignInAccount("nobody", "secret1"), C::FlagAuthSignIn, 2},
    };
    TestClient& d = Connect();
    for (const Case& k : cases) {
        d.Send(k.frame);
        auto f = d.Expect(C::CategoryAuth, k.flag);
        ASSERT_TRUE(f) << k.what;
        EXPECT_EQ(In(*f).R.GetByte(), k.code) << k.what;
    }
    // The right password on a fresh connection, while the account is live on `d` (alice2 was
    // created there) and not on this one.
    TestClient& e = Connect();
    e.Send(SignInAccount("alice", "secret1"));
    auto ok = ReadSignIn(*e.Expect(C::CategoryAuth, C::FlagAuthSignIn));
    // `c` still holds alice: without its resume code the sign-in is refused.
    EXPECT_EQ(ok.Result, 3);
    c.Send(Plain(C::CategoryAuth, C::FlagAuthSignOut));
    ASSERT_TRUE(c.Expect(C::CategoryAuth, C::FlagAuthSignOut));
    e.Send(SignInAccount("alice", "secret1"));
    auto ok2 = ReadSignIn(*e.Expect(C::CategoryAuth, C::FlagAuthSignIn));
    EXPECT_EQ(ok2.Result, 0);
    EXPECT_EQ(ok2.LoginType, 1);
    EXPECT_EQ(ok2.Id, id);
    EXPECT_EQ(ok2.Name, "alice");
    EXPECT_EQ(ok2.Gift, 1);
}

TEST_F(Loopback, OldClientGetsVersionVerdictNotSignIn) {
    TearDown();
    ServerSettings s = TestSettings();
    s.MinClientVersion = 3;
    Start(s);
    TestClient& c = Connect();
    c.Send(SignInGuest("dev-v", "Player1", 0, 2));
    auto verdict = c.Expect(C::CategoryCheckVersion, C::FlagAuthCheckVersion);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(In(*verdict).R.GetByte(), 1);
    ASSERT_TRUE(c.Sync());
    EXPECT_EQ(c.Count(C::CategoryAuth, C::FlagAuthSignIn), 0u);
    c.Send(SignInGuest("dev-v", "Player1", 0, 3));
    EXPECT_EQ(ReadSignIn(*c.Expect(C::CategoryAuth, C::FlagAuthSignIn)).Result, 0);
    EXPECT_EQ(c.Count(C::CategoryCheckVersion, C::FlagAuthCheckVersion), 0u);
}

TEST_F(Loopback, GuestAndProviderSignInsKeepTheirPlayer) {
    TestClient& a = Connect();
    auto first = Guest(a, "dev-g", "Guesty");
    EXPECT_EQ(first.Result, 0);
    EXPECT_EQ(first.LoginType, 0);
    TestClient& b = Connect();
    b.Send(SignInFacebook("dev-f", "fb-123", "Face Book"));
    auto fb = ReadSignIn(*b.Expect(C::CategoryAuth, C::FlagAuthSignIn));
    EXPECT_EQ(fb.Result, 0);
    EXPECT_EQ(fb.LoginType, 2);
    EXPECT_EQ(fb.Name, "Face Book");
    TestClient& c = Connect();
    c.Send(SignInApple("dev-p", "apple-9", "Appleseed"));
    auto ap = ReadSignIn(*c.Expect(C::CategoryAuth, C::FlagAuthSignIn));
    EXPECT_EQ(ap.LoginType, 3);
    EXPECT_NE(ap.Id, fb.Id);
    // A device id with a NUL byte is no device id.
    TestClient& d = Connect();
    EXPECT_EQ(Guest(d, std::string("dev-g\0x", 7)).Result, 2);
    // The same device signs in as the same guest on a new connection (with the last code, as
    // the client does, so it works whether or not the drop has been noticed yet).
    a.Drop();
    TestClient& a2 = Connect();
    auto again = Guest(a2, "dev-g", "Renamed", first.Resume);
    EXPECT_EQ(again.Result, 0);
    EXPECT_EQ(again.Id, first.Id);
    EXPECT_EQ(again.Name, "Guesty");
}

TEST_F(Loopback, ResumeCodeTakesOverAndReturnsToTheGame) {
    Pair p = PlayingPair();
    ASSERT_TRUE(Play(*p.Red, 0x02040207));  // a cannon to the centre file
    // Red's connection drops; Red signs in again on a new one with the code of the first.
    p.Red->Drop();
    TestClient& back = Connect();
    // The client sends the code of its last sign-in, so this works whether or not the server
    // has noticed the drop yet.
    auto reply = Guest(back, p.RedDevice, "x", p.RedSignIn.Resume);
    EXPECT_EQ(reply.Result, 0);
    EXPECT_EQ(reply.Id, p.RedId);
    MatchStart m = NextMatch(back);
    ASSERT_EQ(m.Moves.size(), 1u);
    EXPECT_EQ(m.Moves[0], 0x02040207);
    EXPECT_EQ(m.ToMove, 2);
    EXPECT_TRUE(m.Complete);

    // Now live on `back`: a third connection without the code is refused, with it takes over.
    TestClient& intruder = Connect();
    auto refused = Guest(intruder, p.RedDevice);
    EXPECT_EQ(refused.Result, 3);
    auto stale = Guest(intruder, p.RedDevice, "x", p.RedSignIn.Resume);  // the old code is spent
    EXPECT_EQ(stale.Result, 3);
    auto taken = Guest(intruder, p.RedDevice, "x", reply.Resume);
    EXPECT_EQ(taken.Result, 0);
    EXPECT_NE(taken.Resume, reply.Resume);
    EXPECT_TRUE(back.WaitClosed());
    EXPECT_TRUE(NextMatch(intruder).Seats[0].has_value());
}

TEST_F(Loopback, MovesIllegalOutOfTurnAndMate) {
    Pair p = PlayingPair();
    EXPECT_EQ(p.Start.ToMove, 1);
    EXPECT_TRUE(p.Start.Moves.empty());
    EXPECT_EQ(p.Start.Seats[0]->Seconds, 900);

    // Out of turn, illegal (a chariot through its own horse), off the board, from an empty
    // square: all ignored, for both players.
    p.Blue->Send(Turn(0x05000600));
    p.Red->Send(Turn(0x00010000));
    p.Red->Send(Turn(0x0A0A0A0A));
    p.Red->Send(Turn(0x05040504));
    ASSERT_TRUE(p.Red->Sync());
    ASSERT_TRUE(p.Blue->Sync());
    EXPECT_EQ(p.Red->Count(C::CategoryGame, C::FlagGameTurn), 0u);
    EXPECT_EQ(p.Blue->Count(C::CategoryGame, C::FlagGameTurn), 0u);

    auto redHeart = [&](TestClient& c, int32_t id) {
        auto j = nlohmann::json::parse(c.Query("PlayerInfo?id=" + std::to_string(id)).value_or("{}"));
        return j.value("heart", -1);
    };
    EXPECT_EQ(redHeart(*p.Red, p.RedId), 2);  // staked one of three

    TurnMsg last;
    for (size_t i = 0; i < kMateLine.size(); ++i) {
        TestClient& mover = i % 2 == 0 ? *p.Red : *p.Blue;
        TestClient& other = i % 2 == 0 ? *p.Blue : *p.Red;
        auto t = Play(mover, kMateLine[i]);
        ASSERT_TRUE(t) << i;
        auto seen = other.Expect(C::CategoryGame, C::FlagGameTurn);
        ASSERT_TRUE(seen) << i;
        EXPECT_EQ(ReadTurn(*seen).Move, kMateLine[i]);
        EXPECT_EQ(t->Move, kMateLine[i]);
        EXPECT_EQ(t->Mover, i % 2 == 0 ? p.RedId : p.BlueId);
        EXPECT_EQ(t->Mate, i + 1 == kMateLine.size() ? 1 : 0) << i;
        last = *t;
    }
    // Elo with K = 32 between equals: +16 and -16, by seat.
    const bool redFirst = p.Start.Seats[0]->Id == p.RedId;
    EXPECT_EQ(redFirst ? last.Rating1 : last.Rating2, 1216);
    EXPECT_EQ(redFirst ? last.Rating2 : last.Rating1, 1184);
    EXPECT_EQ(redHeart(*p.Red, p.RedId), 3);   // the stake came back
    EXPECT_EQ(redHeart(*p.Blue, p.BlueId), 2);  // lost
    // The game is over: no more moves.
    p.Blue->Send(Turn(0x05000600));
    ASSERT_TRUE(p.Blue->Sync());
    EXPECT_EQ(p.Blue->Count(C::CategoryGame, C::FlagGameTurn), 0u);

    // The record and its keys.
    auto history = QueryJson(*p.Red, "GetMatchHistory?userId=" + std::to_string(p.RedId));
    ASSERT_EQ(history.size(), 1u);
    for (const char* key : {"id", "gameType", "oppId", "oppUsername", "oppLocale", "userWinId", "createdDate", "view"})
        EXPECT_TRUE(history[0].contains(key)) << key;
    EXPECT_EQ(history[0]["userWinId"], p.RedId);
    EXPECT_EQ(history[0]["oppId"], p.BlueId);
    auto record = QueryJson(*p.Red, "GetMatchData?matchId=" + std::to_string(history[0]["id"].get<int>()));
    for (const char* key : {"type", "userId1", "userId2", "user1Name", "user2Name", "locale1", "locale2", "avatar1",
                            "avatar2", "userWinId", "data"})
        EXPECT_TRUE(record.contains(key)) << key;
    ASSERT_TRUE(record["data"].is_string());
    auto data = nlohmann::json::parse(record["data"].get<std::string>());
    EXPECT_EQ(data["moveStates"].get<std::vector<int32_t>>(), kMateLine);
    EXPECT_TRUE(data.contains("user1Color") && data.contains("user2Color") && data.contains("startBoardPos"));
    EXPECT_TRUE(record["avatar1"].is_string());

    // The bot's judgement of it, asked for again while it is worked out: the mating move ends at
    // the score's cap for Red.
    const std::string reviewQuery = "GetMatchReview?matchId=" + std::to_string(history[0]["id"].get<int>());
    nlohmann::json review = QueryJson(*p.Red, reviewQuery);
    for (int i = 0; i < 600 && !review.value("done", false); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        review = QueryJson(*p.Red, reviewQuery);
    }
    ASSERT_TRUE(review.value("done", false));
    ASSERT_EQ(review["moves"].size(), kMateLine.size());
    EXPECT_EQ(review["moves"].back()["after"], ReviewThresholds::ScoreCap);
}

TEST_F(Loopback, UndoOfOneAndTwoMovesAndRefusal) {
    Pair p = PlayingPair();
    ASSERT_TRUE(Play(*p.Red, 0x02040207));
    p.Blue->Expect(C::CategoryGame, C::FlagGameTurn);
    // Red asks right after its own move: one move back, Red to move again.
    p.Red->Send(Plain(C::CategoryGame, C::FlagGameUndo));
    auto ask = p.Blue->Expect(C::CategoryGame, C::FlagGameUndo);
    ASSERT_TRUE(ask);
    EXPECT_EQ(In(*ask).R.GetInt(), p.RedId);
    p.Blue->Send(Answer(C::FlagGameUndoResponse, true));
    for (TestClient* c : {p.Red, p.Blue}) {
        auto ans = c->Expect(C::CategoryGame, C::FlagGameUndoResponse);
        ASSERT_TRUE(ans);
        In in(*ans);
        EXPECT_EQ(in.R.GetByte(), 1);
        EXPECT_EQ(in.R.GetInt(), p.RedId);
        EXPECT_EQ(in.R.GetInt(), 1);
    }
    // Red moves, Blue answers, Red asks: two moves back.
    ASSERT_TRUE(Play(*p.Red, 0x02040207));
    ASSERT_TRUE(Play(*p.Blue, 0x07040707));
    p.Red->Send(Plain(C::CategoryGame, C::FlagGameUndo));
    ASSERT_TRUE(p.Blue->Expect(C::CategoryGame, C::FlagGameUndo));
    p.Blue->Send(Answer(C::FlagGameUndoResponse, true));
    auto two = p.Red->Expect(C::CategoryGame, C::FlagGameUndoResponse);
    ASSERT_TRUE(two);
    In in2(*two);
    in2.R.GetByte();
    in2.R.GetInt();
    EXPECT_EQ(in2.R.GetInt(), 2);
    // The position is back at the start: Blue's answer is out of turn, Red's first move is legal.
    p.Blue->Clear();
    p.Blue->Send(Turn(0x07040707));
    ASSERT_TRUE(p.Blue->Sync());
    EXPECT_EQ(p.Blue->Count(C::CategoryGame, C::FlagGameTurn), 0u);
    ASSERT_TRUE(Play(*p.Red, 0x02040207));
    // A refused undo changes nothing and says so.
    p.Red->Send(Plain(C::CategoryGame, C::FlagGameUndo));
    ASSERT_TRUE(p.Blue->Expect(C::CategoryGame, C::FlagGameUndo));
    p.Blue->Send(Answer(C::FlagGameUndoResponse, false));
    auto no = p.Red->Expect(C::CategoryGame, C::FlagGameUndoResponse);
    ASSERT_TRUE(no);
    EXPECT_EQ(In(*no).R.GetByte(), 0);
    ASSERT_TRUE(Play(*p.Blue, 0x07040707));
}

TEST_F(Loopback, DrawAndResign) {
    Pair p = PlayingPair();
    p.Red->Send(Plain(C::CategoryGame, C::FlagGameDraw));
    auto offer = p.Blue->Expect(C::CategoryGame, C::FlagGameDraw);
    ASSERT_TRUE(offer);
    EXPECT_EQ(In(*offer).R.GetInt(), p.RedId);
    p.Blue->Send(Answer(C::FlagGameDrawResponse, true));
    auto ans = p.Red->Expect(C::CategoryGame, C::FlagGameDrawResponse);
    ASSERT_TRUE(ans);
    In in(*ans);
    EXPECT_EQ(in.R.GetByte(), 1);
    EXPECT_EQ(in.R.GetInt(), p.RedId);
    auto info = QueryJson(*p.Red, "PlayerInfo?id=" + std::to_string(p.RedId));
    EXPECT_EQ(info["draw"], 1);
    EXPECT_EQ(info["elo"], 1200);

    // Next game at the same table: ready again, then a resignation.
    p.Red->Send(Ready());
    p.Blue->Send(Ready());
    MatchStart game = NextMatch(*p.Red);
    ASSERT_TRUE(game.Seats[0] && game.Seats[1]);
    EXPECT_TRUE(game.Moves.empty());
    p.Red->Send(Plain(C::CategoryGame, C::FlagGameLose));
    for (TestClient* c : {p.Red, p.Blue}) {
        auto lose = c->Expect(C::CategoryGame, C::FlagGameLose);
        ASSERT_TRUE(lose);
        EXPECT_EQ(In(*lose).R.GetInt(), p.RedId);
    }
    info = QueryJson(*p.Red, "PlayerInfo?id=" + std::to_string(p.RedId));
    EXPECT_EQ(info["lose"], 1);
    EXPECT_LT(info["elo"].get<int>(), 1200);
}

// Over real connections: players and a spectator of the new form see placeholders and get each
// identity in a reveal as its piece first moves; a spectator of the old form gets the whole deal,
// which the reveals agree with, and no reveal.
TEST_F(Loopback, CoveredIdentitiesTravelAsRevealsAndTheOldFormStillGetsTheDeal) {
    Pair p = PlayingPair(1, C::WithheldDealVersion);
    TestClient& newViewer = Connect();
    TestClient& oldViewer = Connect();
    Guest(newViewer, "dev-n", "Newer", 0, C::WithheldDealVersion);
    Guest(oldViewer, "dev-o", "Older", 0, 1);
    newViewer.Send(JoinRoom(p.TableId));
    oldViewer.Send(JoinRoom(p.TableId));
    const MatchStart watched = NextMatch(newViewer), told = NextMatch(oldViewer);
    Position deal = TableStart(true, told.StartPos);
    for (const MatchStart* m : {static_cast<const MatchStart*>(&p.Start), &watched}) {
        ASSERT_EQ(m->StartPos.size(), 32u);
        for (int32_t w : m->StartPos) {
            const int32_t truth = deal.At(GetPiecePosX(w), GetPiecePosY(w));
            EXPECT_EQ(GetPieceColor(w), GetPieceColor(truth));
            EXPECT_EQ(GetPieceHidden(w), GetPieceHidden(truth));
            const PieceType placeholder = DefaultBoard[GetPiecePosY(w)][GetPiecePosX(w)];
            EXPECT_EQ(GetPieceType(w), GetPieceHidden(w) ? placeholder : GetPieceType(truth));
        }
    }
    // First moves of four covered pieces: legal whatever lies beneath, each turns one piece up.
    const std::vector<int32_t> line = {MakeMove(1, 2, 4, 2), MakeMove(7, 7, 4, 7), MakeMove(0, 3, 0, 4),
                                       MakeMove(8, 6, 8, 5)};
    for (size_t i = 0; i < line.size(); ++i) {
        ASSERT_TRUE(Play(i % 2 == 0 ? *p.Red : *p.Blue, line[i])) << i;
        for (TestClient* c : {p.Red, p.Blue, &newViewer}) {
            auto reveal = c->Expect(C::CategoryGame, C::FlagGameReveal);
            ASSERT_TRUE(reveal) << i;
            In in(*reveal);
            ASSERT_EQ(in.R.GetByte(), 1);
            EXPECT_EQ(in.R.GetInt(), deal.At(MoveFromX(line[i]), MoveFromY(line[i]))) << "the dealt identity";
        }
    }
    ASSERT_TRUE(oldViewer.Sync());
    EXPECT_EQ(oldViewer.Count(C::CategoryGame, C::FlagGameReveal), 0u);
    EXPECT_EQ(oldViewer.Count(C::CategoryGame, C::FlagGameTurn), line.size());
}

TEST_F(Loopback, ChatGoesToOthersCutTo100Characters) {
    Pair p = PlayingPair();
    TestClient& viewer = Connect();
    Guest(viewer, "dev-v", "Viewer1");
    viewer.Send(JoinRoom(p.TableId));
    NextMatch(viewer);
    std::string longText;
    for (int i = 0; i < 120; ++i) longText += "\xE6\xA3\x8B";  // 120 CJK characters
    p.Red->Send(Chat(1, 0, longText));
    for (TestClient* c : {p.Blue, &viewer}) {
        auto m = c->Expect(C::CategoryGame, C::FlagGameChat);
        ASSERT_TRUE(m);
        In in(*m);
        EXPECT_EQ(in.R.GetInt(), p.RedId);
        EXPECT_EQ(in.R.GetByte(), 1);
        EXPECT_EQ(in.R.GetInt(), 0);
        EXPECT_EQ(in.R.GetString(), longText.substr(0, 300));
    }
    viewer.Send(Chat(0, 7, ""));
    auto emoji = p.Red->Expect(C::CategoryGame, C::FlagGameChat);
    ASSERT_TRUE(emoji);
    In e(*emoji);
    e.R.GetInt();
    EXPECT_EQ(e.R.GetByte(), 0);
    EXPECT_EQ(e.R.GetInt(), 7);
    ASSERT_TRUE(p.Red->Sync());
    EXPECT_EQ(p.Red->Count(C::CategoryGame, C::FlagGameChat), 0u);  // not its own text back
    // Invalid UTF-8 is dropped, and so is a NUL byte (where the text would be cut short). Blue
    // first takes the viewer's emoji, so that it cannot arrive after the clear and be counted.
    ASSERT_TRUE(p.Blue->Expect(C::CategoryGame, C::FlagGameChat));
    p.Blue->Clear();
    for (const std::string& bad : {std::string("\xFF\xFE"), std::string("hi\0there", 8)}) {
        p.Red->Send(Chat(1, 0, bad));
        ASSERT_TRUE(p.Red->Sync());
        ASSERT_TRUE(p.Blue->Sync());
        EXPECT_EQ(p.Blue->Count(C::CategoryGame, C::FlagGameChat), 0u);
    }
}

TEST_F(Loopback, LeavingARunningGameLosesIt) {
    Pair p = PlayingPair();
    p.Red->Send(Plain(C::CategoryLobby, C::FlagLobbyLeaveRoom));
    auto lose = p.Blue->Expect(C::CategoryGame, C::FlagGameLose);
    ASSERT_TRUE(lose);
    EXPECT_EQ(In(*lose).R.GetInt(), p.RedId);
    auto left = p.Blue->Expect(C::CategoryLobby, C::FlagLobbyLeaveRoom);
    ASSERT_TRUE(left);
    EXPECT_EQ(In(*left).R.GetInt(), p.RedId);
    auto own = p.Red->Expect(C::CategoryLobby, C::FlagLobbyLeaveRoom);
    ASSERT_TRUE(own);
    EXPECT_EQ(In(*own).R.GetInt(), p.RedId);
    // Blue is alone again, told so by a full description of the table.
    MatchStart alone = NextMatch(*p.Blue);
    EXPECT_EQ(alone.Seats[0].has_value() + alone.Seats[1].has_value(), 1);
    auto info = QueryJson(*p.Blue, "PlayerInfo?id=" + std::to_string(p.BlueId));
    EXPECT_EQ(info["heart"], 3);
    EXPECT_EQ(info["win"], 1);
}

TEST_F(Loopback, SpectatorJoinsByRoomId) {
    TestClient& viewer = Connect();
    Guest(viewer, "dev-s", "Watcher");
    viewer.Send(JoinRoom(424242));
    auto missing = viewer.Expect(C::CategoryLobby, C::FlagLobbyJoinRoom);
    ASSERT_TRUE(missing);
    EXPECT_EQ(In(*missing).R.GetByte(), 3);

    Pair p = PlayingPair(1);
    ASSERT_NE(p.TableId, 0);
    EXPECT_EQ(p.Start.Variant, 1);
    EXPECT_EQ(p.Start.StartPos.size(), 32u);
    ASSERT_TRUE(Play(*p.Red, LegalMoves([&] {
                    Position pos;
                    pos.IsTovik = true;
                    for (int32_t w : p.Start.StartPos) pos.Place(w);
                    return pos;
                }(), PieceColor::Red)[0]));
    viewer.Send(JoinRoom(p.TableId));
    MatchStart m = NextMatch(viewer);
    EXPECT_EQ(m.Moves.size(), 1u);
    EXPECT_EQ(m.StartPos, p.Start.StartPos);
    EXPECT_EQ(m.Viewers, 1);
    EXPECT_TRUE(m.Complete);
    auto count = p.Red->Expect(C::CategoryLobby, C::FlagLobbyViewerUpdate);
    ASSERT_TRUE(count);
    EXPECT_EQ(In(*count).R.GetByte(), 1);
    // A spectator cannot move for a seat, nor sit while the game runs.
    viewer.Send(Plain(C::CategoryGame, C::FlagGameSitDown));
    auto refused = viewer.Expect(C::CategoryGame, C::FlagGameSitDown);
    ASSERT_TRUE(refused);
    EXPECT_EQ(In(*refused).R.GetByte(), 1);
    auto live = QueryJson(viewer, "GetOnPlayingMatch?type=1");
    ASSERT_EQ(live.size(), 1u);
    for (const char* key :
         {"id", "gameType", "viewCount", "username1", "username2", "locale1", "locale2", "avatar1", "avatar2"})
        EXPECT_TRUE(live[0].contains(key)) << key;
    EXPECT_EQ(live[0]["viewCount"], 1);
}

TEST_F(Loopback, BotTakesTheEmptySeatAndPlays) {
    TearDown();
    ServerSettings s = TestSettings();
    s.BotWaitSeconds = 0.2;
    Start(s);
    TestClient& c = Connect();
    auto me = Guest(c, "dev-bot", "Human1");
    c.Send(Match(0));
    NextMatch(c);
    MatchStart withBot = NextMatch(c);
    ASSERT_TRUE(withBot.Seats[0] && withBot.Seats[1]);
    const auto& bot = withBot.Seats[0]->Id == me.Id ? withBot.Seats[1] : withBot.Seats[0];
    EXPECT_TRUE(bot->Ready);
    c.Send(Ready());
    MatchStart game = NextMatch(c);
    const auto& mine = game.Seats[0]->Id == me.Id ? game.Seats[0] : game.Seats[1];
    // Any legal move of ours is answered by the bot.
    Position pos = StartPosition(false, false);
    if (mine->Color == 2) {
        auto botMove = c.Expect(C::CategoryGame, C::FlagGameTurn);  // Red moves first
        ASSERT_TRUE(botMove);
        EXPECT_EQ(ReadTurn(*botMove).Mover, bot->Id);
        ApplyMove(pos, ReadTurn(*botMove).Move);
    }
    const PieceColor myColor = static_cast<PieceColor>(mine->Color);
    auto mine1 = Play(c, LegalMoves(pos, myColor)[0]);
    ASSERT_TRUE(mine1);
    auto answer = c.Expect(C::CategoryGame, C::FlagGameTurn);
    ASSERT_TRUE(answer);
    EXPECT_EQ(ReadTurn(*answer).Mover, bot->Id);
    ApplyMove(pos, mine1->Move);
    auto reply = ReadTurn(*answer);
    EXPECT_TRUE(IsLegalMove(pos, MoveFromX(reply.Move), MoveFromY(reply.Move), MoveToX(reply.Move), MoveToY(reply.Move)));
}

TEST_F(Loopback, QueriesAnswerWithTheirKeys) {
    TestClient& a = Connect();
    TestClient& b = Connect();
    auto ra = Guest(a, "dev-q1", "Quentin");
    auto rb = Guest(b, "dev-q2", "Rachel");
    EXPECT_EQ(*a.Query("getLocationCode"), "us");
    auto info = QueryJson(a, "PlayerInfo?id=" + std::to_string(ra.Id));
    for (const char* key : {"id", "userName", "avatar", "locale", "heart", "elo", "eloDark", "win", "lose", "draw",
                            "follower", "following", "email", "birthday", "gender"})
        EXPECT_TRUE(info.contains(key)) << key;
    auto other = QueryJson(a, "PlayerInfo?id=" + std::to_string(rb.Id));
    EXPECT_FALSE(other.contains("email"));
    EXPECT_EQ(*a.Query("PlayerInfo?id=999999"), "");

    // Follows: the followed player hears of it (2/7), the follower's list has the change.
    EXPECT_EQ(*a.Query("AddFriend?userId=" + std::to_string(rb.Id)), "0");
    auto bump = b.Expect(C::CategoryLobby, C::FlagLobbyFriendVersionUpdate);
    ASSERT_TRUE(bump);
    In in(*bump);
    in.R.GetInt();
    EXPECT_EQ(in.R.GetInt(), 1);
    EXPECT_EQ(*a.Query("AddFriend?userId=" + std::to_string(rb.Id)), "1");
    EXPECT_EQ(*a.Query("AddFriend?userId=" + std::to_string(ra.Id)), "2");
    auto friends = QueryJson(a, "GetFriends?currentVersion=0");
    ASSERT_EQ(friends.size(), 1u);
    for (const char* key : {"isConfirm", "userId", "userName", "locale", "avatar"})
        EXPECT_TRUE(friends[0].contains(key)) << key;
    EXPECT_EQ(friends[0]["isConfirm"], 1);
    EXPECT_EQ(*a.Query("RemoveFriend?userId=" + std::to_string(rb.Id)), "0");
    auto down = b.Expect(C::CategoryLobby, C::FlagLobbyFriendVersionUpdate);
    ASSERT_TRUE(down);
    In in2(*down);
    in2.R.GetInt();
    EXPECT_EQ(in2.R.GetInt(), -1);
    friends = QueryJson(a, "GetFriends?currentVersion=1");
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["isConfirm"], 0);
    EXPECT_EQ(*a.Query("RemoveFriend?userId=" + std::to_string(rb.Id)), "1");

    auto found = QueryJson(a, "FindFriend?username=Rach");
    ASSERT_EQ(found.size(), 1u);
    for (const char* key : {"id", "userName", "locale", "avatar", "isOnline"}) EXPECT_TRUE(found[0].contains(key));
    EXPECT_EQ(found[0]["isOnline"], 1);
    EXPECT_EQ(QueryJson(a, "FindFriend?username=%").size(), 0u);  // a literal, not a wildcard

    for (const char* board : {"trending", "pro", "master"}) {
        auto rows = QueryJson(a, std::string("Ranking?board=") + board + "&type=1");
        ASSERT_EQ(rows.size(), 2u) << board;
        for (const char* key : {"id", "userName", "avatar", "locale", "elo", "eloDark", "win"})
            EXPECT_TRUE(rows[0].contains(key)) << key;
    }
    EXPECT_EQ(*a.Query("Ranking?board=nonsense&type=0"), "[]");
    EXPECT_TRUE(QueryJson(a, "GetRecentMatch").is_array());
    EXPECT_TRUE(QueryJson(a, "GetBestMatch?type=0").is_array());
    EXPECT_EQ(*a.Query("GetMatchData?matchId=77"), "");
    EXPECT_EQ(*a.Query("GetMatchReview?matchId=77"), "");

    EXPECT_EQ(*a.Query("SelectAvatar?avatar=-3"), "0");
    EXPECT_EQ(QueryJson(a, "PlayerInfo?id=" + std::to_string(ra.Id))["avatar"], "-3");

    // The daily gift once; rewarded ads up to the cap.
    EXPECT_EQ(*a.Query("RequestGift"), "5");
    EXPECT_EQ(*a.Query("RequestGift"), "0");
    int hearts = 3 + 5;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*a.Query("RewardedAd"), std::to_string(++hearts));
    EXPECT_EQ(*a.Query("RewardedAd"), std::to_string(hearts));

    EXPECT_EQ(*a.Query("NoSuchQuery?x=1"), "");

    // Online status over the binary message.
    a.Send(Out(C::CategoryLobby, C::FlagLobbyCheckOnline).Byte(2).Int(rb.Id).Int(4711).Bytes());
    auto online = a.Expect(C::CategoryLobby, C::FlagLobbyCheckOnline);
    ASSERT_TRUE(online);
    In on(*online);
    EXPECT_EQ(on.R.GetByte(), 2);
    EXPECT_EQ(on.R.GetInt(), rb.Id);
    EXPECT_EQ(on.R.GetByte(), 1);
    EXPECT_EQ(on.R.GetInt(), 4711);
    EXPECT_EQ(on.R.GetByte(), 0);
}

TEST_F(Loopback, NothingBeforeSignInAndGarbageIsHarmless) {
    TestClient& c = Connect();
    c.Send(Match(0));
    c.Send({1, 2, 1});                       // a short auth frame
    c.Send({1, 2, 0, 0, 1, 2, 3});           // plain where encryption is required
    c.Send({1, 2, 1, 0, 1, 2, 3, 4, 5, 6});  // not whole cipher blocks
    c.Send({3, 9, 0, 0, 1, 0, 0, 0, 0, 0x50, 0x00, 'x'});  // a string longer than its frame
    c.Send(std::vector<uint8_t>(5000, 3));                  // over the size limit
    EXPECT_EQ(*c.Query("PlayerInfo?id=1"), "");
    ASSERT_TRUE(c.Sync());
    EXPECT_EQ(c.Count(C::CategoryGame, C::FlagGameMatch), 0u);
    // Still a working connection.
    EXPECT_EQ(Guest(c, "dev-z", "Zed").Result, 0);
}

// The export of a finished match, fetched over HTTP and read back by pavoro-record, holds the
// moves the server played.
TEST_F(Loopback, FinishedGamesExportAsPgnOverHttp) {
    Pair p = PlayingPair();
    for (size_t i = 0; i < kMateLine.size(); ++i) ASSERT_TRUE(Play(i % 2 == 0 ? *p.Red : *p.Blue, kMateLine[i])) << i;
    auto history = QueryJson(*p.Red, "GetMatchHistory?userId=" + std::to_string(p.RedId));
    ASSERT_EQ(history.size(), 1u);
    const int matchId = history[0]["id"].get<int>();
    auto record = QueryJson(*p.Red, "GetMatchData?matchId=" + std::to_string(matchId));
    const auto serverMoves =
        nlohmann::json::parse(record["data"].get<std::string>())["moveStates"].get<std::vector<int32_t>>();
    std::string expected;
    Position end = StartPosition(false, false);
    for (int32_t m : serverMoves) {
        expected += ToIccs(m) + "\n";
        ApplyMove(end, m);
    }

    const auto dir = std::filesystem::temp_directory_path() / ("pavoro-pgn-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string redName = p.RedId == p.Start.Seats[0]->Id ? p.Start.Seats[0]->Name : p.Start.Seats[1]->Name;
    for (const std::string& target :
         {"/games/" + redName + ".pgn?notation=chinese", "/games/match/" + std::to_string(matchId) + ".pgn"}) {
        const auto [status, body] = HttpGet(port, target);
        ASSERT_EQ(status, 200) << target << "\n" << body;
        const std::string file = (dir / "export.pgn").string();
        std::ofstream(file, std::ios::binary) << body;
        EXPECT_EQ(RecordTool("--moves --to iccs " + file), expected) << body;
        EXPECT_EQ(RecordTool("--fen end " + file), ToFen(end, PieceColor::Blue) + "\n");
        EXPECT_EQ(RecordTool("--check " + file), "1 game, no fault\n");
        EXPECT_NE(body.find("[Result \"1-0\"]"), std::string::npos) << body;
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(HttpGet(port, "/games/Nobody.pgn").first, 404);
    EXPECT_EQ(HttpGet(port, "/games/match/9999.pgn").first, 404);
    // The WebSocket side goes on as before.
    EXPECT_EQ(Guest(Connect(), "dev-after", "Later").Result, 0);
}

// ---- hostile clients ----

TEST_F(Loopback, ConnectionsPastTheCapAreTurnedAwayWithAReason) {
    TearDown();
    ServerSettings s = TestSettings();
    s.MaxConnections = 2;
    Start(s);
    TestClient& a = Connect();
    TestClient& b = Connect();
    EXPECT_EQ(Guest(a, "dev-c1").Result, 0);
    EXPECT_EQ(Guest(b, "dev-c2").Result, 0);
    TestClient& full = Connect();
    EXPECT_TRUE(full.WaitClosed());
    EXPECT_EQ(full.CloseReason(), "server full");
    EXPECT_TRUE(a.Sync());  // the two served ones still are
    EXPECT_TRUE(b.Sync());
    // A place comes free once the server has seen a client go.
    b.Drop();
    bool served = false;
    for (int i = 0; i < 50 && !served; ++i) {
        TestClient& c = Connect();
        c.Send(SignInGuest("dev-c3", "Player3"));
        auto reply = c.Expect(C::CategoryAuth, C::FlagAuthSignIn, std::chrono::seconds(2));
        served = reply && ReadSignIn(*reply).Result == 0;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served);
}

TEST_F(Loopback, ClientThatNeverReadsIsDroppedAtItsQueueBound) {
    TearDown();
    ServerSettings s = TestSettings();
    s.SendQueueMaxBytes = 64 * 1024;
    s.FloodBurst = 1e6;
    s.FloodRatePerSecond = 1e6;
    Start(s);
    // Each reply a few kilobytes: the players of the ranking, with long names.
    for (int i = 0; i < 20; ++i) {
        TestClient& p = Connect();
        EXPECT_EQ(Guest(p, "dev-r" + std::to_string(i), "Ranked player number " + std::to_string(100 + i)).Result, 0);
    }
    TestClientOptions deaf;
    deaf.Read = false;
    deaf.ReceiveBuffer = 4096;
    clients.push_back(std::make_unique<TestClient>(port, deaf));
    TestClient& hog = *clients.back();
    ASSERT_TRUE(hog.Connected());
    // About 25 MB of replies asked for (signed in, unread): far more than the socket buffers on
    // both sides hold.
    hog.Send(SignInGuest("dev-hog", "Hog player"));
    constexpr int kQueries = 10000;
    for (int i = 0; i < kQueries; ++i) hog.SendText("Ranking?board=pro&type=0");
    // Everyone else is still served meanwhile, and sees the hog go offline: the server has
    // dropped it.
    TestClient& other = Connect();
    EXPECT_EQ(Guest(other, "dev-other").Result, 0);
    auto hogOnline = [&] {
        auto found = nlohmann::json::parse(other.Query("FindFriend?username=Hog").value_or("[]"));
        return found.empty() || found[0]["isOnline"] == 1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (hogOnline() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(hogOnline());
    // Reading at last, it finds the connection ended after a part of the replies.
    hog.StartReading();
    ASSERT_TRUE(hog.WaitClosed());
    EXPECT_LT(hog.CountTexts(), static_cast<size_t>(kQueries));
}

TEST_F(Loopback, PingsCountAgainstTheFloodAllowance) {
    TearDown();
    ServerSettings s = TestSettings();
    s.FloodBurst = 5;
    s.FloodRatePerSecond = 1;
    s.FloodDropsBeforeClose = 20;
    Start(s);
    TestClient& c = Connect();
    for (int i = 0; i < 200; ++i) c.Ping();
    EXPECT_TRUE(c.WaitClosed());
}

TEST_F(Loopback, SilentAndTricklingConnectionsTimeOut) {
    TearDown();
    ServerSettings s = TestSettings();
    s.IdleSeconds = 1.0;
    Start(s);
    TestClient& pinger = Connect();
    TestClient& silent = Connect();
    TestClient& trickler = Connect();
    // A binary frame of 256 bytes, masked as a client's must be, that never completes.
    std::vector<uint8_t> frame = {0x82, 0xFE, 0x01, 0x00, 1, 2, 3, 4};
    frame.resize(frame.size() + 256, 'x');
    bool silentClosed = false, tricklerClosed = false;
    for (size_t i = 0; i < frame.size() && !(silentClosed && tricklerClosed); ++i) {
        trickler.SendRaw({frame[i]});
        pinger.Ping();  // the client's own keep-alive: this one stays
        silentClosed = silent.WaitClosed(std::chrono::milliseconds(0));
        tricklerClosed = trickler.WaitClosed(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(silentClosed);
    EXPECT_TRUE(tricklerClosed);
    EXPECT_FALSE(pinger.WaitClosed(std::chrono::milliseconds(0)));
    EXPECT_EQ(Guest(pinger, "dev-pinger").Result, 0);
}

TEST_F(Loopback, AQuietConnectionIsPingedAndDroppedWhenItDoesNotAnswer) {
    TearDown();
    ServerSettings s = TestSettings();
    s.PingQuietSeconds = 0.3;
    s.PingAnswerSeconds = 0.3;
    Start(s);
    // Both send nothing after signing in; one reads (its WebSocket answers the server's pings),
    // the other never reads, like a client whose machine stalled.
    TestClient& reader = Connect();
    EXPECT_EQ(Guest(reader, "dev-reader", "Reader").Result, 0);
    TestClientOptions stalled;
    stalled.Read = false;
    clients.push_back(std::make_unique<TestClient>(port, stalled));
    TestClient& stall = *clients.back();
    ASSERT_TRUE(stall.Connected());
    stall.Send(SignInGuest("dev-stall", "Stalled player"));
    TestClient& other = Connect();
    EXPECT_EQ(Guest(other, "dev-other", "Other").Result, 0);
    auto online = [&](const std::string& name) {
        auto found = nlohmann::json::parse(other.Query("FindFriend?username=" + name).value_or("[]"));
        return !found.empty() && found[0]["isOnline"] == 1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool seen = false;
    while ((!seen || online("Stalled")) && std::chrono::steady_clock::now() < deadline) {
        seen = seen || online("Stalled");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen) << "the stalled client never signed in";
    EXPECT_FALSE(online("Stalled"));
    stall.StartReading();
    EXPECT_TRUE(stall.WaitClosed());
    // The one that answered stays, quiet as it was.
    EXPECT_TRUE(online("Reader"));
    EXPECT_FALSE(reader.WaitClosed(std::chrono::milliseconds(0)));
    EXPECT_TRUE(reader.Sync());
}

TEST_F(Loopback, NewConnectionsPerAddressAreRationedBeforeAnythingIsRead) {
    TearDown();
    ServerSettings s = TestSettings();
    s.ConnectBurst = 4;
    s.ConnectPerSecond = 0.0001;  // nothing refills within the test
    s.MaxConnectionsPerAddress = 2;
    Start(s);
    TestClientOptions five, six;
    five.From = "127.0.0.5";
    six.From = "127.0.0.6";
    auto from = [&](const TestClientOptions& o) -> TestClient& {
        clients.push_back(std::make_unique<TestClient>(port, o));
        return *clients.back();
    };
    TestClient& a = from(five);
    TestClient& b = from(five);
    EXPECT_EQ(Guest(a, "dev-n1").Result, 0);
    EXPECT_EQ(Guest(b, "dev-n2").Result, 0);
    // Two open from that address: a third is cut off at once, before its handshake.
    EXPECT_FALSE(from(five).Connected());
    EXPECT_TRUE(from(six).Connected());  // another address is not held up
    // One goes: its place comes free (the refusals by the cap took nothing from the burst).
    b.Drop();
    bool served = false;
    for (int i = 0; i < 100 && !served; ++i) {
        served = from(five).Connected();
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(served);
    clients.back()->Drop();
    // The fourth accepted from that address was the last of its burst.
    for (int i = 0; i < 100 && !from(five).Connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clients.back()->Drop();
    a.Drop();
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(from(five).Connected()) << i;
    }
    TestClient& other = from(six);
    EXPECT_EQ(Guest(other, "dev-n6").Result, 0);
}

TEST_F(Loopback, StrayPongsAreBoundedByTheRationAndAnOversizedPingEndsTheConnection) {
    // Masked control frames as a client writes them: a pong that answers no ping, and a ping
    // with 200 bytes of payload (a control frame may carry 125 at most).
    const std::vector<uint8_t> pong = {0x8A, 0x80, 1, 2, 3, 4};
    std::vector<uint8_t> bigPing = {0x89, 0xFE, 0x00, 0xC8, 1, 2, 3, 4};
    bigPing.resize(bigPing.size() + 200, 'p');

    TestClient& calm = Connect();
    EXPECT_EQ(Guest(calm, "dev-pong1", "Calm").Result, 0);
    for (int i = 0; i < 20; ++i) calm.SendRaw(pong);  // within the message ration: harmless
    EXPECT_TRUE(calm.Sync());
    EXPECT_FALSE(calm.WaitClosed(std::chrono::milliseconds(0)));

    TestClient& stray = Connect();
    for (int i = 0; i < 2000; ++i) stray.SendRaw(pong);  // far past it: dropped like any flood
    EXPECT_TRUE(stray.WaitClosed());

    TestClient& big = Connect();
    EXPECT_EQ(Guest(big, "dev-pong2", "Big").Result, 0);
    big.SendRaw(bigPing);
    EXPECT_TRUE(big.WaitClosed());
    EXPECT_TRUE(calm.Sync());  // the others are served on
}

}  // namespace
