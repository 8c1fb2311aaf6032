// The layout check finds what a player would see as broken: a control outside its card or the
// window, two controls over each other; and passes controls that only meet at an edge.
#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "tests/kit/layout_check.h"
#include "tests/kit/scene_kit.h"
#include "ui/ui_kit.h"

namespace {

class LayoutCheck : public kit::SceneTest {
protected:
    void SetUp() override {
        card = Ui::Panel(engine().Canvas(), "Card", Ui::At(0, 0, 600, 400));
        left = Ui::Button(card, "Left", "", Ui::At(-100, 0, 200, 80));
        right = Ui::Button(card, "Right", "", Ui::At(100, 0, 200, 80));  // meets Left at x = 0
        hidden = Ui::Button(card, "Hidden", "", Ui::At(0, 0, 100, 80));
        hidden->SetActive(false);
        engine().Frame(1.0 / 60);
    }
    Image* card = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
    Button* hidden = nullptr;
};

TEST_F(LayoutCheck, ActiveControlsLeaveOutInactiveOnesAndPlainNodes) {
    EXPECT_EQ(kit::ActiveControls(card), (std::vector<Node*>{left, right}));
}

TEST_F(LayoutCheck, ControlsThatMeetAtAnEdgeInsideTheirCardPass) {
    EXPECT_TRUE(kit::InsideAndApart(engine(), kit::ActiveControls(card), card));
    EXPECT_TRUE(kit::InsideAndApart(engine(), {card}));
}

TEST_F(LayoutCheck, AnOverlapAndAControlOutsideItsCardOrTheWindowAreNamed) {
    const struct {
        Ui::Box box;
        const char* expected;
    } cases[] = {
        {Ui::At(-50, 0, 200, 80), "Canvas/Card/Left overlaps Canvas/Card/Right"},
        {Ui::At(250, 200, 200, 80), "Canvas/Card/Right [525, 427, 200 x 80] leaves Canvas/Card"},
        {Ui::At(380, 0, 200, 80), "leaves Canvas/Card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Ui::Place(right, c.box);
        engine().Frame(1.0 / 60);
        const ::testing::AssertionResult r = kit::InsideAndApart(engine(), kit::ActiveControls(card), card);
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find(c.expected), std::string::npos) << r.message();
    }
    // Outside the window although its card is not checked.
    Ui::Place(card, Ui::At(300, 0, 600, 400));
    engine().Frame(1.0 / 60);
    const ::testing::AssertionResult r = kit::InsideAndApart(engine(), {card});
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("Canvas/Card [375, 467, 600 x 400] leaves the window"), std::string::npos)
        << r.message();
}

}  // namespace
