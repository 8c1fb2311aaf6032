#pragma once
#include <array>

#include "platform/engine/node.h"
#include "ui/canvas_group.h"

// The glow on a seat panel: turns slowly, fades in, holds for ShowSeconds, fades out and
// deactivates its node.
class Glory : public Component {
public:
    // The opacity of the glow; the node's own group when unset.
    CanvasGroup* FadeGroup = nullptr;
    float ShowSeconds = 3;

    std::array<float, 3> _rota{};
    float _time = 0;
    int r = 1;

protected:
    // The group is found or made up front, not while the node is being activated.
    void OnCreated() override { Group(); }
    void OnBecameActive() override;
    void OnFrame(float dt) override;
    void OnInstantiated(const NodeMap&) override { FadeGroup = nullptr; }

private:
    CanvasGroup* Group();
};
