#pragma once
#include <array>

#include "platform/engine/node.h"
#include "platform/engine/widgets.h"

// The loading spinner on its node: steps clockwise by an eighth of a turn every 0.08 s
// while the panel behind it fades in.
class CircleLoading : public Component {
public:
    Image* Panel = nullptr;
    float PanelAlpha = 0.1f;

    std::array<float, 3> _angle{};
    float _time = 0;
    Color _color;

protected:
    void OnBecameActive() override;
    void OnFrame(float dt) override;
    void OnInstantiated(const NodeMap& map) override { Panel = map.Remap(Panel); }
};
