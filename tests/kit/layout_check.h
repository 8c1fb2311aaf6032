#pragma once
// Checks of a laid-out screen as a player sees it: every control inside its card (or the window)
// and none over another, at whatever window size the test gave the engine.
//
//   engine().SetScreenSize(1280, 800);
//   RunSeconds(0.1);
//   EXPECT_TRUE(kit::InsideAndApart(engine(), kit::ActiveControls(dialog), card));
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine.h"

namespace kit {

// The buttons, toggles and fields under `root` (itself included) that are active in the hierarchy.
std::vector<Node*> ActiveControls(Node* root);
// Every node's window rectangle lies inside `area`'s, and inside the window (the window alone
// when `area` is null), and no two of them overlap; the failure names each node that leaves its
// place or overlaps another, by path.
::testing::AssertionResult InsideAndApart(Engine& engine, const std::vector<Node*>& nodes, const Node* area = nullptr);

}  // namespace kit
