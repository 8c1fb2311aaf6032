// Challenges in process: one shown at a time with the rest queued, No shows the next, Yes joins
// and drops the rest, the toggle stops them, and a review's playback stops before a join.
#include <gtest/gtest.h>

#include "lobby/invite_dialog.h"
#include "lobby/lobby_listener.h"
#include "protocol/c.h"
#include "rules/room_data.h"
#include "rules/user_data.h"
#include "tests/lobby/lobby_fixture.h"

namespace {

// Feeds challenges in through a real LobbyListener, so a test covers the way from the listener's
// hook to the dialog, and reads accepted joins back from the base fixture's server.
class InviteTest : public lobbytest::LobbyTest {
protected:
    void SetUp() override {
        // The base goes first because it registers the game type sprites and installs the
        // controller before the dialog is created.
        LobbyTest::SetUp();
        dialog = InviteDialog::Create(engine().Canvas());
        LobbyListener::ShowInvite = InviteDialog::Receive;
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Id = 5;
    }
    // Hands the listener one message, built in the field order room, name, elo, type, and then
    // runs one frame before the test looks or taps.
    void Challenge(int64_t room, const std::string& name, int32_t elo, GameType type = GameType::Standard) {
        listener.OnInviteJoinRoom({room, name, elo, type});
        engine().Frame(1.0 / 60);
    }
    bool Open() const { return dialog->ActiveInHierarchy(); }
    InviteDialog* dialog = nullptr;
    LobbyListener listener;
};

TEST_F(InviteTest, NothingIsMissingFromTheDialog) {
    EXPECT_EQ(InviteDialog::Refs().Bind(*dialog, dialog), std::vector<std::string>{});
}

TEST_F(InviteTest, AChallengeNamesTheChallengerTheirRatingAndTheVariant) {
    Challenge(31, "Mei", 1432, GameType::Covered);
    ASSERT_TRUE(Open());
    EXPECT_EQ(dialog->Content->Text(),
              "<color=red>Mei</color> <color=yellow>(elo 1,432)</color> sends you a challenge request, do you want "
              "to fight?");
    EXPECT_EQ(dialog->GameType->Sprite(), "gametype/1");
    EXPECT_EQ(dialog->GameTypeName->Text(), "Dark Chess");
    EXPECT_EQ(dialog->currentRoomId, 31);
}

// The first challenge opens at once, so three arrivals leave two pending. Two taps on No show
// rooms 2 and 3, and the third finds the queue empty and closes the dialog.
TEST_F(InviteTest, NoShowsTheNextQueuedChallengeUntilNoneIsLeft) {
    Challenge(1, "A", 1200);
    Challenge(2, "B", 1300);
    Challenge(3, "C", 1400);
    EXPECT_EQ(dialog->currentRoomId, 1);
    EXPECT_EQ(dialog->Pending(), 2u);
    for (int64_t next : {2, 3}) {
        ASSERT_TRUE(Tap("Canvas/InviteDialog/Panel/No"));
        EXPECT_TRUE(Open());
        EXPECT_EQ(dialog->currentRoomId, next);
    }
    ASSERT_TRUE(Tap("Canvas/InviteDialog/Panel/No"));
    EXPECT_FALSE(Open());
    EXPECT_EQ(dialog->Pending(), 0u);
    // Declining is silent: no join frame went out for any of the three.
    EXPECT_FALSE(server->LastSent(C::CategoryLobby, C::FlagLobbyJoinRoom));
}

TEST_F(InviteTest, YesJoinsTheRoomOnScreenAndDropsTheRest) {
    Challenge(11, "A", 1200);
    Challenge(12, "B", 1300);
    Challenge(13, "C", 1400);
    ASSERT_TRUE(Tap("Canvas/InviteDialog/Panel/Yes"));
    auto join = server->LastSent(C::CategoryLobby, C::FlagLobbyJoinRoom);
    ASSERT_TRUE(join);
    // The room id is the first value in the join frame, and it is that of the challenge on screen,
    // not of the last one received.
    EXPECT_EQ(join->Reader().GetLong(), 11);
    EXPECT_FALSE(Open());
    EXPECT_EQ(dialog->Pending(), 0u);
    EXPECT_TRUE(Showing(LoadingPanel::Panel.Get()));
}

// Setting the toggle leaves challenge 1 on screen until No is tapped. While the flag is set, a new
// challenge is neither shown nor queued, so challenge 2 cannot come up later.
TEST_F(InviteTest, TheToggleStopsChallengesUntilClearedOrANewSignIn) {
    Challenge(1, "A", 1200);
    ASSERT_TRUE(Tap("Canvas/InviteDialog/Panel/DontReceive"));
    EXPECT_TRUE(UserData::Me->DontReceiveRequestChallenge);
    ASSERT_TRUE(Tap("Canvas/InviteDialog/Panel/No"));
    Challenge(2, "B", 1300);
    EXPECT_FALSE(Open());
    EXPECT_EQ(dialog->Pending(), 0u);
    // A new sign-in is a new record with the flag off.
    UserData::Me = std::make_shared<UserData>();
    Challenge(3, "C", 1400);
    ASSERT_TRUE(Open());
    EXPECT_EQ(dialog->currentRoomId, 3);
    EXPECT_FALSE(dialog->DontReceive->IsOn());
}

TEST_F(InviteTest, ChallengesQueuedWhenTheDialogWasClosedComeBackOldestFirst) {
    Challenge(1, "A", 1200);
    Challenge(2, "B", 1300);
    dialog->SetActive(false);  // the back key closes it without showing the next
    Challenge(3, "C", 1400);
    // Room 2 was still queued when the dialog was hidden, so the arrival of room 3 makes the queue
    // 2, 3; the oldest is shown and one stays pending.
    EXPECT_EQ(dialog->currentRoomId, 2);
    EXPECT_EQ(dialog->Pending(), 1u);
}

TEST_F(InviteTest, AcceptingDuringAReviewStopsThePlaybackFirst) {
    int stopped = 0;
    bool joinedBeforeStop = false;
    // Looks at the server's record at the moment of the call, so the flag turns true if the join
    // frame had already gone out.
    InviteDialog::StopReview = [&] {
        ++stopped;
        joinedBeforeStop = server->LastSent(C::CategoryLobby, C::FlagLobbyJoinRoom).has_value();
    };
    Challenge(7, "A", 1200);
    dialog->OnYesButton();
    EXPECT_EQ(stopped, 0);  // no review: nothing to stop
    RoomData::IsReview = true;
    // The first acceptance sent a join for room 7; left in the record, it would make the hook
    // report a join before the stop.
    server->ClearSent();
    Challenge(8, "B", 1300);
    dialog->OnYesButton();
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(joinedBeforeStop);
    auto join = server->LastSent(C::CategoryLobby, C::FlagLobbyJoinRoom);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->Reader().GetLong(), 8);
}

}  // namespace
