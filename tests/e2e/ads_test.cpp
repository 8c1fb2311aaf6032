// The house ads in the running client: a tall window gets the banner and the board moves up out
// of its way once, by half the banner; a tablet-shaped window never gets one; with ads off there
// is none at all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/e2e/e2e_harness.h"

namespace {

// No game server is needed for the banner: a port that refuses.
e2e::Client::Options Window(int w, int h, const std::string& ads) {
    e2e::Client::Options o;
    o.serverUrl = "ws://127.0.0.1:9/";
    o.width = w;
    o.height = h;
    o.extraArgs = {"--ads", ads};
    return o;
}

// Window y (pixels from the top) of the board's top edge, after the client has settled.
double BoardTop(e2e::Client& client) {
    const e2e::Json board = client.SceneNode("World/Board");
    if (board.is_null()) return NAN;
    return board["rect"][1].get<double>();
}

TEST(Ads, ATallWindowGetsTheBannerAndTheBoardMovesUpOnce) {
    e2e::Client withAds(Window(1080, 1920, "house"));
    e2e::Client without(Window(1080, 1920, "none"));
    ASSERT_TRUE(withAds.Until("Canvas/HouseBanner")) << withAds.GetProcess().ErrorText();
    ASSERT_TRUE(without.Until("World/Board"));
    const e2e::Json banner = withAds.SceneNode("Canvas/HouseBanner");
    const double bannerPx = banner["rect"][3].get<double>();
    EXPECT_NEAR(banner["rect"][1].get<double>() + bannerPx, 1920, 1);  // along the bottom
    EXPECT_NEAR(bannerPx, 104 * 1920.0 / 1334, 1.5);
    const double lifted = BoardTop(without) - BoardTop(withAds);
    EXPECT_NEAR(lifted, (bannerPx + 20) / 2, 1.5);
    // Still there later: it moved once, not again.
    withAds.Send("wait 1");
    EXPECT_NEAR(BoardTop(without) - BoardTop(withAds), lifted, 0.5);
    EXPECT_TRUE(without.SceneNode("Canvas/HouseBanner").is_null());
    EXPECT_EQ(withAds.Quit(), 0);
    EXPECT_EQ(without.Quit(), 0);
}

TEST(Ads, ATabletShapedWindowNeverGetsOne) {
    e2e::Client withAds(Window(1536, 2048, "house"));
    e2e::Client without(Window(1536, 2048, "none"));
    ASSERT_TRUE(withAds.Until("World/Board"));
    ASSERT_TRUE(without.Until("World/Board"));
    withAds.Send("wait 1");
    EXPECT_TRUE(withAds.SceneNode("Canvas/HouseBanner").is_null());
    EXPECT_NEAR(BoardTop(withAds), BoardTop(without), 0.5);
    EXPECT_EQ(withAds.Quit(), 0);
    EXPECT_EQ(without.Quit(), 0);
}

}  // namespace
