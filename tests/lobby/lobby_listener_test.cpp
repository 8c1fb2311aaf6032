// The lobby messages that do not concern the table, and the menu's match buttons.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lobby/lobby_listener.h"
#include "lobby/match_buttons.h"
#include "protocol/c.h"
#include "rules/user_data.h"
#include "tests/kit/fake_server.h"
#include "tests/kit/scene_kit.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace {

// Nobody is signed in until a test calls SignIn. The tests on challenges and follower changes
// depend on starting without a user record.
class LobbyTest : public kit::SceneTest {
public:
    void SetUp() override {
        MsgDialog::Create(engine().Canvas());
        LoadingPanel::Create(engine().Canvas());
        MatchButtons::Create(engine().Canvas(), Ui::Bottom(40, 88, 40));
    }
    void SignIn(int32_t hearts) {
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Id = 1;
        UserData::Me->Heart = hearts;
    }
    // A hidden dialog reads as empty, so text left from an earlier message is not taken for a new
    // one.
    std::string Message() const { return MsgDialog::instance->ActiveSelf() ? MsgDialog::instance->content->Text() : ""; }
    kit::FakeServer server;
    LobbyListener listener;
};

TEST_F(LobbyTest, AVanishedRoomIsReportedAndOtherResultsAreNot) {
    LoadingPanel::Show();
    listener.OnJoinRoom({JoinRoomResult::Joined});
    EXPECT_EQ(Message(), "");
    // The panel was raised by hand beforehand to show that a successful join leaves it up; only
    // the vanished room takes it down.
    EXPECT_TRUE(LoadingPanel::IsShowing());
    listener.OnJoinRoom({JoinRoomResult::RoomNotFound});
    EXPECT_EQ(Message(), "Room not found!");
    EXPECT_FALSE(LoadingPanel::IsShowing());
}

TEST_F(LobbyTest, ChallengesAreDroppedForAPlayerWhoRefusesThem) {
    std::vector<int64_t> shown;
    LobbyListener::ShowInvite = [&](const InviteJoinRoomMessage& m) { shown.push_back(m.RoomId); };
    // With no user record there is no refusal flag to read, and the challenge goes through. Of
    // rooms 5, 6 and 7 only 6 arrives while the flag is set, hence {5, 7}.
    listener.OnInviteJoinRoom({5, "Bob", 1300, GameType::Standard});
    SignIn(3);
    UserData::Me->DontReceiveRequestChallenge = true;
    listener.OnInviteJoinRoom({6, "Bob", 1300, GameType::Covered});
    UserData::Me->DontReceiveRequestChallenge = false;
    listener.OnInviteJoinRoom({7, "Bob", 1300, GameType::Covered});
    EXPECT_EQ(shown, (std::vector<int64_t>{5, 7}));
}

TEST_F(LobbyTest, AFollowerChangeIsIgnoredWithNobodySignedIn) {
    listener.OnFriendVersionUpdate({4, 1});
    // The message must not create a record as a side effect. The same message after sign-in sets
    // the version to 4.
    EXPECT_EQ(UserData::Me, nullptr);
    SignIn(3);
    listener.OnFriendVersionUpdate({4, 1});
    EXPECT_EQ(UserData::Me->FriendVersion, 4);
}

TEST_F(LobbyTest, MatchButtonsAskForTheirVariantOnlyWithAHeart) {
    SignIn(0);
    ASSERT_TRUE(Tap("Canvas/MatchButtons/ChineseChessMatch"));
    EXPECT_EQ(Message(), "You don't have enough heart!\nYou can buy more or receive gift.");
    // The heart check comes before sending: with 0 hearts the player gets the message and the
    // server hears nothing.
    EXPECT_FALSE(server.LastSent(C::CategoryGame, C::FlagGameMatch));
    MsgDialog::instance->SetActive(false);

    SignIn(2);
    ASSERT_TRUE(Tap("Canvas/MatchButtons/DarkChessMatch"));
    auto sent = server.LastSent(C::CategoryGame, C::FlagGameMatch);
    ASSERT_TRUE(sent);
    // The request is a single byte naming the variant, 1 for the dark chess button and 0 for the
    // Chinese chess one.
    EXPECT_EQ(sent->Payload, std::vector<uint8_t>{1});
    EXPECT_TRUE(LoadingPanel::IsShowing());
    LoadingPanel::Hide();
    ASSERT_TRUE(Tap("Canvas/MatchButtons/ChineseChessMatch"));
    // LastSent gives the latest matching frame, so a 0 here also proves that the second tap sent a
    // request of its own.
    EXPECT_EQ(server.LastSent(C::CategoryGame, C::FlagGameMatch)->Payload, std::vector<uint8_t>{0});
}

}  // namespace
