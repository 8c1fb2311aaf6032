/*
 * Checks how the ad manager drives banners, interstitials and rewarded ads, using a fake network
 * whose events the tests raise by hand. Start builds the manager on a screen of a chosen size and
 * keeps raw pointers to it and to the network, while the shared log counts what was created,
 * loaded and shown. Banner tests follow the height from pixels to layout units and on to the
 * listeners that move up by it. Rewarded tests feed events in different orders and compare the
 * result codes: 0 for earned, 1 for closed without a reward, 2 for failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/admob_banner_listener.h"
#include "platform/engine/widgets.h"
#include "tests/ads/fake_ad_network.h"
#include "tests/kit/scene_kit.h"
#include "ui/camera_config.h"

namespace {

class AdManagerTest : public kit::SceneTest {
protected:
    // The manager on a screen of w x h pixels, its network started.
    AdManager* Start(int w, int h, bool initialize = true) {
        // The size is set before the manager exists, because the shape of the screen decides
        // whether a banner is made at all.
        engine().SetScreenSize(w, h);
        auto owned = std::make_unique<FakeAdNetwork>(log);
        // The manager takes ownership on the next line, so the raw pointer is taken now; it is
        // valid only as long as the manager keeps its network.
        net = owned.get();
        ads = AdManager::Create(engine().Canvas(), std::move(owned));
        // Passing false leaves the network unready, for tests of what must not happen before that
        // point.
        if (initialize) net->FinishInitialize();
        return ads;
    }
    // An interface element with a listener, anchored y `y`.
    Image* Element(const std::string& name, float y) {
        auto owned = Node::CreateDetached<Image>(name);
        owned->SetAnchoredPosition({10, y});
        // The listener is added while the node is still detached, so it starts its work only once
        // the element is placed on the canvas at its final position.
        owned->AddComponent<AdmobBannerListener>();
        return engine().Canvas()->Attach(std::move(owned));
    }
    // Shared with the fake network, so the counts do not depend on how long a single ad object
    // lives.
    std::shared_ptr<FakeAdLog> log = std::make_shared<FakeAdLog>();
    FakeAdNetwork* net = nullptr;
    AdManager* ads = nullptr;
};

TEST_F(AdManagerTest, StartsTheNetworkThenSetsTestDevicesBannerAndInterstitial) {
    Start(1080, 1920, false);
    EXPECT_EQ(AdManager::instance, ads);
    EXPECT_EQ(log->initializeCalls, 1);
    // Set after Create but before the network is ready: the ids are handed over only when
    // initialization finishes, so this is still in time.
    ads->TestDeviceIds = {"0123456789ABCDEF0123456789ABCDEF"};
    EXPECT_EQ(log->banners, 0);  // nothing before the network is ready
    net->FinishInitialize();
    EXPECT_EQ(log->testDevices, ads->TestDeviceIds);
    EXPECT_EQ(log->banners, 1);
    EXPECT_EQ(log->bannerLoads, 1);
    EXPECT_EQ(log->interstitials, 1);
    EXPECT_EQ(log->interstitialLoads, 1);
    // Asking for a banner is not having one; it counts as loaded only after its own event.
    EXPECT_FALSE(ads->IsBannerLoaded());
}

TEST_F(AdManagerTest, BannerHeightIsThePixelsWithPaddingInLayoutUnitsComputedOnce) {
    Start(1080, 1920);
    EXPECT_EQ(ads->GetBannerHeight(), 0);  // not loaded yet
    EXPECT_EQ(ads->GetBannerNativeHeight(), 0);
    net->banner->RaiseLoaded();
    // 50 pixels of banner plus 20 of padding make 70. The layout is 750 units wide, so on 1080
    // pixels that is 70 * 750 / 1080 = 48.6 units.
    EXPECT_NEAR(ads->GetBannerHeight(), 70.0f * 750 / 1080, 1e-3);
    EXPECT_NEAR(ads->GetBannerHeight(), 48.6f, 0.05f);
    EXPECT_FLOAT_EQ(ads->GetBannerNativeHeight(), 70);
    // Kept: a later change of the banner's own height does not move what has moved already.
    net->banner->height = 90;
    EXPECT_NEAR(ads->GetBannerHeight(), 48.6f, 0.05f);
    // The pixel height is read afresh, 90 + 20 = 110, while the layout height above stays at its
    // first value. Elements already moved by 48.6 must be put back by the same amount.
    EXPECT_FLOAT_EQ(ads->GetBannerNativeHeight(), 110);
}

struct ShapeCase {
    int w, h;
    bool banner;
};
class BannerShape : public AdManagerTest, public ::testing::WithParamInterface<ShapeCase> {};

// Each screen runs through the same three steps: an element present before the banner, the same
// one hidden and shown, and one that arrives later. On a squat screen the lift is 0 and the same
// checks prove that nothing moves.
TEST_P(BannerShape, TallScreensGetTheBannerAndListenersMoveUpOnce) {
    const ShapeCase c = GetParam();
    Start(c.w, c.h);
    Image* bar = Element("Bar", 100);
    RunSeconds(0.1);
    EXPECT_EQ(log->banners, c.banner ? 1 : 0);
    // Without a banner there is no object to raise the event on, so the pointer must not be used
    // for the squat shapes.
    if (c.banner) net->banner->RaiseLoaded();
    RunSeconds(0.1);
    // The lift depends on the width alone: 48.6 units at 1080 pixels, but 52.5 at 1000.
    const float lifted = c.banner ? 70.0f * 750 / c.w : 0;
    EXPECT_NEAR(bar->AnchoredPosition().y, 100 + lifted, 1e-3);
    EXPECT_EQ(bar->AnchoredPosition().x, 10);
    // Hidden and shown again after the banner loaded: the same place, not twice as high.
    bar->SetActive(false);
    bar->SetActive(true);
    RunSeconds(0.1);
    EXPECT_NEAR(bar->AnchoredPosition().y, 100 + lifted, 1e-3);
    // A listener that comes after the banner moves once too.
    Image* late = Element("Late", -40);
    RunSeconds(0.1);
    EXPECT_NEAR(late->AnchoredPosition().y, -40 + lifted, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Screens, BannerShape, ::testing::Values(
    ShapeCase{1080, 1920, true},   // 1.78
    ShapeCase{1080, 2340, true},   // 2.17
    ShapeCase{1000, 1670, true},   // 1.67 is still taller than 1.66
    ShapeCase{1000, 1660, false},  // exactly 1.66
    ShapeCase{1536, 2048, false},  // 1.33, a tablet
    ShapeCase{1920, 1080, false}));

// The list holds active listeners only, in the order they came. One that is away when the banner
// loads must catch up when it returns.
TEST_F(AdManagerTest, ListenersAreToldInRegistrationOrderAndLeaveWhenInactive) {
    Start(1080, 1920);
    Image* a = Element("A", 0);
    Image* b = Element("B", 0);
    RunSeconds(0.1);
    ASSERT_EQ(ads->AdmobBannerListeners.size(), 2u);
    EXPECT_EQ(ads->AdmobBannerListeners[0], a->GetComponent<AdmobBannerListener>());
    EXPECT_EQ(ads->AdmobBannerListeners[1], b->GetComponent<AdmobBannerListener>());
    b->SetActive(false);
    EXPECT_EQ(ads->AdmobBannerListeners.size(), 1u);
    net->banner->RaiseLoaded();
    EXPECT_GT(a->AnchoredPosition().y, 0);
    EXPECT_EQ(b->AnchoredPosition().y, 0);  // it was away when the banner came
    b->SetActive(true);
    // Coming back is enough: b is lifted as it registers, without a new banner event and without a
    // frame in between.
    EXPECT_FLOAT_EQ(b->AnchoredPosition().y, a->AnchoredPosition().y);
}

// The board lives in the world and not on the canvas, so its move is measured in screen pixels
// through the camera. Layout units play no part in the expected 35.
TEST_F(AdManagerTest, TheBoardGoesUpByHalfTheBannerOnScreen) {
    Start(1080, 1920);
    CameraConfig::Create(engine());
    auto owned = Node::CreateDetached<Image>("Board");
    owned->SetLocalPosition({0.5f, -1});
    owned->AddComponent<AdmobBannerBoardListener>();
    Image* board = engine().World()->Attach(std::move(owned));
    RunSeconds(0.1);
    const Camera& cam = engine().MainCamera();
    const Vec2 before = cam.WorldToScreen(board->WorldPosition());
    net->banner->RaiseLoaded();
    RunSeconds(0.1);
    const Vec2 after = cam.WorldToScreen(board->WorldPosition());
    EXPECT_NEAR(after.y - before.y, 35, 1e-2);  // (50 + 20) / 2 pixels
    EXPECT_NEAR(after.x, before.x, 1e-3);
    // Hiding and showing must not add a second 35 pixels; the distance is still measured from the
    // place before the banner.
    board->SetActive(false);
    board->SetActive(true);
    RunSeconds(0.1);
    EXPECT_NEAR(cam.WorldToScreen(board->WorldPosition()).y - before.y, 35, 1e-2);
}

// 1600 x 1200 has a ratio of 0.75, well below the 1.66 a banner needs. The lift is undone in full,
// and the banner is kept hidden so it can return.
TEST_F(AdManagerTest, AWindowResizedSquatHidesTheBannerAndPutsElementsBack) {
    Start(1080, 1920);
    Image* bar = Element("Bar", 100);
    RunSeconds(0.1);
    net->banner->RaiseLoaded();
    const float lifted = 70.0f * 750 / 1080;
    EXPECT_NEAR(bar->AnchoredPosition().y, 100 + lifted, 1e-3);
    engine().SetScreenSize(1600, 1200);
    RunSeconds(0.1);
    EXPECT_FALSE(net->banner->visible);
    EXPECT_FALSE(ads->IsBannerShown());
    EXPECT_EQ(ads->GetBannerHeight(), 0);
    EXPECT_FLOAT_EQ(bar->AnchoredPosition().y, 100);
    // Tall again, and narrower: the banner's height is worked out for the new width.
    engine().SetScreenSize(900, 1800);
    RunSeconds(0.1);
    EXPECT_TRUE(net->banner->visible);
    // At the new width the lift is 70 * 750 / 900 = 58.3 units, added to the original 100. Adding
    // it to the earlier lifted place would give a wrong position.
    EXPECT_NEAR(bar->AnchoredPosition().y, 100 + 70.0f * 750 / 900, 1e-3);
    // The same banner is shown again; going squat and back must not create a second one.
    EXPECT_EQ(log->banners, 1);
}

TEST_F(AdManagerTest, AWindowThatStartsSquatGetsItsBannerWhenMadeTall) {
    Start(1536, 2048);
    Image* bar = Element("Bar", 0);
    RunSeconds(0.1);
    EXPECT_EQ(log->banners, 0);
    engine().SetScreenSize(1080, 1920);
    RunSeconds(0.1);
    // An assertion that stops the test, because net->banner is used on the next line and exists
    // only if this banner was created.
    ASSERT_EQ(log->banners, 1);
    net->banner->RaiseLoaded();
    EXPECT_NEAR(bar->AnchoredPosition().y, 48.6f, 0.05f);
}

// Rewarded ads: every order of the four events the network may send.
enum class Ev { Loaded, Earned, Closed, Failed };
// The events are raised in the given order; codes lists every result the caller may receive, and
// shown tells whether the ad reached the screen.
struct RewardCase {
    std::vector<Ev> events;
    std::vector<int> codes;
    bool shown;
};
class RewardOrder : public AdManagerTest, public ::testing::WithParamInterface<RewardCase> {};

// The first deciding event settles the request and later ones must add nothing, whatever their
// order.
TEST_P(RewardOrder, OneResultPerRequest) {
    Start(750, 1334);
    std::vector<int> codes;
    ads->ShowRewarded([&](int code) { codes.push_back(code); });
    // The request has to create the ad at once, since the loop below raises events on it.
    ASSERT_NE(net->rewarded, nullptr);
    EXPECT_EQ(log->rewardedLoads, 1);
    for (Ev e : GetParam().events) {
        switch (e) {
            case Ev::Loaded: net->rewarded->RaiseLoaded(); break;
            case Ev::Earned: net->rewarded->RaiseEarned(); break;
            case Ev::Closed: net->rewarded->RaiseClosed(); break;
            case Ev::Failed: net->rewarded->RaiseFailed(); break;
        }
    }
    EXPECT_EQ(codes, GetParam().codes);
    EXPECT_EQ(net->rewarded->shown, GetParam().shown);
}

// A load shows the ad only while the request is open: Earned before Loaded gives 0 but shows
// nothing. Loaded, Failed, Closed gives 2, although the ad had already been shown. With no events
// at all the caller hears nothing.
INSTANTIATE_TEST_SUITE_P(Orders, RewardOrder, ::testing::Values(
    RewardCase{{Ev::Loaded, Ev::Earned, Ev::Closed}, {0}, true},
    RewardCase{{Ev::Loaded, Ev::Closed}, {1}, true},
    RewardCase{{Ev::Loaded, Ev::Closed, Ev::Earned}, {1}, true},
    RewardCase{{Ev::Failed}, {2}, false},
    RewardCase{{Ev::Failed, Ev::Loaded}, {2}, false},  // a late load after the failure shows nothing
    RewardCase{{Ev::Loaded, Ev::Failed, Ev::Closed}, {2}, true},
    RewardCase{{Ev::Earned, Ev::Loaded}, {0}, false},
    RewardCase{{Ev::Closed, Ev::Failed, Ev::Earned}, {1}, false},
    RewardCase{{Ev::Loaded, Ev::Earned, Ev::Earned, Ev::Closed, Ev::Failed}, {0}, true},
    RewardCase{{}, {}, false}));

TEST_F(AdManagerTest, ANewRewardedRequestReplacesThePendingOne) {
    Start(750, 1334);
    std::vector<int> first, second;
    ads->ShowRewarded([&](int c) { first.push_back(c); });
    // Kept because the fake's pointer moves on to the new ad with the second request, and the old
    // one is still needed to speak out of turn.
    FakeRewarded* old = net->rewarded;
    ads->ShowRewarded([&](int c) { second.push_back(c); });
    ASSERT_NE(net->rewarded, old);
    // The replaced ad lives to the next frame; what it says now counts for nobody.
    old->RaiseLoaded();
    old->RaiseEarned();
    EXPECT_FALSE(old->shown);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
    net->rewarded->RaiseLoaded();
    net->rewarded->RaiseClosed();
    // The first caller is never told anything: a replaced request ends in silence and not with a
    // failure code.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<int>{1});
}

TEST_F(AdManagerTest, ARequestMadeFromAResultGetsItsOwnAd) {
    Start(750, 1334);
    std::vector<int> codes;
    ads->ShowRewarded([&](int c) {
        codes.push_back(c);
        // The size check allows a single nested request; without it each result would start
        // another. Adding 10 marks the codes that belong to the second request.
        if (codes.size() == 1) ads->ShowRewarded([&](int c2) { codes.push_back(10 + c2); });
    });
    // The failure reports 2 and the callback asks for a new ad while the first one is still in the
    // middle of its event. From here net->rewarded is the second ad.
    net->rewarded->RaiseFailed();
    ASSERT_EQ(log->rewardeds, 2);
    net->rewarded->RaiseLoaded();
    net->rewarded->RaiseEarned();
    // Running frames lets the replaced ad be destroyed, which must not disturb the second request
    // or add a result.
    RunSeconds(0.1);  // the first ad goes now
    EXPECT_EQ(codes, (std::vector<int>{2, 10}));
}

// A null network is allowed. The reward callback is then called with 2 before ShowRewarded
// returns, so a caller is not left waiting.
TEST_F(AdManagerTest, WithoutANetworkEveryRewardFailsAndNothingShows) {
    engine().SetScreenSize(1080, 1920);
    ads = AdManager::Create(engine().Canvas(), nullptr);
    std::vector<int> codes;
    ads->ShowRewarded([&](int c) { codes.push_back(c); });
    EXPECT_EQ(codes, std::vector<int>{2});
    ads->ShowInterstitial();
    EXPECT_FALSE(ads->IsBannerLoaded());
    EXPECT_EQ(ads->GetBannerHeight(), 0);
    EXPECT_FALSE(ads->CanShowRewardedAd());
}

TEST_F(AdManagerTest, InterstitialShowsWhenLoadedAndTheNextOneLoadsWhenItCloses) {
    Start(750, 1334);
    ASSERT_EQ(log->interstitials, 1);
    // Not loaded yet: nothing shows, a new one starts loading.
    ads->ShowInterstitial();
    EXPECT_EQ(log->interstitialShows, 0);
    // One was made at start and one more by this request. The loaded flag below is therefore set
    // on the newer ad.
    EXPECT_EQ(log->interstitials, 2);
    net->interstitial->loaded = true;
    ads->ShowInterstitial();
    EXPECT_EQ(log->interstitialShows, 1);
    net->interstitial->RaiseClosed();
    EXPECT_EQ(log->interstitials, 3);
    // Three made and three loads: each interstitial is asked to load once, and closing one
    // prepares the next.
    EXPECT_EQ(log->interstitialLoads, 3);
    RunSeconds(0.1);
    // No cap: every return shows one when it has loaded by then.
    net->interstitial->loaded = true;
    ads->ShowInterstitial();
    EXPECT_EQ(log->interstitialShows, 2);
}

// The request is dropped, not remembered: no ad is created until the network reports that it is
// ready.
TEST_F(AdManagerTest, BeforeTheNetworkIsReadyNoInterstitialIsAskedFor) {
    Start(750, 1334, false);
    ads->ShowInterstitial();
    EXPECT_EQ(log->interstitials, 0);
}

// Both platforms are filled in with different ids, so an empty result shows that neither set is
// picked on a desktop build.
TEST(AdmobModel, DesktopBuildsUseNoUnitIds) {
    AdmobModel m;
    m.android = {"a-app", "a-banner", "a-inter", "a-reward"};
    m.iOS = {"i-app", "i-banner", "i-inter", "i-reward"};
    EXPECT_EQ(m.GetAppId(), "");
    EXPECT_EQ(m.GetBannerId(), "");
    EXPECT_EQ(m.GetInterstitialId(), "");
    EXPECT_EQ(m.GetRewardedId(), "");
}

}  // namespace
