/*
 * Checks whom the handlers of copied controls call. A handler bound to a node inside the copied
 * subtree must reach the matching node of the copy, while one bound to a node outside keeps its
 * target. Pool builds the usual scene: a template row bound to itself and to the screen, plus
 * three copies. Further tests cover handlers that receive the control itself, targets that are
 * destroyed, and empty handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace {

// A list row with one control of each kind, each bound to a member of the row.
class Row : public Node {
public:
    // Counted per row, so a tap that reaches the wrong row shows up in that row's numbers.
    int picks = 0, marks = 0, iconTaps = 0;
    std::string name;
    void OnPick() { ++picks; }
    void OnMark(bool) { ++marks; }
    void OnName(const std::string& text) { name = text; }
    void OnIcon() { ++iconTaps; }
};

class Screen : public Node {
public:
    int opened = 0;
    void OnOpen() { ++opened; }
};

struct Pool {
    Engine engine;
    Screen* screen;
    Row* templ;
    std::vector<Row*> copies;

    Pool() {
        screen = engine.Canvas()->AddChild<Screen>("Screen");
        // Built outside the tree, so its controls are bound before the row joins the screen.
        auto row = Node::CreateDetached<Row>("RowTemplate");
        row->AddChild<Button>("Pick")->SetOnClick(row.get(), &Row::OnPick);
        row->AddChild<Toggle>("Mark")->SetOnValueChanged(row.get(), &Row::OnMark);
        row->AddChild<InputField>("Name")->SetOnSubmit(row.get(), &Row::OnName);
        row->AddChild("Icon")->SetTapHandler(row.get(), &Row::OnIcon);
        // Bound to the screen, which is not part of the copied subtree: every copy calls it.
        row->AddChild<Button>("Open")->SetOnClick(screen, &Screen::OnOpen);
        // Moving the owning pointer leaves the row at the same address, so the handlers bound
        // through row.get() still point to it.
        templ = screen->Attach(std::move(row));
        for (int i = 0; i < 3; ++i) copies.push_back(templ->Instantiate<Row>(screen));
    }
    template <class T = Node>
    T* Control(Row* row, const char* name) { return row->Find<T>(name); }
};

TEST(ControlBinding, ACopysControlsCallTheCopyNotTheTemplate) {
    Pool p;
    // The middle copy, so that a mix-up with the template or with either neighbour would be
    // noticed.
    Row* second = p.copies[1];
    ASSERT_TRUE(p.engine.Tap(p.Control(second, "Pick")));
    ASSERT_TRUE(p.engine.Tap(p.Control(second, "Mark")));
    ASSERT_TRUE(p.engine.Tap(p.Control(second, "Icon")));
    auto* field = p.Control<InputField>(second, "Name");
    field->Focus();
    field->TypeText("象棋");
    field->Submit();
    ASSERT_TRUE(p.engine.Tap(p.Control(second, "Open")));

    EXPECT_EQ(second->picks, 1);
    EXPECT_EQ(second->marks, 1);
    EXPECT_EQ(second->iconTaps, 1);
    EXPECT_EQ(second->name, "象棋");
    // Bound outside the subtree, the copy's button reaches the one shared screen.
    EXPECT_EQ(p.screen->opened, 1);
    // The template must stay untouched as well: its handlers were the source of the copies.
    for (Row* other : {p.templ, p.copies[0], p.copies[2]}) {
        EXPECT_EQ(other->picks, 0) << other->Name();
        EXPECT_EQ(other->marks, 0);
        EXPECT_EQ(other->iconTaps, 0);
        EXPECT_EQ(other->name, "");
    }
}

TEST(ControlBinding, HandlersThatTakeTheControlGetTheCopy) {
    Engine engine;
    auto* templ = engine.Canvas()->AddChild<Row>("Row");
    auto* button = templ->AddChild<Button>("Pick");
    // No target is stored here. The handler climbs from the control it is given to that control's
    // parent, so it is right only if the copy passes its own control.
    button->SetOnClick([](Button& b) { static_cast<Row*>(b.Parent())->OnPick(); });
    auto* toggle = templ->AddChild<Toggle>("Mark");
    toggle->SetOnValueChanged([](Toggle& t, bool) { static_cast<Row*>(t.Parent())->OnMark(true); });
    templ->AddChild("Icon")->SetTapHandler([](Node& n) { static_cast<Row*>(n.Parent())->OnIcon(); });

    Row* copy = templ->Instantiate<Row>(engine.Canvas());
    ASSERT_NE(copy, nullptr);
    for (const char* name : {"Pick", "Mark", "Icon"}) ASSERT_TRUE(engine.Tap(copy->Find(name))) << name;
    // One call from each of the three controls, and none of them landed on the template.
    EXPECT_EQ(copy->picks + copy->marks + copy->iconTaps, 3);
    EXPECT_EQ(templ->picks + templ->marks + templ->iconTaps, 0);
}

TEST(ControlBinding, AGoneTargetIsNotCalled) {
    Pool p;
    // Fetched before the move, since the row would no longer find them among its children
    // afterwards.
    Button* pick = p.Control<Button>(p.copies[0], "Pick");
    Node* icon = p.Control(p.copies[0], "Icon");
    // The button now lives on the screen while its row goes.
    ASSERT_TRUE(pick->SetParent(p.screen));
    // Both controls must leave the row before Destroy, or they would go with it and there would be
    // nothing to tap.
    ASSERT_TRUE(icon->SetParent(p.screen));
    p.copies[0]->Destroy();
    EXPECT_TRUE(p.engine.Tap(pick));  // taken, and nothing is called
    // A button takes taps by itself, but a plain node does so only through a handler that can
    // still be called.
    EXPECT_FALSE(icon->TakesTaps());  // its only handler has nothing left to call
    EXPECT_FALSE(p.engine.Tap(icon));
    EXPECT_EQ(p.templ->picks, 0);
}

TEST(ControlBinding, EmptyFunctionsBindNothing) {
    Engine engine;
    auto* node = engine.Canvas()->AddChild("Plain");
    // An empty std::function and a null pointer are both treated as no handler, so the node does
    // not swallow taps.
    node->SetTapHandler(std::function<void()>());
    EXPECT_FALSE(node->TakesTaps());
    node->SetTapHandler(nullptr);
    EXPECT_FALSE(node->TakesTaps());
    int taps = 0;
    // The empty bindings above leave the node usable: a real handler still takes effect.
    node->SetTapHandler([&] { ++taps; });
    EXPECT_TRUE(engine.Tap(node));
    EXPECT_EQ(taps, 1);
}

}  // namespace
