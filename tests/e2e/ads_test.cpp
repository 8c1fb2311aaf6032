// The house ads in the running client: a tall window gets the banner and the board moves up out
// of its way once, by half the banner, with the game's bottom bars above the banner; a tablet-shaped window never gets one; with ads off there
// is none at all. The board shows at a table, so each client plays now and asks for a match.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/e2e/e2e_harness.h"

namespace {

const std::string kPlayNow = "Canvas/LoginDialog/Panel/PlayNow";
const std::string kMatch = "Canvas/MenuUI/Play/MatchButtons/ChineseChessMatch";
const std::string kSignOut = "Canvas/MenuUI/Summary/SignOut";

e2e::Client::Options Window(const e2e::Server& server, int w, int h, const std::string& ads) {
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    o.width = w;
    o.height = h;
    o.extraArgs = {"--ads", ads};
    return o;
}

// Signs in as a guest and asks for a standard match, until the board shows.
::testing::AssertionResult AtATable(e2e::Client& c) {
    // The sign-in's loading overlay may still cover the menu when it shows.
    if (!c.TapWhenFree(kPlayNow)) return ::testing::AssertionFailure() << "no play-now";
    if (!c.Until(kSignOut)) return ::testing::AssertionFailure() << "not signed in";
    if (!c.TapWhenFree(kMatch)) return ::testing::AssertionFailure() << "no match button";
    if (!c.Until("World/Board")) return ::testing::AssertionFailure() << "no board";
    return ::testing::AssertionSuccess();
}

// Window y (pixels from the top) of the board's middle, after the client has settled (under a
// banner the board also shrinks about its middle to keep between the seat panels).
double BoardMiddle(e2e::Client& client) {
    const e2e::Json board = client.SceneNode("World/Board");
    if (board.is_null()) return NAN;
    return board["rect"][1].get<double>() + board["rect"][3].get<double>() / 2;
}

TEST(Ads, ATallWindowGetsTheBannerAndTheBoardMovesUpOnce) {
    e2e::Server server;
    e2e::Client withAds(Window(server, 1080, 1920, "house"));
    e2e::Client without(Window(server, 1080, 1920, "none"));
    ASSERT_TRUE(withAds.Until("Canvas/HouseBanner")) << withAds.GetProcess().ErrorText();
    ASSERT_TRUE(AtATable(withAds)) << withAds.GetProcess().ErrorText();
    ASSERT_TRUE(AtATable(without)) << without.GetProcess().ErrorText();
    withAds.Send("wait 0.5");
    const e2e::Json banner = withAds.SceneNode("Canvas/HouseBanner");
    const double bannerPx = banner["rect"][3].get<double>();
    EXPECT_NEAR(banner["rect"][1].get<double>() + bannerPx, 1920, 1);  // along the bottom
    EXPECT_NEAR(bannerPx, 104 * 1920.0 / 1334, 1.5);
    const double lifted = BoardMiddle(without) - BoardMiddle(withAds);
    EXPECT_NEAR(lifted, (bannerPx + 20) / 2, 1.5);
    // Still there later: it moved once, not again.
    withAds.Send("wait 1");
    EXPECT_NEAR(BoardMiddle(without) - BoardMiddle(withAds), lifted, 0.5);
    // The game's buttons stand above the banner.
    const e2e::Json bar = withAds.SceneNode("Canvas/GameUI/Side/BottomPlaying");
    ASSERT_TRUE(bar.is_object());
    EXPECT_LE(bar["rect"][1].get<double>() + bar["rect"][3].get<double>(), banner["rect"][1].get<double>());
    EXPECT_TRUE(withAds.Tap("Canvas/GameUI/Side/BottomPlaying/ChatButton"));
    EXPECT_TRUE(without.SceneNode("Canvas/HouseBanner").is_null());
    EXPECT_EQ(withAds.Quit(), 0);
    EXPECT_EQ(without.Quit(), 0);
}

TEST(Ads, ATabletShapedWindowNeverGetsOne) {
    e2e::Server server;
    e2e::Client withAds(Window(server, 1536, 2048, "house"));
    e2e::Client without(Window(server, 1536, 2048, "none"));
    ASSERT_TRUE(AtATable(withAds)) << withAds.GetProcess().ErrorText();
    ASSERT_TRUE(AtATable(without)) << without.GetProcess().ErrorText();
    withAds.Send("wait 1");
    EXPECT_TRUE(withAds.SceneNode("Canvas/HouseBanner").is_null());
    EXPECT_NEAR(BoardMiddle(withAds), BoardMiddle(without), 0.5);
    EXPECT_EQ(withAds.Quit(), 0);
    EXPECT_EQ(without.Quit(), 0);
}

}  // namespace
