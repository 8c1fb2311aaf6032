#pragma once
// In-process scene tests: an engine on a 750 x 1334 screen (one canvas unit a pixel), every static
// reset before and after, taps through the real input path, and time run by hand.
//
//   class LobbyTest : public kit::SceneTest {};
//   TEST_F(LobbyTest, PlayOpensTheBoard) {
//       BuildLobby(engine());
//       EXPECT_TRUE(Tap("Canvas/Lobby/Play"));
//       EXPECT_TRUE(Until("World/Board", 2));
//   }
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "tests/kit/static_state.h"

namespace kit {

class SceneKit {
public:
    SceneKit();
    ~SceneKit();
    SceneKit(const SceneKit&) = delete;
    SceneKit& operator=(const SceneKit&) = delete;

    Engine& engine() { return *mEngine; }
    // The node at a path from a root ("Canvas/MsgDialog/Yes"); nullptr when absent.
    Node* Find(const std::string& path);
    // A touch down and up at the node's centre on screen: fails (with the reason) when the node is
    // missing or inactive, or when a click there would reach another node, such as an overlay left
    // over it.
    ::testing::AssertionResult Tap(const std::string& path);
    // Frames of dt scaled seconds until `seconds` have passed.
    void RunSeconds(double seconds, double dt = 1.0 / 60);
    // Frames of dt until `done` holds, at most `seconds` of scene time; true when it held.
    bool Until(const std::function<bool()>& done, double seconds, double dt = 1.0 / 60);
    // Until the node at `path` is active in the hierarchy.
    bool Until(const std::string& path, double seconds, double dt = 1.0 / 60);
    // The engine goes, with every node (before the statics are reset again).
    void DestroyScene() { mEngine.reset(); }

private:
    StaticStateGuard mStatics;
    std::unique_ptr<Engine> mEngine;
};

// A gtest fixture with a SceneKit.
class SceneTest : public ::testing::Test, public SceneKit {};

}  // namespace kit
