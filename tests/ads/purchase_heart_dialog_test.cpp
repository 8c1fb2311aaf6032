/*
 * Plays the free heart offer from the tap to the new total, with both the ad and the server in the
 * test's hands. A tap on the offer asks AdManager for a rewarded ad, the test raises that ad's
 * events through FakeAdNetwork, and the query that follows is caught in queries and pending until
 * Answer supplies the reply. The loading panel is checked along the way: it has to stay up over
 * both waits and be gone on every way out tested here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/purchase_heart_dialog.h"
#include "api/api.h"
#include "rules/user_data.h"
#include "tests/ads/fake_ad_network.h"
#include "tests/kit/scene_kit.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace {

class HeartDialogTest : public kit::SceneTest {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeAdNetwork>();
        net = owned.get();
        AdManager::Create(engine().Canvas(), std::move(owned));
        // The network holds back its initialization callback until this call, so it comes before
        // the dialog is built and any ad is asked for.
        net->FinishInitialize();
        Build();
    }
    void Build() {
        dialog = PurchaseHeartDialog::Create(engine().Canvas());
        MsgDialog::Create(engine().Canvas());
        LoadingPanel::Create(engine().Canvas());
        API::ShowLoading = [] { LoadingPanel::Show(); };
        API::HideLoading = [] { LoadingPanel::Hide(); };
        // Records the query and keeps its callback instead of answering. There is room for one: a
        // second query before Answer would replace the first callback.
        API::SetQueryTransport([this](const std::string& q, API::Callback answer) {
            queries.push_back(q);
            pending = std::move(answer);
        });
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Heart = 3;
        dialog->OnHeartsChanged = [this] { ++menuRefreshes; };
        dialog->Show();
        // Gives the opening effect time to settle; the first test then expects the backdrop at an
        // alpha of about 0.8.
        RunSeconds(0.6);
    }
    // Empties pending before running the callback, so a query sent from inside it is kept for the
    // next Answer. Fails the test when no query is waiting.
    void Answer(const std::string& text) {
        auto answer = std::move(pending);
        pending = nullptr;
        ASSERT_TRUE(answer);
        answer(text);
    }
    FakeAdNetwork* net = nullptr;
    PurchaseHeartDialog* dialog = nullptr;
    std::vector<std::string> queries;
    API::Callback pending;
    int menuRefreshes = 0;
};

TEST_F(HeartDialogTest, HasEveryReferenceAndShowsTheHearts) {
    EXPECT_EQ(PurchaseHeartDialog::Refs().Bind(*dialog, dialog), std::vector<std::string>{});
    EXPECT_EQ(PurchaseHeartDialog::instance, dialog);
    EXPECT_EQ(dialog->HeartCount->Text(), "You have 3 hearts");
    EXPECT_NEAR(dialog->EffectPanel->GetColor().a, 0.8f, 0.05f);
}

TEST_F(HeartDialogTest, AnAdWatchedToItsEndSetsTheServersTotal) {
    ASSERT_TRUE(Tap("Canvas/PurchaseHeartDialog/Panel/Offer/FreeOffer"));
    EXPECT_TRUE(LoadingPanel::IsShowing());
    ASSERT_NE(net->rewarded, nullptr);
    net->rewarded->RaiseLoaded();
    EXPECT_TRUE(net->rewarded->shown);
    // Showing the ad is not enough: the server is asked once the reward is earned, not before.
    EXPECT_TRUE(queries.empty());
    net->rewarded->RaiseEarned();
    EXPECT_EQ(queries, std::vector<std::string>{"RewardedAd"});
    EXPECT_TRUE(LoadingPanel::IsShowing());
    Answer("120");
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_EQ(UserData::Me->Heart, 120);  // the total, not an increment
    EXPECT_EQ(dialog->HeartCount->Text(), "You have 120 hearts");
    EXPECT_EQ(menuRefreshes, 1);
    // Closing after the reward must not send a second query.
    net->rewarded->RaiseClosed();
    EXPECT_EQ(queries.size(), 1u);
}

TEST_F(HeartDialogTest, ClosedEarlyAsksForNothing) {
    ASSERT_TRUE(Tap("Canvas/PurchaseHeartDialog/Panel/Offer/FreeOffer"));
    net->rewarded->RaiseLoaded();
    // Closed without RaiseEarned before it, which is how the dialog learns that the ad was not
    // watched to its end. That is the player's choice, so no message appears.
    net->rewarded->RaiseClosed();
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_TRUE(queries.empty());
    EXPECT_EQ(UserData::Me->Heart, 3);
    EXPECT_FALSE(MsgDialog::instance->ActiveSelf());
}

TEST_F(HeartDialogTest, AnAdThatFailsSaysSo) {
    ASSERT_TRUE(Tap("Canvas/PurchaseHeartDialog/Panel/Offer/FreeOffer"));
    net->rewarded->RaiseFailed();
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_TRUE(queries.empty());
    ASSERT_TRUE(MsgDialog::instance->ActiveSelf());
    EXPECT_EQ(MsgDialog::instance->content->Text(), "You can't receive free heart at this time!");
    EXPECT_EQ(MsgDialog::instance->title->Text(), "");
}

TEST_F(HeartDialogTest, AnAnswerThatIsNoNumberLeavesTheHearts) {
    // The last one starts with digits but must be refused as a whole, not read as 12. The loop
    // also shows that the offer can be tapped again after a bad answer.
    for (const std::string bad : {"", "abc", "12x"}) {
        ASSERT_TRUE(Tap("Canvas/PurchaseHeartDialog/Panel/Offer/FreeOffer"));
        net->rewarded->RaiseLoaded();
        net->rewarded->RaiseEarned();
        Answer(bad);
        EXPECT_EQ(UserData::Me->Heart, 3) << "answer '" << bad << "'";
        EXPECT_FALSE(LoadingPanel::IsShowing());
        RunSeconds(0.1);
    }
    EXPECT_EQ(menuRefreshes, 0);
}

// White space around the number is accepted, and so are zero and negative values. Anything left
// over after the digits gives nullopt, and so does a number too large for 32 bits, such as
// 99999999999.
TEST(HeartTotal, Parse) {
    EXPECT_EQ(PurchaseHeartDialog::ParseHeartTotal("120"), 120);
    EXPECT_EQ(PurchaseHeartDialog::ParseHeartTotal(" 7\n"), 7);
    EXPECT_EQ(PurchaseHeartDialog::ParseHeartTotal("0"), 0);
    EXPECT_EQ(PurchaseHeartDialog::ParseHeartTotal("-2"), -2);
    EXPECT_EQ(PurchaseHeartDialog::ParseHeartTotal(""), std::nullopt);
    EXPECT_EQ(PurchaseHeartDialog::ParseHeartTotal("1.5"), std::nullopt);
    EXPECT_EQ(PurchaseHeartDialog::ParseHeartTotal("99999999999"), std::nullopt);
}

// A fixture of its own, because the SetUp of HeartDialogTest would install the fake network.
class HeartDialogWithoutAds : public kit::SceneTest {};

TEST_F(HeartDialogWithoutAds, TheOfferAnswersWithTheMessage) {
    // With a null network no ad can come, so the tap has to end in the message at once, with no
    // panel left waiting for an event.
    AdManager::Create(engine().Canvas(), nullptr);
    auto* dialog = PurchaseHeartDialog::Create(engine().Canvas());
    MsgDialog::Create(engine().Canvas());
    LoadingPanel::Create(engine().Canvas());
    dialog->Show();
    RunSeconds(0.2);
    ASSERT_TRUE(Tap("Canvas/PurchaseHeartDialog/Panel/Offer/FreeOffer"));
    EXPECT_FALSE(LoadingPanel::IsShowing());
    ASSERT_TRUE(MsgDialog::instance->ActiveSelf());
    EXPECT_EQ(MsgDialog::instance->content->Text(), "You can't receive free heart at this time!");
}

TEST_F(HeartDialogTest, CloseHidesIt) {
    ASSERT_TRUE(Tap("Canvas/PurchaseHeartDialog/Panel/Close"));
    EXPECT_FALSE(dialog->ActiveSelf());
}

}  // namespace
