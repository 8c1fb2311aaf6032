/*
 * Drives the auth, lobby and game senders through a fake socket and compares the bytes they put on
 * the wire. Each case calls a static sender, which reaches the socket through the live endpoint,
 * and the fake's log then holds the frame to check. Frames open with four clear bytes: the
 * sender's group, the message number, 1 if the rest is encrypted or 0 if not, and a zero. Plain
 * frames are compared whole, while encrypted ones are decrypted first with the key given to the
 * endpoint. An endpoint must be started and opened before a send, otherwise nothing is logged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "net/aes.h"
#include "net/websocket.h"
#include "platform/fakes.h"
#include "protocol/auth_sender.h"
#include "protocol/game_sender.h"
#include "protocol/lobby_sender.h"
#include "rules/user_data.h"
#include "tests/kit/fake_web_socket.h"
#include "tests/kit/static_state.h"

using Bytes = std::vector<uint8_t>;

namespace {

const std::string Key = "Tk8$vQ3pWn+5rJ?x";

// Text as the protocol packs it: a two-byte length, low byte first, then the characters with no
// terminator. "hi" becomes 2, 0, 'h', 'i', and an empty string still takes two zero bytes.
Bytes Str(const std::string& s) {
    Bytes b(2 + s.size());
    b[0] = static_cast<uint8_t>(s.size() & 0xFF);
    b[1] = static_cast<uint8_t>(s.size() >> 8);
    std::copy(s.begin(), s.end(), b.begin() + 2);
    return b;
}

// Joins fields into one payload. A braced number such as {1} is a one-byte field here, not a
// vector of that size.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class SendersTest : public ::testing::Test {
protected:
    void SetUp() override {
        endpoint.SetClientFactory(factory.Make());
        endpoint.IsDebug = false;
        endpoint.DevServer = {Kesto::WebsocketProtocol::WS, "127.0.0.1", 1, "/"};
        endpoint.EncriptKey = Key;
        // Shows up in the expected sign-in and registration bytes as 1, 0, 0, 0.
        endpoint.ClientVersion = 1;
        endpoint.Start();
        // Start leaves the client connecting; the test opens it by hand, then runs Update before
        // the first send.
        factory.Latest->RaiseOpen();
        endpoint.Update();
    }

    // The last frame sent, as it went on the wire.
    Bytes Last() {
        EXPECT_FALSE(factory.Log->Sent.empty());
        // EXPECT does not stop the test, so the empty log is handled again here, as back() on it
        // would be undefined.
        return factory.Log->Sent.empty() ? Bytes{} : factory.Log->Sent.back().Bytes;
    }
    // The last frame with its payload decrypted; the header must be the clear one given.
    Bytes LastPlain(const Bytes& header) {
        Bytes wire = Last();
        // Four header bytes plus at least one 16-byte AES block; a shorter frame returns early
        // because the iterators below would run past its end.
        EXPECT_GE(wire.size(), 20u);
        if (wire.size() < 20) return {};
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 4), header);
        EXPECT_EQ((wire.size() - 4) % 16, 0u);
        auto plain = Kesto::AES::Decrypt(Bytes(wire.begin() + 4, wire.end()), Key);
        EXPECT_TRUE(plain);
        return plain ? *plain : Bytes{};
    }

    // Declared first, so it is built before the endpoint and destroyed after it.
    kit::StaticStateGuard statics;
    FakeWebSocketFactory factory;
    Kesto::Websocket endpoint;
    // Read from the platform at run time, so the expected bytes hold wherever the tests run.
    const uint8_t os = Kesto::Websocket::GetOSType();
};

}  // namespace

TEST_F(SendersTest, PlainMessagesHaveTheirExactBytes) {
    struct Case {
        const char* name;
        std::function<void()> send;
        Bytes expected;
    };
    // Numbers go low byte first. A room id takes eight bytes, so 258 (0x0102) starts 2, 1 and -2
    // is FE followed by seven FF. The online list is a one-byte count, then four bytes per id.
    const std::vector<Case> cases = {
        {"sign out", [] { AuthSender::SendSignOut(); }, {1, 3, 0, 0}},
        {"invite", [] { LobbySender::SendInviteJoinRoom(); }, {2, 1, 0, 0}},
        {"join 258", [] { LobbySender::SendJoinRoom(258); }, {2, 2, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0}},
        {"join -2", [] { LobbySender::SendJoinRoom(-2); }, {2, 2, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"leave", [] { LobbySender::SendLeaveRoom(); }, {2, 3, 0, 0}},
        {"switch", [] { LobbySender::SendSwitchRoom(); }, {2, 5, 0, 0}},
        {"online 2 ids", [] { LobbySender::SendCheckOnline({7, 258}); }, {2, 6, 0, 0, 2, 7, 0, 0, 0, 2, 1, 0, 0}},
        {"online none", [] { LobbySender::SendCheckOnline({}); }, {2, 6, 0, 0, 0}},
        {"match 1", [] { GameSender::SendMatch(1); }, {3, 1, 0, 0, 1}},
        {"match 0", [] { GameSender::SendMatch(0); }, {3, 1, 0, 0, 0}},
        {"ready", [] { GameSender::SendReady(); }, {3, 2, 0, 0}},
        {"turn", [] { GameSender::SendTurn(1, 2, 4, 2); }, {3, 3, 0, 0, 1, 2, 4, 2}},
        {"undo", [] { GameSender::SendUndo(); }, {3, 4, 0, 0}},
        {"draw", [] { GameSender::SendDraw(); }, {3, 5, 0, 0}},
        {"lose", [] { GameSender::SendLose(); }, {3, 6, 0, 0}},
        {"undo yes", [] { GameSender::SendUndoResponse(true); }, {3, 7, 0, 0, 1}},
        {"undo no", [] { GameSender::SendUndoResponse(false); }, {3, 7, 0, 0, 0}},
        {"draw yes", [] { GameSender::SendDrawResponse(true); }, {3, 8, 0, 0, 1}},
        {"draw no", [] { GameSender::SendDrawResponse(false); }, {3, 8, 0, 0, 0}},
        {"chat emoji", [] { GameSender::SendChat(0, 7, ""); }, {3, 9, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
        {"chat text", [] { GameSender::SendChat(1, 0, "hi"); }, {3, 9, 0, 0, 1, 0, 0, 0, 0, 2, 0, 'h', 'i'}},
        {"sit down", [] { GameSender::SendSitDown(); }, {3, 10, 0, 0}},
    };
    for (const Case& c : cases) {
        size_t before = factory.Log->Sent.size();
        c.send();
        // Without the count, a dropped send would leave Last() looking at the previous case's
        // frame.
        ASSERT_EQ(factory.Log->Sent.size(), before + 1) << c.name;
        EXPECT_TRUE(factory.Log->Sent.back().Binary) << c.name;
        EXPECT_EQ(Last(), c.expected) << c.name;
    }
}

TEST_F(SendersTest, GuestSignInIsTheCiphertextOfItsTwentyEightBytes) {
    AuthSender::SendSignIn("d", "Player12345", "");
    Bytes plain = LastPlain({1, 2, 1, 0});
    Bytes expected = {0x00, os, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x64,
                      0x0B, 0x00, 'P',  'l',  'a',  'y',  'e',  'r',  '1',  '2',  '3',  '4',  '5',
                      0x00, 0x00};
    // Checks the table itself: 1 kind, 1 OS, 4 version, 4 resume code, then texts of 3, 13 and 2
    // bytes.
    ASSERT_EQ(expected.size(), 28u);
    EXPECT_EQ(plain, expected);
    // 28 bytes pad up to two AES blocks, 32, behind the clear header.
    EXPECT_EQ(Last().size(), 4u + 32u);
}

TEST_F(SendersTest, EncryptedMessagesCarryTheirFieldsInOrder) {
    const Bytes head = {os, 1, 0, 0, 0, 0, 0, 0, 0};  // OS, version 1, resume code 0
    struct Case {
        const char* name;
        std::function<void()> send;
        Bytes header;
        Bytes plain;
    };
    // The three sign-ins differ in their first byte and share the head after it. Creating an
    // account sends OS and version but no kind or resume code; the last two start straight with
    // their texts.
    const std::vector<Case> cases = {
        {"account", [] { AuthSender::SendSignInWithAccount("acc", "pw", "VN"); }, {1, 2, 1, 0},
         Cat({{1}, head, Str("acc"), Str("pw"), Str("VN")})},
        {"facebook", [] { AuthSender::SendSignInFB("dev", "fb1", "Fb Name", ""); }, {1, 2, 1, 0},
         Cat({{2}, head, Str("dev"), Str("fb1"), Str("Fb Name"), Str("")})},
        {"apple", [] { AuthSender::SendSignInApple("dev", "ap1", "Ann", "a@b.c", "US"); }, {1, 2, 1, 0},
         Cat({{3}, head, Str("dev"), Str("ap1"), Str("Ann"), Str("a@b.c"), Str("US")})},
        {"create", [] { AuthSender::SendCreateAccount("dev", "acc", "pw", "VN"); }, {1, 4, 1, 0},
         Cat({{os, 1, 0, 0, 0}, Str("dev"), Str("acc"), Str("pw"), Str("VN")})},
        {"update", [] { AuthSender::SendUpdateInfo("Nam", "01/02/2000", "n@x.y", 2); }, {1, 5, 1, 0},
         Cat({Str("Nam"), Str("01/02/2000"), Str("n@x.y"), {2}})},
        {"password", [] { AuthSender::SendChangePassword("old", "new"); }, {1, 6, 1, 0},
         Cat({Str("old"), Str("new")})},
    };
    for (const Case& c : cases) {
        c.send();
        EXPECT_EQ(LastPlain(c.header), c.plain) << c.name;
    }
}

TEST_F(SendersTest, SignInsCarryTheResumeCodeOfTheLastSignInAndRegistrationNever) {
    auto me = std::make_shared<UserData>();
    me->ResumeCode = 77;
    UserData::Me = me;
    const Bytes code = {0x4D, 0x00, 0x00, 0x00};
    const std::vector<std::function<void()>> signIns = {
        [] { AuthSender::SendSignIn("d", "n", ""); },
        [] { AuthSender::SendSignInWithAccount("a", "p", ""); },
        [] { AuthSender::SendSignInFB("d", "f", "n", ""); },
        [] { AuthSender::SendSignInApple("d", "u", "n", "e", ""); },
    };
    for (size_t i = 0; i < signIns.size(); ++i) {
        signIns[i]();
        Bytes plain = LastPlain({1, 2, 1, 0});
        ASSERT_GE(plain.size(), 10u);
        // The list is in order of the kind byte, 0 to 3, so the index doubles as the expected
        // value.
        EXPECT_EQ(plain[0], i);
        // The code follows kind, OS and the four version bytes, hence offset 6; 77 is 0x4D.
        EXPECT_EQ(Bytes(plain.begin() + 6, plain.begin() + 10), code) << i;
    }
    AuthSender::SendCreateAccount("d", "a", "p", "");
    EXPECT_EQ(LastPlain({1, 4, 1, 0}), Cat({{os, 1, 0, 0, 0}, Str("d"), Str("a"), Str("p"), Str("")}));

    // Changed after Start to show that the version is read at each send.
    endpoint.ClientVersion = 3;
    AuthSender::SendSignIn("d", "n", "");
    Bytes plain = LastPlain({1, 2, 1, 0});
    ASSERT_GE(plain.size(), 6u);
    EXPECT_EQ(Bytes(plain.begin() + 2, plain.begin() + 6), (Bytes{3, 0, 0, 0}));
}

TEST_F(SendersTest, OnlineQuestionIsCutToOneHundredIds) {
    std::vector<int32_t> ids;
    for (int i = 1; i <= 150; ++i) ids.push_back(i);
    LobbySender::SendCheckOnline(ids);
    Bytes wire = Last();
    // Header, count byte and 100 ids of four bytes. 150 would still fit the count byte, so the cut
    // is a limit of its own.
    ASSERT_EQ(wire.size(), 4u + 1u + 400u);
    EXPECT_EQ(wire[4], 100);
    Kesto::RawBytes r;
    r.SetData(wire);
    r.Skip(5);
    // The first hundred ids are kept, in their given order.
    for (int i = 1; i <= 100; ++i) ASSERT_EQ(r.GetInt(), i);
}

TEST_F(SendersTest, ReusedBufferPacksOnlyTheNewMessage) {
    GameSender::SendChat(1, 0, "a long chat line that fills the buffer");
    // Far shorter than the chat before it, so any leftover bytes would show up in the comparison.
    GameSender::SendMatch(1);
    EXPECT_EQ(Last(), (Bytes{3, 1, 0, 0, 1}));
}

TEST_F(SendersTest, AnOverlongTextIsNotSent) {
    size_t before = factory.Log->Sent.size();
    GameSender::SendChat(1, 0, std::string(2000, 'x'));
    EXPECT_EQ(factory.Log->Sent.size(), before);
    GameSender::SendReady();  // the buffer works again afterwards
    EXPECT_EQ(Last(), (Bytes{3, 2, 0, 0}));
}

// Uses no fixture, since that would open an endpoint. The first two sends run with no endpoint at
// all and need only return; the third meets one that is still connecting, and the log must stay
// empty.
TEST(SendersWithoutConnection, DropQuietly) {
    kit::StaticStateGuard statics;
    ASSERT_EQ(Kesto::Websocket::instance, nullptr);
    GameSender::SendReady();
    AuthSender::SendSignIn("d", "n", "");
    FakeWebSocketFactory factory;
    Kesto::Websocket endpoint;
    endpoint.IsDebug = false;
    endpoint.SetClientFactory(factory.Make());
    endpoint.Start();  // connecting, not open yet
    GameSender::SendReady();
    EXPECT_TRUE(factory.Log->Sent.empty());
}
