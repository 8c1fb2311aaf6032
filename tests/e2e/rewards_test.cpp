// What the menu offers on its own: the rate prompt on the fourth return to it, and a free heart
// for a rewarded ad of the house network watched to its end (none when it is closed early, and a
// message when ads are off).
#include <gtest/gtest.h>

#include "protocol/c.h"
#include "tests/e2e/e2e_steps.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

namespace {

using namespace e2e;

const std::string kMatch = "Canvas/MenuUI/Play/MatchButtons/ChineseChessMatch";
const std::string kHearts = "Canvas/PurchaseHeartDialog/Panel/";
const std::string kCard = "Canvas/HouseRewarded/Card/";

// To a table and back to the menu (alone at the table, nothing is being played).
::testing::AssertionResult ToATableAndBack(Client& c) {
    if (!TapWhenFree(c, kMatch)) return ::testing::AssertionFailure() << "no match button";
    if (!c.Until("Canvas/GameUI/Side/TopBar/BackButton")) return ::testing::AssertionFailure() << "no table";
    if (!TapWhenFree(c, "Canvas/GameUI/Side/TopBar/BackButton")) return ::testing::AssertionFailure() << "no way back";
    if (!c.Until(kMatch)) return ::testing::AssertionFailure() << "not back at the menu";
    c.Send("frames 2");
    return ::testing::AssertionSuccess();
}

TEST(Rate, ThePromptComesOnTheFourthReturnToTheMenu) {
    Server server;
    Client c(NoAds(server));
    ASSERT_TRUE(PlayNow(c)) << c.GetProcess().ErrorText();  // the menu's first showing is no return
    for (int trip = 1; trip <= 3; ++trip) {
        ASSERT_TRUE(ToATableAndBack(c)) << "return " << trip << "\n" << c.GetProcess().ErrorText();
        EXPECT_TRUE(c.SceneNode("Canvas/RateDialog").is_null()) << "return " << trip;
    }
    ASSERT_TRUE(ToATableAndBack(c)) << c.GetProcess().ErrorText();
    ASSERT_TRUE(c.Until("Canvas/RateDialog/Panel/No", 5));
    // "Later": gone now, back on the next return.
    ASSERT_TRUE(TapWhenFree(c, "Canvas/RateDialog/Panel/No"));
    ASSERT_TRUE(UntilGone(c, "Canvas/RateDialog"));
    ASSERT_TRUE(ToATableAndBack(c)) << c.GetProcess().ErrorText();
    EXPECT_TRUE(c.Until("Canvas/RateDialog/Panel/Never", 5));
    EXPECT_EQ(c.Quit(), 0);
}

// Signs in as `account` over the protocol: the hearts the server holds.
int ServerHearts(const Server& server, const std::string& account, const std::string& password) {
    TestClient probe(static_cast<uint16_t>(server.Port()));
    probe.Send(proto::SignInAccount(account, password));
    auto reply = probe.Expect(C::CategoryAuth, C::FlagAuthSignIn);
    return reply ? proto::ReadSignIn(*reply).Heart : -1;
}

// A new account with the house ads, its rewarded card on screen from the hearts dialog.
::testing::AssertionResult AtARewardedCard(Client& c, const std::string& account, const std::string& password) {
    if (auto r = Register(c, account, password); !r) return r;
    if (Text(c, kMenuHeart) != "10") return ::testing::AssertionFailure() << "hearts " << Text(c, kMenuHeart);
    if (!TapWhenFree(c, "Canvas/MenuUI/Summary/HeartShop")) return ::testing::AssertionFailure() << "no hearts door";
    if (!TapWhenFree(c, kHearts + "Offer/FreeOffer")) return ::testing::AssertionFailure() << "no free offer";
    if (!c.Until(kCard + "Close")) return ::testing::AssertionFailure() << "no rewarded card";
    return ::testing::AssertionSuccess();
}

Client::Options HouseAds(const Server& server) {
    Client::Options o;
    o.serverUrl = server.Url();
    o.extraArgs = {"--ads", "house"};
    return o;
}

TEST(Hearts, ARewardedCardWatchedToItsEndAddsAHeart) {
    Server server;
    Client c(HouseAds(server));
    ASSERT_TRUE(AtARewardedCard(c, "frank_e2e", "frank-pass")) << c.GetProcess().ErrorText();
    ASSERT_TRUE(c.UntilText("Free heart earned!", 15)) << c.GetProcess().ErrorText();
    ASSERT_TRUE(TapWhenFree(c, kCard + "Continue"));
    EXPECT_TRUE(UntilTextAt(c, kMenuHeart, "11")) << Text(c, kMenuHeart);
    EXPECT_TRUE(c.SceneNode("Canvas/LoadingPanel").is_null());
    EXPECT_EQ(c.Quit(), 0);
    EXPECT_EQ(ServerHearts(server, "frank_e2e", "frank-pass"), 11);
}

TEST(Hearts, ACardClosedEarlyAddsNothing) {
    Server server;
    Client c(HouseAds(server));
    ASSERT_TRUE(AtARewardedCard(c, "gina_e2e", "gina-pass")) << c.GetProcess().ErrorText();
    c.Send("wait 1");  // partly watched
    ASSERT_TRUE(TapWhenFree(c, kCard + "Close"));
    // Free again at once: no overlay left over, and the total stays.
    ASSERT_TRUE(TapWhenFree(c, kHearts + "Close", 5));
    c.Send("wait 0.5");
    EXPECT_EQ(Text(c, kMenuHeart), "10");
    EXPECT_TRUE(c.SceneNode("Canvas/LoadingPanel").is_null());
    EXPECT_EQ(c.Quit(), 0);
    EXPECT_EQ(ServerHearts(server, "gina_e2e", "gina-pass"), 10);
}

TEST(Hearts, WithAdsOffTheOfferAnswersThatNoHeartCanBeGiven) {
    Server server;
    Client c(NoAds(server));
    ASSERT_TRUE(PlayNow(c)) << c.GetProcess().ErrorText();
    ASSERT_TRUE(TapWhenFree(c, "Canvas/MenuUI/Summary/HeartShop"));
    ASSERT_TRUE(TapWhenFree(c, kHearts + "Offer/FreeOffer"));
    EXPECT_TRUE(c.UntilText("You can't receive free heart at this time!")) << c.GetProcess().ErrorText();
    EXPECT_TRUE(c.SceneNode("Canvas/HouseRewarded").is_null());
    EXPECT_TRUE(c.SceneNode("Canvas/LoadingPanel").is_null());
    EXPECT_EQ(Text(c, kMenuHeart), "10");
    EXPECT_EQ(c.Quit(), 0);
}

}  // namespace
