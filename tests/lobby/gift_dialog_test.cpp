/*
 * Plays the gift dialog from opening to reply: a tap on one of its boxes sends a request, and the
 * reply decides whether hearts are added and shown or a message appears. One request is allowed
 * per opening, so tests that need another hide and show the dialog first. The heart total reaches
 * the UpdateHeart hook set in the fixture's constructor, and the fixture counts menu refreshes in
 * basicInfo.
 */
#include <gtest/gtest.h>

#include "lobby/gift_dialog.h"
#include "lobby/lobby_links.h"
#include "tests/lobby/lobby_screen_fixture.h"

namespace {

class GiftTest : public LobbyScreenTest {
protected:
    GiftTest() {
        SignIn(7);
        dialog = GiftDialog::Create(engine().Canvas());
        // Records each total passed on, so a test can check both the value and that it was sent
        // once.
        LobbyLinks::UpdateHeart = [this](int32_t h) { hearts.push_back(h); };
    }
    bool TapBox(int i) { return Tap("Canvas/GiftDialog/Window/Box" + std::to_string(i)); }
    GiftDialog* dialog = nullptr;
    std::vector<int32_t> hearts;
};

TEST_F(GiftTest, NothingIsMissing) {
    EXPECT_EQ(GiftDialog::Refs().Bind(*dialog, dialog), std::vector<std::string>{});
    EXPECT_EQ(dialog->Boxes.size(), GiftDialog::BoxCount);
}

TEST_F(GiftTest, GrantedHeartsTakeTheTappedBoxsPlace) {
    dialog->Show();
    RunSeconds(0.5);
    ASSERT_TRUE(TapBox(2));
    // The request does not say which box was tapped; the dialog itself has to remember that until
    // the reply comes.
    EXPECT_EQ(Sent(), std::vector<std::string>{"RequestGift"});
    // A second tap before the answer only says so.
    ASSERT_TRUE(TapBox(0));
    EXPECT_TRUE(MessageShown("You have already received gift!"));
    CloseMessage();
    EXPECT_EQ(Sent().size(), 1u);
    ASSERT_TRUE(Answer("5"));
    // The reply is the amount granted, not the new total: the 10 hearts held before plus 5 make
    // 15.
    EXPECT_EQ(UserData::Me->Heart, 15);
    EXPECT_EQ(hearts, std::vector<int32_t>{15});
    EXPECT_EQ(app.basicInfo, 1);
    EXPECT_EQ(dialog->Value->Text(), "+5");
    EXPECT_TRUE(dialog->Value->Parent()->ActiveSelf());
    // The label moves to where the tapped box was, and that box is hidden so that the two do not
    // overlap.
    EXPECT_EQ(dialog->Value->Parent()->AnchoredPosition(), dialog->Boxes[2]->AnchoredPosition());
    EXPECT_FALSE(dialog->Boxes[2]->ActiveSelf());
    EXPECT_TRUE(dialog->Boxes[0]->ActiveSelf());
    EXPECT_TRUE(dialog->Boxes[1]->ActiveSelf());
    EXPECT_FALSE(MessageShown("You have already received gift!"));

    // Each opening allows one request again, with every box closed.
    dialog->Hide();
    dialog->Show();
    EXPECT_FALSE(dialog->Value->Parent()->ActiveSelf());
    for (Button* box : dialog->Boxes) EXPECT_TRUE(box->ActiveSelf());
    RunSeconds(0.5);
    ASSERT_TRUE(TapBox(1));
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(GiftTest, NothingGrantedSaysSoAndChangesNoHearts) {
    // Zero, a negative number, no text and text that is not a number all count as nothing granted.
    for (const char* reply : {"0", "-1", "", "five"}) {
        dialog->Show();
        RunSeconds(0.3);
        ASSERT_TRUE(TapBox(0));
        ASSERT_TRUE(Answer(reply));
        EXPECT_TRUE(MessageShown("You have already received gift!")) << reply;
        EXPECT_EQ(UserData::Me->Heart, 10) << reply;
        EXPECT_TRUE(dialog->Boxes[0]->ActiveSelf());
        EXPECT_FALSE(dialog->Value->Parent()->ActiveSelf());
        CloseMessage();
        dialog->Hide();
    }
    // No refresh in four rounds, because the heart total never changed.
    EXPECT_EQ(app.basicInfo, 0);
}

}  // namespace
