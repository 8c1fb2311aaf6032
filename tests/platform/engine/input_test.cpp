/*
 * Drives the engine directly, without a window: the tests build nodes under the canvas or the
 * world, feed in touches, keys and wheel notches, and read the outcome from counters, HitTest and
 * node state. Touches act at once, while KeyDown and BackKeyUp change with the next Frame, so the
 * order of those calls matters. Screen and canvas points both have y growing upwards from the
 * bottom left. The later cases check widgets, canvas layout, camera mapping and the rich-text
 * parser by comparing results with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/widgets.h"

namespace {

// A 750 x 1334 screen: one canvas unit per pixel; camera size 6.67 shows 13.34 world units.
struct Scene {
    Engine engine;
    Button* button;
    Node* piece;
    int clicks = 0, pieceTaps = 0;
    // The handlers capture this, so a Scene has to stay where it was built: a copy's handlers
    // would go on counting in the first object.
    Scene() {
        engine.SetScreenSize(750, 1334);
        engine.MainCamera().SetOrthographicSize(6.67f);
        button = engine.Canvas()->AddChild<Button>("Button");
        // Anchors and pivot at the bottom left make the button cover x 0..200 and y 0..100, so a
        // screen point such as (50, 50) lies on it.
        button->SetAnchors({0, 0}, {0, 0});
        button->SetPivot({0, 0});
        button->SetAnchoredPosition({0, 0});
        button->SetSizeDelta({200, 100});
        button->SetOnClick([this] { ++clicks; });
        piece = engine.World()->AddChild("Piece");
        // 1334 pixels over 13.34 units is 100 pixels a unit, so the piece covers x 325..425 and y
        // 617..717, well clear of the button.
        piece->SetSizeDelta({1, 1});
        piece->SetTapHandler([this] { ++pieceTaps; });
    }
};

// Tap reports whether the node took the tap. Each refusal must also leave the click count at 1, so
// a false result that still ran the handler would be caught.
TEST(Input, TapsReachButtonsOnlyWhenActiveAndInteractable) {
    Scene s;
    EXPECT_TRUE(s.engine.Tap(s.button));
    EXPECT_EQ(s.clicks, 1);
    s.button->SetInteractable(false);
    EXPECT_FALSE(s.engine.Tap(s.button));
    s.button->SetInteractable(true);
    s.button->SetActive(false);
    EXPECT_FALSE(s.engine.Tap(s.button));
    // Being active is not enough: a label with no handler has nothing to take the tap with.
    EXPECT_FALSE(s.engine.Tap(s.engine.Canvas()->AddChild<Label>("plain label")));
    EXPECT_EQ(s.clicks, 1);
}

// The block depends on a touch being held over a control at that moment, not on which node is
// tapped: the same piece refuses the tap while touch 1 is down on the button and takes it once the
// touch is lifted.
TEST(Input, WorldTapsAreRefusedWhileATouchLiesOverAControl) {
    Scene s;
    const Vec2 overButton{50, 50};
    EXPECT_FALSE(s.engine.IsTouchOverInterface());
    s.engine.TouchDown(1, overButton);
    EXPECT_TRUE(s.engine.IsTouchOverInterface());
    EXPECT_FALSE(s.engine.Tap(s.piece));
    EXPECT_EQ(s.pieceTaps, 0);
    s.engine.TouchUp(1, false);
    EXPECT_FALSE(s.engine.IsTouchOverInterface());
    EXPECT_TRUE(s.engine.Tap(s.piece));
    EXPECT_EQ(s.pieceTaps, 1);
}

// One screen point is tested again and again while the nodes over it change, so each result shows
// a single rule: sorting order among world nodes, then controls before the world, then a child
// handing its hit to the button above it.
TEST(Input, ClicksHitInterfaceControlsFirstThenTopWorldNode) {
    Scene s;
    const Vec2 centre{375, 667};  // the camera's centre: world (0, 0), where the piece is
    auto* marker = s.engine.World()->AddChild("Marker");
    marker->SetSizeDelta({1, 1});
    int markerTaps = 0;
    marker->SetTapHandler([&] { ++markerTaps; });
    // The marker and the piece have the same size and place, so the sorting order alone decides: 5
    // puts the marker on top, -5 puts it under the piece.
    marker->SetSortingOrder(5);
    EXPECT_EQ(s.engine.HitTest(centre), marker);
    marker->SetSortingOrder(-5);
    EXPECT_EQ(s.engine.HitTest(centre), s.piece);

    // A press and release goes by the same order as HitTest, so with the marker now below, the
    // piece takes the tap.
    s.engine.TouchDown(1, centre);
    s.engine.TouchUp(1);
    EXPECT_EQ(s.pieceTaps, 1);

    // A panel over the board blocks it; its button takes the click.
    auto* panel = s.engine.Canvas()->AddChild<Image>("Panel");
    panel->StretchToParent();
    panel->SetColor(Color::Clear());  // invisible, still modal
    // Null rather than the piece: a control that is a raycast target ends the search even when it
    // has nothing to tap.
    EXPECT_EQ(s.engine.HitTest(centre), nullptr);
    // Once the panel is no raycast target the point falls through it to the board.
    panel->SetRaycastTarget(false);
    EXPECT_EQ(s.engine.HitTest(centre), s.piece);
    panel->SetRaycastTarget(true);
    auto* ok = panel->AddChild<Button>("Ok");
    ok->SetSizeDelta({300, 100});
    auto* icon = ok->AddChild<Image>("Icon");
    icon->SetSizeDelta({50, 50});
    EXPECT_EQ(s.engine.HitTest(centre), ok);  // the icon passes it on to its button
    // The panel stretched over the corner button too. With the panel inactive, its children go
    // with it and the button can be hit again.
    panel->SetActive(false);
    EXPECT_EQ(s.engine.HitTest({50, 50}), s.button);
}

// The field sits at the top right, x 450..750 and y 1254..1334, so no touch below lands on it.
// Three things are checked in turn: pressing elsewhere takes the focus away, a press that slides
// off its node taps neither end, and a press that stays on the button clicks.
TEST(Input, APressTapsOnlyWhenReleasedOverTheSameNodeAndEndsEditingElsewhere) {
    Scene s;
    auto* field = s.engine.Canvas()->AddChild<InputField>("Field");
    field->SetAnchors({1, 1}, {1, 1});
    field->SetPivot({1, 1});
    field->SetSizeDelta({300, 80});
    s.engine.Tap(field);
    ASSERT_TRUE(field->IsFocused());

    s.engine.TouchDown(1, {50, 50});  // on the button: the field loses focus
    EXPECT_FALSE(field->IsFocused());
    // This point is on the piece. It gets no tap, since the press did not begin there.
    s.engine.TouchMove(1, {375, 667});  // slid off onto the board
    s.engine.TouchUp(1);
    EXPECT_EQ(s.clicks, 0);
    EXPECT_EQ(s.pieceTaps, 0);
    // Down and up both fall inside the button's 200 x 100, so this is the one click counted.
    s.engine.TouchDown(2, {60, 40});
    s.engine.TouchUp(2);
    EXPECT_EQ(s.clicks, 1);
}

// A 400 x 200 list centred on the canvas (y 567..767) whose one row stands 300 units down its
// content (y 367..467 until scrolled). Built detached, as screens are.
static std::pair<ScrollView*, Button*> ListWithRowBelowTheView(Engine& engine) {
    auto list = Node::CreateDetached<ScrollView>("List");
    list->SetSizeDelta({400, 200});  // centred: y 567..767
    // Content of 1000 in a view of 200 leaves 800 units to scroll, enough for the 300 the tests
    // ask for.
    list->Content()->SetSizeDelta({0, 1000});
    auto* row = list->Content()->AddChild<Button>("Row");
    // The row hangs from the content's top edge and takes its full width. Its top is at 767 - 300
    // = 467 and, being 100 high, it ends at 367.
    row->SetAnchors({0, 1}, {1, 1});
    row->SetPivot({0.5f, 1});
    row->SetSizeDelta({0, 100});
    row->SetAnchoredPosition({0, -300});
    // Attach takes over the detached list and gives back a plain pointer. The row pointer stays
    // good because the row moves along inside the list.
    return {engine.Canvas()->Attach(std::move(list)), row};
}

TEST(Input, RowsScrolledOutOfTheirListTakeNoTaps) {
    Engine engine;
    auto [list, row] = ListWithRowBelowTheView(engine);
    // 767 - 350 = 417 is inside the row's 367..467 but below the list's lower edge at 567, so the
    // clipped row must not be found.
    EXPECT_EQ(engine.HitTest({375, 767 - 350}), nullptr);  // the list itself blocks, the row is hidden
    list->ScrollBy(300);
    // Scrolling by 300 lifts the row to 667..767, and 767 - 50 = 717 now falls on the part that
    // shows.
    EXPECT_EQ(engine.HitTest({375, 767 - 50}), row);
}

// IsTouchOverInterface has to respect clipping as HitTest does. Otherwise a row nobody can see
// would block taps on the board beneath it.
TEST(Input, ARowScrolledOutOfItsListDoesNotHoldTheBoard) {
    Engine engine;
    auto [list, row] = ListWithRowBelowTheView(engine);
    auto* piece = engine.World()->AddChild("Piece");
    piece->SetSizeDelta({1, 1});
    int taps = 0;
    piece->SetTapHandler([&] { ++taps; });

    engine.TouchDown(1, {375, 400});  // where the hidden row would be
    EXPECT_FALSE(engine.IsTouchOverInterface());
    EXPECT_TRUE(engine.Tap(piece));
    engine.TouchUp(1, false);
    list->ScrollBy(300);  // the row now shows at y 667..767
    engine.TouchDown(1, {375, 700});
    EXPECT_TRUE(engine.IsTouchOverInterface());
    EXPECT_FALSE(engine.Tap(piece));
    EXPECT_EQ(taps, 1);
}

// The offset follows the distance from the press point, not from the last move, so the few units
// spent inside the threshold are not lost. Once a press has become a drag it stays one, even when
// the finger returns to where it started.
TEST(Input, ADragScrollsTheListUnderItAndTapsNothing) {
    Engine engine;
    auto [list, row] = ListWithRowBelowTheView(engine);
    int clicks = 0;
    row->SetOnClick([&] { ++clicks; });
    list->ScrollBy(300);  // the row shows at y 667..767
    auto offset = [&] { return list->Content()->AnchoredPosition().y; };

    engine.TouchDown(1, {375, 700});  // on the row
    engine.TouchMove(1, {378, 708});  // within the threshold: nothing moves yet
    EXPECT_FLOAT_EQ(offset(), 300);
    EXPECT_TRUE(engine.IsPressed(row));
    // 740 - 700 = 40 units up from the press, added to the 300 already scrolled, gives 340. The
    // next move, to 690, is 10 below the press and gives 290.
    engine.TouchMove(1, {375, 740});  // a drag: the list follows from where the press began
    EXPECT_FLOAT_EQ(offset(), 340);
    EXPECT_FALSE(engine.IsPressed(row));  // nor does the row look pressed any longer
    engine.TouchMove(1, {375, 690});
    EXPECT_FLOAT_EQ(offset(), 290);
    engine.TouchMove(1, {375, 700});
    engine.TouchUp(1);  // back over the row it went down on, yet no tap
    EXPECT_FLOAT_EQ(offset(), 300);
    EXPECT_EQ(clicks, 0);

    // A short press and release still taps.
    engine.TouchDown(2, {375, 700});
    // A slip of (5, 9), about 10.3 units, is still under the threshold, so the row is clicked and
    // the list stays put.
    engine.TouchMove(2, {380, 709});
    engine.TouchUp(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(offset(), 300);
}

// At half a pixel a unit, a list that moved by raw pixels would stop at 25 instead of 50, so this
// screen size tells the two measures apart.
TEST(Input, DragDistancesCountInCanvasUnits) {
    Engine engine;
    engine.SetScreenSize(375, 667);  // half a pixel a unit: the list spans y 283.5..383.5 px
    auto [list, row] = ListWithRowBelowTheView(engine);
    engine.TouchDown(1, {187, 300});
    // 5 pixels / 0.5 = 10 units, still within the threshold. The move to 325 is 25 pixels from the
    // press, so 50 units.
    engine.TouchMove(1, {187, 305});  // 10 units
    EXPECT_FLOAT_EQ(list->Content()->AnchoredPosition().y, 0);
    engine.TouchMove(1, {187, 325});  // 50 units
    EXPECT_FLOAT_EQ(list->Content()->AnchoredPosition().y, 50);
    engine.TouchUp(1);
}

// Scroll returns whether a list took the wheel. Negative notches go towards the end and raise the
// content's offset by WheelStep each, so two forward and one back leave a single step.
TEST(Input, TheWheelScrollsTheListUnderThePointerUnlessACoveringControlHoldsIt) {
    Engine engine;
    auto [list, row] = ListWithRowBelowTheView(engine);
    auto offset = [&] { return list->Content()->AnchoredPosition().y; };
    EXPECT_TRUE(engine.Scroll({375, 650}, -2));  // two notches towards the end
    EXPECT_FLOAT_EQ(offset(), 2 * Engine::WheelStep);
    EXPECT_TRUE(engine.Scroll({375, 650}, 1));
    EXPECT_FLOAT_EQ(offset(), Engine::WheelStep);
    EXPECT_FALSE(engine.Scroll({375, 100}, -1));  // below the list
    EXPECT_FLOAT_EQ(offset(), Engine::WheelStep);

    // A dialog over the list keeps it still, for the wheel and for drags.
    auto* dialog = engine.Canvas()->AddChild<Image>("Dialog");
    dialog->StretchToParent();
    EXPECT_EQ(engine.ScrollViewAt({375, 650}), nullptr);
    // The refused wheel and the 100-unit drag after it must both leave the offset at one step.
    EXPECT_FALSE(engine.Scroll({375, 650}, -1));
    engine.TouchDown(1, {375, 650});
    engine.TouchMove(1, {375, 750});
    engine.TouchUp(1);
    EXPECT_FLOAT_EQ(offset(), Engine::WheelStep);
    dialog->SetActive(false);
    EXPECT_EQ(engine.ScrollViewAt({375, 650}), list);
}

// The release is what counts, and for one frame: pressing alone reports nothing, the first Frame
// after the release reports it and calls the handler, and the Frame after that clears it.
TEST(Input, BackKeyCountsOnTheFrameAfterItsRelease) {
    Engine engine;
    int calls = 0;
    engine.SetOnBackKey([&] { ++calls; });
    engine.PressBackKey();
    engine.Frame(0.016);
    EXPECT_FALSE(engine.BackKeyUp());
    engine.ReleaseBackKey();
    engine.Frame(0.016);
    EXPECT_TRUE(engine.BackKeyUp());
    engine.Frame(0.016);
    EXPECT_FALSE(engine.BackKeyUp());
    EXPECT_EQ(calls, 1);

    engine.ReleaseBackKey();  // released with no press of ours: held before the window had focus
    engine.Frame(0.016);
    EXPECT_FALSE(engine.BackKeyUp());
    EXPECT_EQ(calls, 1);
}

// A drag from a world node taps that node when it passes the threshold, as a pick-up, and on
// release taps the node under the pointer, leaving out the one carried. The counters therefore
// show both halves: pieceTaps for pick-ups, targetTaps for drops.
TEST(Input, AWorldNodeDraggedIsPickedUpAndDroppedOnTheNodeItIsReleasedOver) {
    Scene s;  // the piece at world (0, 0), the screen's centre (375, 667)
    auto* target = s.engine.World()->AddChild("Target");
    target->SetSizeDelta({1, 1});
    target->SetLocalPosition({1, 0});  // 100 px to the right
    target->SetSortingOrder(-1);       // under what is carried
    int targetTaps = 0;
    target->SetTapHandler([&] { ++targetTaps; });

    s.engine.TouchDown(1, {375, 667});
    EXPECT_FALSE(s.engine.CurrentDrag());
    s.engine.TouchMove(1, {380, 667});  // within the threshold: not yet
    EXPECT_EQ(s.pieceTaps, 0);
    // 45 pixels from the press is past the threshold, where the 5 pixels before were not.
    s.engine.TouchMove(1, {420, 667});
    EXPECT_EQ(s.pieceTaps, 1);  // picked up
    ASSERT_TRUE(s.engine.CurrentDrag());
    EXPECT_EQ(s.engine.CurrentDrag()->node, s.piece);
    EXPECT_FLOAT_EQ(s.engine.CurrentDrag()->screenPoint.x, 420);
    // The carried node over the target does not hide it.
    s.piece->SetLocalPosition({1, 0});
    s.engine.TouchMove(1, {475, 667});
    // The piece now covers the target and sorts above it, yet the drop goes to the target, and the
    // piece is not tapped a second time.
    s.engine.TouchUp(1);
    EXPECT_EQ(targetTaps, 1);
    EXPECT_EQ(s.pieceTaps, 1);
    EXPECT_FALSE(s.engine.CurrentDrag());

    // Dropped on nothing, or back where it went down: the pick-up stands and nothing more is tapped.
    target->SetLocalPosition({-3, 0});
    for (Vec2 release : {Vec2{700, 100}, Vec2{475, 667}}) {
        // The piece was left at world (1, 0), which is screen (475, 667), so each round has to
        // start there.
        s.engine.TouchDown(2, {475, 667});
        s.engine.TouchMove(2, {600, 400});
        s.engine.TouchMove(2, release);
        s.engine.TouchUp(2);
    }
    // One pick-up from the first drag and one from each of the two rounds make 3.
    EXPECT_EQ(s.pieceTaps, 3);
    EXPECT_EQ(targetTaps, 1);

    // A drag that starts on a control carries nothing.
    s.engine.TouchDown(3, {50, 50});
    // Ends on bare board, since the piece has moved away from the centre. The button gets no click
    // either, because the touch slid off it.
    s.engine.TouchMove(3, {375, 667});
    EXPECT_FALSE(s.engine.CurrentDrag());
    s.engine.TouchUp(3);
    EXPECT_EQ(s.pieceTaps, 3);
    EXPECT_EQ(s.clicks, 0);
}

// PressKey has no matching release: the key reads as down for the one Frame that follows. While a
// field has focus, its keys go to the field and KeyDown stays false, so typing cannot set off
// shortcuts.
TEST(Input, KeysAreDownForTheFrameAfterTheyArePressedAndAFocusedFieldTakesThem) {
    Engine engine;
    engine.PressKey(Key::Left);
    engine.PressKey(Key::F);
    EXPECT_FALSE(engine.KeyDown(Key::Left));
    EXPECT_EQ(engine.SecondsUntilNextFrame(), 0);  // a resting loop wakes for it
    engine.Frame(0.016);
    EXPECT_TRUE(engine.KeyDown(Key::Left));
    EXPECT_TRUE(engine.KeyDown(Key::F));
    EXPECT_FALSE(engine.KeyDown(Key::Right));
    engine.Frame(0.016);
    EXPECT_FALSE(engine.KeyDown(Key::Left));

    auto* form = engine.Canvas()->AddChild("Form");
    auto* field = form->AddChild<InputField>("Field");
    auto* other = form->AddChild<InputField>("Other");
    std::string submitted;
    field->SetOnSubmit([&](const std::string& text) { submitted = text; });
    field->Focus();
    field->TypeText("h2e2x");
    // Backspace removes the x and Enter submits what is left, "h2e2". Left and F are in the batch
    // to show that the field holds back keys that do not alter its text too.
    for (Key k : {Key::Backspace, Key::Left, Key::F, Key::Enter}) engine.PressKey(k);
    engine.Frame(0.016);
    EXPECT_EQ(submitted, "h2e2");
    for (Key k : {Key::Backspace, Key::Left, Key::F, Key::Enter}) EXPECT_FALSE(engine.KeyDown(k));
    // Submitting ended the focus, so it has to be given again before Tab has a field to start
    // from.
    field->Focus();
    // Tab moves the focus at once, with no Frame between, and passing true goes back the other
    // way.
    engine.PressKey(Key::Tab);
    EXPECT_TRUE(other->IsFocused());
    engine.PressKey(Key::Tab, true);
    EXPECT_TRUE(field->IsFocused());
}

// Tapping t[2] first switches t[0] off and then reports t[2] on, so a listener sees the old choice
// end before the new one begins. The second tap on t[2] adds no entry, since nothing changed.
TEST(Widgets, ToggleGroupKeepsOneOn) {
    Engine engine;
    auto* group = engine.Canvas()->AddChild<ToggleGroup>("Group");
    std::vector<std::pair<int, bool>> changes;
    std::vector<Toggle*> t;
    for (int i = 0; i < 3; ++i) {
        t.push_back(group->AddChild<Toggle>(std::string(1, static_cast<char>('a' + i))));
        t.back()->SetGroup(group);
        t.back()->SetOnValueChanged([&changes, i](bool on) { changes.push_back({i, on}); });
    }
    engine.Tap(t[0]);
    engine.Tap(t[2]);
    engine.Tap(t[2]);  // tapping the one that is on leaves it on
    EXPECT_EQ(group->ActiveToggle(), t[2]);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}}));
    // With switching off allowed, the same tap that did nothing before clears the group, and
    // ActiveToggle is then null.
    group->SetAllowSwitchOff(true);
    engine.Tap(t[2]);
    EXPECT_EQ(group->ActiveToggle(), nullptr);
}

// The limit counts characters, not bytes: the first text is 4 characters but 8 bytes of UTF-8, and
// it fits a limit of 4 whole.
TEST(Widgets, InputFieldLimitsCharactersFocusesAndSubmits) {
    Engine engine;
    auto* field = engine.Canvas()->AddChild<InputField>("Name");
    field->SetCharacterLimit(4);
    std::string submitted, ended;
    field->SetOnSubmit([&](const std::string& s) { submitted = s; });
    field->SetOnEndEdit([&](const std::string& s) { ended = s; });
    EXPECT_FALSE(field->IsFocused());
    engine.Tap(field);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_EQ(engine.FocusedField(), field);
    field->TypeText("象棋ab");
    // The field is already full, so both letters are dropped and the text stays as it was.
    field->TypeText("cd");
    EXPECT_EQ(field->Text(), "象棋ab");
    field->Backspace();
    EXPECT_EQ(field->Text(), "象棋a");
    // Submit runs the submit and end-edit handlers with the same text and then gives up the focus.
    field->Submit();
    EXPECT_EQ(submitted, "象棋a");
    EXPECT_EQ(ended, "象棋a");
    EXPECT_FALSE(field->IsFocused());
    // Text set from code is cut to the limit as well, here from 8 characters to 4.
    field->SetText("abcdefgh");
    EXPECT_EQ(field->Text(), "abcd");
}

// The scroll range is the content's height less the view's, 1000 - 300 = 700, and ScrollBy is held
// within 0..700. VerticalPosition runs the other way: 1 at the top, 0 at the end.
TEST(Widgets, ScrollViewClampsItsContent) {
    Engine engine;
    auto* view = engine.Canvas()->AddChild<ScrollView>("List");
    view->SetSizeDelta({400, 300});
    Node* content = view->Content();
    ASSERT_NE(content, nullptr);
    content->SetSizeDelta({0, 1000});
    EXPECT_FLOAT_EQ(view->VerticalPosition(), 1);
    view->ScrollBy(5000);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 700);
    EXPECT_FLOAT_EQ(view->VerticalPosition(), 0);
    view->ScrollBy(-5000);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0);
    // A size delta of 0 across means the content is as wide as its view, 400.
    EXPECT_FLOAT_EQ(content->RectSize().x, 400);
}

TEST(Layout, AnchorsPivotAndSizeGiveTheCanvasRectangle) {
    Engine engine;  // 750 x 1334 canvas
    auto* topBar = engine.Canvas()->AddChild("TopBar");
    topBar->SetAnchors({0, 1}, {1, 1});
    topBar->SetPivot({0.5f, 1});
    // With anchors at both sides, the width is the parent's plus the delta: 750 - 20 = 730,
    // centred from x 10. The pivot on the top edge puts the bottom at 1334 - 100 = 1234.
    topBar->SetSizeDelta({-20, 100});
    EXPECT_EQ(topBar->LayoutRect(), (Rect{10, 1234, 730, 100}));
    auto* icon = topBar->AddChild("Icon");
    icon->SetAnchors({0, 0.5f}, {0, 0.5f});
    icon->SetPivot({0, 0.5f});
    // 5 units in from the bar's left edge at 10 gives x 15. The bar's middle is at y 1284, and
    // half of 40 below that is 1264.
    icon->SetAnchoredPosition({5, 0});
    icon->SetSizeDelta({40, 40});
    EXPECT_EQ(icon->LayoutRect(), (Rect{15, 1264, 40, 40}));
    // The bar's pivot is (375, 1334). The icon's corner moves halfway towards it: 375 - 360 / 2 =
    // 195 and 1334 - 70 / 2 = 1299.
    topBar->SetLocalScale({0.5f, 0.5f});  // about the pivot, children too
    EXPECT_EQ(icon->LayoutRect(), (Rect{195, 1299, 20, 20}));

    // A wide window: the reference height fits, the canvas grows sideways.
    engine.SetScreenSize(1334, 1334);
    // The scale is the smaller of 1334 / 750 and 1334 / 1334, so the height decides and the spare
    // width goes to the canvas.
    EXPECT_FLOAT_EQ(engine.CanvasScale(), 1);
    EXPECT_FLOAT_EQ(engine.CanvasSize().x, 1334);
}

TEST(Layout, CameraMapsWorldAndScreenBothWays) {
    Camera cam;
    cam.SetScreenSize(750, 1334);
    cam.SetOrthographicSize(6.67f);
    // The camera's own position lands on the screen's centre. One unit right and up from it is 100
    // pixels each way, giving (475, 767).
    cam.SetPosition({1, 2});
    EXPECT_EQ(cam.WorldToScreen({1, 2}), (Vec2{375, 667}));
    const Vec2 s = cam.WorldToScreen({2, 3});
    EXPECT_NEAR(s.x, 475, 1e-3);
    EXPECT_NEAR(s.y, 767, 1e-3);
    const Vec2 back = cam.ScreenToWorld(s);
    EXPECT_NEAR(back.x, 2, 1e-5);
    EXPECT_NEAR(back.y, 3, 1e-5);

    Engine engine;
    auto* board = engine.World()->AddChild("Board");
    board->SetLocalPosition({1, 1});
    board->SetLocalScale({2, 2});
    board->SetLocalRotation(90);
    auto* piece = board->AddChild("Piece");
    // Scale, then rotation, then position: (1, 0) becomes (2, 0), a quarter turn anticlockwise
    // makes it (0, 2), and adding the board's (1, 1) gives (1, 3).
    piece->SetLocalPosition({1, 0});
    EXPECT_NEAR(piece->WorldPosition().x, 1, 1e-5);
    EXPECT_NEAR(piece->WorldPosition().y, 3, 1e-5);
    // The same steps undone: (-1, 1) less (1, 1) is (-2, 0), turned back it is (0, 2), and halved
    // it is (0, 1).
    piece->SetWorldPosition({-1, 1});
    EXPECT_NEAR(piece->LocalPosition().x, 0, 1e-5);
    EXPECT_NEAR(piece->LocalPosition().y, 1, 1e-5);
}

// Both the run count and the plain text are compared, as a tag that is dropped and a tag that is
// read can leave the same characters behind.
struct RichCase {
    const char* text;
    std::string plain;
    size_t runs;
};

class RichText : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichText, TagsAreReadAndOthersKept) {
    auto runs = ParseRichText(GetParam().text);
    EXPECT_EQ(runs.size(), GetParam().runs) << GetParam().text;
    EXPECT_EQ(PlainText(GetParam().text), GetParam().plain);
}

// A sprite is a run of its own but adds no plain text, which is why "hi  there" keeps two spaces.
// Unknown tags, an unknown colour name and an unclosed bracket stay as ordinary characters in a
// single run.
INSTANTIATE_TEST_SUITE_P(Cases, RichText, ::testing::Values(
    RichCase{"plain 象棋", "plain 象棋", 1},
    RichCase{"a<b>b</b>c", "abc", 3},
    RichCase{"<color=red>r</color><color=#00FF00>g</color>", "rg", 2},
    RichCase{"hi <sprite=\"EmojiOne\" index=12> there", "hi  there", 3},
    RichCase{"1 < 2 and <i>x</i> <color=nope>y", "1 < 2 and <i>x</i> <color=nope>y", 1},
    RichCase{"unclosed <b", "unclosed <b", 1}));

// Each closing tag ends its own kind only: a stray or crossed one leaves the other style alone.
struct StyleCase {
    const char* text;
    std::vector<std::tuple<std::string, bool, bool>> runs;  // text, bold, coloured
};

class RichTextStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(RichTextStyles, ClosingTagsEndTheirOwnKind) {
    std::vector<std::tuple<std::string, bool, bool>> got;
    // Keeps only whether a run has a colour, not which one. NestedColoursReturnToTheOuterOne
    // checks the colours themselves.
    for (const TextRun& r : ParseRichText(GetParam().text)) got.emplace_back(r.text, r.bold, r.color.has_value());
    EXPECT_EQ(got, GetParam().runs) << GetParam().text;
}

// A tag splits the text even where it changes nothing: in the first case the stray bold end parts
// "a" from "b" though both have the same style. In the third, bold opened inside the colour
// outlives it, so "c" is bold and uncoloured. Nested bold needs as many ends as starts.
INSTANTIATE_TEST_SUITE_P(Cases, RichTextStyles, ::testing::Values(
    StyleCase{"<color=red>a</b>b</color>c", {{"a", false, true}, {"b", false, true}, {"c", false, false}}},
    StyleCase{"<b>a</color>b</b>c", {{"a", true, false}, {"b", true, false}, {"c", false, false}}},
    StyleCase{"<color=red>a<b>b</color>c</b>d",
              {{"a", false, true}, {"b", true, true}, {"c", true, false}, {"d", false, false}}},
    StyleCase{"<b><b>a</b>b</b>c", {{"a", true, false}, {"b", true, false}, {"c", false, false}}},
    StyleCase{"<color=red><color=#0000FF>a</color>b</color>c",
              {{"a", false, true}, {"b", false, true}, {"c", false, false}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Open colours behave as a stack: the first end drops blue and brings red back for "b".
TEST(RichText, NestedColoursReturnToTheOuterOne) {
    auto runs = ParseRichText("<color=red><color=#0000FF>a</color>b</color>");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].color, Color::FromRgb(0x0000FF));
    EXPECT_EQ(runs[1].color, Color::FromRgb(0xFF0000));
}

TEST(RichText, RunsCarryStyle) {
    // The last two of the eight hex digits are the alpha: 0x80 is 128, so 128 / 255.
    auto runs = ParseRichText("<b>A<color=#FF000080>B</color></b><sprite=\"EmojiOne\" index=3>");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].bold);
    EXPECT_FALSE(runs[0].color.has_value());
    ASSERT_TRUE(runs[1].color.has_value());
    EXPECT_FLOAT_EQ(runs[1].color->r, 1);
    EXPECT_NEAR(runs[1].color->a, 128 / 255.0, 1e-6);
    EXPECT_TRUE(runs[2].IsSprite());
    EXPECT_EQ(runs[2].spriteSheet, "EmojiOne");
    EXPECT_EQ(runs[2].spriteIndex, 3);
}

}  // namespace
