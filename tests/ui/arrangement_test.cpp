#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/kit/scene_kit.h"
#include "ui/arrangement.h"

namespace {

void ExpectRect(const Rect& r, Rect expected) {
    EXPECT_FLOAT_EQ(r.x, expected.x);
    EXPECT_FLOAT_EQ(r.y, expected.y);
    EXPECT_FLOAT_EQ(r.width, expected.width);
    EXPECT_FLOAT_EQ(r.height, expected.height);
}

TEST(Arrangement, ColumnsGoDownAndRowsRightSharingTheRestByGrowth) {
    const Rect area{10, 20, 300, 200};
    const auto c = Ui::Column(area, {Ui::Fixed(40), Ui::Grow(), Ui::Grow(3), Ui::Fixed(20)}, 10);
    ASSERT_EQ(c.size(), 4u);
    // 200 - 60 fixed - 30 gaps = 110 to share 1:3.
    ExpectRect(c[0], {10, 180, 300, 40});
    ExpectRect(c[1], {10, 142.5f, 300, 27.5f});
    ExpectRect(c[2], {10, 50, 300, 82.5f});
    ExpectRect(c[3], {10, 20, 300, 20});
    const auto r = Ui::Row(area, {Ui::Fixed(100), Ui::Grow()});
    ExpectRect(r[0], {10, 20, 100, 200});
    ExpectRect(r[1], {110, 20, 200, 200});
    // Too little room: the growing parts get nothing and the fixed ones keep their length.
    const auto tight = Ui::Column({0, 0, 100, 50}, {Ui::Fixed(40), Ui::Grow(), Ui::Fixed(40)});
    EXPECT_FLOAT_EQ(tight[1].height, 0);
    EXPECT_FLOAT_EQ(tight[2].y, -30);
}

TEST(Arrangement, FittedAndCentredStayInsideTheArea) {
    ExpectRect(Ui::Fitted({0, 0, 400, 100}, 2), {100, 0, 200, 100});
    ExpectRect(Ui::Fitted({0, 0, 100, 400}, 2), {0, 175, 100, 50});
    ExpectRect(Ui::Centred({0, 0, 100, 100}, {300, 20}), {0, 40, 100, 20});
    ExpectRect(Ui::Inset({0, 0, 100, 100}, 10, 60), {10, 60, 80, 0});
}

class ArrangeOnResizeTest : public kit::SceneTest {};

// The table runs when the screen is attached and again on every resize, by the form factor.
TEST_F(ArrangeOnResizeTest, MembersTakeTheBoxOfTheFormFactorOnEveryResize) {
    auto owned = Node::CreateDetached<Node>("Screen");
    Node* screen = owned.get();
    screen->StretchToParent();
    Node* part = screen->AddChild<Node>("Part");
    int runs = 0, after = 0;
    Ui::ArrangeOnResize(screen, [&](Vec2 size) {
        ++runs;
        return Ui::Arrangement{{part, Ui::BoxOf({0, 0, size.x, 100}), Ui::BoxOf({0, 0, 100, size.y})}};
    }, [&] { ++after; });
    EXPECT_EQ(runs, 0);  // detached: nothing to measure yet
    engine().Canvas()->Attach(std::move(owned));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(after, 1);
    EXPECT_FLOAT_EQ(part->RectSize().x, 750);
    engine().SetScreenSize(1280, 800);
    EXPECT_EQ(runs, 2);
    EXPECT_FLOAT_EQ(part->RectSize().x, 100);
    EXPECT_FLOAT_EQ(part->RectSize().y, 1334);
    RunSeconds(0.1);  // frames alone arrange nothing
    EXPECT_EQ(runs, 2);
    Ui::Rearrange(screen);
    EXPECT_EQ(runs, 3);
}

}  // namespace
