#pragma once
#include "platform/engine/node.h"
#include "platform/engine/widgets.h"

// A dialog whose background panel fades in when it opens; it closes at once.
class BaseEffectDialog : public Node {
public:
    Image* EffectPanel = nullptr;
    float EffectToAlpha = 0.8f;
    Color panelColor;

    BaseEffectDialog() = default;
    BaseEffectDialog(const BaseEffectDialog&) = default;

    // Activates (drawn above its siblings) and fades in.
    virtual void Show();
    virtual void Hide();

protected:
    // Subclasses that work on activation call these first.
    void OnBecameActive() override;
    void OnFixedStep(float dt) override;
    void OnInstantiated(const NodeMap& map) override;
};
