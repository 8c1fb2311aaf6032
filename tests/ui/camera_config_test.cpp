#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/kit/scene_kit.h"
#include "ui/camera_config.h"
#include "ui/safe_area_utils.h"
#include "ui/ui_kit.h"

namespace {

// Where the world rectangle's corners land on screen under a fit.
Rect OnScreen(const CameraConfig::Fit& fit, const Rect& world, int w, int h) {
    Camera cam;
    cam.SetScreenSize(static_cast<float>(w), static_cast<float>(h));
    cam.SetOrthographicSize(fit.size);
    cam.SetPosition(fit.position);
    const Vec2 a = cam.WorldToScreen({world.x, world.y}), b = cam.WorldToScreen({world.XMax(), world.YMax()});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

struct FitCase {
    const char* name;
    Rect world;
    Rect area;  // screen pixels, y up
    int w, h;
    bool tallFit;  // the world fills the area's height (else its width)
};
class CameraFit : public ::testing::TestWithParam<FitCase> {};

// The world's rectangle lands inside the area, centred in it, filling it along one axis.
TEST_P(CameraFit, TheWorldFillsTheAreaCentred) {
    const FitCase& c = GetParam();
    const Rect r = OnScreen(CameraConfig::FitFor(c.world, c.area, c.w, c.h), c.world, c.w, c.h);
    EXPECT_NEAR(r.Center().x, c.area.Center().x, 0.01f) << c.name;
    EXPECT_NEAR(r.Center().y, c.area.Center().y, 0.01f) << c.name;
    EXPECT_LE(r.width, c.area.width + 0.01f) << c.name;
    EXPECT_LE(r.height, c.area.height + 0.01f) << c.name;
    if (c.tallFit) EXPECT_NEAR(r.height, c.area.height, 0.01f) << c.name;
    else EXPECT_NEAR(r.width, c.area.width, 0.01f) << c.name;
    EXPECT_NEAR(r.width / r.height, c.world.width / c.world.height, 1e-3f) << c.name;  // never stretched
}

INSTANTIATE_TEST_SUITE_P(Areas, CameraFit, ::testing::Values(
    FitCase{"whole portrait window", CameraConfig::ReferenceWorld, {0, 0, 750, 1334}, 750, 1334, true},
    FitCase{"band of a phone", {-4, -4, 8.4f, 8.3f}, {0, 300, 450, 350}, 450, 800, true},
    FitCase{"narrow band", {-4, -4, 8.4f, 8.3f}, {0, 200, 450, 600}, 450, 800, false},
    FitCase{"left of a landscape window", {-3.8f, -4.2f, 8.4f, 8.3f}, {14, 14, 760, 772}, 1280, 800, false},
    FitCase{"off-centre world", {2, 5, 4, 2}, {1000, 100, 800, 600}, 1920, 1080, false}));

TEST(CameraFitFor, NoAreaOrWorldKeepsTheReferenceSize) {
    for (const Rect& area : {Rect{0, 0, 0, 100}, Rect{0, 0, 100, 0}})
        EXPECT_FLOAT_EQ(CameraConfig::FitFor(CameraConfig::ReferenceWorld, area, 750, 1334).size, 6.7f);
    EXPECT_FLOAT_EQ(CameraConfig::FitFor({0, 0, 0, 0}, {0, 0, 750, 1334}, 750, 1334).size, 6.7f);
    // The reference world on the reference window: the size the layout was made for.
    EXPECT_FLOAT_EQ(CameraConfig::FitFor(CameraConfig::ReferenceWorld, {0, 0, 750, 1334}, 750, 1334).size, 6.7f);
}

class CameraConfigTest : public kit::SceneTest {};

TEST_F(CameraConfigTest, StartsThePacingAndShowsTheReferenceWorld) {
    engine().SetScreenSize(1080, 1920);
    engine().SetTargetFrameRate(30);
    CameraConfig* config = CameraConfig::Create(engine());
    EXPECT_EQ(CameraConfig::instance, config);
    EXPECT_EQ(config->theCamera, &engine().MainCamera());
    RunSeconds(0.05);
    EXPECT_TRUE(engine().NeverSleep());
    EXPECT_EQ(engine().TargetFrameRate(), 60);
    EXPECT_NEAR(config->GetCameraSize(), 6.7f * 1920 / (1080 * 1334.0f / 750), 0.005f);
    EXPECT_EQ(engine().MainCamera().Position(), (Vec2{0, 0}));
}

// A framed world follows its area through every resize: the event, not a look each frame.
TEST_F(CameraConfigTest, KeepsTheFramedWorldInItsAreaThroughResizes) {
    engine().SetScreenSize(450, 800);
    CameraConfig* config = CameraConfig::Create(engine());
    auto* area = engine().Canvas()->AddChild<Node>("Area");
    // The left half of the canvas, whatever its size.
    Ui::Place(area, {{0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}});
    const Rect world{-2, -3, 4, 6};
    config->Frame(area, world);
    for (auto [w, h] : {std::pair{450, 800}, std::pair{1280, 800}, std::pair{1920, 1080}, std::pair{800, 450}}) {
        engine().SetScreenSize(w, h);
        const Camera& cam = engine().MainCamera();
        const Vec2 a = cam.WorldToScreen({world.x, world.y}), b = cam.WorldToScreen({world.XMax(), world.YMax()});
        EXPECT_NEAR((a.x + b.x) / 2, w / 4.0f, 0.05f) << w << "x" << h;
        EXPECT_NEAR((a.y + b.y) / 2, h / 2.0f, 0.05f) << w << "x" << h;
        EXPECT_TRUE(b.x - a.x <= w / 2.0f + 0.05f && b.y - a.y <= h + 0.05f) << w << "x" << h;
        EXPECT_TRUE(std::abs(b.x - a.x - w / 2.0f) < 0.05f || std::abs(b.y - a.y - h) < 0.05f) << w << "x" << h;
    }
    // Framing nothing shows the reference world in the whole window again.
    config->Frame(nullptr, {});
    EXPECT_EQ(engine().MainCamera().Position(), (Vec2{0, 0}));
}

TEST(SafeAreaUtils, NoIndicatorsOnTheDesktop) {
    EXPECT_EQ(SafeAreaUtils::GetTopIndicatorHeight(), 0);
    EXPECT_EQ(SafeAreaUtils::GetBottomIndicatorHeight(), 0);
}

}  // namespace
