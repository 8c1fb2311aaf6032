#pragma once
// Finding scene nodes by path and touching them the way a finger would, for the control
// interface and the tests. A path is node names joined by "/" from a root: "Canvas/MsgDialog/Yes",
// "World/Board".
#include <string>
#include <string_view>

#include "platform/engine/engine.h"

namespace SceneProbe {

// The node at `path`; where siblings share a name the first active one is taken (pools keep
// inactive copies). nullptr when absent or the path is malformed.
Node* Find(Engine& engine, std::string_view path);
// The path of a node from its root ("Canvas/Panel/Title").
std::string PathOf(const Node* node);

// The node's rectangle on screen in window pixels, x rightwards and y downwards from the
// top-left corner (world nodes through the camera).
Rect WindowRect(Engine& engine, const Node* node);
// The engine's screen point (y upwards) of a window pixel (y downwards), and back.
Vec2 WindowToScreen(const Engine& engine, Vec2 window);

// The widget class of a node: "Button", "Toggle", "InputField", "ScrollView", "RawImage",
// "Image", "Label", "ToggleGroup", otherwise "Node".
const char* Kind(const Node* node);
// What the node shows as text: a label's text without its tags, a field's text (dots for a
// password), a button's or toggle's first label; empty for the rest.
std::string DisplayedText(const Node* node);
// Whether a control answers taps now (the control's own switch; TakesTaps for other nodes).
bool Interactable(const Node* node);

struct TapResult {
    bool ok = false;
    std::string why;        // set when refused
    Node* hit = nullptr;    // what a touch at the point reached (it may be gone after the touch)
    std::string hitPath;    // its path as it was when the touch reached it ("" for nothing)
};
// A touch down and up at the centre of `node` on screen through the engine's input path. Refused,
// without touching, when the node is absent, inactive or off screen, or when hit testing at its
// centre picks another node (a covering overlay, a control drawn above it) or nothing; a node
// inside the control that takes the tap (a button's icon) counts as reached.
TapResult TapCentre(Engine& engine, Node* node, int pointerId = 100);
// A touch down and up at a window pixel; `hit` is what hit testing picked there.
TapResult TapAt(Engine& engine, Vec2 windowPoint, int pointerId = 100);

}  // namespace SceneProbe
