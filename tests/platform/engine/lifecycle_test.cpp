/*
 * Pins down when nodes and their components receive their hooks: on creation, activation, start,
 * fixed step, frame, deactivation and destruction. Probe nodes and components append a line per
 * hook to a shared log, and the tests compare the whole log, so a missing, extra or misplaced hook
 * fails alike. The table cases each get a fresh engine and log. The separate tests cover changes
 * made from inside a hook, such as destroying or adding a node during a frame, and also copying
 * and reparenting. A log is declared before its engine because nodes still write to it while the
 * engine is torn down.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/widgets.h"

namespace {

using Log = std::vector<std::string>;

// Records every hook it receives as "name:hook".
class Probe : public Node {
public:
    explicit Probe(Log* log) : mLog(log) {}
    Probe(const Probe&) = default;

protected:
    void OnCreated() override { Add("created"); }
    void OnBecameActive() override { Add("active"); }
    void OnStart() override { Add("start"); }
    void OnFrame(float) override { Add("frame"); }
    void OnFixedStep(float) override { Add("fixed"); }
    void OnBecameInactive() override { Add("inactive"); }
    void OnDestroyed() override { Add("destroyed"); }

    void Add(const std::string& hook) { mLog->push_back(Name() + ":" + hook); }

private:
    // Not owned. It has to outlive the node, as even the last hook writes to it.
    Log* mLog;
};

// Logs under the fixed prefix "c:" and does not override the fixed step, so a component never adds
// a "fixed" line to the log.
class ProbeComponent : public Component {
public:
    explicit ProbeComponent(Log* log) : mLog(log) {}

protected:
    void OnCreated() override { mLog->push_back("c:created"); }
    void OnBecameActive() override { mLog->push_back("c:active"); }
    void OnStart() override { mLog->push_back("c:start"); }
    void OnFrame(float) override { mLog->push_back("c:frame"); }
    void OnBecameInactive() override { mLog->push_back("c:inactive"); }
    void OnDestroyed() override { mLog->push_back("c:destroyed"); }

private:
    Log* mLog;
};

// A screen that records, at each hook, how many children it sees.
class ScreenProbe : public Probe {
public:
    using Probe::Probe;

protected:
    // The count shows whether the children were already in place when the hook ran. Hooks not
    // overridden here log as in Probe.
    void OnCreated() override { Add("created with " + std::to_string(ChildCount())); }
    void OnBecameActive() override { Add("active with " + std::to_string(ChildCount())); }
};

// A detached screen with two children, one of them hidden.
std::unique_ptr<ScreenProbe> BuildScreen(Log& log, bool active) {
    // The nodes are not in an engine's tree yet, so neither adding children nor switching them on
    // or off reports a hook.
    auto screen = Node::CreateDetached<ScreenProbe>("screen", &log);
    screen->AddChild<Probe>("child", &log);
    screen->AddChild<Probe>("hidden", &log)->SetActive(false);
    screen->SetActive(active);
    return screen;
}

struct LifecycleCase {
    const char* what;
    // May clear the log to drop uninteresting setup, or push "--" to mark a moment between two
    // steps.
    std::function<void(Engine&, Log&)> run;
    Log expected;
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, HooksArriveInTheDocumentedOrder) {
    Log log;  // outlives the engine, whose teardown still reports hooks
    Engine engine;
    GetParam().run(engine, log);
    // Compared while the engine is alive, so the hooks of its teardown are not part of the
    // expected lists.
    EXPECT_EQ(log, GetParam().expected) << GetParam().what;
}

// The engine's fixed step is 0.02 s. Within a frame the order is start, then as many fixed steps
// as the collected time allows, then the frame hook.
INSTANTIATE_TEST_SUITE_P(Cases, Lifecycle, ::testing::Values(
    LifecycleCase{"created active, two fixed-step frames",
        [](Engine& e, Log& log) {
            e.World()->AddChild<Probe>("p", &log);
            e.Frame(0.02);
            e.Frame(0.02);
        },
        {"p:created", "p:active", "p:start", "p:fixed", "p:frame", "p:fixed", "p:frame"}},
    LifecycleCase{"created inactive: nothing until activated, then starts on the next frame",
        [](Engine& e, Log& log) {
            // A node added to an active parent is activated at once, so switching it off
            // afterwards already logs "active" and "inactive".
            auto* p = e.World()->AddChild<Probe>("p", &log);
            p->SetActive(false);
            // The time of this frame is used up although the node is inactive: after activation
            // the next frame brings one fixed step, not two.
            e.Frame(0.02);
            log.push_back("--");
            p->SetActive(true);
            e.Frame(0.02);
        },
        {"p:created", "p:active", "p:inactive", "--", "p:active", "p:start", "p:fixed", "p:frame"}},
    LifecycleCase{"every activation is reported, start only once",
        [](Engine& e, Log& log) {
            auto* p = e.World()->AddChild<Probe>("p", &log);
            // Half a fixed step: no "fixed" yet. The second 0.01 s completes it, so the step shows
            // up in the later frame.
            e.Frame(0.01);
            p->SetActive(false);
            p->SetActive(true);
            e.Frame(0.01);
        },
        {"p:created", "p:active", "p:start", "p:frame", "p:inactive", "p:active", "p:fixed", "p:frame"}},
    LifecycleCase{"a 0.05 s frame runs two fixed steps and keeps the rest",
        [](Engine& e, Log& log) {
            e.World()->AddChild<Probe>("p", &log);
            // 0.05 s holds two steps of 0.02 s and leaves 0.01 s, which the next frame's 0.01 s
            // fills up to a third step.
            e.Frame(0.05);
            e.Frame(0.01);
        },
        {"p:created", "p:active", "p:start", "p:fixed", "p:fixed", "p:frame", "p:fixed", "p:frame"}},
    LifecycleCase{"time scale halves the fixed steps; zero stops them",
        [](Engine& e, Log& log) {
            e.World()->AddChild<Probe>("p", &log);
            // 0.04 s at half speed is 0.02 s, one step. At scale zero no time is collected, yet
            // the frame hook still runs.
            e.SetTimeScale(0.5);
            e.Frame(0.04);
            e.SetTimeScale(0);
            e.Frame(0.04);
        },
        {"p:created", "p:active", "p:start", "p:fixed", "p:frame", "p:frame"}},
    LifecycleCase{"destroying an active node deactivates it first",
        [](Engine& e, Log& log) {
            auto* p = e.World()->AddChild<Probe>("p", &log);
            // A frame of no length still delivers start and frame, but no fixed step.
            e.Frame(0.0);
            p->Destroy();
            // Outside a frame Destroy acts immediately. This frame shows that the node gets
            // nothing more afterwards.
            e.Frame(0.02);
        },
        {"p:created", "p:active", "p:start", "p:frame", "p:inactive", "p:destroyed"}},
    LifecycleCase{"a component follows its node's hooks",
        [](Engine& e, Log& log) {
            auto* p = e.World()->AddChild<Probe>("p", &log);
            // The node is active already, so the component catches up with created and active
            // right here. From then on it follows its node at each hook, in destruction as well.
            p->AddComponent<ProbeComponent>(&log);
            e.Frame(0.0);
            p->Destroy();
        },
        {"p:created", "p:active", "c:created", "c:active", "p:start", "c:start", "p:frame", "c:frame",
         "p:inactive", "c:inactive", "p:destroyed", "c:destroyed"}},
    LifecycleCase{"parent activation reaches active children, parents first; deactivation children first",
        [](Engine& e, Log& log) {
            auto* parent = e.World()->AddChild<Probe>("parent", &log);
            parent->SetActive(false);
            // Created under an inactive parent, the child has not been active yet. Its first
            // activation comes with the parent's, while the hidden sibling stays off by its own
            // flag.
            parent->AddChild<Probe>("child", &log);
            auto* hidden = parent->AddChild<Probe>("hidden", &log);
            hidden->SetActive(false);
            log.clear();
            parent->SetActive(true);
            log.push_back("--");
            parent->SetActive(false);
        },
        {"parent:active", "child:active", "--", "child:inactive", "parent:inactive"}},
    LifecycleCase{"children are destroyed before their parent",
        [](Engine& e, Log& log) {
            auto* parent = e.World()->AddChild<Probe>("parent", &log);
            parent->AddChild<Probe>("child", &log);
            log.clear();
            // The whole subtree is deactivated before any of it is destroyed, and both passes go
            // from the child up.
            parent->Destroy();
        },
        {"child:inactive", "parent:inactive", "child:destroyed", "parent:destroyed"}},
    LifecycleCase{"built detached: no hooks off the tree, then the whole screen at once, parents first",
        [](Engine& e, Log& log) {
            auto screen = BuildScreen(log, true);
            log.push_back("--");
            // Creation runs through the whole subtree, the hidden child included, before the first
            // activation. A hook can therefore count on its children having been created once it
            // becomes active.
            e.Canvas()->Attach(std::move(screen));
        },
        {"--", "screen:created with 2", "child:created", "hidden:created", "screen:active with 2", "child:active"}},
    LifecycleCase{"built inactive: attaching creates it without activating it; showing it does",
        [](Engine& e, Log& log) {
            // The frame after this brings no start, since the screen is not active.
            ScreenProbe* screen = e.Canvas()->Attach(BuildScreen(log, false));
            e.Frame(0.0);
            log.push_back("--");
            screen->SetActive(true);
        },
        {"screen:created with 2", "child:created", "hidden:created", "--", "screen:active with 2", "child:active"}},
    LifecycleCase{"a detached subtree attached under an inactive parent stays inactive",
        [](Engine& e, Log& log) {
            auto* parent = e.World()->AddChild<Probe>("parent", &log);
            parent->SetActive(false);
            log.clear();
            // The screen's own flag is on, but activity also needs active ancestors, so only the
            // created hooks arrive.
            parent->Attach(BuildScreen(log, true));
        },
        {"screen:created with 2", "child:created", "hidden:created"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Lifecycle, DestroyDuringAWalkIsDeferredToItsEnd) {
    Log log;  // outlives the engine, whose teardown still reports hooks
    Engine engine;
    auto* victim = engine.World()->AddChild<Probe>("victim", &log);
    class Killer : public Node {
    public:
        Node* target = nullptr;
        bool destroyedSeen = false;
    protected:
        void OnFrame(float) override {
            if (!target) return;
            // Deactivation happens at once, while removal waits until the nodes have been walked,
            // so the target may still be used on the next line.
            target->Destroy();
            // Still there during the walk, no longer active.
            destroyedSeen = target->IsDestroyPending() && !target->ActiveInHierarchy();
            // Lets go of the pointer, which will dangle after the walk, and keeps later frames
            // from destroying again.
            target = nullptr;
        }
    };
    auto* killer = engine.World()->AddChild<Killer>("killer");
    killer->SetSiblingIndex(0);  // walked before the victim
    killer->target = victim;
    engine.Frame(0.0);
    EXPECT_TRUE(killer->destroyedSeen);
    EXPECT_EQ(engine.World()->Find("victim"), nullptr);
    // The victim has a start but no frame: starts are delivered before the first frame hook, and
    // by its turn in the walk it was inactive.
    EXPECT_EQ(log, (Log{"victim:created", "victim:active", "victim:start", "victim:inactive", "victim:destroyed"}));
}

TEST(Lifecycle, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    Log log;
    Engine engine;
    class Thrower : public Node {
    protected:
        void OnFrame(float) override { throw std::runtime_error("bad screen"); }
    };
    engine.World()->AddChild<Thrower>("thrower");
    engine.World()->AddChild<Probe>("after", &log);
    std::vector<std::string> logged;
    // The sink is shared by the whole process and captures a local vector, so it is taken out
    // again before the test ends.
    EngineLog::SetSink([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error) logged.push_back(line);
    });
    engine.Frame(0.0);
    EngineLog::SetSink(nullptr);
    // The line names the hook that threw, followed by the exception's text. The next node's frame
    // hook ran regardless.
    EXPECT_EQ(logged, std::vector<std::string>{"OnFrame: bad screen"});
    EXPECT_EQ(log.back(), "after:frame");
}

TEST(Lifecycle, NodeAddedDuringAFrameStartsOnTheNext) {
    Log log;  // outlives the engine, whose teardown still reports hooks
    Engine engine;
    class Spawner : public Node {
    public:
        Log* log = nullptr;
    protected:
        void OnFrame(float) override {
            // Spawns a single child, because from the second frame on the count is no longer zero.
            if (ChildCount() == 0) AddChild<Probe>("spawned", log);
        }
    };
    auto* s = engine.World()->AddChild<Spawner>("spawner");
    s->log = &log;
    engine.Frame(0.0);
    // The new node is created and activated inside the frame that adds it, but takes no further
    // part in that frame.
    EXPECT_EQ(log, (Log{"spawned:created", "spawned:active"}));
    engine.Frame(0.0);
    EXPECT_EQ(log, (Log{"spawned:created", "spawned:active", "spawned:start", "spawned:frame"}));
}

TEST(Lifecycle, InstantiateCopiesStateAndSubtreeAndRemapsPointers) {
    Engine engine;
    class Row : public Node {
    public:
        Label* title = nullptr;
    protected:
        // After the copy the pointer still names the template's label. The map turns it into the
        // matching node of the new subtree, and without this step both rows would change the same
        // title.
        void OnInstantiated(const NodeMap& map) override { title = map.Remap(title); }
    };
    auto* templ = engine.Canvas()->AddChild<Row>("RowTemplate");
    templ->title = templ->AddChild<Label>("Title");
    templ->title->SetText("<b>象棋</b>");
    templ->title->SetFontSize(40);
    templ->SetAnchoredPosition({10, 20});
    // The active flag is copied like the rest of the state, so the copy starts hidden and has to
    // be switched on by its user.
    templ->SetActive(false);

    Row* copy = templ->Instantiate<Row>(engine.Canvas());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, templ);
    EXPECT_FALSE(copy->ActiveSelf());
    ASSERT_NE(copy->title, nullptr);
    EXPECT_NE(copy->title, templ->title);
    EXPECT_EQ(copy->title, copy->Find("Title"));
    EXPECT_EQ(copy->title->Text(), "<b>象棋</b>");
    EXPECT_EQ(copy->title->FontSize(), 40);
    EXPECT_EQ(copy->AnchoredPosition(), (Vec2{10, 20}));
    // Writing to the copy must leave the template as it was.
    copy->title->SetText("changed");
    EXPECT_EQ(templ->title->Text(), "<b>象棋</b>");
}

TEST(Lifecycle, SetParentRefusesCyclesAndFollowsActivity) {
    Engine engine;
    auto* a = engine.World()->AddChild("a");
    auto* b = a->AddChild("b");
    // b is a child of a, so this would make a its own ancestor. The call reports false and the
    // tree stays as it is for the steps below.
    EXPECT_FALSE(a->SetParent(b));
    auto* hidden = engine.World()->AddChild("hidden");
    hidden->SetActive(false);
    // The node's own flag is untouched. It turns inactive through its new parent and active again
    // under the canvas, where it also counts as interface.
    EXPECT_TRUE(b->SetParent(hidden));
    EXPECT_FALSE(b->ActiveInHierarchy());
    EXPECT_EQ(hidden->Find("b"), b);
    EXPECT_TRUE(b->SetParent(engine.Canvas()));
    EXPECT_TRUE(b->ActiveInHierarchy());
    EXPECT_TRUE(b->IsInterface());
}

// A component made by another's hook gets each hook once, also when the node is attached whole.
TEST(Lifecycle, AComponentAddedByAHookGetsEachHookOnce) {
    Log log;
    Engine engine;
    class Maker : public Component {
    public:
        explicit Maker(Log* log) : mLog(log) {}
    protected:
        // Adds to the node's components while the node is delivering created hooks to them. The
        // new one must not be served both by AddComponent and by the delivery still under way.
        void OnCreated() override { GetNode()->AddComponent<ProbeComponent>(mLog); }
    private:
        Log* mLog;
    };
    // Built detached, so that Maker's hook first runs inside Attach, when created and active hooks
    // go out for the whole node.
    auto node = Node::CreateDetached("n");
    node->AddComponent<Maker>(&log);
    engine.World()->Attach(std::move(node));
    EXPECT_EQ(log, (Log{"c:created", "c:active"}));
}

}  // namespace
