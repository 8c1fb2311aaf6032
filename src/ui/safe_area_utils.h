#pragma once
// Room to keep clear at the screen's top and bottom edges (a notch, a home indicator). A desktop
// window has neither: both heights are 0, and the two detectors leave their rectangles as laid
// out. They stay in the scene so that a build for such a screen has one place to change.
#include "platform/engine/node.h"

class SafeAreaUtils {
public:
    // Canvas units.
    static float GetTopIndicatorHeight() { return 0; }
    static float GetBottomIndicatorHeight() { return 0; }
};

// Marks a rectangle that keeps clear of the top indicator: a stretched content area (IsContent)
// or a placed element. Nothing to keep clear of here.
class IphoneXTopDetector : public Component {
public:
    Node* Rect = nullptr;
    bool IsContent = false;

protected:
    void OnInstantiated(const NodeMap& map) override { Rect = map.Remap(Rect); }
};

// The same for the bottom indicator.
class IphoneXBottomDetector : public Component {
public:
    Node* Rect = nullptr;
    bool IsContent = false;

protected:
    void OnInstantiated(const NodeMap& map) override { Rect = map.Remap(Rect); }
};
