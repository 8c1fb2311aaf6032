#pragma once
#include "platform/engine/node.h"

// The one loading overlay. It has no nesting count: one Hide hides it whatever number of
// Show calls came before.
class LoadingPanel {
public:
    // The overlay node (a full-screen panel with a spinner), set when the scene is built. A
    // handle: queries answered after the scene is gone call Show and Hide.
    static inline NodeHandle<> Panel;

    // Builds the overlay under `parent`, inactive, and makes it the Panel.
    static Node* Create(Node* parent);

    static void Show();
    static void Hide();
    static bool IsShowing();
};
