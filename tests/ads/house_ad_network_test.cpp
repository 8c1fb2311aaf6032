/*
 * Runs AdManager on top of HouseAdNetwork in a test scene and checks what the player would see and
 * which codes the reward callback gets. Start builds the canvas size, the network and the manager;
 * a test then asks the manager for an ad, moves time on with RunSeconds or Until, and finds the
 * views by name on the canvas. The timings in the tests rest on the shortened card lengths set in
 * Start: 3 s for a rewarded card and 2 s for an interstitial.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/admob_banner_listener.h"
#include "ads/house_ad_network.h"
#include "ads/house_ad_views.h"
#include "i18n/language_manager.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "platform/engine/widgets.h"
#include "tests/kit/scene_kit.h"

namespace {

class HouseAdsTest : public kit::SceneTest {
protected:
    // Called by each test instead of a SetUp, because the window size decides whether there is a
    // banner. The raw pointer is taken and the card lengths are set before the network moves into
    // AdManager. The final tenth of a second lets the first loads finish, so a test can ask for an
    // ad right away.
    void Start(int w, int h) {
        engine().SetScreenSize(w, h);
        auto owned = std::make_unique<HouseAdNetwork>(engine().Canvas());
        house = owned.get();
        house->RewardSeconds = 3;
        house->InterstitialSeconds = 2;
        ads = AdManager::Create(engine().Canvas(), std::move(owned));
        RunSeconds(0.1);
    }
    HouseAdNetwork* house = nullptr;
    AdManager* ads = nullptr;
};

TEST_F(HouseAdsTest, ViewsHaveEveryReference) {
    Start(750, 1334);
    auto* card = HouseAdCard::Create(engine().Canvas(), HouseAdCard::Kind::Rewarded, 0, 3);
    // Bind gives back a list of strings; an empty one is taken to mean that no reference is
    // missing.
    EXPECT_EQ(HouseAdCard::Refs().Bind(*card, card), std::vector<std::string>{});
    auto* banner = HouseBannerView::Create(engine().Canvas(), 100, 1);
    EXPECT_EQ(HouseBannerView::Refs().Bind(*banner, banner), std::vector<std::string>{});
}

TEST_F(HouseAdsTest, ABannerAlongTheBottomOnTallWindowsAndNoneOnSquatOnes) {
    Start(1080, 1920);
    auto* banner = engine().Canvas()->Find<HouseBannerView>("HouseBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(ads->IsBannerLoaded());
    EXPECT_TRUE(banner->ActiveInHierarchy());
    const Rect r = banner->LayoutRect();
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.height, HouseAdNetwork::BannerUnits);
    EXPECT_NEAR(r.width, engine().CanvasSize().x, 1e-3);
    // The layout height above is in canvas units, while this figure is scaled by CanvasScale. The
    // 20 is added after the scaling, so it does not grow with the window.
    EXPECT_FLOAT_EQ(ads->GetBannerNativeHeight(), HouseAdNetwork::BannerUnits * engine().CanvasScale() + 20);
    // It tells about the features in turn.
    const std::string first = banner->Headline->Text();
    // The extra 0.2 s carries the clock clearly past the moment of the change.
    RunSeconds(HouseBannerView::RotateSeconds + 0.2);
    EXPECT_NE(banner->Headline->Text(), first);
    // Width over height goes from 0.5625 to 0.75. A banner that already exists is hidden, not
    // destroyed, so the pointer can still be asked.
    engine().SetScreenSize(1536, 2048);
    RunSeconds(0.1);
    EXPECT_FALSE(banner->ActiveInHierarchy());
}

TEST_F(HouseAdsTest, TheBannerFollowsALanguageSwitchWithoutWaitingForTheNextPromotion) {
    FakeAssets assets;
    Platform::Install(&assets);
    const HousePromotion& p = HousePromotionAt(0);
    // Each row is the source text, a comma and the translation. The key is taken from the
    // promotion itself, so rewording the promotion does not break the test.
    assets.files["lang/vi"] = std::string(p.banner) + ",Tiêu đề\nPlay now from the menu,Chơi ngay\n";
    LanguageManager language;
    Start(1080, 1920);
    auto* banner = engine().Canvas()->Find<HouseBannerView>("HouseBanner");
    ASSERT_NE(banner, nullptr);
    // Among the headlines, only that of promotion 0 has a row in the fake file, so the banner is
    // put on it by hand instead of trusting the rotation.
    banner->ShowPromotion(0);
    language.OnLanguageChanged("vi");
    EXPECT_EQ(banner->Headline->Text(), "Tiêu đề");
    EXPECT_EQ(banner->Subline->Text(), "Chơi ngay");
    // The next promotion's line in the same language, and back.
    banner->ShowPromotion(1);
    language.OnLanguageChanged("en");
    EXPECT_EQ(banner->Headline->Text(), HousePromotionAt(1).banner);
    EXPECT_EQ(banner->Subline->Text(), "Play now from the menu");
}

// Unlike a window that becomes squat later, one that starts at 0.75 has no banner view created at
// all, so Find gives null even after a second.
TEST_F(HouseAdsTest, ATabletNeverGetsABanner) {
    Start(1536, 2048);
    RunSeconds(1);
    EXPECT_EQ(engine().Canvas()->Find("HouseBanner"), nullptr);
    EXPECT_FALSE(ads->IsBannerLoaded());
}

TEST_F(HouseAdsTest, ARewardedCardWatchedToItsEndEarns) {
    Start(750, 1334);
    std::vector<int> codes;
    ads->ShowRewarded([&](int c) { codes.push_back(c); });
    ASSERT_TRUE(Until("Canvas/HouseRewarded", 1));
    auto* card = engine().Canvas()->Find<HouseAdCard>("HouseRewarded");
    EXPECT_EQ(card->Countdown->Text(), "Your free heart in 3 s");
    EXPECT_FALSE(card->Continue->ActiveSelf());
    // Halfway through the 3 s the bar is half full, and the roughly 1.5 s that remain are shown as
    // 2.
    RunSeconds(1.5);
    EXPECT_EQ(card->Countdown->Text(), "Your free heart in 2 s");
    EXPECT_NEAR(card->Progress->FillAmount(), 0.5f, 0.05f);
    EXPECT_TRUE(codes.empty());
    // 1.5 + 1.6 = 3.1 s, just past the end. The code 0 arrives at that moment, while the card is
    // still up; the tap on Continue must not report it a second time.
    RunSeconds(1.6);
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_EQ(card->Countdown->Text(), "Free heart earned!");
    ASSERT_TRUE(Tap("Canvas/HouseRewarded/Card/Continue"));
    RunSeconds(0.1);
    EXPECT_EQ(engine().Canvas()->Find("HouseRewarded"), nullptr);
    EXPECT_EQ(codes, std::vector<int>{0});
}

TEST_F(HouseAdsTest, ARewardedCardClosedEarlyEarnsNothing) {
    Start(750, 1334);
    std::vector<int> codes;
    ads->ShowRewarded([&](int c) { codes.push_back(c); });
    ASSERT_TRUE(Until("Canvas/HouseRewarded", 1));
    RunSeconds(1);
    ASSERT_TRUE(Tap("Canvas/HouseRewarded/Card/Close"));
    EXPECT_EQ(codes, std::vector<int>{1});
    // Runs well past the 3 s the card would have lasted, so a countdown that outlived the card
    // would show up as a second code.
    RunSeconds(5);
    EXPECT_EQ(engine().Canvas()->Find("HouseRewarded"), nullptr);
    EXPECT_EQ(codes, std::vector<int>{1});
}

TEST_F(HouseAdsTest, ACardCoversWhatLiesUnderIt) {
    Start(750, 1334);
    auto* under = engine().Canvas()->AddChild<Button>("Under");
    under->SetSizeDelta({300, 300});
    ads->ShowRewarded([](int) {});
    ASSERT_TRUE(Until("Canvas/HouseRewarded", 1));
    // The tap must fail because the card lies over the button and takes the touch.
    EXPECT_FALSE(Tap("Canvas/Under"));
}

TEST_F(HouseAdsTest, AnInterstitialClosesByItselfAndTheNextOneLoads) {
    Start(750, 1334);
    ads->ShowInterstitial();
    ASSERT_TRUE(Until("Canvas/HouseInterstitial", 1));
    auto* card = engine().Canvas()->Find<HouseAdCard>("HouseInterstitial");
    EXPECT_EQ(card->Countdown->Text(), "Closes in 2 s");
    // The 3 s limit leaves a second to spare over the 2 s the card stays.
    ASSERT_TRUE(Until([&] { return engine().Canvas()->Find("HouseInterstitial") == nullptr; }, 3));
    // Loaded again by the next return to the menu.
    RunSeconds(0.1);
    ads->ShowInterstitial();
    EXPECT_TRUE(Until("Canvas/HouseInterstitial", 1));
    ASSERT_TRUE(Tap("Canvas/HouseInterstitial/Card/Close"));
    RunSeconds(0.1);
    EXPECT_EQ(engine().Canvas()->Find("HouseInterstitial"), nullptr);
}

TEST_F(HouseAdsTest, AnInterstitialOnScreenStaysWhenTheNextIsAskedFor) {
    Start(750, 1334);
    ads->ShowInterstitial();
    ASSERT_TRUE(Until("Canvas/HouseInterstitial", 1));
    ads->ShowInterstitial();  // not loaded: a new one starts loading, the one shown stays
    RunSeconds(1);
    EXPECT_NE(engine().Canvas()->Find("HouseInterstitial"), nullptr);
    // One of the card's 2 s has already gone, so it has to close well within this limit. The
    // second request must neither remove it early nor keep it up.
    ASSERT_TRUE(Until([&] { return engine().Canvas()->Find("HouseInterstitial") == nullptr; }, 2));
}

TEST_F(HouseAdsTest, AReplacedRewardedAdTakesItsCardAway) {
    Start(750, 1334);
    std::vector<int> first, second;
    ads->ShowRewarded([&](int c) { first.push_back(c); });
    ASSERT_TRUE(Until("Canvas/HouseRewarded", 1));
    ads->ShowRewarded([&](int c) { second.push_back(c); });
    RunSeconds(0.2);
    // One card: the new one.
    int cards = 0;
    // Counts the children one by one, since looking up the name would not tell one card from two.
    for (size_t i = 0; i < engine().Canvas()->ChildCount(); ++i)
        if (engine().Canvas()->Child(i)->Name() == "HouseRewarded") ++cards;
    EXPECT_EQ(cards, 1);
    RunSeconds(3.2);
    // The replaced request gets no code at all, not even the 1 of a card closed early; only the
    // second callback hears of the reward.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<int>{0});
}

TEST_F(HouseAdsTest, TheSceneCanGoWhileACardShows) {
    // A tall window, so that a banner is up along with the card when the scene goes. Getting
    // through the teardown is the whole check.
    Start(1080, 1920);
    ads->ShowRewarded([](int) {});
    ASSERT_TRUE(Until("Canvas/HouseRewarded", 1));
    DestroyScene();
    SUCCEED();
}

}  // namespace
