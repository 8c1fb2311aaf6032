#pragma once
#include <array>

#include "platform/engine/node.h"

// Grows its node from nothing to full size each time it becomes active.
class ScaleIn : public Component {
public:
    std::array<float, 3> _vec{0, 0, 1};

protected:
    void OnBecameActive() override;
    void OnFrame(float dt) override;
};
