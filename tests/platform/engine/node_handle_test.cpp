/*
 * Checks that a handle yields its node while the node lives and null from the moment it is
 * destroyed, even if the engine keeps it until the walk ends or gives its slot to a new node.
 * WhileAlive builds on the same promise for callbacks that may arrive late.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace {

TEST(NodeHandle, ResolvesWhileTheNodeLivesAndNeverAfter) {
    Engine engine;
    auto* label = engine.Canvas()->AddChild<Label>("Status");
    NodeHandle handle(label);
    // A handle to a derived type converts to one for its base, and both lose the node together.
    NodeHandle<Node> base = handle;
    EXPECT_EQ(handle.Get(), label);
    EXPECT_EQ(base.Get(), label);
    EXPECT_EQ(NodeHandle<Label>(label), handle);
    label->Destroy();
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(base.Get(), nullptr);
    EXPECT_FALSE(handle);
    EXPECT_EQ(NodeHandle<Label>().Get(), nullptr);
    EXPECT_EQ(NodeHandle<Label>(nullptr).Get(), nullptr);
}

TEST(NodeHandle, AnOldHandleDoesNotNameTheNodeThatReusesItsSlot) {
    Engine engine;
    std::vector<NodeHandle<>> old;
    for (int i = 0; i < 8; ++i) {
        Node* n = engine.Canvas()->AddChild("n");
        old.push_back(n);
        // Destroyed before the next one is added, so a slot may be taken several times within this
        // loop.
        n->Destroy();
    }
    // New nodes take the freed slots (and, likely, the freed memory).
    std::vector<Node*> fresh;
    for (int i = 0; i < 8; ++i) {
        fresh.push_back(engine.Canvas()->AddChild("m"));
        EXPECT_EQ(NodeHandle<>(fresh.back()).Get(), fresh.back());
    }
    // Being occupied again is not enough for a slot to satisfy an old handle. A handle that knew
    // only the slot would return one of the new nodes here.
    for (const NodeHandle<>& h : old) EXPECT_EQ(h.Get(), nullptr);
    for (Node* n : fresh) EXPECT_EQ(NodeHandle<>(n).Get(), n);
}

TEST(NodeHandle, ANodeWaitingForDestructionNoLongerResolves) {
    Engine engine;
    class Killer : public Node {
    public:
        Node* victim = nullptr;
        NodeHandle<> handle;
        // Starts as true, so the test fails if the hook does not get as far as the check.
        bool seenDuringWalk = true;
    protected:
        void OnFrame(float) override {
            if (!victim) return;
            victim->Destroy();  // deferred to the end of the walk
            victim = nullptr;
            seenDuringWalk = handle.Get() != nullptr;
        }
    };
    auto* killer = engine.World()->AddChild<Killer>("killer");
    killer->victim = engine.World()->AddChild("victim");
    killer->handle = killer->victim;
    engine.Frame(0.0);
    EXPECT_FALSE(killer->seenDuringWalk);
    EXPECT_EQ(engine.World()->Find("victim"), nullptr);
}

TEST(NodeHandle, WhileAliveCallsOnlyWhileTheNodeLives) {
    Engine engine;
    auto* label = engine.Canvas()->AddChild<Label>("Reply");
    int calls = 0;
    std::function<void(const std::string&)> reply =
        WhileAlive(label, [&](Label& l, const std::string& text) { l.SetText(text); ++calls; });
    reply("first");
    EXPECT_EQ(label->Text(), "first");
    label->Destroy();
    // Same name and same parent, but another node: the late reply must not land in it.
    engine.Canvas()->AddChild<Label>("Reply");  // a new screen in its place
    reply("late");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.Canvas()->Find<Label>("Reply")->Text(), "");
}

}  // namespace
