#pragma once
#include "platform/engine/node.h"
#include "ui/canvas_group.h"

// Fades its node's content in each time it becomes active.
class ContentFadeInEffect : public Component {
public:
    // The node's own group when unset.
    CanvasGroup* FadeGroup = nullptr;

    // Starts the fade again from transparent (a list that redraws its rows).
    void Restart() { OnBecameActive(); }

protected:
    // The group is found or made up front, not while the node is being activated.
    void OnCreated() override { Group(); }
    void OnBecameActive() override;
    void OnFrame(float dt) override;
    void OnInstantiated(const NodeMap&) override { FadeGroup = nullptr; }

private:
    CanvasGroup* Group();
};
