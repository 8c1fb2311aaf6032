/*
 * Finds and taps nodes and runs engine frames until a time or a condition is reached. Deadlines
 * are taken from the engine's own clock, which advances through Frame.
 */
#include "tests/kit/scene_kit.h"

#include "ui/scene_probe.h"

namespace kit {

SceneKit::SceneKit() : mEngine(std::make_unique<Engine>()) { mEngine->SetScreenSize(750, 1334); }

SceneKit::~SceneKit() { mEngine.reset(); }

Node* SceneKit::Find(const std::string& path) { return SceneProbe::Find(*mEngine, path); }

::testing::AssertionResult SceneKit::Tap(const std::string& path) {
    Node* node = Find(path);
    if (!node) return ::testing::AssertionFailure() << "tap " << path << ": no such node";
    const SceneProbe::TapResult r = SceneProbe::TapCentre(*mEngine, node);
    if (!r.ok) return ::testing::AssertionFailure() << "tap " << path << ": " << r.why;
    return ::testing::AssertionSuccess();
}

void SceneKit::RunSeconds(double seconds, double dt) {
    // The loop allows 1e-9 for rounding, as sixty steps of 1/60 can add up to just under one
    // second and would otherwise cost an extra frame.
    const double end = mEngine->Time() + seconds;
    while (mEngine->Time() + 1e-9 < end) mEngine->Frame(dt);
}

bool SceneKit::Until(const std::function<bool()>& done, double seconds, double dt) {
    const double end = mEngine->Time() + seconds;
    while (!done()) {
        if (mEngine->Time() + 1e-9 >= end) return false;
        mEngine->Frame(dt);
    }
    return true;
}

bool SceneKit::Until(const std::string& path, double seconds, double dt) {
    // Looks the path up again before each frame, since the node may be created or destroyed while
    // waiting.
    return Until([&] {
        Node* n = Find(path);
        return n && n->ActiveInHierarchy();
    }, seconds, dt);
}

}  // namespace kit
