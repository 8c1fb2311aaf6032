/*
 * Builds widgets through the Ui helpers on a live engine and checks their geometry, theme colours
 * and response to touch. Each test gets a fresh fixture, and with it an Engine of its own, whose
 * canvas is the parent of what the test builds. Expected positions rest on a canvas 750 wide with
 * y growing upwards. Touches are aimed by turning a layout point into a screen point first.
 */
#include "ui/ui_kit.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace {

class UiKitTest : public ::testing::Test {
protected:
    Engine engine;
    Node* Root() { return engine.Canvas(); }
};

TEST_F(UiKitTest, BoxesPlaceWidgetsInTheirParent) {
    auto* panel = Ui::Panel(Root(), "Panel", Ui::At(0, 0, 600, 400));
    struct Case {
        const char* what;
        // Top and Bottom take the gap from their edge, the height and a side inset: in a panel 600
        // wide, an inset of 100 leaves 600 - 2 * 100 = 400.
        Ui::Box box;
        Rect expected;  // in the panel's own frame (its bottom left at 75, 467)
    } cases[] = {
        {"centred", Ui::At(10, -20, 200, 100), {200 + 10, 150 - 20, 200, 100}},
        {"filled with an inset", Ui::Fill(12), {12, 12, 576, 376}},
        {"band at the top", Ui::Top(30, 60, 40), {40, 400 - 30 - 60, 520, 60}},
        {"band at the bottom", Ui::Bottom(20, 88, 100), {100, 20, 400, 88}},
    };
    // LayoutRect isn't relative to the parent, so the panel's corner is subtracted before
    // comparing.
    const Rect p = panel->LayoutRect();
    for (const Case& c : cases) {
        auto* n = panel->AddChild<Node>(c.what);
        Ui::Place(n, c.box);
        const Rect r = n->LayoutRect();
        EXPECT_EQ((Rect{r.x - p.x, r.y - p.y, r.width, r.height}), c.expected) << c.what;
    }
}

TEST_F(UiKitTest, ButtonsCarryTheirLabelAndTheThemesStates) {
    auto* button = Ui::Button(Root(), "OK", "OK", Ui::At(0, 0, 240, Theme::ButtonHeight));
    ASSERT_NE(Ui::ButtonLabel(button), nullptr);
    EXPECT_EQ(Ui::ButtonLabel(button)->Text(), "OK");
    EXPECT_EQ(button->GetColor(), Theme::PrimaryButton.normal);
    EXPECT_GT(button->CornerRadius(), 0);
    button->SetInteractable(false);
    EXPECT_EQ(button->DisplayColor(), Theme::PrimaryButton.disabled);
    // Restyled while disabled: the new style has to supply its disabled colour at once, with no
    // change of state to trigger it.
    Ui::Style(button, Ui::ButtonStyle::Secondary);
    EXPECT_EQ(button->DisplayColor(), Theme::SecondaryButton.disabled);
    EXPECT_EQ(Ui::ButtonLabel(button)->GetColor(), Theme::SecondaryButton.text);
    button->SetInteractable(true);
    // No TouchUp follows, since the check is on the held state.
    engine.TouchDown(0, engine.CanvasToScreen(button->LayoutRect().Center()));
    EXPECT_EQ(button->DisplayColor(), Theme::SecondaryButton.pressed);
}

TEST_F(UiKitTest, AToggleTakesTapsOnItsLabelToo) {
    auto* toggle = Ui::Toggle(Root(), "Sound", "Sound", Ui::At(0, 0, 500, 60));
    // Only the 60 by 60 box counts as the toggle's rect, though the row is 500 wide, so a touch on
    // the label has to be passed on to it.
    EXPECT_EQ(toggle->RectSize(), (Vec2{60, 60}));
    EXPECT_FLOAT_EQ(toggle->LayoutRect().x, 375 - 250);  // at the row's left edge
    auto* label = toggle->Find<Label>("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "Sound");
    const Vec2 onLabel = engine.CanvasToScreen(label->LayoutRect().Center());
    EXPECT_EQ(engine.HitTest(onLabel), toggle);
    engine.TouchDown(0, onLabel);
    engine.TouchUp(0);
    EXPECT_TRUE(toggle->IsOn());
}

TEST_F(UiKitTest, LabelsAndInputsTakeTheThemesType) {
    auto* title = Ui::Label(Root(), "Title", "", Ui::Top(0, 80), Ui::TextStyle::Title);
    EXPECT_EQ(title->FontSize(), Theme::FontTitle);
    EXPECT_EQ(title->GetColor(), Theme::Title);
    EXPECT_EQ(title->Text(), "");
    auto* error = Ui::Label(Root(), "Error", "Wrong password", Ui::Top(80, 40), Ui::TextStyle::Error);
    EXPECT_EQ(error->GetColor(), Theme::Error);
    EXPECT_EQ(error->Text(), "Wrong password");
    auto* field = Ui::Input(Root(), "Email", "Email", Ui::Top(140, Theme::InputHeight, 40));
    EXPECT_EQ(field->Placeholder(), "Email");
    EXPECT_EQ(field->TextColor(), Theme::Text);
    EXPECT_GT(field->OutlineWidth(), 0);
}

}  // namespace
