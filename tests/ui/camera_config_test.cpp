/*
 * Checks the camera size and position chosen for a screen. FitFor is first called on its own with
 * a table of screens, then a live engine changes its screen size between frames and the config has
 * to follow. In the portrait rows the size grows with height over width, with 1.5 more on the
 * squarer screens; the landscape rows share one size and one position.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/kit/scene_kit.h"
#include "ui/camera_config.h"
#include "ui/safe_area_utils.h"

namespace {

struct FitCase {
    int w, h;
    float size;
    bool landscape;
};
class CameraFit : public ::testing::TestWithParam<FitCase> {};

// Portrait sizes come from 6.7 x 750 / 1334 x height / width: 1080x2340 gives 3.767 x 2.167 =
// 8.16. The tolerance of 0.005 lets 6.6967 pass for 6.70.
TEST_P(CameraFit, SizeForTheScreen) {
    const FitCase c = GetParam();
    const CameraConfig::Fit fit = CameraConfig::FitFor(c.w, c.h);
    EXPECT_NEAR(fit.size, c.size, 0.005f) << c.w << "x" << c.h;
    EXPECT_EQ(fit.landscape, c.landscape);
    if (c.landscape) {
        EXPECT_FLOAT_EQ(fit.position.x, -1.65f);
        EXPECT_FLOAT_EQ(fit.position.y, -0.42f);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraFit, ::testing::Values(
    FitCase{750, 1334, 6.70f, false},
    FitCase{1080, 1920, 6.70f, false},          // 6.6967
    FitCase{1080, 2340, 8.16f, false},
    FitCase{1536, 2048, 5.02f + 1.5f, false},   // a tablet: room for the docks
    FitCase{1000, 1000, 6.7f * 750 / 1334 + 1.5f, false},  // square counts as portrait: 5.27
    FitCase{1000, 1670, 6.7f * 750 / 1334 * 1.67f + 1.5f, false},  // 1.67 still gets the extra
    FitCase{1000, 1680, 6.7f * 750 / 1334 * 1.68f, false},         // 1.68 does not
    FitCase{450, 800, 6.70f, false},
    FitCase{1000, 999, 4.5f, true},
    FitCase{1920, 1080, 4.5f, true}));

class CameraConfigTest : public kit::SceneTest {};

TEST_F(CameraConfigTest, StartsThePacingAndFitsTheCamera) {
    engine().SetScreenSize(1080, 2340);
    // Starts from 30 so that the 60 read back below has to come from the config.
    engine().SetTargetFrameRate(30);
    CameraConfig* config = CameraConfig::Create(engine());
    EXPECT_EQ(CameraConfig::instance, config);
    EXPECT_EQ(config->theCamera, &engine().MainCamera());
    RunSeconds(0.05);
    EXPECT_TRUE(engine().NeverSleep());
    EXPECT_EQ(engine().TargetFrameRate(), 60);
    EXPECT_NEAR(config->GetCameraSize(), 8.16f, 0.005f);
    EXPECT_EQ(engine().MainCamera().Position(), (Vec2{0, 0}));
}

TEST_F(CameraConfigTest, FollowsTheWindowWhenItIsResized) {
    engine().SetScreenSize(450, 800);
    // A height other than zero, so that going back to this place can be told from a reset to the
    // origin.
    engine().MainCamera().SetPosition({0, 0.25f});
    CameraConfig* config = CameraConfig::Create(engine());
    RunSeconds(0.05);
    EXPECT_NEAR(config->GetCameraSize(), 6.70f, 0.01f);
    // Landscape: the camera moves over to the board's side.
    engine().SetScreenSize(1280, 720);
    RunSeconds(0.05);
    EXPECT_FLOAT_EQ(config->GetCameraSize(), 4.5f);
    EXPECT_EQ(engine().MainCamera().Position(), (Vec2{-1.65f, -0.42f}));
    // Back to a portrait window: the scene's own place again.
    engine().SetScreenSize(600, 800);
    RunSeconds(0.05);
    // 800 / 600 is 1.33, below the limit for the extra: 5.02 + 1.5 = 6.52.
    EXPECT_NEAR(config->GetCameraSize(), 6.7f * 750 / 1334 * 800 / 600 + 1.5f, 0.005f);
    EXPECT_EQ(engine().MainCamera().Position(), (Vec2{0, 0.25f}));
}

TEST(SafeAreaUtils, NoIndicatorsOnTheDesktop) {
    EXPECT_EQ(SafeAreaUtils::GetTopIndicatorHeight(), 0);
    EXPECT_EQ(SafeAreaUtils::GetBottomIndicatorHeight(), 0);
}

}  // namespace
