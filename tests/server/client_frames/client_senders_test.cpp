// Frames built by the client's senders, fed to the server: each is understood as the client means it.
#include <gtest/gtest.h>

#include "protocol/auth_sender.h"
#include "protocol/game_sender.h"
#include "protocol/lobby_sender.h"
#include "rules/move_gen.h"
#include "server/core/game_server.h"
#include "server/store/sqlite_storage.h"
#include "tests/server/fakes.h"
#include "tests/server/proto.h"

namespace {

// Every test runs against a fresh GameServer on an in-memory database. Nothing goes over a
// network: a sender builds its frame in a static buffer, Feed hands the bytes to OnBinary, and the
// replies are read back from the FakeConnection.
class ClientFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ServerSettings s;
        // Feed serialises with this same key, so both ends agree on it.
        s.EncryptKey = proto::kKey;
        s.PwHashOpsLimit = 1;
        s.PwHashMemLimit = 8192;
        s.BotWaitSeconds = 0;
        // A fatal failure here makes gtest skip the test body, so no test runs with a null server.
        ASSERT_TRUE(storage.Open(":memory:"));
        server = std::make_unique<GameServer>(s, storage, host, bots);
    }
    // Feeds the frame the sender has just built (it drops it itself: no connection here).
    void Feed(uint64_t conn, Kesto::RawBytes& data) {
        auto frame = data.GetByteArray(proto::kKey);
        server->OnBinary(conn, frame.data(), frame.size());
        // Runs what the handler queued on the host before returning, so a test can check the
        // replies straight after Feed.
        host.RunPosted();
    }
    // Conn is kept beside the id because the id addresses the server while Conn records what it
    // sent back.
    struct P {
        std::shared_ptr<FakeConnection> Conn = std::make_shared<FakeConnection>();
        uint64_t Id = 0;
    };
    P Open() {
        P p;
        p.Id = server->OnOpen(p.Conn);
        return p;
    }

    SqliteStorage storage;
    FakeHost host;
    InlineBotRunner bots;
    // Declared last so that it is destroyed first, while the storage, host and bots given to it
    // still exist.
    std::unique_ptr<GameServer> server;
};

// The steps build on each other: the password set here is needed by the "account" case below, and
// the updated name and gender are checked in storage at the end.
TEST_F(ClientFrames, EverySignInFormAndAccountMessage) {
    P a = Open();
    AuthSender::SendCreateAccount("device-1", "player1", "pass1234", "vn");
    Feed(a.Id, AuthSender::Data());
    proto::In created(a.Conn->Last(C::CategoryAuth, C::FlagAuthCreateAccount));
    EXPECT_EQ(created.R.GetByte(), 0);

    AuthSender::SendChangePassword("pass1234", "newpass1");
    Feed(a.Id, AuthSender::Data());
    EXPECT_EQ(proto::In(a.Conn->Last(C::CategoryAuth, C::FlagAuthChangePass)).R.GetByte(), 0);
    AuthSender::SendUpdateInfo("Player One", "01-02-2000", "p@example.org", 2);
    Feed(a.Id, AuthSender::Data());
    EXPECT_EQ(proto::In(a.Conn->Last(C::CategoryAuth, C::FlagAuthUpdateInfo)).R.GetByte(), 0);
    AuthSender::SendSignOut();
    Feed(a.Id, AuthSender::Data());
    EXPECT_EQ(a.Conn->Count(C::CategoryAuth, C::FlagAuthSignOut), 1u);

    struct Case {
        const char* what;
        std::function<void()> send;
        uint8_t loginType;
    } cases[] = {
        {"account", [] { AuthSender::SendSignInWithAccount("player1", "newpass1", "vn"); }, 1},
        {"guest", [] { AuthSender::SendSignIn("d", "Player12345", ""); }, 0},
        {"facebook", [] { AuthSender::SendSignInFB("d", "fb-1", "F B", "fr"); }, 2},
        {"apple", [] { AuthSender::SendSignInApple("d", "ap-1", "A P", "a@p.x", "de"); }, 3},
    };
    for (const Case& c : cases) {
        P p = Open();
        c.send();
        Feed(p.Id, AuthSender::Data());
        auto reply = proto::ReadSignIn(p.Conn->Last(C::CategoryAuth, C::FlagAuthSignIn));
        EXPECT_EQ(reply.Result, 0) << c.what;
        EXPECT_EQ(reply.LoginType, c.loginType) << c.what;
        server->OnClose(p.Id);
    }
    // Read from storage rather than from a reply, which shows that the fields of SendUpdateInfo
    // landed in the right places: name first, gender 2 last.
    auto profile = storage.FindByLogin("player1");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->UserName, "Player One");
    EXPECT_EQ(profile->Gender, 2);
}

TEST_F(ClientFrames, LobbyAndGameMessages) {
    P a = Open(), b = Open();
    AuthSender::SendSignIn("da", "Alice", "");
    Feed(a.Id, AuthSender::Data());
    AuthSender::SendSignIn("db", "Bobby", "");
    Feed(b.Id, AuthSender::Data());
    // One built frame is fed twice, once for each player; Data() still holds it after the first
    // Feed.
    GameSender::SendMatch(0);
    Feed(a.Id, GameSender::Data());
    Feed(b.Id, GameSender::Data());
    GameSender::SendReady();
    Feed(a.Id, GameSender::Data());
    Feed(b.Id, GameSender::Data());
    const GameTable* t = server->TableOfPlayer(server->PlayerOf(a.Id));
    ASSERT_TRUE(t && t->Playing);
    // The test does not assume which player got Red. It looks the seat up, because the opening
    // move below must come from Red's connection.
    const bool aRed = t->Seats[t->SeatOfColor(PieceColor::Red)].PlayerId == server->PlayerOf(a.Id);
    const uint64_t red = aRed ? a.Id : b.Id;
    auto& redConn = aRed ? a.Conn : b.Conn;
    auto& blueConn = aRed ? b.Conn : a.Conn;

    GameSender::SendTurn(7, 2, 4, 2);
    Feed(red, GameSender::Data());
    ASSERT_EQ(t->Moves.size(), 1u);
    EXPECT_EQ(t->Moves[0], MakeMove(7, 2, 4, 2));
    GameSender::SendChat(0, 7, "");
    Feed(red, GameSender::Data());
    // After one int that is skipped, the byte 0 and the int 7 are the first two arguments of
    // SendChat.
    proto::In chat(blueConn->Last(C::CategoryGame, C::FlagGameChat));
    chat.R.GetInt();
    EXPECT_EQ(chat.R.GetByte(), 0);
    EXPECT_EQ(chat.R.GetInt(), 7);
    // An undo takes two steps: the request is only passed on to Blue, and the move leaves the list
    // once Blue's connection accepts.
    GameSender::SendUndo();
    Feed(red, GameSender::Data());
    EXPECT_EQ(blueConn->Count(C::CategoryGame, C::FlagGameUndo), 1u);
    GameSender::SendUndoResponse(true);
    Feed(aRed ? b.Id : a.Id, GameSender::Data());
    EXPECT_TRUE(t->Moves.empty());

    // Id 99 belongs to nobody signed in here. The reply starts with 2, the number of ids asked
    // about, then gives b's id followed by 1 for online.
    LobbySender::SendCheckOnline({server->PlayerOf(b.Id), 99});
    Feed(a.Id, LobbySender::Data());
    proto::In online(a.Conn->Last(C::CategoryLobby, C::FlagLobbyCheckOnline));
    EXPECT_EQ(online.R.GetByte(), 2);
    EXPECT_EQ(online.R.GetInt(), server->PlayerOf(b.Id));
    EXPECT_EQ(online.R.GetByte(), 1);

    // Resigning ends the game but keeps the table, so t can still be read; Red gives up the seat
    // only with the leave message after it.
    GameSender::SendLose();
    Feed(red, GameSender::Data());
    EXPECT_FALSE(t->Playing);
    EXPECT_EQ(redConn->Count(C::CategoryGame, C::FlagGameLose), 1u);
    LobbySender::SendLeaveRoom();
    Feed(red, LobbySender::Data());
    EXPECT_EQ(server->TableOfPlayer(server->PlayerOf(red)), nullptr);
}

}  // namespace
