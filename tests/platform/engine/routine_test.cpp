/*
 * Drives routines by calling Engine::Frame by hand and checks in which frame each step resumes,
 * and how a routine ends when its node is deactivated or destroyed or when it throws. The timing
 * half is a table: each case builds a routine that appends the engine's frame count to a vector
 * after its waits, and one parameterised test compares that vector with the expected one. The
 * other half uses routines that write through pointers to the test's locals, where a Flag inside
 * the coroutine shows the moment its frame is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {

// Resume frames are recorded as the engine's frame count at each step of the routine.
struct TimingCase {
    // Shown only when a case fails. The test names are built from the case index, because gtest
    // names may not contain spaces or punctuation.
    const char* what;
    std::function<Routine(Engine&, std::vector<uint64_t>&)> routine;
    std::vector<double> frames;        // dt of each frame driven
    double timeScale;
    std::vector<uint64_t> expected;    // frame count when each step ran (0: at start)
};

class RoutineTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(RoutineTiming, ResumesInTheExpectedFrames) {
    Engine engine;
    engine.SetTimeScale(GetParam().timeScale);
    std::vector<uint64_t> seen;
    auto* owner = engine.World()->AddChild("owner");
    // Starting runs the routine up to its first wait, which is why the expected lists begin with
    // 0, before any frame is driven.
    owner->StartRoutine(GetParam().routine(engine, seen));
    for (double dt : GetParam().frames) engine.Frame(dt);
    EXPECT_EQ(seen, GetParam().expected) << GetParam().what;
}

// The waits are taken by value because a coroutine copies its parameters into its own frame. A
// reference to the caller's braced list would dangle after the first suspension; the engine and
// the vector outlive the waits, so references do for them.
Routine Waits(Engine& e, std::vector<uint64_t>& seen, std::vector<double> waits) {
    seen.push_back(e.FrameCount());
    for (double w : waits) {
        co_await WaitSeconds(w);
        seen.push_back(e.FrameCount());
    }
}

Routine Frames(Engine& e, std::vector<uint64_t>& seen, int n) {
    seen.push_back(e.FrameCount());
    for (int i = 0; i < n; ++i) {
        co_await NextFrame();
        seen.push_back(e.FrameCount());
    }
}

// With the time scale at 0 no game time passes, yet two frames of 0.25 s add up to the 0.5 s
// waited for here, so the second entry is 2.
Routine Realtime(Engine& e, std::vector<uint64_t>& seen) {
    seen.push_back(e.FrameCount());
    co_await WaitSecondsRealtime(0.5);
    seen.push_back(e.FrameCount());
}

// Different waits in the branches of a loop (the shape that once broke clang's coroutine split).
Routine Alternate(Engine& e, std::vector<uint64_t>& seen) {
    // At 0.05 s a frame, the 0.1 s wait takes two frames and the other branch one, which gives 0,
    // 2, 3, 5, 6.
    seen.push_back(e.FrameCount());
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0) co_await WaitSeconds(0.1);
        else co_await NextFrame();
        seen.push_back(e.FrameCount());
    }
}

Routine Child(Engine& e, std::vector<uint64_t>& seen) {
    co_await WaitSeconds(0.2);
    seen.push_back(e.FrameCount());
}

Routine Parent(Engine& e, std::vector<uint64_t>& seen) {
    seen.push_back(e.FrameCount());
    // The child's last step and the caller's resumption fall in the same frame: 0.2 s at 0.1 s a
    // frame records 2 twice, and the next wait then records 3.
    co_await Child(e, seen);
    seen.push_back(e.FrameCount());
    co_await NextFrame();
    seen.push_back(e.FrameCount());
}

// The second case guards the comparison with the due time: ten additions of 0.1 in double give
// slightly less than 1, so an exact test would resume in frame 11. In the fourth, 0.3 + 0.3 passes
// 0.5 in frame 2, and the second wait needs two more frames. In the time-scale case a 0.5 s frame
// counts as 0.25 s, so 0.5 s takes two.
INSTANTIATE_TEST_SUITE_P(Cases, RoutineTiming, ::testing::Values(
    TimingCase{"runs at once to its first wait; 1 s at 0.25 s frames",
        [](Engine& e, auto& s) { return Waits(e, s, {1.0}); }, {0.25, 0.25, 0.25, 0.25, 0.25}, 1, {0, 4}},
    TimingCase{"ten 0.1 s frames make one second despite rounding",
        [](Engine& e, auto& s) { return Waits(e, s, {1.0}); }, std::vector<double>(12, 0.1), 1, {0, 10}},
    TimingCase{"a zero wait still waits for the next frame",
        [](Engine& e, auto& s) { return Waits(e, s, {0.0, 0.0}); }, {0.0, 0.0, 0.0}, 1, {0, 1, 2}},
    TimingCase{"consecutive waits count from each resume",
        [](Engine& e, auto& s) { return Waits(e, s, {0.5, 0.5}); }, {0.3, 0.3, 0.3, 0.3}, 1, {0, 2, 4}},
    TimingCase{"next frame resumes once per frame",
        [](Engine& e, auto& s) { return Frames(e, s, 3); }, {0.016, 0.016, 0.016, 0.016}, 1, {0, 1, 2, 3}},
    TimingCase{"game-time waits follow the time scale",
        [](Engine& e, auto& s) { return Waits(e, s, {0.5}); }, {0.5, 0.5, 0.5}, 0.5, {0, 2}},
    TimingCase{"real-time waits ignore a zero time scale",
        [](Engine& e, auto& s) { return Realtime(e, s); }, {0.25, 0.25, 0.25}, 0, {0, 2}},
    TimingCase{"alternating waits in a loop",
        [](Engine& e, auto& s) { return Alternate(e, s); }, std::vector<double>(8, 0.05), 1, {0, 2, 3, 5, 6}},
    TimingCase{"an awaited routine runs inside its caller",
        [](Engine& e, auto& s) { return Parent(e, s); }, {0.1, 0.1, 0.1, 0.1}, 1, {0, 2, 2, 3}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Lives as a local in a coroutine, so its destructor runs both when the body ends and when a
// suspended coroutine is destroyed from outside.
struct Flag {
    bool* set;
    ~Flag() { *set = true; }
};

// Has no exit of its own and ends only by being destroyed. The count is one for the start plus one
// for each frame it was resumed in.
Routine Ticker(int* ticks, bool* unwound) {
    Flag f{unwound};
    for (;;) {
        ++*ticks;
        co_await NextFrame();
    }
}

TEST(Routines, DeactivationStopsThemForGood) {
    Engine engine;
    auto* parent = engine.World()->AddChild("parent");
    auto* owner = parent->AddChild("owner");
    int ticks = 0;
    bool unwound = false;
    RoutineId id = owner->StartRoutine(Ticker(&ticks, &unwound));
    EXPECT_TRUE(owner->IsRoutineRunning(id));
    engine.Frame(0.016);
    EXPECT_EQ(ticks, 2);

    parent->SetActive(false);  // through the parent
    // The coroutine is destroyed within SetActive itself, not at the following frame. Reactivating
    // the parent below must not bring it back, so the count stays at 2.
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(owner->IsRoutineRunning(id));
    parent->SetActive(true);
    engine.Frame(0.016);
    engine.Frame(0.016);
    EXPECT_EQ(ticks, 2);
}

TEST(Routines, RefusedOnAnInactiveNodeAndStoppableById) {
    Engine engine;
    auto* owner = engine.World()->AddChild("owner");
    owner->SetActive(false);
    int ticks = 0;
    bool unwound = false;
    // Calling Ticker only creates the coroutine; its body waits for StartRoutine. A refused start
    // returns id 0 and discards it unentered, so no Flag was ever built to set the bool.
    EXPECT_EQ(owner->StartRoutine(Ticker(&ticks, &unwound)), 0u);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(unwound);  // never entered

    owner->SetActive(true);
    unwound = false;
    RoutineId id = owner->StartRoutine(Ticker(&ticks, &unwound));
    engine.Frame(0.016);
    owner->StopRoutine(id);
    EXPECT_TRUE(unwound);
    engine.Frame(0.016);
    EXPECT_EQ(ticks, 2);
}

Routine DeactivateSelf(Node* owner, int* after, bool* unwound) {
    Flag f{unwound};
    co_await NextFrame();
    owner->SetActive(false);  // stops this very routine: it must not go on past its next wait
    // Still runs, since the current step goes on to its next wait. The increment after that wait
    // is never reached, so the count ends at 1 even once the node is active again.
    ++*after;
    co_await NextFrame();
    ++*after;
}

TEST(Routines, ARoutineDeactivatingItsOwnNodeEndsAtItsNextWait) {
    Engine engine;
    auto* owner = engine.World()->AddChild("owner");
    int after = 0;
    bool unwound = false;
    owner->StartRoutine(DeactivateSelf(owner, &after, &unwound));
    engine.Frame(0.016);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(unwound);
    owner->SetActive(true);
    engine.Frame(0.016);
    EXPECT_EQ(after, 1);
}

Routine DestroyOwner(Node* owner, bool* unwound) {
    Flag f{unwound};
    co_await NextFrame();
    // The owner pointer is not used after this. By the end of the same Engine::Frame the coroutine
    // has been unwound and the node has left the world's children.
    owner->Destroy();
    co_await NextFrame();
}

TEST(Routines, ARoutineMayDestroyItsOwner) {
    Engine engine;
    auto* owner = engine.World()->AddChild("owner");
    bool unwound = false;
    owner->StartRoutine(DestroyOwner(owner, &unwound));
    engine.Frame(0.016);
    EXPECT_TRUE(unwound);
    EXPECT_EQ(engine.World()->ChildCount(), 0u);
}

Routine Throws(int* steps) {
    ++*steps;
    co_await NextFrame();
    throw std::runtime_error("boom");
}

TEST(Routines, AThrowingRoutineEndsWithoutStoppingTheFrame) {
    int steps = 0, ticks = 0;
    bool unwound = false;  // outlives the engine, which still unwinds the ticker
    Engine engine;
    auto* owner = engine.World()->AddChild("owner");
    std::vector<std::string> logged;
    // The sink holds a reference to the local vector, and the engine is destroyed after that
    // vector, so the sink is cleared before the test ends.
    EngineLog::SetSink([&](LogLevel, const std::string& line) { logged.push_back(line); });
    RoutineId bad = owner->StartRoutine(Throws(&steps));
    owner->StartRoutine(Ticker(&ticks, &unwound));
    engine.Frame(0.016);
    engine.Frame(0.016);
    EngineLog::SetSink(nullptr);
    EXPECT_FALSE(owner->IsRoutineRunning(bad));
    // One at the start and one for each of two frames: the exception in the first frame did not
    // keep the later-started ticker from running.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(logged, std::vector<std::string>{"routine: boom"});
}

}  // namespace
