#pragma once
// Builds the profile, avatar, options and information dialogs under the canvas and connects
// them to the rest of the client.
class Engine;
class Node;

namespace InfoScreens {

// The built-in avatars are registered first (CommonUtils::Avatars). Returns the bar of buttons
// that opens the options and information dialogs.
Node* Build(Engine& engine);

}  // namespace InfoScreens
