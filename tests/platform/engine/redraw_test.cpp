/*
 * Checks that the engine draws only when something visible has changed, and how long it may rest
 * between frames. The tests change a resting scene, run frames by hand and compare the number of
 * draws with what the change should cost. SecondsUntilNextFrame tells the loop how long it may
 * sleep, and PassIdleTime then moves the clocks over that sleep before the next Frame. Timed
 * waits, routines, requested frames and a blinking caret each shorten the rest in their own way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace {

// Stands in for drawing: a draw leaves no trace but the count, which the tests read.
class CountingRenderer : public IRenderer {
public:
    void Render(Engine&) override { ++draws; }
    int draws = 0;
};

// A small scene on an engine with a renderer, drawn once so that it rests.
struct Scene {
    Scene() {
        engine.SetRenderer(&renderer);
        panel = engine.Canvas()->AddChild<Image>("Panel");
        label = panel->AddChild<Label>("Text");
        label->SetText("idle");
        button = panel->AddChild<Button>("Button");
        field = panel->AddChild<InputField>("Field");
        // Field and toggle are moved away from the centre, where the button keeps its place for
        // the press tests.
        field->SetAnchoredPosition({0, -300});
        toggle = panel->AddChild<Toggle>("Toggle");
        toggle->SetAnchoredPosition({0, 300});
        hidden = engine.Canvas()->AddChild<Label>("Hidden");
        hidden->SetActive(false);
        piece = engine.World()->AddChild<Image>("Piece");
        // The new nodes make this first frame draw, so the tests begin with a count of one.
        engine.Frame(1.0 / 60);
        engine.Frame(1.0 / 60);  // the frame after a change, which finds nothing moving
    }
    Engine engine;
    CountingRenderer renderer;
    Image* panel;
    Label* label;
    Button* button;
    InputField* field;
    Toggle* toggle;
    Label* hidden;
    Image* piece;
};

TEST(Redraw, AFrameWhereNothingChangesIsNotDrawn) {
    Scene s;
    EXPECT_EQ(s.renderer.draws, 1);
    EXPECT_FALSE(s.engine.NeedsRedraw());
    for (int i = 0; i < 10; ++i) s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, 1);
    EXPECT_FALSE(s.engine.NeedsRedraw());
    EXPECT_GT(s.engine.SecondsUntilNextFrame(), 0);
}

struct ChangeCase {
    const char* what;
    std::function<void(Scene&)> change;
    // Whether the change should be seen on the screen, and so cost exactly one draw.
    bool visible;
};

class RedrawOnChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(RedrawOnChange, AVisibleChangeMarksTheEngineAndIsDrawnOnce) {
    Scene s;
    GetParam().change(s);
    // Asked before the frame: the change itself sets the mark, and the frame that draws clears it.
    EXPECT_EQ(s.engine.NeedsRedraw(), GetParam().visible) << GetParam().what;
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, GetParam().visible ? 2 : 1) << GetParam().what;
    EXPECT_FALSE(s.engine.NeedsRedraw()) << GetParam().what;
    // One more frame is due after a change (an animation may go on), then the scene rests.
    if (GetParam().visible) {
        EXPECT_EQ(s.engine.SecondsUntilNextFrame(), 0) << GetParam().what;
    }
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, GetParam().visible ? 2 : 1) << GetParam().what;
    EXPECT_GT(s.engine.SecondsUntilNextFrame(), 0) << GetParam().what;
}

// Setting a value that is already there, or changing a node that is hidden, must not cost a draw.
// The cases for the same text and colour therefore depend on what the scene starts with.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedrawOnChange,
    ::testing::Values(
        ChangeCase{"text", [](Scene& s) { s.label->SetText("busy"); }, true},
        ChangeCase{"same text", [](Scene& s) { s.label->SetText("idle"); }, false},
        ChangeCase{"colour", [](Scene& s) { s.panel->SetColor(Color::Black()); }, true},
        ChangeCase{"same colour", [](Scene& s) { s.panel->SetColor(Color::White()); }, false},
        ChangeCase{"font size", [](Scene& s) { s.label->SetFontSize(40); }, true},
        ChangeCase{"position", [](Scene& s) { s.panel->SetAnchoredPosition({5, 0}); }, true},
        ChangeCase{"size", [](Scene& s) { s.panel->SetSizeDelta({300, 90}); }, true},
        ChangeCase{"world move", [](Scene& s) { s.piece->SetLocalPosition({1, 2}); }, true},
        ChangeCase{"rotation", [](Scene& s) { s.piece->SetLocalRotation(90); }, true},
        ChangeCase{"deactivate", [](Scene& s) { s.panel->SetActive(false); }, true},
        ChangeCase{"activate", [](Scene& s) { s.hidden->SetActive(true); }, true},
        ChangeCase{"hidden node's text", [](Scene& s) { s.hidden->SetText("unseen"); }, false},
        ChangeCase{"new node", [](Scene& s) { s.panel->AddChild<Label>("New"); }, true},
        ChangeCase{"sibling order", [](Scene& s) { s.label->SetAsLastSibling(); }, true},
        ChangeCase{"corner radius", [](Scene& s) { s.panel->SetCornerRadius(12); }, true},
        ChangeCase{"outline", [](Scene& s) { s.panel->SetOutline(2, Color::Black()); }, true},
        ChangeCase{"disabled button", [](Scene& s) { s.button->SetInteractable(false); }, true},
        ChangeCase{"toggle on", [](Scene& s) { s.toggle->SetIsOn(true); }, true},
        ChangeCase{"typed text", [](Scene& s) { s.field->SetText("abc"); }, true},
        ChangeCase{"window size", [](Scene& s) { s.engine.SetScreenSize(450, 800); }, true}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
        // Test names may hold only letters, digits and underscores, so the rest is dropped:
        // "hidden node's text" becomes "hiddennodestext". The descriptions have to stay distinct
        // after that.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// The camera and the sprite library are compared at the frame's end.
TEST(Redraw, CameraMovesAreDrawnAndAnUnmovedCameraIsNot) {
    Scene s;
    // Both calls set what the camera already has, so the comparison finds no difference and
    // nothing is drawn.
    s.engine.MainCamera().SetPosition({0, 0});
    s.engine.MainCamera().SetOrthographicSize(s.engine.MainCamera().OrthographicSize());
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, 1);
    s.engine.MainCamera().SetPosition({0, 1});
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, 2);
    s.engine.MainCamera().SetOrthographicSize(7);
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, 3);
}

TEST(Redraw, ASpriteRegisteredBetweenFramesIsDrawn) {
    Scene s;
    auto p = std::make_shared<Picture>();
    p->width = p->height = 1;
    // One pixel, four bytes: red, green, blue and alpha.
    p->rgba = {9, 9, 9, 255};
    SpriteLibrary::Register("test/redraw-late", p);
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, 2);
}

TEST(Redraw, APressShowsAndItsReleaseShowsAgain) {
    Scene s;
    s.button->SetSizeDelta({200, 100});
    // The new size costs a draw. Two frames let the scene come to rest before the count is taken.
    s.engine.Frame(1.0 / 60);
    s.engine.Frame(1.0 / 60);
    const int before = s.renderer.draws;
    // The layout is in canvas units but touches come in screen pixels, so the point has to be
    // converted.
    const Vec2 centre = s.engine.CanvasToScreen(s.button->LayoutRect().Center());
    s.engine.TouchDown(0, centre);
    EXPECT_TRUE(s.engine.IsPressed(s.button));
    EXPECT_NE(s.button->DisplayColor(), s.button->GetColor());
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, before + 1);
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, before + 1);  // held still: nothing new
    s.engine.TouchMove(0, centre + Vec2{1000, 0});  // slid off: no longer pressed
    EXPECT_FALSE(s.engine.IsPressed(s.button));
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, before + 2);
    // The button lost its pressed look when the finger slid off, so the release changes nothing
    // visible.
    s.engine.TouchUp(0);
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.renderer.draws, before + 2);
}

TEST(Redraw, ButtonStateColours) {
    Scene s;
    s.button->SetColor(Color::FromRgb(0x808080));
    EXPECT_EQ(s.button->DisplayColor(), Color::FromRgb(0x808080));
    // The first colour is for the pressed state and the second for the disabled one. Idle, the
    // button shows its own colour. No frame is needed, since the state is looked up when the
    // colour is asked for.
    s.button->SetStateColors(Color::FromRgb(0x101010), Color::FromRgb(0x202020));
    s.button->SetInteractable(false);
    EXPECT_EQ(s.button->DisplayColor(), Color::FromRgb(0x202020));
    s.button->SetInteractable(true);
    s.button->SetSizeDelta({200, 100});
    s.engine.TouchDown(0, s.engine.CanvasToScreen(s.button->LayoutRect().Center()));
    EXPECT_EQ(s.button->DisplayColor(), Color::FromRgb(0x101010));
}

// The parameters are plain values kept in the coroutine's own frame. The label pointer must still
// be good on waking, which holds here as the routine runs on that label.
Routine WaitThenChange(Label* label, double seconds, bool realtime) {
    if (realtime) co_await WaitSecondsRealtime(seconds);
    else co_await WaitSeconds(seconds);
    label->SetText("woke");
}

// Has no end of its own and is due in each frame until it is stopped from outside.
Routine EveryFrame() {
    for (;;) co_await NextFrame();
}

TEST(Redraw, ARestingEngineWakesForItsNextTimedWait) {
    for (bool realtime : {false, true}) {
        Scene s;
        s.engine.SetTimeScale(0.5);  // a scaled wait of 0.1 s takes 0.2 s of real time
        s.label->StartRoutine(WaitThenChange(s.label, 0.1, realtime));
        s.engine.Frame(1.0 / 60);
        s.engine.Frame(1.0 / 60);
        const double due = s.engine.SecondsUntilNextFrame();
        // The two frames above have used 2/60 s, so of the real wait about 0.067 s is left and of
        // the scaled one about 0.167 s.
        const double expected = (realtime ? 0.1 : 0.2) - 2.0 / 60;
        EXPECT_NEAR(due, expected, 1e-6) << realtime;
        // The loop rests that long (minus the frame it then runs) and the wait is over.
        s.engine.PassIdleTime(due - 1.0 / 60);
        s.engine.Frame(1.0 / 60);
        EXPECT_EQ(s.label->Text(), "woke") << realtime;
        // One draw for the building of the scene and one for the new text. Waiting cost none.
        EXPECT_EQ(s.renderer.draws, 2) << realtime;
    }
}

TEST(Redraw, RestIsCappedAndRoutinesWaitingForFramesKeepItAwake) {
    Scene s;
    EXPECT_DOUBLE_EQ(s.engine.SecondsUntilNextFrame(), Engine::MaxRestSeconds);
    s.label->StartRoutine(EveryFrame());
    // A routine that waits for the next frame leaves no time to rest, and stopping it restores the
    // full rest.
    EXPECT_EQ(s.engine.SecondsUntilNextFrame(), 0);
    s.label->StopAllRoutines();
    EXPECT_DOUBLE_EQ(s.engine.SecondsUntilNextFrame(), Engine::MaxRestSeconds);
}

TEST(Redraw, IdleTimeMovesTheClocksWithoutFixedSteps) {
    struct Stepper : Node {
        int steps = 0;
        void OnFixedStep(float) override { ++steps; }
    };
    Scene s;
    auto* stepper = s.engine.World()->AddChild<Stepper>("Stepper");
    // Starts the stepper without adding time, so the clocks read next belong to a settled scene.
    s.engine.Frame(0);
    const double t = s.engine.Time(), u = s.engine.UnscaledTime();
    // Three seconds would hold 150 fixed steps of 0.02 s. The clocks move, but the steps are
    // skipped and not made up for in the next frame.
    s.engine.PassIdleTime(3.0);
    EXPECT_DOUBLE_EQ(s.engine.Time(), t + 3.0);
    EXPECT_DOUBLE_EQ(s.engine.UnscaledTime(), u + 3.0);
    s.engine.Frame(0);
    EXPECT_EQ(stepper->steps, 0);
}

TEST(Redraw, FramesRequestedFromAnotherThreadAreDueOneEach) {
    Scene s;
    // Static, so that a handler without captures can reach it, and atomic, because the handler
    // runs on the requesting thread.
    static std::atomic<int> rung{0};
    Engine::SetWakeHandler([] { ++rung; });
    std::thread([&] {
        s.engine.RequestFrame();
        s.engine.RequestFrame();
    }).join();
    // The handler belongs to the class and not to one engine, so it would stay in force for later
    // tests.
    Engine::SetWakeHandler(nullptr);
    EXPECT_EQ(rung.load(), 2);
    // Requests are counted, not merged: two of them make two frames due, and one is used up by
    // each Frame.
    EXPECT_EQ(s.engine.SecondsUntilNextFrame(), 0);
    s.engine.Frame(1.0 / 60);
    EXPECT_EQ(s.engine.SecondsUntilNextFrame(), 0);
    s.engine.Frame(1.0 / 60);
    EXPECT_GT(s.engine.SecondsUntilNextFrame(), 0);
    EXPECT_EQ(s.renderer.draws, 1);  // a request alone draws nothing
}

TEST(Redraw, TheCaretBlinksInRealTimeWhileAFieldIsFocused) {
    Scene s;
    s.field->Focus();
    s.engine.Frame(1.0 / 60);
    s.engine.Frame(1.0 / 60);
    EXPECT_TRUE(s.engine.CaretVisible());
    const int drawn = s.renderer.draws;
    // The rest now lasts at most until the caret next changes, not just up to the cap.
    const double due = s.engine.SecondsUntilNextFrame();
    EXPECT_GT(due, 0);
    EXPECT_LE(due, Engine::MaxRestSeconds);
    // Half a second and one more frame carry the caret into its hidden phase, and that change
    // costs a single draw.
    s.engine.PassIdleTime(0.5);
    s.engine.Frame(1.0 / 60);
    EXPECT_FALSE(s.engine.CaretVisible());
    EXPECT_EQ(s.renderer.draws, drawn + 1);
    // Without focus there is no caret, whatever phase the blinking is in.
    s.field->Unfocus();
    EXPECT_FALSE(s.engine.CaretVisible());
}

}  // namespace
