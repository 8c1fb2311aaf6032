/*
 * Checks that a table of node paths and member pointers fills an object's references and reports
 * those it can't fill. Probe::Refs holds the table, Build makes a tree to match it, and each test
 * calls Bind first, as the members start out null. Copies take another way: Instantiate reaches
 * OnInstantiated, where Remap points the copy's references at its own nodes.
 */
#include "ui/scene_refs.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace {

// A screen with three references: a label, a button and itself as the panel.
class Probe : public Node {
public:
    Label* title = nullptr;
    Button* ok = nullptr;
    Node* self = nullptr;
    static const SceneRefs<Probe>& Refs() {
        // Holds member pointers, not nodes, so one table serves every Probe.
        static const SceneRefs<Probe> refs{{"Panel/Title", &Probe::title}, {"Panel/Ok", &Probe::ok}, {"", &Probe::self}};
        return refs;
    }

protected:
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }
};

Probe* Build(Node* parent) {
    auto* p = parent->AddChild<Probe>("Probe");
    auto* panel = p->AddChild<Image>("Panel");
    panel->AddChild<Label>("Title");
    panel->AddChild<Button>("Ok");
    return p;
}

TEST(SceneRefs, BindSetsEveryMemberAndNamesWhatIsMissing) {
    Engine engine;
    Probe* p = Build(engine.Canvas());
    EXPECT_EQ(Probe::Refs().Bind(*p, p), std::vector<std::string>{});
    EXPECT_EQ(p->title, p->Find("Panel/Title"));
    EXPECT_EQ(p->ok, p->Find("Panel/Ok"));
    EXPECT_EQ(p->self, p);
    EXPECT_TRUE(Probe::Refs().Unbound(*p).empty());

    // A layout that lost a node, and one whose node is of another kind.
    p->Find("Panel/Ok")->Destroy();
    // Renaming the label frees its path for the image added next, so the lookup finds a node
    // there, but not a Label.
    p->Find("Panel/Title")->SetName("Heading");
    p->Find("Panel")->AddChild<Image>("Title");
    EXPECT_EQ(Probe::Refs().Bind(*p, p), (std::vector<std::string>{"Panel/Title (another kind of node)", "Panel/Ok"}));
    // Cleared by the second Bind, as the old value pointed at the destroyed button.
    EXPECT_EQ(p->ok, nullptr);
    EXPECT_EQ(Probe::Refs().Unbound(*p), (std::vector<std::string>{"Panel/Title", "Panel/Ok"}));
}

TEST(SceneRefs, ACopyPointsAtItsOwnNodes) {
    Engine engine;
    Probe* p = Build(engine.Canvas());
    ASSERT_TRUE(Probe::Refs().Bind(*p, p).empty());
    auto* copy = p->Instantiate<Probe>(engine.Canvas());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->title, copy->Find("Panel/Title"));
    EXPECT_EQ(copy->ok, copy->Find("Panel/Ok"));
    EXPECT_EQ(copy->self, copy);
    EXPECT_NE(copy->title, p->title);
    EXPECT_EQ(p->title, p->Find("Panel/Title"));  // the original keeps its own
}

}  // namespace
