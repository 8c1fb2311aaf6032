/*
 * Steps each effect with chosen frame lengths and compares rotation, scale and alpha with values
 * worked out by hand. The effects are components on a widget; where a test needs the start of one,
 * it adds the component while the widget is hidden and then activates it, since activation is what
 * resets the effect. The glow and the content fade go through a group opacity that multiplies each
 * widget's own alpha, and the last test covers that group by itself.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "ui/canvas_group.h"
#include "ui/circle_loading.h"
#include "ui/content_fade_in_effect.h"
#include "ui/flash_text.h"
#include "ui/glory.h"
#include "ui/scale_in.h"

namespace {

class EffectTest : public ::testing::Test {
protected:
    void Frames(int n, double dt) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    Engine engine;
};

TEST_F(EffectTest, SpinnerStepsAnEighthClockwiseEvery80Milliseconds) {
    auto* spinner = engine.Canvas()->AddChild<Image>("Spinner");
    auto* panel = engine.Canvas()->AddChild<Image>("Panel");
    panel->SetColor(Color::Black().WithAlpha(0.7f));
    // Hidden until Panel is set, because the effect starts on activation. The rotation of 30 and
    // the alpha of 0.7 are there to be reset.
    spinner->SetActive(false);
    auto* circle = spinner->AddComponent<CircleLoading>();
    circle->Panel = panel;
    spinner->SetLocalRotation(30);
    spinner->SetActive(true);
    EXPECT_FLOAT_EQ(spinner->LocalRotation(), 0);
    EXPECT_FLOAT_EQ(panel->GetColor().a, 0);
    // Frames of 0.03 s: the time reaches 0.08 on the third frame (0.09), then resets.
    struct Step {
        int frames;
        float rotation;
    } steps[] = {{1, 0}, {1, 0}, {1, -45}, {2, -45}, {1, -90}};
    for (const Step& s : steps) {
        Frames(s.frames, 0.03);
        EXPECT_FLOAT_EQ(spinner->LocalRotation(), s.rotation);
    }
    Frames(3 * 6, 0.03);  // six more steps: a full turn
    // Two steps before and six here make eight: 8 x -45 = -360, which reads back as 0.
    EXPECT_FLOAT_EQ(spinner->LocalRotation(), -45 * 8 + 360 - 0.0f);
    EXPECT_NEAR(panel->GetColor().a, 0.1f, 1e-3);
    EXPECT_FLOAT_EQ(panel->GetColor().r, 0);
    // Reactivation starts over.
    spinner->SetActive(false);
    spinner->SetActive(true);
    EXPECT_FLOAT_EQ(spinner->LocalRotation(), 0);
    EXPECT_FLOAT_EQ(panel->GetColor().a, 0);
}

TEST_F(EffectTest, FlashTextBlinksEveryHalfSecondStartingVisible) {
    auto* label = engine.Canvas()->AddChild<Label>("Finding");
    label->SetColor(Color::White().WithAlpha(0.9f));
    auto* flash = label->AddComponent<FlashText>();
    // Frames of 0.1 s: _time grows by 0.2 a frame; hidden while its whole part is odd.
    const bool visible[] = {true, true, true, true, false, false, false, false, false, true};
    for (int i = 0; i < 10; ++i) {
        Frames(1, 0.1);
        EXPECT_EQ(flash->Visible(), visible[i]) << "frame " << i;
        EXPECT_FLOAT_EQ(label->GetColor().a, visible[i] ? 0.9f : 0.0f) << "frame " << i;
    }
    // Fifteen frames bring _time to 3.0, an odd whole part, so the label is hidden. Stopping the
    // blink there must give it its own 0.9 back.
    Frames(5, 0.1);
    ASSERT_FALSE(flash->Visible());
    flash->SetBlinking(false);
    EXPECT_FLOAT_EQ(label->GetColor().a, 0.9f);
    Frames(20, 0.1);
    EXPECT_FLOAT_EQ(label->GetColor().a, 0.9f);
    flash->SetBlinking(true);
    // Hidden after six frames means the count began again: 6 x 0.2 = 1.2. Carried on from 3.0 it
    // would be 4.2 and visible.
    Frames(6, 0.1);
    ASSERT_FALSE(flash->Visible());
    label->SetActive(false);  // never left hidden by a deactivation
    EXPECT_FLOAT_EQ(label->GetColor().a, 0.9f);
}

// Alpha moves by 3 a second, 0.3 a frame here, and the rotation by -20 a second. Alpha gets to 1
// in the fourth frame and the hold ends at 1 s; three frames of fading out leave 1 - 0.9 = 0.1, so
// the fourth one ends it.
TEST_F(EffectTest, GloryFadesInHoldsThenFadesOutAndDeactivates) {
    auto* glow = engine.Canvas()->AddChild<Image>("Glory");
    glow->SetColor(Color::FromRgb(0xFFD700, 1));
    glow->SetActive(false);
    auto* glory = glow->AddComponent<Glory>();
    glory->ShowSeconds = 1;
    glow->SetActive(true);
    EXPECT_FLOAT_EQ(glow->GetColor().a, 0);
    Frames(1, 0.1);
    EXPECT_NEAR(glory->FadeGroup->Alpha(), 0.3f, 1e-5);
    EXPECT_NEAR(glow->GetColor().a, 0.3f, 1e-5);
    EXPECT_FLOAT_EQ(glow->LocalRotation(), -2);
    Frames(3, 0.1);
    EXPECT_FLOAT_EQ(glory->FadeGroup->Alpha(), 1);  // a group's opacity stops at 1
    Frames(6, 0.1);                                 // _time reaches ShowSeconds
    EXPECT_EQ(glory->r, -1);
    EXPECT_FLOAT_EQ(glory->FadeGroup->Alpha(), 1);
    EXPECT_NEAR(glow->LocalRotation(), -20, 1e-3);
    Frames(3, 0.1);
    EXPECT_NEAR(glory->FadeGroup->Alpha(), 0.1f, 1e-4);
    EXPECT_TRUE(glow->ActiveSelf());
    Frames(1, 0.1);
    EXPECT_FALSE(glow->ActiveSelf());
    // Shown again, it glows again.
    glow->SetActive(true);
    EXPECT_EQ(glory->r, 1);
    EXPECT_FLOAT_EQ(glory->FadeGroup->Alpha(), 0);
    Frames(1, 0.1);
    EXPECT_TRUE(glow->ActiveSelf());
}

// A frame closes 8 x dt of the distance to 1: for 0.05 s that is 0.4, giving 0.4 and then 0.4 +
// 0.6 x 0.4 = 0.64. For 1 s the share would be 8, so it has to be limited to 1 or the scale would
// overshoot.
TEST_F(EffectTest, ScaleInGrowsFromNothing) {
    auto* panel = engine.Canvas()->AddChild<Image>("Bubble");
    panel->SetActive(false);
    panel->AddComponent<ScaleIn>();
    panel->SetActive(true);
    EXPECT_EQ(panel->LocalScale(), Vec2(0, 0));
    Frames(1, 0.05);
    EXPECT_NEAR(panel->LocalScale().x, 0.4f, 1e-6);
    EXPECT_NEAR(panel->LocalScale().y, 0.4f, 1e-6);
    Frames(1, 0.05);
    EXPECT_NEAR(panel->LocalScale().x, 0.64f, 1e-6);
    Frames(1, 1.0);  // a long frame lands exactly on full size
    EXPECT_EQ(panel->LocalScale(), Vec2(1, 1));
}

TEST_F(EffectTest, ContentFadesInAndThenLeavesColoursAlone) {
    auto* content = engine.Canvas()->AddChild<Node>("Content");
    auto* row = content->AddChild<Image>("Row");
    row->SetColor(Color::White().WithAlpha(0.5f));
    auto* name = content->AddChild<Label>("Name");
    content->SetActive(false);
    auto* fade = content->AddComponent<ContentFadeInEffect>();
    content->SetActive(true);
    EXPECT_FLOAT_EQ(row->GetColor().a, 0);
    EXPECT_FLOAT_EQ(name->GetColor().a, 0);
    Frames(1, 0.05);
    EXPECT_NEAR(fade->FadeGroup->Alpha(), 0.4f, 1e-6);
    // The row's own 0.5 times the group's 0.4 gives 0.2.
    EXPECT_NEAR(row->GetColor().a, 0.2f, 1e-6);
    EXPECT_NEAR(name->GetColor().a, 0.4f, 1e-6);
    Frames(40, 0.05);
    EXPECT_FLOAT_EQ(row->GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(name->GetColor().a, 1);
    // Set once the fade is over, so the effect may not write over it; 0.25 is also the alpha that
    // the restarted fade brings back.
    name->SetColor(Color::White().WithAlpha(0.25f));
    Frames(3, 0.05);
    EXPECT_FLOAT_EQ(name->GetColor().a, 0.25f);
    // A redraw restarts the fade; each widget comes back to its own alpha.
    fade->Restart();
    EXPECT_FLOAT_EQ(row->GetColor().a, 0);
    Frames(40, 0.05);
    EXPECT_FLOAT_EQ(row->GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(name->GetColor().a, 0.25f);
}

// A widget shows its own alpha times the opacity of its nearest group. Groups do not multiply
// through one another, so Nested stays at 1 while the outer group is at 0.5.
TEST_F(EffectTest, GroupOpacityKeepsEachWidgetsOwnAlpha) {
    auto* root = engine.Canvas()->AddChild<Node>("Seat");
    auto* frame = root->AddChild<Image>("Frame");
    frame->SetColor(Color::White().WithAlpha(0.8f));
    auto* inner = root->AddChild<Node>("Inner");
    auto* nested = inner->AddChild<Label>("Nested");
    auto* group = root->AddComponent<CanvasGroup>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    group->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(frame->GetColor().a, 0.4f);
    EXPECT_FLOAT_EQ(nested->GetColor().a, 1);  // a nested group's subtree is its own
    innerGroup->SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(nested->GetColor().a, 0.25f);
    // A colour set while faded becomes the widget's own alpha.
    frame->SetColor(Color::Black().WithAlpha(0.6f));
    group->SetAlpha(1);
    EXPECT_FLOAT_EQ(frame->GetColor().a, 0.6f);
    // At 0 the shown alpha no longer tells the widget's own one, so the 0.6 must be kept apart to
    // come back below. The 7 is held at 1.
    group->SetAlpha(0);
    EXPECT_FLOAT_EQ(frame->GetColor().a, 0);
    group->SetAlpha(7);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    EXPECT_FLOAT_EQ(frame->GetColor().a, 0.6f);
    // A widget added later joins at the next application.
    auto* late = root->AddChild<Image>("Late");
    group->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(late->GetColor().a, 0.5f);
}

}  // namespace
