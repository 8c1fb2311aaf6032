// The kit itself: what it resets, what its fake server carries both ways, and that its taps are
// refused exactly where a click would not reach the node.
#include <gtest/gtest.h>

#include <memory>

#include "api/api.h"
#include "core/setting_data.h"
#include "net/websocket.h"
#include "platform/engine/engine.h"
#include "platform/engine/routine.h"
#include "platform/engine/widgets.h"
#include "protocol/auth_sender.h"
#include "protocol/c.h"
#include "protocol/game_sender.h"
#include "rules/room_data.h"
#include "rules/user_data.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace {

TEST(StaticState, ResetForgetsWhatATestLeftBehind) {
    SettingData::Sound = false;
    SettingData::Language = 3;
    UserData::Me = std::make_shared<UserData>();
    RoomData::ViewerCount = 9;
    RoomData::MoveState.push_back(1);
    API::ShowLoading = [] {};
    API::GraphHost = "elsewhere.test";
    // No object lives at 0x10. The reset may only overwrite the pointer; reading through it would
    // crash the test.
    MsgDialog::instance = reinterpret_cast<MsgDialog*>(0x10);
    Engine engine;
    // The engine is still alive here, so the panel is a live node. The null check further down
    // therefore shows that the reset cleared the handle, not that the handle lost a destroyed
    // node.
    Node* panel = engine.Canvas()->AddChild<Node>("LoadingPanel");
    LoadingPanel::Panel = panel;
    Kesto::EndPoint::KEY = "left over";
    kit::ResetStaticState();
    EXPECT_TRUE(SettingData::Sound);
    EXPECT_EQ(SettingData::Language, 0);
    EXPECT_EQ(UserData::Me, nullptr);
    EXPECT_EQ(RoomData::ViewerCount, 0);
    EXPECT_TRUE(RoomData::MoveState.empty());
    EXPECT_FALSE(API::ShowLoading);
    EXPECT_EQ(API::GraphHost, API::DefaultGraphHost);
    EXPECT_EQ(MsgDialog::instance, nullptr);
    EXPECT_EQ(LoadingPanel::Panel, NodeHandle<>());
    EXPECT_TRUE(Kesto::EndPoint::KEY.empty());
}

// Reads one integer from each game-turn frame and appends it to the test's vector. It holds a bare
// pointer, so the vector must be alive whenever a frame is delivered.
class Probe : public Kesto::HandlerOf<C::CategoryGame, C::FlagGameTurn> {
public:
    explicit Probe(std::vector<int32_t>* seen) : mSeen(seen) {}
    void OnMessage(Kesto::RawBytes& b) override { mSeen->push_back(b.GetInt()); }

private:
    std::vector<int32_t>* mSeen;
};

TEST(FakeServer, DeliversServerFramesAndDecodesWhatTheClientSent) {
    // Declared before the server so that its second reset runs after the server is destroyed;
    // locals are destroyed in reverse order.
    kit::StaticStateGuard statics;
    kit::FakeServer server(false);
    std::vector<int32_t> seen;
    ASSERT_TRUE(server.EndPoint().RegisterHandler(std::make_unique<Probe>(&seen)));
    // The number is checked right after this call, so Receive has to run the handler before it
    // returns rather than on a later frame.
    server.Receive(kit::ServerFrame(C::CategoryGame, C::FlagGameTurn).Int(4711).Bytes());
    EXPECT_EQ(seen, std::vector<int32_t>{4711});

    GameSender::SendReady();
    AuthSender::SendSignIn("device", "Guest", "us");  // encrypted
    const std::vector<kit::SentFrame> sent = server.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Category, C::CategoryGame);
    EXPECT_EQ(sent[0].Flag, C::FlagGameReady);
    EXPECT_TRUE(sent[0].Payload.empty());
    auto signIn = server.LastSent(C::CategoryAuth, C::FlagAuthSignIn);
    ASSERT_TRUE(signIn);
    EXPECT_TRUE(signIn->Encrypted);
    // Reads must follow the order in which the client wrote the fields. The three results dropped
    // below serve only to move the reader on to the device and name strings.
    Kesto::RawBytes r = signIn->Reader();
    EXPECT_EQ(r.GetByte(), 0);  // the guest method
    r.GetByte();
    r.GetInt();
    r.GetInt();
    EXPECT_EQ(r.GetString(), "device");
    EXPECT_EQ(r.GetString(), "Guest");

    server.ClearSent();
    EXPECT_TRUE(server.Sent().empty());
    // The ready frame was sent earlier in this test, so an empty result shows that LastSent
    // searches only what came in since the clear.
    EXPECT_FALSE(server.LastSent(C::CategoryGame, C::FlagGameReady));
}

TEST(FakeServer, DecodingRefusesAShortFrameAndAPayloadThatDoesNotDecrypt) {
    // Three bytes are one short of the header: in the readable frame below, four bytes come before
    // the payload.
    EXPECT_FALSE(kit::DecodeSentFrame({1, 2, 0}));
    // The third byte marks the payload as encrypted, and the three bytes after the header do not
    // decrypt. The decoder returns nothing rather than raw bytes.
    EXPECT_FALSE(kit::DecodeSentFrame({1, 2, 1, 0, 9, 9, 9}));
    auto clear = kit::DecodeSentFrame({3, 2, 0, 0, 7});
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->Payload, std::vector<uint8_t>{7});
}

class SceneKitTest : public kit::SceneTest {
protected:
    void SetUp() override {
        button = engine().Canvas()->AddChild<Button>("Play");
        button->SetSizeDelta({200, 100});
        button->SetOnClick([this] { ++clicks; });
    }
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(SceneKitTest, TapReachesAControlAndFailsWithTheReasonWhenSomethingCoversIt) {
    EXPECT_TRUE(Tap("Canvas/Play"));
    EXPECT_EQ(clicks, 1);
    auto* overlay = engine().Canvas()->AddChild<Image>("LeftOverOverlay");
    // Added after the button and stretched over the whole canvas, the image lies on top of it and
    // takes the hit at that spot.
    overlay->StretchToParent();
    const auto r = Tap("Canvas/Play");
    EXPECT_FALSE(r);
    EXPECT_STREQ(r.message(), "tap Canvas/Play: covered by Canvas/LeftOverOverlay");
    EXPECT_FALSE(Tap("Canvas/Missing"));
    // Neither refused tap may have run the click handler, so the count still stands at the one
    // good tap.
    EXPECT_EQ(clicks, 1);
}

// The node pointer is copied into the coroutine and used after the wait, so the node must outlive
// the delay.
Routine ShowAfter(Node* n, float seconds) {
    co_await WaitSeconds(seconds);
    n->SetActive(true);
}

TEST_F(SceneKitTest, RunSecondsAndUntilRunSceneTime) {
    auto* later = engine().Canvas()->AddChild<Node>("Later");
    auto* hidden = later->AddChild<Node>("Inside");
    hidden->SetActive(false);
    // The routine runs on the active parent, because the child it is to show is inactive until the
    // routine itself turns it on.
    later->StartRoutine(ShowAfter(hidden, 1.5f));
    // The second argument is a limit in scene seconds. This call gives up at about 1.0, before the
    // node appears at 1.5; the next goes on from there and finds it before 2.0.
    EXPECT_FALSE(Until("Canvas/Later/Inside", 1.0));
    EXPECT_TRUE(Until("Canvas/Later/Inside", 1.0));
    const double t = engine().Time();
    RunSeconds(2);
    // Time advances in whole frames, so the sum may be off by up to one frame at 60 per second.
    EXPECT_NEAR(engine().Time() - t, 2.0, 1.0 / 60);
}

}  // namespace
