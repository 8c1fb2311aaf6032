// The window's form factor and the engine's resize event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace {

// previous is the shape held before the resize. It settles the answer where the size alone does
// not: 1050 x 1000 stays landscape if it was, and a size with no area changes nothing.
struct ShapeCase {
    int w, h;
    FormFactor previous, expected;
};
class FormFactorShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FormFactorShape, WiderThanTallWithABandAboutTheSquare) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(FormFactorFor(c.w, c.h, c.previous), c.expected) << c.w << "x" << c.h;
}

constexpr auto P = FormFactor::Portrait, T = FormFactor::Tall, L = FormFactor::Landscape;
INSTANTIATE_TEST_SUITE_P(Windows, FormFactorShape, ::testing::Values(
    ShapeCase{450, 800, P, T}, ShapeCase{1080, 1920, L, T},      // phones: room for a banner row
    ShapeCase{1536, 2048, P, P}, ShapeCase{1000, 1660, P, P},    // a tablet; 1.66 is not yet tall
    ShapeCase{1000, 1661, P, T},
    ShapeCase{1280, 800, P, L}, ShapeCase{1920, 1080, T, L}, ShapeCase{2560, 1440, P, L},
    ShapeCase{1000, 1000, P, P}, ShapeCase{1000, 1000, L, L},    // square: whatever it was
    ShapeCase{1090, 1000, P, P}, ShapeCase{1100, 1000, P, L},    // turns landscape at 1.1
    ShapeCase{999, 1000, L, P}, ShapeCase{1050, 1000, L, L},     // and back below 1
    ShapeCase{0, 800, L, L}, ShapeCase{800, -1, T, T}));         // no size: no change

// The first resize reaches all three listeners in the order they were added, and repeating the
// same size reaches none.
TEST(EngineResize, ListenersHearEachChangeOnceInOrderWhileTheirOwnerLives) {
    Engine engine;
    std::vector<std::string> heard;
    Node* a = engine.Canvas()->AddChild<Node>("A");
    Node* b = engine.Canvas()->AddChild<Node>("B");
    engine.OnResize(a, [&] { heard.push_back("a " + std::to_string(engine.ScreenWidth())); });
    engine.OnResize(b, [&] { heard.push_back("b " + std::string(engine.Landscape() ? "landscape" : "portrait")); });
    engine.OnResize(nullptr, [&] { heard.push_back("engine"); });
    engine.SetScreenSize(1280, 800);
    engine.SetScreenSize(1280, 800);  // no change: no event
    b->Destroy();
    // A frame passes after the destroy, and b's listener is silent from then on. The listener with
    // a null owner is tied to no node and still hears the last resize.
    engine.Frame(0);
    engine.SetScreenSize(450, 800);
    EXPECT_EQ(heard, (std::vector<std::string>{"a 1280", "b landscape", "engine", "a 450", "engine"}));
}

TEST(EngineResize, TheShapeKeepsItsSideInTheBandAndAListenerAddedDuringTheEventHearsTheNext) {
    Engine engine;
    engine.SetScreenSize(1280, 800);
    int late = 0;
    // Each resize adds one more counting listener. The one added at 1040 x 1000 first counts at
    // 990 x 1000, and the one added there has heard nothing yet, so late ends at 1.
    engine.OnResize(nullptr, [&] { engine.OnResize(nullptr, [&] { ++late; }); });
    engine.SetScreenSize(1040, 1000);  // in the band: still landscape
    EXPECT_TRUE(engine.Landscape());
    EXPECT_EQ(late, 0);
    // 990 / 1000 is below 1, the point where landscape is given up.
    engine.SetScreenSize(990, 1000);
    EXPECT_FALSE(engine.Landscape());
    EXPECT_EQ(late, 1);
    EXPECT_EQ(engine.Form(), FormFactor::Portrait);
}

}  // namespace
